#pragma once
// A playlist plugin's header block seen as a reader/writer of the registry.

#include "orva3/playlist_plugin.h"
#include "playlist/playlistio.h"

namespace orva3 {

class PluginPlaylistReaderWriter final : public PlaylistReaderWriter {
public:
    // header was filled by the plugin's entry point; the library stays loaded while this lives.
    PluginPlaylistReaderWriter(QString moduleFileName, const ORVA3_PlsHeader &header);

    QString moduleFileName() const override { return m_module; }
    QString GetFilter() const override;
    QString GetAuthor() const override;
    bool CanWrite(const QString &fileName) const override;
    bool CanRead(const QString &fileName) const override;
    bool Write(const QString &fileName, const std::function<TMicroInfo(int)> &next, int count,
               bool absolute) override;
    bool Read(const QString &fileName, const std::function<void(const TMicroInfo &)> &add) override;

private:
    QString m_module;
    ORVA3_PlsHeader m_header;
};

} // namespace orva3
