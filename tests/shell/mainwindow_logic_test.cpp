// The main window's rules that need no window: time display, seeking, the scrolling line,
// glued windows, edge resizing, usage counters.
#include "platform/registrystore.h"
#include "shell/mainwindow/edgeresize.h"
#include "shell/mainwindow/glue.h"
#include "shell/mainwindow/scrollingline.h"
#include "shell/mainwindow/timedisplay.h"
#include "shell/mainwindow/usagecounters.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;

TEST(TimeDisplay, ClockBarAndSteps)
{
    EXPECT_EQ(ClockText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(ClockText(3723'000), QStringLiteral("01:02:03"));
    EXPECT_EQ(ClockText(25LL * 3600 * 1000), QStringLiteral("01:00:00")); // a fraction of a day
    // Counting down with nothing open: length and position 0.
    EXPECT_EQ(TimeDisplayText(false, 0, 0), QStringLiteral("00:00:00"));
    EXPECT_EQ(TimeDisplayText(false, 60'000, 600'000), QStringLiteral("00:09:00"));
    EXPECT_EQ(BarPercent(0, 0), 0);
    EXPECT_EQ(BarPercent(299'999, 600'000), 50);
    EXPECT_EQ(BarValueAt(50, 200), 25);
    EXPECT_EQ(BarValueAt(-5, 200), 0);
    EXPECT_EQ(BarValueAt(250, 200), 100);
    EXPECT_EQ(TimeAt(100, 200, 600'000), 300'000u);
    // Right on a 10-minute track: 30 seconds on; steps stop at the ends.
    EXPECT_EQ(StepPosition(60'000, 600'000, true), 90'000u);
    EXPECT_EQ(StepPosition(10'000, 600'000, false), 0u);
    EXPECT_EQ(StepPosition(590'000, 600'000, true), 600'000u);
}

TEST(ScrollingLine, RevealThenPadThenRotate)
{
    // Every character 10 pixels wide; the label is 100 pixels wide.
    const auto measure = [](const QString &t) { return int(t.size()) * 10; };
    ScrollingLine line;
    line.restart(QStringLiteral("abcd"));
    EXPECT_FALSE(line.atRest()) << "still to come in";
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("d"));
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("cd"));
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("bcd"));
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("abcd"));
    EXPECT_TRUE(line.revealing());
    // Fully in: padded to the label's width (6 spaces of 10 pixels), reveal over.
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("abcd      "));
    EXPECT_FALSE(line.revealing());
    EXPECT_TRUE(line.atRest()) << "whole, from its start";
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("bcd      a"));
    EXPECT_FALSE(line.atRest());
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("cd      ab"));
    // Round to the start again after as many ticks as the padded text has characters.
    for (int i = 2; i < 10; ++i)
        line.tick(100, measure);
    EXPECT_EQ(line.label(), QStringLiteral("abcd      "));
    EXPECT_TRUE(line.atRest());

    // A text wider than the label gets five spaces.
    line.restart(QStringLiteral("0123456789ABCDEF"));
    for (int i = 0; i < 16; ++i)
        line.tick(100, measure);
    EXPECT_EQ(line.tick(100, measure), QStringLiteral("0123456789ABCDEF     "));
}

TEST(Glue, TouchRulesAndChains)
{
    const QRect main(100, 100, 300, 120);
    struct Case {
        QRect w;
        bool touches;
    };
    const Case cases[] = {
        {QRect(100, 221, 300, 200), true},  // one pixel below
        {QRect(100, 223, 300, 200), false}, // three pixels below
        {QRect(120, -20, 300, 120), true},  // above
        {QRect(-200, 150, 300, 50), true},  // left of
        {QRect(402, 90, 100, 50), true},    // right of, two pixels away
        {QRect(800, 221, 300, 200), false}, // below but far to the right
    };
    for (const Case &c : cases)
        EXPECT_EQ(Touches(c.w, main), c.touches) << c.w.x() << "," << c.w.y();

    // Playlist one pixel below the main window, equalizer right under the playlist, media
    // library far away: the first two are glued, through the chain.
    const QList<QRect> others{QRect(900, 900, 200, 200), QRect(100, 421, 300, 100),
                              QRect(100, 221, 300, 200)};
    QList<int> glued = ConnectedTo(main, others);
    std::sort(glued.begin(), glued.end());
    EXPECT_EQ(glued, (QList<int>{1, 2}));
}

TEST(EdgeResize, NeverBelowTheSkinPicture)
{
    const QRect start(100, 100, 400, 150);
    const QSize picture(300, 136);
    // The right edge dragged to 200 pixels of width stays at the picture's 300.
    EXPECT_EQ(ResizedByEdge(start, ResizeEdge::Right, QPoint(-200, 0), picture), QRect(100, 100, 300, 150));
    EXPECT_EQ(ResizedByEdge(start, ResizeEdge::Right, QPoint(50, 9), picture), QRect(100, 100, 450, 150));
    // The left edge keeps the right edge where it was.
    const QRect left = ResizedByEdge(start, ResizeEdge::Left, QPoint(-40, 0), picture);
    EXPECT_EQ(left, QRect(60, 100, 440, 150));
    EXPECT_EQ(ResizedByEdge(start, ResizeEdge::Left, QPoint(300, 0), picture).right(), start.right());
    EXPECT_EQ(ResizedByEdge(start, ResizeEdge::Bottom, QPoint(0, -100), picture).height(), 136);
}

TEST(UsageCounters, PathAndCountersSurviveARestart)
{
    const platform::RegistryStore store = platform::RegistryStore::currentUser();
    store.write(UsageCounters::kKey, QStringLiteral("audio"), QStringLiteral("garbage"));
    {
        UsageCounters c(store);
        c.load(QStringLiteral("/opt/orva3/orva3"));
        EXPECT_EQ(c.audio, 0); // damaged counts 0
        c.audio = 61;
        c.video = 5;
        c.files = 3;
        c.save();
    }
    UsageCounters again(store);
    again.load(QStringLiteral("/opt/orva3/orva3"));
    EXPECT_EQ(again.audio, 61);
    EXPECT_EQ(again.video, 5);
    EXPECT_EQ(again.files, 3);
    EXPECT_EQ(store.read(UsageCounters::kKey, QStringLiteral("PATH")).value_or(QString()),
              QStringLiteral("/opt/orva3/orva3"));
}
