/*
 * Wraps a codec record's Encode and Decode entry points as one output stream and one input stream.
 * The write stream works in a fixed order. The constructor clears stale temporaries and reserves a
 * holder name beside the output, then opens the encoder on that name and works out the final path.
 * write() and close() pass through call(), which writes returned bytes itself only when the
 * encoder asks for that. After close(), commit() renames the file to its final path, and the
 * destructor removes anything left uncommitted. The read stream opens the first codec that accepts
 * the file and reads blocks until progress reaches 101.
 */
#include "streams.h"

#include "base/savefile.h"
#include "base/tempbeside.h"
#include "converter/builtinsupport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::converter {

namespace {

// The path as the routine's zero-terminated buffer; empty when it does not fit.
std::vector<char> pathBuffer(const QString &path)
{
    // A path of ORVA3_ENC_PATH_MAX - 1 bytes still fits, leaving one zero byte, and an embedded
    // zero is refused because the routine would stop reading there.
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.size() >= ORVA3_ENC_PATH_MAX || bytes.contains('\0'))
        return {};
    // The whole buffer is zero-filled, so an encoder that extends the name in place still leaves
    // terminated text.
    std::vector<char> buffer(ORVA3_ENC_PATH_MAX, '\0');
    std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    return buffer;
}

QString bufferText(const std::vector<char> &buffer)
{
    // strnlen is bounded by the buffer size, so a buffer the routine left unterminated is not read
    // past its end.
    return QFile::decodeName(QByteArray(buffer.data(), int(strnlen(buffer.data(), buffer.size()))));
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // Device and inode are compared, so another spelling or a hard link of the same file matches;
    // a missing file on either side gives false.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// ---- TORVA3WriteStream ----

TORVA3WriteStream::TORVA3WriteStream(EncPluginPtr encoder, const QString &pathWithoutExt,
                                     const ORVA3_EncFormat &format)
    : m_encoder(std::move(encoder)), m_format(format)
{
    // The stream stays not ready, so close() returns false and the destructor finds nothing to
    // remove.
    if (!m_encoder || !m_encoder->encodes()) {
        fail(QStringLiteral("no encoder"));
        return;
    }
    m_format.Codec = &m_encoder->Header;
    m_format.Instance = nullptr;
    builtins::takeWriteError(); // a failure of an earlier file is not this one's
    // What a conversion to this output killed earlier left beside it goes first.
    const QFileInfo base(pathWithoutExt);
    // The empty suffix covers the bare holder; each extension is matched both as given and
    // upper-cased.
    std::vector<std::string> suffixes{std::string()};
    for (const QString &ext : m_encoder->outputExtensions()) {
        suffixes.push_back(QFile::encodeName(ext).toStdString());
        suffixes.push_back(QFile::encodeName(ext.toUpper()).toStdString());
    }
    tempbeside::removeStaleTemporariesOf(QFile::encodeName(base.absolutePath()).toStdString(),
                                         QFile::encodeName(base.fileName()).toStdString(), suffixes);
    std::string holder;
    m_holderFd = tempbeside::createBeside(QFile::encodeName(pathWithoutExt).toStdString(), false, holder);
    if (m_holderFd < 0) {
        // errno is saved before the QString calls can change it.
        const int code = errno;
        m_diskFull = isDiskFullError(code);
        fail(QStringLiteral("cannot create %1: %2")
                 .arg(pathWithoutExt, QString::fromLocal8Bit(std::strerror(code))));
        return;
    }
    m_holder = QFile::decodeName(QByteArray::fromStdString(holder));
    // The encoder receives the holder's name, so whatever extension it appends lands on the
    // temporary name.
    m_name = pathBuffer(m_holder);
    if (m_name.empty()) {
        fail(QStringLiteral("output path too long: %1").arg(pathWithoutExt));
        return;
    }
    uint32_t scratch = 0;
    int32_t capacity = int32_t(kBufferSize);
    m_outPtr = nullptr;
    m_hostWrites = 0;
    // m_hostWrites is cleared first, so only an encoder that sets it gets the stream to write its
    // bytes.
    const bool opened = m_encoder->Header.Encode(ORVA3_ENC_OPEN, m_name.data(), &m_format, nullptr, 0,
                                                 &m_outPtr, &scratch, &m_hostWrites, &capacity) != 0;
    m_name.back() = '\0'; // whatever the routine did, the text ends inside the buffer
    m_path = bufferText(m_name);
    // The final name: the encoder's, with the temporary part taken out. An encoder that chose a
    // name of its own writes there directly.
    m_finalPath = m_path.startsWith(m_holder) ? pathWithoutExt + m_path.mid(m_holder.size()) : m_path;
    // A path beginning with the holder is this run's own even if the open failed, so discard() may
    // remove it.
    m_ownsPath = opened || m_path.startsWith(m_holder);
    // The encoder chose its own final name, so the holder has no further use. A path equal to the
    // holder is the output itself and is kept.
    if (m_finalPath == m_path && m_path != m_holder) {
        ::close(m_holderFd);
        m_holderFd = -1;
        QFile::remove(m_holder);
        m_holder.clear();
    }
    if (!opened) {
        fail(QStringLiteral("the encoder did not open %1").arg(m_path));
        return;
    }
    m_ready = true;
    if (m_hostWrites) {
        const QByteArray name = QFile::encodeName(m_path);
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX); // against cleaners, as the temporary files of every save
        // m_closed is set so the destructor's close() neither calls the encoder again nor reports
        // success.
        if (m_fd < 0) {
            fail(QStringLiteral("cannot create %1: %2")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            // The routine holds state from its open: let it free it.
            uint32_t produced = 0;
            m_encoder->Header.Encode(ORVA3_ENC_CLOSE, m_name.data(), &m_format, nullptr, 0, &m_outPtr,
                                     &produced, &m_hostWrites, &capacity);
            m_closed = true;
            return;
        }
        // m_out is allocated only here, so a non-empty m_out is how call() knows the stream does
        // the writing.
        m_out.assign(kBufferSize, 0);
        m_outPtr = m_out.data();
    } else if (m_path != m_holder) {
        m_lockFd = tempbeside::lockExisting(QFile::encodeName(m_path).toStdString());
    }
}

TORVA3WriteStream::~TORVA3WriteStream()
{
    close();
    if (!m_committed)
        discard();
}

bool TORVA3WriteStream::commit()
{
    // A second commit, a commit before close(), or a stream that never got a path all return
    // false.
    if (!m_closed || m_committed || m_path.isEmpty())
        return false;
    if (m_path != m_finalPath &&
        ::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_finalPath).constData()) != 0) {
        const int code = errno;
        m_diskFull = isDiskFullError(code);
        // Clearing m_failed lets fail() record the rename's message instead of keeping an earlier
        // one.
        m_failed = false; // the message is the rename's
        fail(QStringLiteral("cannot rename %1 to %2: %3")
                 .arg(m_path, m_finalPath, QString::fromLocal8Bit(std::strerror(code))));
        return false;
    }
    m_committed = true;
    // From here path() reports the final name.
    m_path = m_finalPath;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (!m_holder.isEmpty() && m_holder != m_finalPath)
        QFile::remove(m_holder);
    if (m_holderFd >= 0)
        ::close(m_holderFd);
    m_holderFd = -1;
    return true;
}

