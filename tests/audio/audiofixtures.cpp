/*
 * Test fixtures for audio work. They build sample files by running ffmpeg, lame, oggenc, flac or
 * opusenc, write a 441 Hz stereo WAV piece directly, and build a small tracker module in memory.
 * Helpers decode results back to 16-bit PCM through readWav and measure frequency, level and lag.
 * IcyServer runs a loopback HTTP server on its own thread that sends a body with optional ICY
 * metadata blocks, or a page of HTML, or stalls without replying.
 */
#include "audiofixtures.h"

#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orva3::test {

// Returns outPath on success or an empty string when ffmpeg exits nonzero, so callers test
// isEmpty(). The output path goes last because ffmpeg takes the final argument as the output; -y
// overwrites leftovers from earlier runs.
QString ffmpegMake(const QString &outPath, const QStringList &args)
{
    QStringList all{QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                    QStringLiteral("error")};
    all += args;
    all << outPath;
    QByteArray err;
    if (runProgram(QStringLiteral("ffmpeg"), all, nullptr, &err) != 0)
        return {};
    return outPath;
}

namespace {

// Turns an intermediate WAV into the format named by path's suffix. An unknown suffix leaves rc at
// -1, so the WAV is removed and an empty string is returned.
QString encodeFromWav(const QString &wav, const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    // makeFromExpr passes path itself as wav for .wav targets, so nothing needs converting.
    if (ext == QStringLiteral("wav"))
        return wav;
    int rc = -1;
    if (ext == QStringLiteral("mp3"))
        rc = runProgram(QStringLiteral("lame"),
                        {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, path});
    else if (ext == QStringLiteral("ogg"))
        rc = runProgram(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"),
                                                   QStringLiteral("4"), wav, QStringLiteral("-o"), path});
    else if (ext == QStringLiteral("wma"))
        return ffmpegMake(path, {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                                 QStringLiteral("-b:a"), QStringLiteral("128k")});
    else if (ext == QStringLiteral("mp2"))
        return ffmpegMake(path, {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("mp2"),
                                 QStringLiteral("-b:a"), QStringLiteral("192k")});
    QFile::remove(wav);
    return rc == 0 ? path : QString();
}

// Renders an ffmpeg aevalsrc expression to 16-bit PCM WAV, then converts it by suffix; a non-WAV
// target gets a sibling "<path>.src.wav" intermediate.
QString makeFromExpr(const QString &path, const QString &expr, double seconds, int rate, int channels)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const QString wav = ext == QStringLiteral("wav") ? path : path + QStringLiteral(".src.wav");
    // aevalsrc separates per-channel expressions with '|', so stereo repeats the same expression
    // for both channels.
    const QString exprs = channels == 2 ? expr + QLatin1Char('|') + expr : expr;
    const QString src = QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(exprs).arg(rate).arg(seconds);
    if (ffmpegMake(wav, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), src,
                         QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le")})
            .isEmpty())
        return {};
    return encodeFromWav(wav, path);
}

} // namespace

QString makeTone(const QString &path, double seconds, double freq, int rate, int channels, double amplitude)
{
    return makeFromExpr(path, QStringLiteral("%1*sin(2*PI*%2*t)").arg(amplitude).arg(freq), seconds, rate,
                        channels);
}

QString makeSteppedTone(const QString &path, double seconds, double stepAt, double freq1, double freq2,
                        int rate)
{
    // The backslashes escape commas, which would otherwise split the filter graph; before stepAt
    // seconds it plays freq1, afterwards freq2, both at amplitude 0.5.
    return makeFromExpr(path,
                        QStringLiteral("if(lt(t\\,%1)\\,0.5*sin(2*PI*%2*t)\\,0.5*sin(2*PI*%3*t))")
                            .arg(stepAt)
                            .arg(freq1)
                            .arg(freq2),
                        seconds, rate, 2);
}

// Phase depends on the absolute frame number, so pieces written with consecutive first values join
// without a phase jump. At 44100 Hz one period is exactly 100 frames.
double sinePieceValue(int64_t frame, int rate)
{
    return 16384.0 * std::sin(2.0 * M_PI * 441.0 * double(frame) / rate);
}

