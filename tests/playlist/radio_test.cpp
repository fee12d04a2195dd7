// The radio directory: the readers of what directory servers send, the page's rows, Find and
// Add, and whole scans of both providers against a directory server on 127.0.0.1.
#include "base/language.h"
#include "fakedirectory.h"
#include "modeltest.h"
#include "playlist/radio/radiodirectory.h"
#include "playlist/radio/radioplugin.h"
#include "playlist/radio/stationprovider.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <thread>

using namespace orva3;
using namespace orva3::radio;
using orva3::test::FakeAnswer;
using orva3::test::FakeDirectory;

namespace {

QByteArray pls(const QByteArray &title, const QByteArray &file, const QByteArray &entries = "1")
{
    return "[playlist]\r\nnumberofentries=" + entries + "\r\nFile1=" + file + "\r\nTitle1=" + title +
           "\r\nLength1=-1\r\nVersion=2\r\n";
}

QByteArray jsonStation(const QByteArray &name, const QByteArray &url)
{
    return "{\"changeuuid\":\"x\",\"name\":\"" + name + "\",\"url\":\"" + url + "\",\"url_resolved\":\"" +
           url + "\",\"tags\":\"rock\",\"clickcount\":5}";
}

} // namespace

// ---------------------------------------------------------------- readers

TEST(RadioReaders, GenrePageLinks)
{
    // One genre page and the links expected from it, in page order.
    struct Case {
        const char *page;
        QStringList links;
    };
    const QList<Case> cases{
        {"<a href=\"/sbin/shoutcast-playlist.pls?rn=1&file=filename.pls\">x</a>\n",
         {QStringLiteral("/sbin/shoutcast-playlist.pls?rn=1&file=filename.pls")}},
        // Two links on one line, CR LF lines, a link without its closing quote.
        {"a \"/sbin/shoutcast-playlist.pls?rn=2\" b \"/sbin/shoutcast-playlist.pls?rn=3\"\r\n"
         "c \"/sbin/shoutcast-playlist.pls?rn=4\n\"/sbin/shoutcast-playlist.pls?rn=5\"",
         {QStringLiteral("/sbin/shoutcast-playlist.pls?rn=2"),
          QStringLiteral("/sbin/shoutcast-playlist.pls?rn=3"),
          QStringLiteral("/sbin/shoutcast-playlist.pls?rn=5")}},
        // The marker must follow a double quote directly.
        {"href='/sbin/shoutcast-playlist.pls?rn=6' \" /sbin/shoutcast-playlist.pls?rn=7\"", {}},
        {"", {}},
    };
    // Streaming c.page after the check puts the page text in the failure output.
    for (const Case &c : cases)
        EXPECT_EQ(ExtractGenrePageLinks(QByteArray(c.page)), c.links) << c.page;

    // A page of nothing but links stops at the bound.
    QByteArray many;
    // Builds kMaxLinksPerPage + 50 well-formed links, one per line. Getting exactly
    // kMaxLinksPerPage back shows the extra 50 are dropped rather than the whole page being
    // rejected.
    for (int i = 0; i < kMaxLinksPerPage + 50; ++i)
        many += "\"/sbin/shoutcast-playlist.pls?rn=" + QByteArray::number(i) + "\"\n";
    EXPECT_EQ(ExtractGenrePageLinks(many).size(), kMaxLinksPerPage);
}

