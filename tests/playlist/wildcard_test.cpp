// Wildcard names, pattern lists, the ignore-list editor and the small name helpers.
#include "playlist/ignorelisteditor.h"
#include "playlist/names.h"
#include "playlist/wildcard.h"

#include <gtest/gtest.h>

using namespace orva3;

namespace {

// Each row pairs a name with a pattern and the expected result. The rows show that letter case is
// ignored (song.TXT against *.txt, Ünïcode against ü*E), that ? takes exactly one character, that
// * may take none ("abc" against "abc*"), and that the whole name must match, not just a part
// ("abcd" against "abc"). The last row has many stars but no c in the name, so it must come out
// false.
TEST(Wildcard, MatchTable)
{
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"tmp.mp3", "~*", false},
        {"~tmp.mp3", "~*", true},
        {"song.TXT", "*.txt", true},
        {"song.txt.mp3", "*.txt", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"[03:25] Love Song", "*love*", true},
        {"[03:25] Love Song", "love*", false},
        {"aXbYc", "a*b*c", true},
        {"aXbY", "a*b*c", false},
        {"mississippi", "*sip*", true},
        {"abc", "abc*", true},
        {"abcd", "abc", false},
        {"Ünïcode", "ü*E", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false},
    };
    // Both strings are converted from UTF-8 so the non-ASCII row compares real characters; the
    // streamed text names the row that failed.
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
            << c.name << " ~ " << c.pattern;
}

TEST(Wildcard, PatternLists)
{
    // Every pattern is closed by a $: "*.txt$~*$" gives two patterns, while in "*.txt$~*" the
    // trailing "~*" has no closing $ and is dropped.
    EXPECT_EQ(SplitPatternList(QStringLiteral("*.txt$~*$")),
              (QStringList{QStringLiteral("*.txt"), QStringLiteral("~*")}));
    EXPECT_EQ(SplitPatternList(QStringLiteral("*.txt$~*")), QStringList{QStringLiteral("*.txt")})
        << "text after the last $ is not a pattern";
    EXPECT_TRUE(SplitPatternList(QString()).isEmpty());
    // A $ follows every pattern, the last one too, so the joined text splits back into the same
    // list.
    EXPECT_EQ(JoinPatternList({QStringLiteral("a"), QStringLiteral("b*")}), QStringLiteral("a$b*$"));
}

TEST(IgnoreListEditor, EditingRules)
{
    IgnoreListEditor e(QStringLiteral("*.txt$~*$"));
    // Nothing is selected at first, so typing is refused and delete reports false.
    EXPECT_EQ(e.selected(), -1);
    EXPECT_FALSE(e.canType());
    EXPECT_FALSE(e.deleteSelected()) << "nothing selected: beep";
    e.select(1);
    EXPECT_EQ(e.currentText(), QStringLiteral("~*"));
    // The added pattern becomes the selected one at index 2 and starts as a single space.
    e.addPattern();
    EXPECT_EQ(e.selected(), 2);
    EXPECT_EQ(e.currentText(), QStringLiteral(" "));
    // The returned text is the stored form: the $ is removed and the runs of * and ? around the
    // letters collapse, so "a**?b*?*c$" becomes "a*b*c".
    EXPECT_EQ(e.setCurrentText(QStringLiteral("a**?b*?*c$")), QStringLiteral("a*b*c"));
    e.select(0);
    EXPECT_TRUE(e.deleteSelected());
    EXPECT_EQ(e.result(), QStringLiteral("~*$a*b*c$"));
    // An index past the three patterns gives an empty current text.
    e.select(7);
    EXPECT_EQ(e.currentText(), QString());
}

TEST(Names, Helpers)
{
    // 26 hours, 3 minutes and 4 seconds in milliseconds; hours past 24 roll into the first field,
    // giving "01:02:03:04".
    EXPECT_EQ(FormatTotalDuration(((24 + 2) * 3600 + 3 * 60 + 4) * 1000u), QStringLiteral("01:02:03:04"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("mix.m3u"), QStringLiteral(".pla")), QStringLiteral("mix.pla"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("Default"), QStringLiteral(".pla")),
              QStringLiteral("Default.pla"));
    // The dot in the folder name is not an extension, so ".x" is appended to c.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("a.b/c"), QStringLiteral(".x")), QStringLiteral("a.b/c.x"));
    // The extension comes back upper-cased with its dot; a name without one gives an empty string.
    EXPECT_EQ(UpperFileExt(QStringLiteral("a.Mp3")), QStringLiteral(".MP3"));
    EXPECT_EQ(UpperFileExt(QStringLiteral("noext")), QString());
}

} // namespace
