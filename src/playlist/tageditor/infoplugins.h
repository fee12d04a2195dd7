#pragma once
// The tag plugins the tag editor works through: the external ones of "INF PLG" in list order,
// then the built-in one. Every operation goes to the first plugin that accepts the file.
// UI thread only (plugins are called on it, one call at a time).

#include "orva3/info_plugin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orva3::tageditor {

// A TORVA3Info in the program's texts.
struct TagValues {
    QString Title, Album, Artist, Year, Comment;
    int GenreNumber = 0; // 0: GenreText applies
    QString GenreText;
    bool operator==(const TagValues &) const = default;
};

// A TFullInfo in the program's texts.
struct FullValues {
    TagValues Tags;
    int BitRate = 0, SampleRate = 0, Duration = 0, Compression = 0, Channels = 0;
    qint64 DecodedSize = 0, DiskSize = 0;
    QString Encoder;
};

class InfoPlugin {
public:
    // header is copied; fileName is the library's (the program's own for the built-in one).
    InfoPlugin(QString fileName, const TInfoHeader &header);

    QString fileName() const { return m_fileName; }
    QString name() const;
    QString author() const;
    bool canWrite(const QString &file) const;
    bool canRemove(const QString &file) const;
    bool remove(const QString &file) const;
    bool write(const QString &file, const TagValues &values) const;
    bool read(const QString &file, TagValues &values) const;
    QStringList templateNames() const;
    bool hasFullInfo() const { return m_header.GetFullInfo != nullptr; }
    bool fullInfo(const QString &file, FullValues &values) const;
    // Runs a template over at most ORVA3_INFO_MAX_TEMPLATE_FILES files.
    void runTemplate(int number, const QStringList &files, const std::function<void(int)> &progress,
                     TInfoReadTags readTags) const;

private:
    QString m_fileName;
    TInfoHeader m_header{};
};

class InfoPluginList {
public:
    // The external plugins of the info registry, then the built-in one.
    static InfoPluginList fromRegistry();
    // The built-in plugin only.
    static InfoPluginList builtinOnly();

    void append(InfoPlugin plugin) { m_plugins.push_back(std::move(plugin)); }
    const std::vector<InfoPlugin> &plugins() const { return m_plugins; }

    const InfoPlugin *firstWriter(const QString &file) const;
    const InfoPlugin *firstRemover(const QString &file) const;
    // The first plugin that reads the file wins; false when none does.
    bool read(const QString &file, TagValues &values) const;
    bool fullInfo(const QString &file, FullValues &values) const;

    // Runs template number of plugin index with the list's read as the read-tags function.
    void runTemplate(int pluginIndex, int number, const QStringList &files,
                     const std::function<void(int)> &progress) const;

private:
    std::vector<InfoPlugin> m_plugins;
};

} // namespace orva3::tageditor
