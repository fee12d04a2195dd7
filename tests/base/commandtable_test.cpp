// The command table: names without regard to case, aliases, enabled states and arguments.
#include "base/commandtable.h"

#include <gtest/gtest.h>

using namespace orva3;

TEST(CommandTable, RunsByNameAliasAndArgumentsAndRefusesWhatCannotRun)
{
    CommandTable table;
    QStringList ran;
    bool enabled = true;
    // A handler that takes no arguments; the cases below look it up under three spellings of its
    // name.
    table.add(QStringLiteral("PlayClick"), [&] { ran << QStringLiteral("play"); });
    table.add(QStringLiteral("Sort"), CommandTable::Handler([&](const QStringList &args) {
                  ran << QStringLiteral("sort ") + args.join(u',');
              }));
    // The third argument decides whether Eject can run. It reads `enabled` by reference on each
    // call, so setting the flag later changes the result.
    table.add(
        QStringLiteral("Eject"), [&] { ran << QStringLiteral("eject"); }, [&] { return enabled; });
    // Maps the misspelt name to EncoderClick, which has no command until the end of the test.
    table.alias(QStringLiteral("EncoderClikc"), QStringLiteral("EncoderClick"));

    // EncoderClick and its alias fail here because no command of that name exists yet. An empty
    // name runs nothing, and "Missing" was never added.
    const struct {
        const char *name;
        QStringList args;
        bool runs;
    } cases[] = {
        {"PlayClick", {}, true},     {"PLAYCLICK", {}, true},     {"playclick", {}, true},
        {"Sort", {"2"}, true},       {"Eject", {}, true},         {"Missing", {}, false},
        {"EncoderClick", {}, false}, {"ENCODERCLIKC", {}, false}, {"", {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.run(QString::fromLatin1(c.name), c.args), c.runs) << c.name;
    // Only the runs that returned true reached a handler, in the order of the cases. Sort received
    // its arguments joined with commas.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("play"), QStringLiteral("play"), QStringLiteral("play"),
                                QStringLiteral("sort 2"), QStringLiteral("eject")}));

    enabled = false;
    EXPECT_FALSE(table.run(QStringLiteral("Eject")));
    EXPECT_FALSE(table.isEnabled(QStringLiteral("Eject")));
    // An alias whose command is not there yet resolves once it is added.
    EXPECT_FALSE(table.contains(QStringLiteral("encoderclick")));
    table.add(QStringLiteral("EncoderClick"), [&] { ran << QStringLiteral("converter"); });
    // The alias added earlier now reaches the command registered under its target.
    EXPECT_TRUE(table.run(QStringLiteral("EncoderClikc")));
    EXPECT_EQ(ran.last(), QStringLiteral("converter"));
}
