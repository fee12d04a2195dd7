// The cover finder: embedded pictures through the tag layer, then the folder's images.
#include "player/covers/coverfinder.h"

#include "player/tags/richtags.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace orva3::covers {

namespace {

// The tag element that holds pictures in each container, by the file's extension.
QString embeddedOrigin(const QString &audioFile)
{
    const QString ext = QFileInfo(audioFile).suffix().toLower();
    static const struct {
        const char *origin;
        std::initializer_list<const char *> exts;
    } table[] = {
        {"APIC", {"mp3", "mp2", "mpga", "aif", "aiff", "aifc", "wav"}},
        {"PICTURE", {"flac"}},
        {"METADATA_BLOCK_PICTURE", {"ogg", "oga", "opus", "spx"}},
        {"covr", {"m4a", "m4b", "mp4", "m4p", "alac"}},
        {"WM/Picture", {"wma", "asf", "wmv"}},
        {"APEv2", {"ape", "wv", "mpc"}},
    };
    for (const auto &row : table)
        for (const char *e : row.exts)
            if (ext == QLatin1String(e))
                return QString::fromLatin1(row.origin);
    return QStringLiteral("tag");
}

Cover findEmbeddedCover(const QString &audioFile, const CoverLimits &limits)
{
    tags::RichTags rich;
    std::string error;
    if (!tags::readRichTags(QFile::encodeName(audioFile).toStdString(), tags::kRichPictures, rich, error))
        return {};
    // The front cover first, then the others in the file's order.
    std::stable_partition(rich.pictures.begin(), rich.pictures.end(),
                          [](const tags::Picture &p) { return p.type == 3; });
    for (const tags::Picture &p : rich.pictures) {
        Cover cover;
        if (!inspectImage(QByteArray::fromStdString(p.data), limits, cover))
            continue;
        cover.source = Cover::Source::Embedded;
        cover.origin = embeddedOrigin(audioFile);
        cover.pictureType = p.type;
        return cover;
    }
    return {};
}

// The formats every cover reader decodes; others (vector images among them) are not covers.
bool acceptedFormat(const QByteArray &format)
{
    for (const char *f : {"jpeg", "png", "gif", "bmp", "webp"})
        if (format == f)
            return true;
    return false;
}

// A cut-off JPEG or PNG still decodes (the rest painted grey): its end marker must be there.
// JPEG's end of image comes after the last scan's start (an earlier one may end a thumbnail);
// bytes after it (a tagger's padding) are allowed.
bool looksWhole(const QByteArray &format, const QByteArray &data)
{
    if (format == "jpeg")
        return data.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) >
               data.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    if (format == "png")
        return data.lastIndexOf(QByteArrayView("IEND", 4)) > 8;
    return true;
}

// The rank of a folder image's name, lower first; -1 for other names.
int folderImageRank(const QString &fileName)
{
    static const char *const bases[] = {"cover", "folder", "front"};
    static const char *const exts[] = {"jpg", "jpeg", "png"};
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName().toLower();
    const QString ext = info.suffix().toLower();
    for (int b = 0; b < 3; ++b)
        for (int e = 0; e < 3; ++e)
            if (base == QLatin1String(bases[b]) && ext == QLatin1String(exts[e]))
                return b * 3 + e;
    return -1;
}

} // namespace

bool inspectImage(const QByteArray &data, const CoverLimits &limits, Cover &cover)
{
    if (data.isEmpty() || data.size() > limits.maxBytes)
        return false;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    if (!acceptedFormat(format) || !looksWhole(format, data) || !size.isValid() ||
        size.width() > limits.maxSide || size.height() > limits.maxSide ||
        qint64(size.width()) * size.height() > limits.maxPixels)
        return false;
    // A header alone proves nothing: the picture must decode (a small copy is enough to learn
    // that, and costs little memory).
    buffer.seek(0);
    QImageReader decoder(&buffer, format);
    const QSize bound(256, 256);
    if (decoder.supportsOption(QImageIOHandler::ScaledSize))
        decoder.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!decoder.read(&image) || image.isNull())
        return false;
    cover.format = format;
    cover.mimeType = QStringLiteral("image/") + QString::fromLatin1(format);
    cover.size = size;
    cover.data = data;
    return true;
}

Cover findFolderCover(const QString &audioFile, const CoverLimits &limits)
{
    const QFileInfo info(audioFile);
    QDir dir = info.absoluteDir();
    dir.setNameFilters({QStringLiteral("cover.*"), QStringLiteral("folder.*"), QStringLiteral("front.*")});
    dir.setFilter(QDir::Files | QDir::Readable | QDir::Hidden);
    QList<QPair<int, QString>> candidates;
    for (const QString &name : dir.entryList()) {
        const int rank = folderImageRank(name);
        if (rank >= 0)
            candidates.append({rank, name});
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto &[rank, name] : std::as_const(candidates)) {
        QFile file(dir.filePath(name));
        if (file.size() > limits.maxBytes || !file.open(QIODevice::ReadOnly))
            continue;
        Cover cover;
        if (!inspectImage(file.read(limits.maxBytes + 1), limits, cover))
            continue;
        cover.source = Cover::Source::Folder;
        cover.origin = file.fileName();
        return cover;
    }
    return {};
}

Cover findCover(const QString &audioFile, const CoverLimits &limits)
{
    const QFileInfo info(audioFile);
    if (audioFile.isEmpty() || !info.isAbsolute() || !info.isFile())
        return {};
    Cover cover = findEmbeddedCover(audioFile, limits);
    if (!cover.found())
        cover = findFolderCover(audioFile, limits);
    return cover;
}

QImage decodeCover(const Cover &cover, QSize bound)
{
    QBuffer buffer;
    buffer.setData(cover.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, cover.format);
    if (bound.isValid() && cover.size.isValid())
        reader.setScaledSize(cover.size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QString describeCover(const Cover &cover)
{
    if (!cover.found())
        return QStringLiteral("none");
    QString where = cover.source == Cover::Source::Embedded
                        ? QStringLiteral("embedded %1 type %2").arg(cover.origin).arg(cover.pictureType)
                        : QStringLiteral("folder %1").arg(QDir::toNativeSeparators(cover.origin));
    return QStringLiteral("%1 %2 %3x%4 %5 bytes")
        .arg(where, cover.mimeType)
        .arg(cover.size.width())
        .arg(cover.size.height())
        .arg(cover.data.size());
}

} // namespace orva3::covers
