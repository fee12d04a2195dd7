// Decodes audio files to CD WAVs (44.1 kHz, 16-bit, stereo) through the burner's decoder list,
// as an audio disc job does before it writes: bench_cddecode OUT_DIR FILE...
// Prints the wall time of the decoding alone and fails when a file does not decode.
#include "burner/cddecoders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_cddecode OUT_DIR FILE...\n");
        return 2;
    }
    const orva3::burner::CdDecoderList decoders = orva3::burner::CdDecoderList::current();
    QElapsedTimer timer;
    timer.start();
    for (const QString &source : args.mid(1)) {
        const QString target =
            args[0] + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".wav");
        if (!decoders.decode(source, target, [](int) { return true; })) {
            std::fprintf(stderr, "not decoded: %s\n", qPrintable(source));
            return 1;
        }
    }
    std::printf("decoded %lld files in %.3f s\n", (long long)(args.size() - 1), timer.nsecsElapsed() / 1e9);
    return 0;
}
