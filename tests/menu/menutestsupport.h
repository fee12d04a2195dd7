#pragma once
// Fixtures of the context-menu tests: a player's files in private folders (registry store,
// settings, extension lists, language), a recorder standing in for the player, and a listener
// standing in for a running player's instance channel.

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

namespace orva3::test {

struct MenuSandbox {
    MenuSandbox();

    QString root, home, config, data, run;
    QString programPath() const { return home + QStringLiteral("/orva3"); }

    // Points this process at the sandbox (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR).
    void useInThisProcess() const;
    // The player's registry values; an empty text leaves the value out.
    void writeRegistry(const QString &path, const QString &exe) const;
    // PATH_shell.ini as the player writes it.
    void writeShellInfo(const QString &audio, const QString &video, const QString &playlist,
                        const QString &readable) const;
    // A recorder script that appends its arguments (a JSON array) to recordLog() per start; bytes
    // that are not UTF-8 are written as "\xff".
    QString makeRecorder(const QString &path) const;
    QString recordLog() const { return root + QStringLiteral("/starts.jsonl"); }
    QList<QStringList> recordedStarts() const;
};

// Accepts and drops connections on the player's instance socket of the current XDG_RUNTIME_DIR,
// so probes find "a running player".
class FakeInstance {
public:
    FakeInstance();
    ~FakeInstance();
    bool listening() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QString m_path;
};

QString appDir(); // the build tree's src/app (orva3, liborva3_menu.so, orva3-menu)

} // namespace orva3::test
