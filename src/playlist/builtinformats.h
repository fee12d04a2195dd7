#pragma once
// The built-in reader/writer of ".~s~" (plain list), ".pla" (list with enabled flag), ".m3u"
// (extended M3U) and ".pls" (INI form).

#include "playlist/playlistio.h"

namespace orva3 {

class BuiltinPlaylistFormats final : public PlaylistReaderWriter {
public:
    // Playlist files larger than this are not read (no playlist of real use comes near it).
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;
    // Entries taken from one file at most: a file repeating one existing path millions of times
    // must not turn into gigabytes of entries.
    static constexpr int kMaxEntries = 1000000;

    BuiltinPlaylistFormats();
    // rootOf gives the root or mount point a relative entry is tried under first.
    explicit BuiltinPlaylistFormats(std::function<QString(const QString &)> rootOf);

    QString moduleFileName() const override;
    QString GetFilter() const override { return QStringLiteral("*.~S~;*.pls;*.m3u;*.pla;"); }
    QString GetAuthor() const override;
    bool CanWrite(const QString &fileName) const override { return handles(fileName); }
    bool CanRead(const QString &fileName) const override { return handles(fileName); }
    bool Write(const QString &fileName, const std::function<TMicroInfo(int)> &next, int count,
               bool absolute) override;
    bool Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add) override;

    // Parses playlist text as if read from playlistPath (for the fuzzer and the converter).
    void parse(const QString &playlistPath, const QByteArray &bytes,
               const std::function<void(const TMicroInfo &)> &add) const;

private:
    static bool handles(const QString &fileName);
    std::function<QString(const QString &)> m_rootOf;
};

} // namespace orva3