void TORVA3WriteStream::discard()
{
    // This makes the destructor's discard() leave a committed output in place.
    if (m_committed)
        return;
    // Removed while the locks are held; a file the encoder named itself is its final one, and
    // half of it goes too.
    if (m_ownsPath && !m_path.isEmpty() && m_path != m_holder)
        QFile::remove(m_path);
    if (!m_holder.isEmpty())
        QFile::remove(m_holder);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_holderFd >= 0)
        ::close(m_holderFd);
    m_lockFd = m_holderFd = -1;
    // Any later commit() now returns false.
    m_committed = true; // nothing left to commit or remove
}

void TORVA3WriteStream::fail(const QString &why)
{
    // Only the first reason is kept, because later failures usually follow from it.
    if (!m_failed)
        m_error = why;
    m_failed = true;
}

bool TORVA3WriteStream::writeOut(uint32_t bytes)
{
    const uint8_t *p = m_out.data();
    while (bytes > 0) {
        // Partial writes loop on. For example, 10240 bytes with 4096 written leave 6144 for the
        // next pass. EINTR retries, and a zero-byte write counts as ENOSPC.
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            m_diskFull = isDiskFullError(code);
            fail(QStringLiteral("write error on %1: %2")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(code))));
            return false;
        }
        p += n;
        bytes -= uint32_t(n);
    }
    return true;
}

bool TORVA3WriteStream::call(uint8_t mode, const void *data, uint32_t count)
{
    uint32_t produced = 0;
    // capacity is reset on every call because the encoder receives it by pointer.
    int32_t capacity = int32_t(kBufferSize);
    // The routine sees the real buffer on every call, whatever it wrote into the pointer before.
    if (m_hostWrites)
        m_outPtr = m_out.data();
    const bool ok = m_encoder->Header.Encode(mode, m_name.data(), &m_format, data, count, &m_outPtr,
                                             &produced, &m_hostWrites, &capacity) != 0;
    if (!ok) {
        // An encoder that writes its own file reports no reason; the built-in ones leave theirs.
        m_diskFull = m_diskFull || isDiskFullError(builtins::takeWriteError());
        fail(mode == ORVA3_ENC_CLOSE ? QStringLiteral("the encoder failed to finish %1").arg(m_path)
                                     : QStringLiteral("the encoder failed on %1").arg(m_path));
        return false;
    }
    // No bytes means nothing to check or write.
    if (produced == 0)
        return true;
    if (!m_out.empty()) {
        // Accepting more than the capacity would make writeOut read past the end of m_out.
        if (produced > kBufferSize) {
            fail(QStringLiteral("the encoder claimed %1 bytes of a %2-byte buffer")
                     .arg(produced)
                     .arg(kBufferSize));
            return false;
        }
        if (!writeOut(produced))
            return false;
    }
    // Counted in both modes, including when the encoder writes its own file.
    m_outputBytes += produced;
    return true;
}

