// 5,000 stations of one genre (run by hand; not part of ctest):
//   QT_QPA_PLATFORM=offscreen bench_radio
// Parsing the community directory's JSON answer, the genre page and 5,000 station playlists,
// a whole scan against a directory server on 127.0.0.1 (genre pages: 5,000 station requests,
// six at a time), and showing the genre's stations in the radio page's list.
#include "fakedirectory.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/radio/radiodirectory.h"
#include "playlist/radio/radioplugin.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrlQuery>
#include <benchmark/benchmark.h>

using namespace orva3;
using namespace orva3::radio;

namespace {

// Station count used by every fixture and by every check below: each benchmark fails its run
// unless exactly this many stations or rows come back, and the directory settings' limit is set to
// it too.
constexpr int kStations = 5000;

// A record shaped like the community directory's (about 1 KB each).
QByteArray jsonList()
{
    QByteArray out = "[";
    for (int i = 0; i < kStations; ++i) {
        if (i)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        out += "{\"changeuuid\":\"0b1c2d3e-0000-4000-8000-" + n.rightJustified(12, '0') +
               "\",\"stationuuid\":\"9a8b7c6d-0000-4000-8000-" + n.rightJustified(12, '0') +
               "\",\"name\":\"Rock Station Number " + n +
               " \\u2013 Classic and Modern Rock\",\"url\":\"http://stream" + n +
               ".example.net:8000/rock.mp3\",\"url_resolved\":\"http://stream" + n +
               ".example.net:8000/rock.mp3\",\"homepage\":\"https://www.example.net/" + n +
               "\",\"favicon\":\"https://www.example.net/" + n +
               "/icon.png\",\"tags\":\"rock,classic rock,hard rock,80s,90s\",\"country\":\"Germany\","
               "\"countrycode\":\"DE\",\"state\":\"\",\"language\":\"german\",\"languagecodes\":\"de\","
               "\"votes\":" +
               n +
               ",\"lastchangetime\":\"2024-01-01 00:00:00\",\"codec\":\"MP3\",\"bitrate\":128,\"hls\":0,"
               "\"lastcheckok\":1,\"lastchecktime\":\"2024-01-01 00:00:00\",\"clickcount\":" +
               QByteArray::number(kStations - i) +
               ",\"clicktrend\":0,\"ssl_error\":0,\"geo_lat\":null,"
               "\"geo_long\":null,\"has_extended_info\":false}";
    }
    return out + "]";
}

QByteArray genrePage()
{
    QByteArray out = "<html><body><table>\n";
    // One table row per station, each linking to a playlist whose rn query value is the station
    // index; the scan benchmark reads rn back to serve the matching playlist.
    for (int i = 0; i < kStations; ++i)
        out += "<tr><td><a href=\"/sbin/shoutcast-playlist.pls?rn=" + QByteArray::number(i) +
               "&file=filename.pls\">Tune in</a></td><td>Rock Station " + QByteArray::number(i) +
               "</td></tr>\n";
    return out + "</table></body></html>\n";
}

QByteArray stationPls(int i)
{
    // A one-entry PLS with CRLF line ends. The port cycles with i % 1000 (i = 1234 gives port
    // 8234), so 5,000 stations share 1,000 stream addresses, while the title keeps the full index.
    return "[playlist]\r\nnumberofentries=1\r\nFile1=http://10.0.0.1:" + QByteArray::number(8000 + i % 1000) +
           "/\r\nTitle1=(#1 - 12/100) Rock Station " + QByteArray::number(i) +
           "\r\nLength1=-1\r\nVersion=2\r\n";
}

void BM_ParseJsonList(benchmark::State &state)
{
    // Built once, outside the timed loop, so only parsing is measured.
    const QByteArray json = jsonList();
    for (auto _ : state) {
        const QList<RadioStation> list = ReadJsonStations(json, QStringLiteral(" - Rock"), kStations);
        // SkipWithError marks the run as failed, and the loop stops at its next check.
        if (list.size() != kStations)
            state.SkipWithError("stations lost");
        benchmark::DoNotOptimize(list);
    }
    state.counters["bytes"] = double(json.size());
}
BENCHMARK(BM_ParseJsonList)->Unit(benchmark::kMillisecond);

void BM_ParseGenrePageAndPlaylists(benchmark::State &state)
{
    const QByteArray page = genrePage();
    QList<QByteArray> playlists;
    // All 5,000 playlists are built before timing starts, so the loop measures only link
    // extraction and PLS parsing.
    for (int i = 0; i < kStations; ++i)
        playlists << stationPls(i);
    for (auto _ : state) {
        const QStringList links = ExtractGenrePageLinks(page);
        int found = 0;
        for (const QByteArray &p : playlists)
            found += ReadStationPls(p, QStringLiteral(" - Rock")).has_value();
        if (links.size() != kStations || found != kStations)
            state.SkipWithError("stations lost");
    }
}
BENCHMARK(BM_ParseGenrePageAndPlaylists)->Unit(benchmark::kMillisecond);

// A whole scan through the built-in plugin against the local server: every genre but one is
// empty, one ("rock" / "Jazz") has the 5,000 stations.
void scanBench(benchmark::State &state, DirectorySettings::Provider provider)
{
    test::FakeDirectory server;
    const QByteArray json = jsonList();
    const QByteArray page = genrePage();
    // The route captures json and page by reference; both are declared before the server handles
    // any request.
    server.route = [&](const QByteArray &target) {
        if (target.startsWith("/json/stations/bytag/rock?"))
            return test::FakeAnswer{test::FakeAnswer::Ok, json};
        if (target == "/index.phtml?sgenre=Jazz")
            return test::FakeAnswer{test::FakeAnswer::Ok, page};
        if (target.startsWith("/sbin/")) {
            // Reads the station index from the request, e.g.
            // "/sbin/...pls?rn=42&file=filename.pls" gives 42; a missing or non-numeric rn
            // converts to 0, which serves station 0.
            const int rn = QUrlQuery(QUrl(QString::fromLatin1(target)).query())
                               .queryItemValue(QStringLiteral("rn"))
                               .toInt();
            return test::FakeAnswer{test::FakeAnswer::Ok, stationPls(rn)};
        }
        // Every other target gets an empty answer in the provider's own format ("[]" for
        // Community, an empty HTML page otherwise), so the other genres parse as empty rather than
        // failing.
        return test::FakeAnswer{test::FakeAnswer::Ok, provider == DirectorySettings::Provider::Community
                                                          ? QByteArray("[]")
                                                          : QByteArray("<html></html>")};
    };
    DirectorySettings settings;
    settings.provider = provider;
    settings.server = server.base();
    // Both hosts point at the local server, so either provider's requests reach it.
    settings.genreHost = server.base();
    settings.limit = kStations;
    // The plugin reads settings through a lambda that captures by reference, so it sees the values
    // set just above.
    BuiltinRadioPlugin plugin(QStringLiteral("ORVA3"), [&] { return settings; });
    RadioDirectory directory;
    directory.setPlugins([&] { return QList<RadioPlugin *>{&plugin}; });
    bool done = false;
    QObject::connect(&directory, &RadioDirectory::scanFinished, [&] { done = true; });
    for (auto _ : state) {
        // Reset before each scan, because scanFinished sets the flag only once per scan.
        done = false;
        directory.Scan();
        // Blocks for up to 50 ms waiting for events, then re-checks the flag set by scanFinished.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The run counts as correct only if list 0 holds all 5,000 stations.
        if (directory.stations(0).size() != kStations)
            state.SkipWithError("stations lost");
    }
    // Reports the largest number of connections the fake server had open at once, taken over all
    // iterations.
    state.counters["peak_connections"] = server.peakOpen;
}
void BM_ScanCommunity(benchmark::State &state)
{
    scanBench(state, DirectorySettings::Provider::Community);
}
// Fixed at 3 iterations, because every genre-page scan makes 5,000 station requests.
BENCHMARK(BM_ScanCommunity)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ScanGenrePages(benchmark::State &state)
{
    scanBench(state, DirectorySettings::Provider::GenrePages);
}
BENCHMARK(BM_ScanGenrePages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The genre's 5,000 stations into the radio page's list (two-column rows, unchecked).
void BM_ShowGenre(benchmark::State &state)
{
    test::FakeDirectory server;
    const QByteArray json = jsonList();
    server.route = [&](const QByteArray &target) {
        return target.startsWith("/json/stations/bytag/rock?") ? test::FakeAnswer{test::FakeAnswer::Ok, json}
                                                               : test::FakeAnswer{test::FakeAnswer::Ok, "[]"};
    };
    DirectorySettings settings;
    settings.server = server.base();
    settings.limit = kStations;
    forms::TMediaLibForm form;
    form.setDirectorySettings([&] { return settings; });
    form.resize(420, 320);
    form.show();
    form.showPage(3);
    // The scan runs before timing starts; the Scan control is re-enabled when it ends, so the loop
    // below waits on that and only the list fill is timed.
    form.ScanClick();
    while (!form.Scan->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (auto _ : state) {
        form.GenreListChange();
        // Processes the events posted by the genre change, so work queued for the list is counted
        // in the iteration.
        QCoreApplication::processEvents();
        if (form.RadioList->count() != kStations)
            state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_ShowGenre)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before any benchmark creates widgets or runs the event
    // loop.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