// Writes count frames of 16-bit stereo (4 bytes per frame) with the same value in both channels,
// wrapped in a 44-byte canonical RIFF/WAVE header.
QString writeSinePiece(const QString &path, int64_t first, int64_t count, int rate)
{
    QByteArray data;
    data.resize(qsizetype(count * 4));
    auto *out = reinterpret_cast<int16_t *>(data.data());
    for (int64_t f = 0; f < count; ++f)
        out[2 * f] = out[2 * f + 1] = int16_t(std::lrint(sinePieceValue(first + f, rate)));
    QByteArray wav("RIFF");
    const auto u32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    // RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data chunk header, hence 36 plus the samples.
    u32(uint32_t(36 + data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(uint32_t(rate));
    u32(uint32_t(rate * 4));
    u16(4);
    u16(16);
    wav += "data";
    u32(uint32_t(data.size()));
    wav += data;
    return writeFile(path, wav);
}

// Unlike encodeFromWav, keeps the source WAV, picks the tool by out's suffix with AAC through
// ffmpeg as the fallback, and returns empty when the tool is not installed or produced no file.
QString encodeTo(const QString &wav, const QString &out)
{
    const QString ext = QFileInfo(out).suffix().toLower();
    QString tool;
    QStringList args;
    if (ext == QStringLiteral("wav")) {
        // QFile::copy does not overwrite an existing file, so any old output is removed first.
        QFile::remove(out);
        return QFile::copy(wav, out) ? out : QString();
    }
    if (ext == QStringLiteral("flac")) {
        tool = QStringLiteral("flac");
        args = {QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), out};
    } else if (ext == QStringLiteral("mp3")) {
        tool = QStringLiteral("lame");
        args = {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, out};
    } else if (ext == QStringLiteral("opus")) {
        tool = QStringLiteral("opusenc");
        args = {QStringLiteral("--quiet"), wav, out};
    } else {
        tool = QStringLiteral("ffmpeg");
        args = {QStringLiteral("-y"),
                QStringLiteral("-loglevel"),
                QStringLiteral("error"),
                QStringLiteral("-i"),
                wav,
                QStringLiteral("-c:a"),
                QStringLiteral("aac"),
                QStringLiteral("-b:a"),
                QStringLiteral("192k"),
                out};
    }
    if (!haveTool(tool))
        return {};
    return runProgram(tool, args) == 0 && QFile::exists(out) ? out : QString();
}

// The fixed seed makes the white noise identical on every run, so results can be compared across
// runs.
QString makeNoise(const QString &path, double seconds, int rate)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const QString wav = ext == QStringLiteral("wav") ? path : path + QStringLiteral(".src.wav");
    if (ffmpegMake(wav, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("anoisesrc=d=%1:c=white:r=%2:a=0.3:seed=7").arg(seconds).arg(rate),
                         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le")})
            .isEmpty())
        return {};
    return encodeFromWav(wav, path);
}

// Builds a four-channel "M.K." module in memory: 31 sample headers of 30 bytes, of which only the
// first is filled, an order table that points every order at pattern 0, one pattern, and one
// looped square-wave sample.
QByteArray makeModModule(int orders, const QByteArray &title)
{
    QByteArray mod(20, '\0');
    std::memcpy(mod.data(), title.constData(), size_t(std::min<qsizetype>(title.size(), 20)));
    constexpr int kSampleWords = 32;
    for (int s = 0; s < 31; ++s) {
        QByteArray header(30, '\0');
        if (s == 0) {
            std::memcpy(header.data(), "square", 6);
            // Sample length and loop length are big-endian counts of 16-bit words, so 32 words
            // means the 64 bytes appended at the end.
            header[22] = char(kSampleWords >> 8);
            header[23] = char(kSampleWords & 0xff);
            header[24] = 0;  // finetune
            header[25] = 64; // volume
            header[26] = 0;
            header[27] = 0; // loop start
            header[28] = char(kSampleWords >> 8);
            header[29] = char(kSampleWords & 0xff); // loop length
        }
        mod += header;
    }
    mod += char(orders);
    mod += char(127);
    QByteArray table(128, '\0'); // every order plays pattern 0
    mod += table;
    mod += "M.K.";
    // One pattern is 64 rows of 4 channels, each cell 4 bytes.
    QByteArray pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int channel, int sample, int period, int effect, int param) {
        char *p = pattern.data() + (row * 4 + channel) * 4;
        // A cell packs the sample number's high nibble with the 12-bit period, then the sample's
        // low nibble with the effect number, then the effect parameter.
        p[0] = char((sample & 0xf0) | ((period >> 8) & 0x0f));
        p[1] = char(period & 0xff);
        p[2] = char(((sample & 0x0f) << 4) | (effect & 0x0f));
        p[3] = char(param);
    };
    cell(0, 0, 1, 428, 0xF, 5); // note C-2, speed 5
    cell(44, 1, 0, 0, 0xD, 0);  // pattern break after row 44: 45 rows × 5 ticks × 20 ms
    mod += pattern;
    // First 32 bytes at +60 and the next 32 at -60 give one square-wave cycle of 64 bytes.
    for (int i = 0; i < kSampleWords * 2; ++i)
        mod += char(i < kSampleWords ? 60 : -60);
    return mod;
}

