// Plays one file through the video graph into a full-size window: the time from open to the
// first frame on screen, the frames shown, and the process's CPU seconds.
//   bench_video <file> [width height]
#include "player/videograph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_video <file> [width height]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int w = argc > 3 ? std::atoi(argv[2]) : 1920, h = argc > 3 ? std::atoi(argv[3]) : 1080;
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, w, h);
    window.show();
    app.processEvents();

    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<orva3::VideoGraph> graph = orva3::createVideoGraph();
    if (!graph)
        return 1;
    graph->setView(&window);
    if (!graph->open(file))
        return 1;
    // Waiting sleeps in the event loop (processEvents with a time limit never sleeps: a loop of
    // it would spin and be measured as the graph's cost).
    {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (graph->framesShown() > 0 || clock.elapsed() > 5000)
                wait.quit();
        });
        poll.start(1);
        wait.exec();
    }
    const qint64 firstFrameMs = clock.elapsed();
    QEventLoop playing;
    graph->onComplete = [&] { playing.quit(); };
    QTimer::singleShot(60000, &playing, &QEventLoop::quit);
    QElapsedTimer play;
    play.start();
    graph->run();
    playing.exec();
    std::printf("first_frame_ms %lld\nframes_shown %llu\nplay_seconds %.2f\ncpu_seconds %.2f\n",
                static_cast<long long>(firstFrameMs), static_cast<unsigned long long>(graph->framesShown()),
                double(play.elapsed()) / 1000.0, cpuSeconds() - cpu0);
    return 0;
}
