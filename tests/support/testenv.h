#pragma once
// Test environment shared by every test executable.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace orva3::test {

// Points HOME, XDG_* and ORVA3_HOME at fresh folders under one temporary root, so no test
// touches the user's real state and test processes can run side by side. Called by the mains.
void isolateEnvironment();

// The temporary root made by isolateEnvironment(); removed when the process exits.
QString tempRoot();

// A new empty folder under the temporary root.
QString makeTempDir(const QString &hint = QStringLiteral("dir"));

// The source tree (for fixtures kept in the tree) and the build tree (for built programs).
QString sourceDir();
QString binaryDir();

// The environment of a real player a test starts: private folders under root (home with a
// settings file that skips the first-run box and the splash, run (0700), config, data), the
// rest inherited. Callers add the display and where the sound goes.
QProcessEnvironment playerEnvironment(const QString &root);

// Writes bytes to a file, creating folders on the way. Returns the path.
QString writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Runs a program to completion; returns its exit code (-1 when it could not start or timed
// out) and fills stdout/stderr when asked.
int runProgram(const QString &program, const QStringList &args, QByteArray *out = nullptr,
               QByteArray *err = nullptr, int timeoutMs = 60000);

// Lets the event loop run until done() holds; false when timeoutMs passed first.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);

// True when an outside tool (ffmpeg, lame, …) is on PATH; tests that need one skip without it.
bool haveTool(const QString &name);

} // namespace orva3::test