// Samples are interleaved by frame, so channel c of frame i sits at i*channels+c. Dividing by
// 32768 maps them into [-1, 1). A start past the end gives an empty vector, and count is clamped
// to the frames left.
std::vector<float> Pcm::channel(int c, size_t from, size_t count) const
{
    std::vector<float> out;
    const size_t n = frames();
    if (from >= n)
        return out;
    count = std::min(count, n - from);
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(float(samples[(from + i) * size_t(channels) + size_t(c)]) / 32768.0f);
    return out;
}

// Walks the RIFF chunks after the 12-byte header and keeps the channel count and rate from "fmt "
// and the 16-bit samples from "data". A file that is too short or lacks the RIFF/WAVE tags yields
// an empty Pcm.
Pcm readWav(const QString &path)
{
    Pcm pcm;
    const QByteArray data = readFile(path);
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return pcm;
    auto le16 = [&](qsizetype at) { return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8); };
    auto le32 = [&](qsizetype at) { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; };
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const qsizetype size = qsizetype(le32(at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= data.size()) {
            pcm.channels = le16(body + 2);
            pcm.rate = int(le32(body + 4));
        } else if (id == "data") {
            // A data chunk whose declared size runs past the file is cut to the bytes actually
            // present.
            const qsizetype n = std::min(size, data.size() - body) / 2;
            pcm.samples.resize(size_t(n));
            std::memcpy(pcm.samples.data(), data.constData() + body, size_t(n) * 2);
        }
        // Chunks are padded to even length: a chunk of size 5 at offset 12 puts the next one at
        // 12+8+5+1 = 26.
        at = body + size + (size & 1);
    }
    return pcm;
}

