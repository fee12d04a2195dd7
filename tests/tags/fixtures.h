#pragma once
// Real-world fixtures for the tag tests, made by real tools (ffmpeg, lame, oggenc, mutagen)
// once per test process into a cache folder, plus reference readings by ffprobe and mutagen.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cctype>

#include <string>

namespace orva3::test::tags {

// The path of a generated fixture (see fixtures.cpp for the names); empty when a tool that
// makes it is missing.
QString fixture(const QString &name);
// A private copy of a fixture in a fresh folder, for tests that write.
QString copyOf(const QString &name);

// mutagen's reading: length, bitrate, sample_rate, channels, tags {key: [values]}.
QJsonObject mutagenProbe(const QString &path);
// ffprobe's format and first stream as one object (duration, sample_rate, channels, tags);
// "stream" holds the first stream alone (its bit_rate is the audio's, not the file's).
QJsonObject ffprobe(const QString &path);
// True when ffmpeg decodes the file's audio without an error.
bool decodesCleanly(const QString &path);
// Runs tagprobe.py with the arguments; true on success.
bool runTagProbe(const QStringList &args);

std::string local(const QString &path);

// A parameterised test's name from its fixture's file name (letters and digits kept, the rest '_').
template <class Info> std::string fixtureTestName(const Info &info)
{
    std::string name = info.param.fixture;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Skips the test when a fixture could not be made.
#define REQUIRE_FIXTURE(var, name)                                                                           \
    const QString var = ::orva3::test::tags::fixture(name);                                                  \
    if (var.isEmpty())                                                                                       \
    GTEST_SKIP() << "tool for fixture " << QString(name).toStdString() << " missing"

} // namespace orva3::test::tags
