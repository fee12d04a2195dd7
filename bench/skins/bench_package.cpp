// Opening a 20 MB "O3SP" package and inflating every entry. Set ORVA3_BENCH_PACKAGE_OUT to a
// path to keep the package, so bench/skins/inflate_python.py can time Python's zlib on it.
#include "skins/package/o3spackage.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <zlib.h>

using orva3::skins::TO3SPackage;

namespace {

// Picture-like entries: smooth gradients with a little noise, so they compress about as well
// as real skin bitmaps do.
QByteArray pictureLike(int size, quint32 seed)
{
    // Each byte is i/512 (a ramp that rises every 512 bytes) plus (i % 4) * 40, with 0 to 15 of
    // noise on every 8th byte, masked to 8 bits. For example, i = 1030 gives 2 + 80 = 82, with no
    // noise because 1030 % 8 is 6.
    QRandomGenerator gen(seed);
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i / 512 + (i % 4) * 40 + ((i % 8) == 0 ? int(gen.bounded(16)) : 0)) & 0xff);
    return out;
}

// Holds the serialized package, the summed uncompressed size of its entries and the entry count.
struct BenchPackage {
    QByteArray bytes;
    qint64 inflated = 0;
    int entries = 0;
};

const BenchPackage &benchPackage()
{
    // The static local builds the package once, on the first call, and every later benchmark run
    // reuses it.
    static const BenchPackage package = [] {
        BenchPackage p;
        QList<QByteArray> datas;
        QList<QByteArray> names;
        // Starts at 8 for the magic and the entry count. Each entry adds 40 header bytes (32 name,
        // 4 packed size, 4 inflated size) plus its compressed data, and 1 MiB entries are added
        // until the total reaches 20,000,000.
        qint64 packed = 8;
        for (int i = 0; packed < 20 * 1000 * 1000; ++i) {
            const QByteArray content = pictureLike(1 << 20, quint32(i + 1));
            // compressBound gives the largest possible output; compress2 at level 6 then stores
            // the real size in size, and resize trims the buffer to it.
            uLongf size = compressBound(uLong(content.size()));
            QByteArray data(qsizetype(size), '\0');
            compress2(reinterpret_cast<Bytef *>(data.data()), &size,
                      reinterpret_cast<const Bytef *>(content.constData()), uLong(content.size()), 6);
            data.resize(qsizetype(size));
            datas.append(data);
            names.append(QByteArray("Picture") + QByteArray::number(i) + ".bmp");
            p.inflated += content.size();
            packed += 40 + data.size();
        }
        char le[4];
        p.bytes = "O3SP";
        // The header is the magic followed by the entry count as a little-endian 32-bit integer.
        qToLittleEndian(qint32(datas.size()), le);
        p.bytes.append(le, 4);
        for (int i = 0; i < datas.size(); ++i) {
            QByteArray name = names[i];
            // The name is padded with zero bytes to a fixed 32-byte field.
            name.resize(32, '\0');
            p.bytes += name;
            qToLittleEndian(quint32(datas[i].size()), le);
            p.bytes.append(le, 4);
            // The inflated size is written as 1 << 20, matching the content size passed to
            // pictureLike.
            qToLittleEndian(quint32(1 << 20), le);
            p.bytes.append(le, 4);
            p.bytes += datas[i];
        }
        p.entries = int(datas.size());
        const QString out = qEnvironmentVariable("ORVA3_BENCH_PACKAGE_OUT");
        if (!out.isEmpty()) {
            QFile f(out);
            if (f.open(QIODevice::WriteOnly))
                f.write(p.bytes);
        }
        return p;
    }();
    return package;
}

void BM_OpenAndInflate20MB(benchmark::State &state)
{
    const BenchPackage &p = benchPackage();
    // Accumulates over every iteration and is compared once after the loop.
    qint64 total = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(p.bytes);
        buffer.open(QIODevice::ReadOnly);
        TO3SPackage package;
        if (!package.OpenPackage(buffer))
            state.SkipWithError("package did not open");
        for (int i = 0; i < package.EntryCount(); ++i)
            total += package.entryBytes(i).size();
    }
    // Each iteration must inflate the full content, so the expected total is p.inflated times the
    // iteration count.
    if (total != p.inflated * qint64(state.iterations()))
        state.SkipWithError("inflated size differs");
    state.SetBytesProcessed(qint64(state.iterations()) * p.bytes.size());
    state.counters["package_MB"] = double(p.bytes.size()) / 1e6;
    state.counters["inflated_MB"] = double(p.inflated) / 1e6;
    state.counters["entries"] = p.entries;
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by elapsed
    // time, giving inflated MB per second.
    state.counters["inflated_MB_per_s"] =
        benchmark::Counter(double(p.inflated) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
// Runs for at least 3 seconds to smooth out timing noise.
BENCHMARK(BM_OpenAndInflate20MB)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