// Decodes any input to 16-bit stereo in a fresh temporary directory; a rate of zero or below keeps
// the source rate.
Pcm decodeWithFfmpeg(const QString &path, int rate)
{
    const QString wav = makeTempDir(QStringLiteral("dec")) + QStringLiteral("/out.wav");
    QStringList args{QStringLiteral("-i"),   path,
                     QStringLiteral("-ac"),  QStringLiteral("2"),
                     QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    if (rate > 0)
        args << QStringLiteral("-ar") << QString::number(rate);
    if (ffmpegMake(wav, args).isEmpty())
        return {};
    return readWav(wav);
}

// Counts rising zero crossings, placing each one between samples by linear interpolation.
// Frequency is crossings minus one, times rate, over the span: 10 crossings 900 samples apart at
// 44100 Hz give 9*44100/900 = 441 Hz. Fewer than two crossings return 0.
double measureFrequency(const std::vector<float> &x, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * rate / (last - first);
}

double peak(const std::vector<float> &x)
{
    double p = 0;
    for (float v : x)
        p = std::max(p, double(std::fabs(v)));
    return p;
}

double rms(const std::vector<float> &x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    // An empty vector returns 0 rather than dividing by zero.
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// Returns the lag in [-maxLag, maxLag] that maximises the dot product of a[i] and b[i+lag].
// Indices start at maxLag and n subtracts 2*maxLag, so i+lag stays inside both vectors. With 1000
// samples and maxLag 10, i runs 10..989 and i+lag covers 0..999. On a tie the earlier, more
// negative lag wins.
int bestLag(const std::vector<float> &a, const std::vector<float> &b, int maxLag)
{
    int best = 0;
    double bestScore = -1e300;
    const int n = int(std::min(a.size(), b.size())) - 2 * maxLag;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (int i = maxLag; i < maxLag + n; ++i)
            score += double(a[size_t(i)]) * b[size_t(i + lag)];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Single-response server: the body is sent once and the only metadata block repeats after each
// full interval.
IcyServer::IcyServer(Mode mode, QByteArray body, QByteArray headers, QByteArray meta, int metaint)
    : m_mode(mode), m_body(std::move(body)), m_headers(std::move(headers)), m_metas{std::move(meta)},
      m_metaint(metaint)
{
    start();
}

// Endless Icy server: the body loops forever and each metadata entry covers blocksPerMeta
// intervals, with at least one.
IcyServer::IcyServer(QByteArray body, QByteArray headers, QList<QByteArray> metas, int blocksPerMeta,
                     int metaint)
    : m_mode(Icy), m_body(std::move(body)), m_headers(std::move(headers)), m_metas(std::move(metas)),
      m_blocksPerMeta(std::max(blocksPerMeta, 1)), m_endless(true), m_metaint(metaint)
{
    start();
}

// Binding to port 0 on loopback lets the system choose a free port, and getsockname reads it back
// for url().
void IcyServer::start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listen, 4);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts last, after m_listen and m_port are set, since run() uses them at once.
    m_thread = std::thread([this] { run(); });
}

IcyServer::~IcyServer()
{
    // serve and run poll with 50 ms timeouts and check m_stop, so join returns shortly after this
    // is set.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

QString IcyServer::url(const QString &path) const
{
    // path is appended as is, so it should begin with "/".
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// Connections are served one at a time on this thread; m_connections counts accepts so tests can
// see reconnects.
void IcyServer::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        serve(fd);
        ::close(fd);
    }
}

void IcyServer::serve(int fd)
{
    // Read the request head.
    QByteArray request;
    char buf[1024];
    while (!request.contains("\r\n\r\n") && !m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, n);
    }
    // Stall reads the request and then holds the socket open without a reply until the server is
    // destroyed.
    if (m_mode == Stall) {
        while (!m_stop)
            ::usleep(20000);
        return;
    }
    auto sendAll = [&](const QByteArray &bytes) {
        qsizetype at = 0;
        while (at < bytes.size() && !m_stop) {
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    };
    if (m_mode == Html) {
        sendAll("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>" + QByteArray(20000, 'x') +
                "</body></html>");
        return;
    }
    // Metadata is sent only when the request carries this header. Lowercasing makes the name match
    // in any case, but exactly one space must separate it from the 1.
    const bool wantsMeta = request.toLower().contains("icy-metadata: 1");
    QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n" + m_headers;
    if (wantsMeta)
        head += "icy-metaint:" + QByteArray::number(m_metaint) + "\r\n";
    head += "\r\n";
    if (!sendAll(head))
        return;
    // Pads the entry with zeros to a multiple of 16 and prefixes a length byte counted in 16-byte
    // units: 20 bytes become 32 with prefix 2, and an empty entry is the single byte 0. Indexes
    // past the list reuse the last entry.
    auto metaBlock = [&](qsizetype index) {
        QByteArray block = m_metas.value(std::min(index, m_metas.size() - 1));
        while (block.size() % 16)
            block += '\0';
        return char(block.size() / 16) + block;
    };
    // The body as one endless byte stream when asked; a metadata block after every metaint bytes.
    const qsizetype total = m_endless ? std::numeric_limits<qsizetype>::max() : m_body.size();
    for (qsizetype at = 0, blocks = 0; at < total && !m_stop; at += m_metaint, ++blocks) {
        QByteArray chunk;
        if (m_endless) {
            while (chunk.size() < m_metaint)
                chunk += m_body.mid((at + chunk.size()) % m_body.size(), m_metaint - chunk.size());
        } else {
            chunk = m_body.mid(at, m_metaint);
        }
        if (!sendAll(chunk))
            return;
        // In single-response mode no metadata follows a final partial chunk. Dividing blocks by
        // m_blocksPerMeta means that with 3, intervals 0 to 2 carry entry 0 and intervals 3 to 5
        // carry entry 1.
        if (wantsMeta && (m_endless || at + m_metaint <= m_body.size()) &&
            !sendAll(metaBlock(blocks / m_blocksPerMeta)))
            return;
    }
}

} // namespace orva3::test