bool TORVA3WriteStream::write(const void *pcm, uint32_t bytes)
{
    // ready() is false after any failure, so the encoder gets no block after one failed.
    if (!ready())
        return false;
    return call(ORVA3_ENC_BLOCK, pcm, bytes);
}

bool TORVA3WriteStream::close()
{
    if (m_closed)
        return m_closeResult;
    m_closed = true;
    // Either the encoder was never opened, or its open failure already sent the close call.
    if (!m_ready)
        return m_closeResult = false;
    // The routine frees its state even after a failed block.
    call(ORVA3_ENC_CLOSE, nullptr, 0);
    if (m_fd >= 0) {
        // EINVAL and EROFS mean the descriptor cannot be synced, not that data was lost.
        if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
            const int code = errno;
            m_diskFull = m_diskFull || isDiskFullError(code);
            fail(QStringLiteral("write error on %1: %2")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(code))));
        }
        if (::close(m_fd) != 0)
            fail(QStringLiteral("close failed on %1: %2")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        m_fd = -1;
    }
    m_out.clear();
    m_outPtr = nullptr;
    return m_closeResult = !m_failed;
}

// ---- TORVA3ReadStream ----

TORVA3ReadStream::TORVA3ReadStream(const QList<EncPluginPtr> &codecs, const QString &fileName)
{
    m_name = pathBuffer(fileName);
    if (m_name.empty())
        return;
    for (const EncPluginPtr &codec : codecs) {
        // The list order is the priority: the first record whose CanRead accepts wins.
        if (codec && codec->decodes() && codec->Header.CanRead(m_name.data())) {
            m_decoder = codec;
            break;
        }
    }
    if (!m_decoder)
        return;
    // The format is reset so that fields the decoder leaves unset stay zero and fail the check
    // below.
    m_format = ORVA3_EncFormat{};
    m_format.Codec = &m_decoder->Header;
    uint32_t produced = 0;
    uint8_t flag = 0;
    int32_t value = 0;
    m_ready = m_decoder->Header.Decode(ORVA3_ENC_OPEN, m_name.data(), &m_format, nullptr, 0, nullptr,
                                       &produced, &flag, &value) != 0;
    m_name.back() = '\0';
    if (m_ready && (m_format.SampleRate <= 0 || m_format.Channels <= 0 ||
                    (m_format.BitsPerSample != 8 && m_format.BitsPerSample != 16))) {
        // m_ready is still true here, so close() sends the decoder its close call.
        close(); // a format the filter cannot take is no open at all
        m_ready = false;
    }
}

TORVA3ReadStream::~TORVA3ReadStream()
{
    close();
}

int TORVA3ReadStream::read(void *buffer, uint32_t capacity)
{
    // At the end this returns 0; on a stream that is not ready it returns -1.
    if (!m_ready || atEnd())
        return m_ready ? 0 : -1;
    uint32_t produced = 0;
    uint8_t scratch = 0;
    // The decoder receives the current progress and may update it.
    int32_t progress = m_progress;
    const bool ok = m_decoder->Header.Decode(ORVA3_ENC_BLOCK, m_name.data(), &m_format, nullptr, capacity,
                                             buffer, &produced, &scratch, &progress) != 0;
    if (!ok || produced > capacity)
        return -1;
    // 101 is the end marker that atEnd() tests; the clamp keeps any decoder value in 0..101.
    m_progress = std::clamp(progress, 0, 101);
    m_total += produced;
    return int(produced);
}

void TORVA3ReadStream::close()
{
    if (m_ready) {
        uint32_t produced = 0;
        uint8_t flag = 0;
        int32_t value = 0;
        m_decoder->Header.Decode(ORVA3_ENC_CLOSE, m_name.data(), &m_format, nullptr, 0, nullptr, &produced,
                                 &flag, &value);
    }
    m_ready = false;
    // After close(), atEnd() is false again, but read() returns -1 because the stream is not
    // ready.
    m_progress = 0;
}

bool outputWouldReplaceSource(const TEncPlugin &encoder, const QString &pathWithoutExt, const QString &source)
{
    // Candidates that do not exist never match, because sameFile needs both stat calls to succeed.
    QStringList candidates{pathWithoutExt};
    for (const QString &ext : encoder.outputExtensions())
        candidates << pathWithoutExt + ext << pathWithoutExt + ext.toUpper();
    for (const QString &candidate : std::as_const(candidates))
        if (sameFile(candidate, source))
            return true;
    return false;
}

} // namespace orva3::converter