TEST(RadioReaders, StationPlaylists)
{
    // The playlist text, whether a station is expected, and the expected name and address when one
    // is.
    struct Case {
        QByteArray text;
        bool found;
        QString name, address;
    };
    const QByteArray cp1251Name("\xd0\xe0\xe4\xe8\xee"); // "Радио" in Windows-1251
    // The second case uses LF lines, a differently cased key and no Title1, and still yields a
    // station named "unknown". Counts of -1, 0 or a non-number are rejected. So are non-http
    // addresses, an address without a host and one with a space. Control bytes in a title are
    // dropped, not kept.
    const QList<Case> cases{
        {pls("Rock FM", "http://1.2.3.4:8000/"), true, QStringLiteral("Rock FM"),
         QStringLiteral("http://1.2.3.4:8000/")},
        {"[playlist]\nNumberOfEntries=2\nFile1=http://a.example/s\n", true, QStringLiteral("unknown"),
         QStringLiteral("http://a.example/s")},
        {pls("x", "http://a.example/s", "-1"), false, {}, {}},
        {pls("x", "http://a.example/s", "0"), false, {}, {}},
        {pls("x", "http://a.example/s", "many"), false, {}, {}},
        {pls("x", "file:///etc/passwd"), false, {}, {}},
        {pls("x", "/etc/passwd"), false, {}, {}},
        {pls("x", "http:///nohost"), false, {}, {}},
        {pls("x", "http://a.example/with space"), false, {}, {}},
        {pls(cp1251Name, "http://a.example/s"), true, QStringLiteral("Радио"),
         QStringLiteral("http://a.example/s")},
        {pls("Bad\x01Na\x1bme\x7f", "http://a.example/s"), true, QStringLiteral("BadName"),
         QStringLiteral("http://a.example/s")},
        {"garbage without sections", false, {}, {}},
    };
    for (const Case &c : cases) {
        const std::optional<RadioStation> s = ReadStationPls(c.text, QStringLiteral("Rock"));
        // ASSERT ends the test on the first mismatch, so the s-> reads below run only when a
        // station is really present.
        ASSERT_EQ(s.has_value(), c.found) << c.text.constData();
        if (s) {
            EXPECT_EQ(s->Name, c.name);
            EXPECT_EQ(s->Address, c.address);
            EXPECT_EQ(s->Genre, QStringLiteral("Rock"));
            EXPECT_TRUE(s->Extra.isEmpty());
        }
    }
}

