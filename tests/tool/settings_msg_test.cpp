// orva3-tool's settings and msg subcommands, run as a separate process like a script would.
#include "testenv.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orva3;

namespace {
// Runs the built orva3-tool; out and err may be null when the test does not read them.
int tool(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr)
{
    return test::runProgram(test::binaryDir() + QStringLiteral("/src/tool/orva3-tool"), args, out, err);
}
} // namespace

TEST(Tool, SettingsAndMessages)
{
    QByteArray out, err;
    EXPECT_EQ(
        tool({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("MAIN"), QStringLiteral("X")},
             &out, &err),
        1);
    // Getting a key that is not set exits with 1 and names the key on stderr.
    EXPECT_TRUE(err.contains("no key X")) << err.constData();

    ASSERT_EQ(tool({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("MAIN"),
                    QStringLiteral("LANGFILE"), QStringLiteral("English.lng")}),
              0);
    // The section and key were set in upper case and are read in lower case, so the lookup must
    // ignore case.
    ASSERT_EQ(tool({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("main"),
                    QStringLiteral("langfile")},
                   &out),
              0);
    // The output is the bare value with a newline, so scripts can capture it.
    EXPECT_EQ(out, QByteArray("English.lng\n"));

    // The shipped English file translates every message.
    for (int n : {0, 21, 161}) {
        ASSERT_EQ(tool({QStringLiteral("msg"), QString::number(n)}, &out), 0);
        // Any Cyrillic letter in the output means that message was not translated.
        EXPECT_FALSE(QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("[А-Яа-я]")))) << n;
    }
    // Settings persist between runs, so every msg call after this one uses the Russian file; the
    // exit status is not checked here.
    tool({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("MAIN"),
          QStringLiteral("LANGFILE"), QStringLiteral("Russian.lng")});
    ASSERT_EQ(tool({QStringLiteral("msg"), QStringLiteral("0")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("Моно\n").toUtf8());
    // A message number that is not a number and an unknown command both exit with 2, apart from 1
    // for a missing key.
    EXPECT_EQ(tool({QStringLiteral("msg"), QStringLiteral("nine")}), 2);
    EXPECT_EQ(tool({QStringLiteral("no-such-command")}), 2);
}

TEST(Tool, EveryCommandAnswersHelp)
{
    for (const char *command : {"burn", "convert", "info", "msg", "play", "playlist", "plugins", "scan",
                                "settings", "skin", "tags"}) {
        QByteArray out, err;
        // Every command must exit 0 on --help, print a usage line that starts with its own name,
        // and write nothing to stderr.
        EXPECT_EQ(tool({QString::fromLatin1(command), QStringLiteral("--help")}, &out, &err), 0) << command;
        EXPECT_TRUE(out.startsWith(QByteArray("usage: orva3-tool ") + command))
            << command << ": " << out.constData();
        EXPECT_TRUE(err.isEmpty()) << command << ": " << err.constData();
    }
}
