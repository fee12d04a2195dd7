/*
 * Hands CD track paths to the media backend. parseCdTrackPath splits a path into its device or
 * .cue part and its track number. The other three functions each fetch mediaBackend() and forward
 * to it, returning null (with kErrNotAvailable), an empty list or empty bytes when there is no
 * backend.
 */
#include "audio/cdsource.h"

#include "audio/errors.h"
#include "audio/media_backend.h"

#include <QRegularExpression>

namespace orva3::audio {

CdTrackPath parseCdTrackPath(const QString &path)
{
    // The match is case-insensitive and skips leading zeros before one or two digits, so
    // "/dev/sr0/Track03.cda" gives device "/dev/sr0" and track 3, while "/dev/sr0/Track123.cda"
    // does not match.
    static const QRegularExpression re(QStringLiteral("^(.*)/track\\s*0*(\\d{1,2})\\.cda$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(path);
    if (!m.hasMatch())
        return {};
    return {m.captured(1), m.captured(2).toInt()};
}

std::unique_ptr<Source> openCdSource(const QString &path)
{
    const CdTrackPath where = parseCdTrackPath(path);
    const MediaBackend *backend = mediaBackend();
    if (!backend) {
        setLastError(kErrNotAvailable);
        return nullptr;
    }
    // The parse result is passed on unchecked, so a non-track path reaches openCd with an empty
    // device and track 0.
    return backend->openCd(where.device, where.track);
}

QStringList cdTrackPaths(const QString &deviceOrCue)
{
    const MediaBackend *backend = mediaBackend();
    return backend ? backend->cdTrackPaths(deviceOrCue) : QStringList();
}

QByteArray cdTrackStub(const QString &path)
{
    const CdTrackPath where = parseCdTrackPath(path);
    // Track 0 is the parser's no-match result, so the backend is never asked.
    if (where.track < 1)
        return {};
    const MediaBackend *backend = mediaBackend();
    return backend ? backend->cdTrackStub(where.device, where.track) : QByteArray();
}

} // namespace orva3::audio