TEST(RadioReaders, JsonStationLists)
{
    bool ok = false;
    // Six array elements: One and Two are usable, and Two's name carries a bell and a newline
    // escape. Local has a file URL and NoUrl has no address, so both are refused. 42 is not an
    // object. Fallback has an empty url_resolved but a usable url. That makes three stations, and
    // ok stays true despite the skipped elements.
    const QByteArray good =
        "[" + jsonStation("One", "http://one.example/live") + "," +
        jsonStation("Two\\u0007\\n", "https://two.example:8443/x") + "," +
        jsonStation("Local", "file:///etc/passwd") + ",{\"name\":\"NoUrl\"},42," +
        "{\"name\":\"Fallback\",\"url_resolved\":\"\",\"url\":\"http://three.example/\"}]";
    // The second argument becomes each station's Genre, the first field of RadioStation. The third
    // is a cap on how many stations come back.
    const QList<RadioStation> list = ReadJsonStations(good, QStringLiteral(" - Rock"), 100, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], (RadioStation{QStringLiteral(" - Rock"),
                                     QStringLiteral("One"),
                                     QStringLiteral("http://one.example/live"),
                                     {}}));
    // The escaped control characters are removed from the name, leaving "Two".
    EXPECT_EQ(list[1].Name, QStringLiteral("Two"));
    // With url_resolved empty, the address is taken from url.
    EXPECT_EQ(list[2].Address, QStringLiteral("http://three.example/"));
    // A cap of 2 keeps the first two accepted stations, and the ok pointer may be left out.
    EXPECT_EQ(ReadJsonStations(good, {}, 2).size(), 2);

    // A legacy code page instead of UTF-8.
    const QByteArray cp1251 = "[" + jsonStation("\xd0\xe0\xe4\xe8\xee", "http://r.example/") + "]";
    const QList<RadioStation> legacy = ReadJsonStations(cp1251, {}, 10, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(legacy.size(), 1);
    EXPECT_EQ(legacy[0].Name, QStringLiteral("Радио"));

    // Empty text, an unterminated object, a lone object rather than an array, a cut-off array,
    // null and HTML all give an empty list and ok false. The well-formed object shows that only a
    // top-level array is accepted.
    for (const char *bad : {"", "{", "{\"name\":\"x\"}", "[1,2", "null", "<html>"}) {
        EXPECT_TRUE(ReadJsonStations(QByteArray(bad), {}, 10, &ok).isEmpty()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(RadioReaders, GenreTableRows)
{
    // GenreTable returns a fixed array of kGenreCount rows, each with display, query and tag
    // texts.
    const GenreRow *t = GenreTable();
    EXPECT_STREQ(t[0].display, "-=[Top 25 Streams]=-");
    EXPECT_STREQ(t[0].query, "TopTen");
    // Queries are URL-encoded, with a space as %20 and & as %26, while the display text keeps the
    // plain characters.
    EXPECT_STREQ(t[29].query, "Hip%20Hop");
    EXPECT_STREQ(t[29].display, "Hip-Hop/Rap");
    EXPECT_STREQ(t[50].query, "R%26B/Soul");
    EXPECT_STREQ(t[50].display, "R&B/Soul");
    EXPECT_STREQ(t[67].display, " - Reggae/Island");
    EXPECT_STREQ(t[75].display, " - Film/Show");
    EXPECT_STREQ(t[76].display, " - Instrumental");
    for (int i = 0; i < kGenreCount; ++i) {
        EXPECT_EQ(QByteArray(t[i].query).contains(' '), false) << i;
        // *t[i].tag is the first character, so this requires a non-empty tag on every row but row
        // 0.
        EXPECT_TRUE(i == 0 || *t[i].tag) << i; // only the top row asks for the most popular
    }
}

// ---------------------------------------------------------------- rows, Find, Add

TEST(RadioPage, RowTextsInTwoColumns)
{
    struct Case {
        QString name, genre;
        int width;
        QString text;
    };
    // In the first case "Rock" is padded to 6, then three spaces, then "Pop" padded to 4: 6+3+4 =
    // 13 characters. Longer texts keep column width minus 3 characters plus "...", so "Rock FM
    // Moscow" becomes "Roc..." and "Alternative" becomes "A...". At width 0 both columns still
    // show "...".
    const QList<Case> cases{
        // 10 characters: name column 6, genre column 4.
        {QStringLiteral("Rock"), QStringLiteral("Pop"), 10, QStringLiteral("Rock     Pop ")},
        {QStringLiteral("Rock FM Moscow"), QStringLiteral("Alternative"), 10,
         QStringLiteral("Roc...   A...")},
        {QStringLiteral("Exact6"), QStringLiteral("Jazz"), 10, QStringLiteral("Exact6   Jazz")},
        {QStringLiteral("Ab"), QStringLiteral("Cd"), 0, QStringLiteral("...   ...")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StationRowText(RadioStation{c.genre, c.name, QStringLiteral("http://x/"), {}}, c.width),
                  c.text)
            << c.name.toStdString();
    // 300, 20, 9 gives 40. With a zero middle argument the first argument, 300, comes back
    // unchanged.
    EXPECT_EQ(StationRowWidth(300, 20, 9), 40);
    EXPECT_EQ(StationRowWidth(300, 0, 2), 300); // never a division by zero
}

TEST(RadioPage, FindMatchesNameOrAddress)
{
    // Station 1 has "rock" only in its address, in upper case. Station 2 has it in its name.
    const QList<RadioStation> stations{
        {QStringLiteral("Pop"), QStringLiteral("Pop Hits"), QStringLiteral("http://pop.example/"), {}},
        {QStringLiteral("Mix"), QStringLiteral("Mixed"), QStringLiteral("http://ROCK.example/"), {}},
        {QStringLiteral("Rock"), QStringLiteral("Classic ROCK"), QStringLiteral("http://c.example/"), {}},
    };
    QStringList rows;
    for (const RadioStation &s : stations)
        rows << StationRowText(s, 40);
    // Index 1 matching shows that the search looks at the address as well as the row text, and
    // ignores case.
    EXPECT_EQ(FindStation(rows, stations, QStringLiteral("*rock*")), 1);
    // The fourth argument is the index the search starts from. Starting at 2 skips station 1, and
    // starting at 3, past the end, gives -1.
    EXPECT_EQ(FindStation(rows, stations, QStringLiteral("*rock*"), 2), 2);
    EXPECT_EQ(FindStation(rows, stations, QStringLiteral("*rock*"), 3), -1);
    // Without a leading *, the pattern must match from the start, and "Pop Hits" does.
    EXPECT_EQ(FindStation(rows, stations, QStringLiteral("pop*")), 0);
    EXPECT_EQ(FindStation(rows, stations, QStringLiteral("*jazz*")), -1);
}

class RadioAddTest : public test::ModelTest {};

TEST_F(RadioAddTest, AddTwiceMakesTwoRadioLists)
{
    // Turned off before the lists are created.
    options().autoPlay = false;
    const QList<RadioStation> three{
        {QStringLiteral("Rock"), QStringLiteral("A"), QStringLiteral("http://a.example/"), {}},
        {QStringLiteral("Rock"), QStringLiteral("B"), QStringLiteral("http://b.example/"), {}},
        {QStringLiteral("Pop"), QStringLiteral("C"), QStringLiteral("http://c.example/"), {}},
    };
    // Two rounds with the same name and the same stations, showing that the second list is not
    // merged into the first.
    for (int round = 0; round < 2; ++round) {
        model.CreatePlaylist(QStringLiteral("Radio List"), false);
        model.AddFiles(StationEntries(three));
    }
    int lists = 0;
    for (const QString &n : model.playlistNames())
        lists += n == QLatin1String("Radio List");
    EXPECT_EQ(lists, 2);
    // Three rows, not six, so rowCount covers one list's rows rather than both lists together.
    ASSERT_EQ(model.rowCount(), 3);
    const TPlaylistRow &row = model.rows().at(2);
    EXPECT_EQ(row.text, QStringLiteral("C"));
    // An added station counts as already read, with fixed stream values: 2 channels, 44100, bit
    // rate 24, codec "Inet Stream" and no video. Title and Genre come from the station, and Micro
    // repeats the address and title with the entry active.
    const TMaxInfo &e = *row.entry;
    EXPECT_TRUE(e.InfoRead);
    EXPECT_EQ(e.Info.FileName, QStringLiteral("http://c.example/"));
    EXPECT_EQ(e.Info.Channels, 2);
    EXPECT_EQ(e.Info.SampleRate, 44100);
    EXPECT_EQ(e.Info.BitRate, 24);
    EXPECT_EQ(e.Info.Title, QStringLiteral("C"));
    EXPECT_EQ(e.Info.Genre, QStringLiteral("Pop"));
    EXPECT_EQ(e.Info.AudioCodec, QStringLiteral("Inet Stream"));
    EXPECT_EQ(e.Info.VideoCodec, QStringLiteral("None"));
    EXPECT_EQ(e.Micro.FileName, QStringLiteral("http://c.example/"));
    EXPECT_EQ(e.Micro.Title, QStringLiteral("C"));
    EXPECT_TRUE(e.Micro.Active && e.Micro.HasInfo);

    // Nothing checked: the empty list all the same.
    model.CreatePlaylist(QStringLiteral("Radio List"), false);
    // An empty station list still creates the list, now the third of that name, with no rows.
    model.AddFiles(StationEntries({}));
    EXPECT_EQ(model.playlistNames().count(QStringLiteral("Radio List")), 3);
    EXPECT_EQ(model.rowCount(), 0);
}

// ---------------------------------------------------------------- scans against a server

class RadioScanTest : public ::testing::Test {
protected:
    // The percent and text of one progress signal.
    struct Progress {
        int percent;
        QString text;
    };

    void SetUp() override
    {
        // A short time-out, so stalled answers end quickly in the bad-answer scans.
        settings.timeoutMs = 400;
        // The lambda returns settings by value at each call, so fields a test sets after SetUp are
        // what the plugin sees when the scan runs.
        plugin = std::make_unique<BuiltinRadioPlugin>(QStringLiteral("ORVA3"), [this] { return settings; });
        directory.setPlugins([this] { return QList<RadioPlugin *>{plugin.get()}; });
        // Every progress signal is recorded first and then passed to onProgress, if a test has set
        // one.
        QObject::connect(&directory, &RadioDirectory::progress, [this](int p, const QString &t) {
            progress.append({p, t});
            if (onProgress)
                onProgress(p, t);
        });
        QObject::connect(&directory, &RadioDirectory::scanFinished, [this] { ++finished; });
    }

    // Comparing against the count before the scan lets one test run several scans in a row. It
    // returns false if no scanFinished arrives in time.
    bool scan(int timeoutMs = 30000)
    {
        const int before = finished;
        progress.clear();
        directory.Scan();
        return test::waitFor([&] { return finished > before; }, timeoutMs);
    }
    // Drops only consecutive repeats, so a text sent with many percents appears once, but a text
    // that comes back after another appears again.
    QStringList statusTexts() const
    {
        QStringList out;
        for (const Progress &p : progress)
            if (out.isEmpty() || out.last() != p.text)
                out << p.text;
        return out;
    }
    // Index 0 is the all-genres entry, which holds every station of the scan.
    QStringList stationNames(int genre) const
    {
        QStringList out;
        for (const RadioStation &s : directory.stations(genre))
            out << s.Name;
        return out;
    }

    FakeDirectory server;
    DirectorySettings settings;
    std::unique_ptr<BuiltinRadioPlugin> plugin;
    // Declared after server, plugin and settings, so it is destroyed before the plugin its
    // setPlugins lambda points to and before the server.
    RadioDirectory directory;
    QList<Progress> progress;
    std::function<void(int, const QString &)> onProgress;
    int finished = 0;
};

TEST_F(RadioScanTest, CommunityDirectoryFillsTheGenres)
{
    settings.server = server.base();
    settings.limit = 7;
    // Routes by path: rock, jazz and top give stations, blues gives text that is not JSON, folk
    // gives not found, and every other tag gives an empty array.
    server.route = [](const QByteArray &target) {
        const QUrl url(QString::fromLatin1(target));
        if (url.path() == QLatin1String("/json/stations/bytag/rock"))
            return FakeAnswer{FakeAnswer::Ok, "[" + jsonStation("Rock One", "http://r1.example/") + "," +
                                                  jsonStation("Rock Two", "http://r2.example/") + "]"};
        if (url.path() == QLatin1String("/json/stations/bytag/jazz"))
            return FakeAnswer{FakeAnswer::Ok, "[" + jsonStation("Jazz One", "http://j1.example/") + "]"};
        if (url.path() == QLatin1String("/json/stations/topclick/25"))
            return FakeAnswer{FakeAnswer::Ok, "[" + jsonStation("Top", "http://top.example/") + "]"};
        if (url.path() == QLatin1String("/json/stations/bytag/blues"))
            return FakeAnswer{FakeAnswer::Ok, QByteArray("{not json")};
        if (url.path() == QLatin1String("/json/stations/bytag/folk"))
            return FakeAnswer{FakeAnswer::NotFound};
        return FakeAnswer{FakeAnswer::Ok, QByteArray("[]")};
    };
    ASSERT_TRUE(scan());

    // Only genres with stations are listed, after the all-genres entry, in table order. Genres
    // with empty answers and the failed ones leave no entry.
    EXPECT_EQ(directory.genreNames(),
              (QStringList{QStringLiteral("Все жанры"), QStringLiteral("-=[Top 25 Streams]=-"),
                           QStringLiteral("Jazz"), QStringLiteral(" - Rock")}));
    // The all-genres list follows genre order: the top row first, then Jazz, then the two rock
    // stations.
    EXPECT_EQ(stationNames(0), (QStringList{QStringLiteral("Top"), QStringLiteral("Jazz One"),
                                            QStringLiteral("Rock One"), QStringLiteral("Rock Two")}));
    EXPECT_EQ(stationNames(3), (QStringList{QStringLiteral("Rock One"), QStringLiteral("Rock Two")}));

    // The requests: most popular first, tags in table order, each repeated row once.
    ASSERT_FALSE(server.requests.isEmpty());
    // The popular stations are asked for with hidebroken=true and without the tag query's order or
    // limit.
    EXPECT_EQ(server.requests.first().target, QByteArray("/json/stations/topclick/25?hidebroken=true"));
    int rockRequests = 0, bluegrass = 0;
    for (const test::FakeRequest &r : server.requests) {
        EXPECT_EQ(r.userAgent, QByteArray("O.R.V.A. 3"));
        rockRequests +=
            r.target == "/json/stations/bytag/rock?order=clickcount&reverse=true&limit=7&hidebroken=true";
        // Only the presence of the bluegrass request matters here, so its query is not checked.
        bluegrass += r.target.startsWith("/json/stations/bytag/bluegrass?");
    }
    EXPECT_EQ(rockRequests, 1);
    EXPECT_EQ(bluegrass, 1);
    // At most six requests were open at one time.
    EXPECT_LE(server.peakOpen, 6);

    const QStringList texts = statusTexts();
    // The first status is the initialisation text, even though later texts repeat many times.
    EXPECT_EQ(texts.first(), QStringLiteral("Инитиализация"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ошибка получения данных"))); // blues and folk
    EXPECT_EQ(progress.last().percent, 100);
    EXPECT_EQ(progress.last().text, QStringLiteral("Поиск завершен!"));
}

TEST_F(RadioScanTest, GenrePagesWithBadAnswers)
{
    // Switches to the genre-page provider, which reads the host from genreHost instead of server.
    settings.provider = DirectorySettings::Provider::GenrePages;
    settings.genreHost = server.base();
    // The same server under another host name with a /elsewhere path, so any /elsewhere request
    // seen later means a redirect was followed.
    const QByteArray otherHost =
        QStringLiteral("http://localhost:%1/elsewhere").arg(server.port()).toLatin1();
    server.route = [otherHost](const QByteArray &target) {
        const QUrlQuery q(QUrl(QString::fromLatin1(target)).query());
        if (target.startsWith("/index.phtml")) {
            // Read FullyEncoded so a genre compares in the encoded form the table sends, such as
            // Hip%20Hop.
            const QString genre = q.queryItemValue(QStringLiteral("sgenre"), QUrl::FullyEncoded);
            if (genre == QLatin1String("TopTen")) {
                QByteArray page;
                // Nine station links on the top page: two good ones, then one for each way an
                // answer can fail. "missing" falls through to not found.
                for (const char *rn :
                     {"good", "cyr", "minus", "passwd", "missing", "stall", "reset", "huge", "redirect"})
                    page += QByteArray("<a href=\"/sbin/shoutcast-playlist.pls?rn=") + rn +
                            "&file=f.pls\">x</a>\n";
                return FakeAnswer{FakeAnswer::Ok, page};
            }
            if (genre == QLatin1String("Hip%20Hop"))
                return FakeAnswer{FakeAnswer::Ok, QByteArray("\"/sbin/shoutcast-playlist.pls?rn=hiphop\"")};
            if (genre == QLatin1String("Jazz"))
                return FakeAnswer{FakeAnswer::Endless};
            if (genre == QLatin1String("Blues"))
                return FakeAnswer{FakeAnswer::Redirect, {}, otherHost};
            if (genre == QLatin1String("Folk"))
                return FakeAnswer{FakeAnswer::StallAfterHeaders};
            return FakeAnswer{FakeAnswer::Ok, QByteArray("<html>no stations</html>")};
        }
        const QString rn = q.queryItemValue(QStringLiteral("rn"));
        if (rn == QLatin1String("good"))
            return FakeAnswer{FakeAnswer::Ok, pls("Good\x02 Radio", "http://good.example:8000/")};
        if (rn == QLatin1String("cyr"))
            return FakeAnswer{FakeAnswer::Ok, pls("\xd0\xe0\xe4\xe8\xee", "http://cyr.example/")};
        if (rn == QLatin1String("minus"))
            return FakeAnswer{FakeAnswer::Ok, pls("Minus", "http://minus.example/", "-1")};
        if (rn == QLatin1String("passwd"))
            return FakeAnswer{FakeAnswer::Ok, pls("Passwd", "file:///etc/passwd")};
        if (rn == QLatin1String("stall"))
            return FakeAnswer{FakeAnswer::StallAfterHeaders};
        if (rn == QLatin1String("reset"))
            return FakeAnswer{FakeAnswer::ResetMidBody};
        if (rn == QLatin1String("huge"))
            return FakeAnswer{FakeAnswer::Endless};
        if (rn == QLatin1String("redirect"))
            return FakeAnswer{FakeAnswer::Redirect, {}, otherHost};
        if (rn == QLatin1String("hiphop"))
            return FakeAnswer{FakeAnswer::Ok, pls("Beats", "http://beats.example/")};
        return FakeAnswer{FakeAnswer::NotFound};
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(scan(60000));

    // Only the top page and Hip Hop produced stations. Jazz, Blues and Folk failed, and every
    // other page had no links.
    EXPECT_EQ(directory.genreNames(),
              (QStringList{QStringLiteral("Все жанры"), QStringLiteral("-=[Top 25 Streams]=-"),
                           QStringLiteral("Hip-Hop/Rap")}));
    QStringList top = stationNames(1); // the station playlists arrive in any order
    top.sort();
    EXPECT_EQ(top, (QStringList{QStringLiteral("Good Radio"), QStringLiteral("Радио")}));
    EXPECT_EQ(stationNames(2), QStringList{QStringLiteral("Beats")});

    // Each genre page is asked for once, kGenreCount in all. There are ten playlist requests: nine
    // from the top page plus hiphop. Pages and playlists carry different user agents.
    int pages = 0, stations = 0;
    for (const test::FakeRequest &r : server.requests) {
        EXPECT_FALSE(r.target.startsWith("/elsewhere")) << "a redirect left the directory host";
        if (r.target.startsWith("/index.phtml?sgenre=")) {
            ++pages;
            EXPECT_EQ(r.userAgent, QByteArray("O.R.V.A. 3"));
        } else {
            ++stations;
            EXPECT_TRUE(r.target.startsWith("/sbin/shoutcast-playlist.pls?rn=")) << r.target.constData();
            EXPECT_EQ(r.userAgent, QByteArray("O.R.V.A. HTTP"));
        }
    }
    EXPECT_EQ(pages, kGenreCount);
    EXPECT_EQ(stations, 10);
    // The & in the R&B query reaches the server still encoded as %26.
    EXPECT_TRUE(server.targets().contains("/index.phtml?sgenre=R%26B/Soul"));
    EXPECT_LE(server.peakOpen, 6);
    const QStringList texts = statusTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ошибка получения данных"))); // Jazz, Blues, Folk
    EXPECT_EQ(progress.last().text, QStringLiteral("Поиск завершен!"));
    // Stalls end by the time-out, a 50 MB page by the size cap.
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(RadioScanTest, StopInTheMiddleAndASecondScanStartsEmpty)
{
    settings.server = server.base();
    // Long enough that the 1500 ms answer for cajun is not cut off by the time-out in the second
    // scan.
    settings.timeoutMs = 5000;
    int round = 1;
    // alternative and ska return one station named after the current round, so the second scan's
    // names tell the rounds apart.
    server.route = [&round](const QByteArray &target) {
        if (target.startsWith("/json/stations/bytag/cajun")) // genre 10: slow
            return FakeAnswer{
                FakeAnswer::Late, "[" + jsonStation("Late", "http://late.example/") + "]", {}, 1500};
        if (target.startsWith("/json/stations/bytag/alternative?") ||
            target.startsWith("/json/stations/bytag/ska?"))
            return FakeAnswer{FakeAnswer::Ok,
                              "[" + jsonStation(round == 1 ? "First" : "Second", "http://s.example/") + "]"};
        return FakeAnswer{FakeAnswer::Ok, QByteArray("[]")};
    };
    // Stop is queued with a zero-delay timer, so it runs from the event loop after this progress
    // handler has returned.
    onProgress = [this](int percent, const QString &) {
        if (percent == 14 && directory.scanning()) // (10 + 1) × 100 / 77
            QTimer::singleShot(0, &directory, [this] { directory.Stop(); });
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(scan());
    // Under the 1500 ms delay of the slow answer.
    EXPECT_LT(clock.elapsed(), 1200) << "Stop waited for the slow answer";
    EXPECT_EQ(progress.last().percent, 100);
    EXPECT_EQ(progress.last().text, QStringLiteral("Поиск завершен!"));
    // Only the two stations answered before the stop.
    EXPECT_EQ(stationNames(0), (QStringList{QStringLiteral("First"), QStringLiteral("First")}));
    const int asked = int(server.requests.size());
    for (const QByteArray &t : server.targets())
        EXPECT_FALSE(t.startsWith("/json/stations/bytag/bluegrass"))
            << "the genre after the stop was asked for";
    // The condition is never true, so this only runs the event loop for 300 ms.
    test::waitFor([] { return false; }, 300); // a window for requests that must not come
    EXPECT_EQ(server.requests.size(), asked) << "requests went on after Stop";

    // The second scan: nothing of the first, and the first's late answer never lands.
    onProgress = nullptr;
    round = 2;
    ASSERT_TRUE(scan());
    // One "Late", not two: only the second scan's slow answer counts. The four genre names are all
    // genres plus three.
    EXPECT_EQ(stationNames(0),
              (QStringList{QStringLiteral("Second"), QStringLiteral("Second"), QStringLiteral("Late")}));
    EXPECT_EQ(directory.genreNames().size(), 4);
}

TEST_F(RadioScanTest, NoServerSaysTheDirectoryCouldNotBeReached)
{
    const QString unreachable = QStringLiteral("Каталог станций недоступен");
    // A configured host that is no HTTP address, and a host where nothing listens.
    settings.provider = DirectorySettings::Provider::GenrePages;
    // Not an HTTP address, so the scan ends at once with an error text and then the unreachable
    // text, and no genres.
    settings.genreHost = QStringLiteral("file:///etc");
    ASSERT_TRUE(scan());
    EXPECT_EQ(statusTexts(), (QStringList{QStringLiteral("Инитиализация"),
                                          QStringLiteral("Ошибка получения данных"), unreachable}));
    EXPECT_EQ(progress.last().percent, 100);
    EXPECT_EQ(directory.genreNames(), QStringList{QStringLiteral("Все жанры")});

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    settings.genreHost = gone;
    ASSERT_TRUE(scan());
    EXPECT_EQ(progress.last().text, unreachable);

    // The community provider reports the same unreachable text for the same address.
    settings.provider = DirectorySettings::Provider::Community;
    settings.server = gone;
    ASSERT_TRUE(scan());
    EXPECT_EQ(progress.last().text, unreachable);
    EXPECT_EQ(directory.genreNames(), QStringList{QStringLiteral("Все жанры")});

    // The same in English.
    Language::current().open(test::sourceDir() + QStringLiteral("/resources/Config"),
                             QStringLiteral("English.lng"));
    ASSERT_TRUE(scan());
    // The English texts replace the status texts and the all-genres name. Closing the language
    // afterwards keeps them from reaching later tests.
    EXPECT_EQ(statusTexts().first(), QStringLiteral("Initialising"));
    EXPECT_TRUE(statusTexts().contains(QStringLiteral("Searching [0 bytes]")));
    EXPECT_EQ(progress.last().text, QStringLiteral("Station directory unreachable"));
    EXPECT_EQ(directory.genreNames(), QStringList{QStringLiteral("All genres")});
    Language::current().close();
}

// ---------------------------------------------------------------- plugin libraries

namespace {
// Set by fakeStop and read by fakeScan's wait loop. They are atomics because the scan runs on a
// worker thread, as the test name says.
std::atomic<bool> g_stopAsked{false};
std::atomic<bool> g_holdUntilStop{false};
const char *fakeName()
{
    return "fake \xf0\xe0\xe4\xe8\xee"; // Windows-1251 "радио"
}
void fakeScan(ORVA3_RadioProgress progress, ORVA3_RadioAddStation add)
{
    // Cleared at the start of each scan, so one scan's stop does not end the next.
    g_stopAsked = false;
    progress(50, "half");
    // The first record has a null fourth field and the others an empty one. Only the first has an
    // HTTP address.
    const ORVA3_RadioInfo ok{"Jazz", "Smooth\x07 One", "http://smooth.example/", nullptr};
    const ORVA3_RadioInfo local{"Jazz", "Local", "file:///etc/passwd", ""};
    const ORVA3_RadioInfo path{"Jazz", "Path", "/etc/passwd", ""};
    add(&ok);
    add(&local);
    add(&path);
    add(nullptr);
    // Polls every 5 ms while held, until Stop is called.
    while (g_holdUntilStop && !g_stopAsked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A null text arrives as an empty one: the last status reads "100 ".
    progress(100, nullptr);
}
void fakeStop()
{
    g_stopAsked = true;
}
} // namespace

TEST(RadioPlugins, LibraryScanRunsOnAWorkerAndItsStationsAreChecked)
{
    // Value-initialised, so every slot not set below is null.
    ORVA3_RadioHeader header{};
    header.GetName = fakeName;
    header.Scan = fakeScan;
    header.Stop = fakeStop;
    ExternalRadioPlugin plugin(QStringLiteral("libfake.so"), header);
    EXPECT_EQ(plugin.GetName(), QStringLiteral("fake радио"));
    EXPECT_EQ(plugin.GetAuthor(), QString()); // a missing slot is an empty text

    RadioDirectory directory;
    directory.setPlugins([&] { return QList<RadioPlugin *>{&plugin}; });
    QStringList texts;
    QObject::connect(&directory, &RadioDirectory::progress,
                     [&](int p, const QString &t) { texts << QString::number(p) + u' ' + t; });
    int finished = 0;
    QObject::connect(&directory, &RadioDirectory::scanFinished, [&] { ++finished; });
    directory.Scan();
    ASSERT_TRUE(test::waitFor([&] { return finished == 1; }, 10000));
    // Only the library's own progress calls reach the signal, with no initialisation or finish
    // texts added.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("50 half"), QStringLiteral("100 ")}));
    ASSERT_EQ(directory.genreNames(), (QStringList{QStringLiteral("Все жанры"), QStringLiteral("Jazz")}));
    ASSERT_EQ(directory.stations(1).size(), 1);
    // Of the four records only the HTTP one is kept, with its bell byte removed.
    EXPECT_EQ(directory.stations(1)[0].Name, QStringLiteral("Smooth One"));

    // Stop while the library holds its scan: the page ends at once, the library is told, and a
    // new scan afterwards works.
    g_holdUntilStop = true;
    directory.Scan();
    // Stop right after Scan: finished reaches 2 at once, while the library is still held in its
    // loop.
    directory.Stop();
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(test::waitFor([] { return g_stopAsked.load(); }, 5000));
    g_holdUntilStop = false;
    directory.Scan();
    ASSERT_TRUE(test::waitFor([&] { return finished == 3; }, 10000));
    // The third scan holds only its own one station, nothing from the stopped scan.
    EXPECT_EQ(directory.stations(0).size(), 1);
}
