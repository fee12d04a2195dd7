/*
 * Wraps each tag plugin's C header block in an InfoPlugin that converts between the plugin's C
 * strings and TagValues or FullValues, and keeps the plugins in an ordered InfoPluginList whose
 * searches stop at the first plugin that accepts a file. Texts go to a plugin as UTF-8 and come
 * back through decodeLegacyText. While a template runs, two globals point at the running list and
 * its progress function, so the plain C callbacks handed to the plugin can reach them; each run
 * saves and restores the previous values.
 */
#include "infoplugins.h"

#include "base/textcodec.h"
#include "builtininfoplugin.h"
#include "plugins/pluginregistries.h"
#include "plugins/registry.h"

#include <QByteArray>

#include <cstring>

namespace orva3::tageditor {
namespace {

// A null pointer from a plugin gives an empty string.
QString fromPlugin(const char *text)
{
    return text ? decodeLegacyText(QByteArray(text)) : QString();
}

// Null fields of a zeroed record read as empty; the genre number is copied unchanged.
TagValues fromRecord(const TORVA3Info &r)
{
    return TagValues{fromPlugin(r.Title),   fromPlugin(r.Album), fromPlugin(r.Artist),   fromPlugin(r.Year),
                     fromPlugin(r.Comment), r.GenreNumber,       fromPlugin(r.GenreText)};
}

// The list whose read a running template uses, and the progress of that run (UI thread only:
// a template runs inside one call).
const InfoPluginList *g_runList = nullptr;
const std::function<void(int)> *g_runProgress = nullptr;

// Forwards the plugin's percent to the current run's function; outside a run, or with an empty
// function, the call does nothing.
void runProgress(int32_t percent)
{
    if (g_runProgress && *g_runProgress)
        (*g_runProgress)(int(percent));
}

// The host's read for the plugins: the first plugin that reads the file; the texts stay valid
// until the next call.
int32_t runReadTags(const char *file, TORVA3Info *info)
{
    // These hold the UTF-8 texts whose pointers go into info; each call overwrites them, which is
    // why a result stays valid only until the next call.
    static QByteArray texts[6];
    // Outside a template run there is no list to read through.
    if (!g_runList || !file || !info)
        return 0;
    TagValues v;
    if (!g_runList->read(QString::fromUtf8(file), v))
        return 0;
    const QString *src[6] = {&v.Title, &v.Album, &v.Artist, &v.Year, &v.Comment, &v.GenreText};
    // The genre number below is cut to its low 8 bits, e.g. 300 becomes 44.
    for (int i = 0; i < 6; ++i)
        texts[i] = src[i]->toUtf8();
    *info = TORVA3Info{texts[0].constData(),
                       texts[1].constData(),
                       texts[2].constData(),
                       texts[3].constData(),
                       texts[4].constData(),
                       uint8_t(v.GenreNumber),
                       {},
                       texts[5].constData()};
    return 1;
}

} // namespace

InfoPlugin::InfoPlugin(QString fileName, const TInfoHeader &header)
    : m_fileName(std::move(fileName)), m_header(header)
{}

QString InfoPlugin::name() const
{
    return m_header.GetName ? fromPlugin(m_header.GetName()) : QString();
}

QString InfoPlugin::author() const
{
    return m_header.GetAuthor ? fromPlugin(m_header.GetAuthor()) : QString();
}

bool InfoPlugin::canWrite(const QString &file) const
{
    // A missing slot counts as "cannot"; the temporary UTF-8 path lives until the call returns.
    return m_header.CanWrite && m_header.CanWrite(file.toUtf8().constData()) != 0;
}

bool InfoPlugin::canRemove(const QString &file) const
{
    return m_header.CanRemove && m_header.CanRemove(file.toUtf8().constData()) != 0;
}

bool InfoPlugin::remove(const QString &file) const
{
    return m_header.RemoveTags && m_header.RemoveTags(file.toUtf8().constData()) != 0;
}

bool InfoPlugin::write(const QString &file, const TagValues &v) const
{
    if (!m_header.WriteTags)
        return false;
    // The byte arrays must outlive the WriteTags call, since the record holds only pointers into
    // them.
    const QByteArray t[6] = {v.Title.toUtf8(), v.Album.toUtf8(),   v.Artist.toUtf8(),
                             v.Year.toUtf8(),  v.Comment.toUtf8(), v.GenreText.toUtf8()};
    const TORVA3Info r{t[0].constData(),
                       t[1].constData(),
                       t[2].constData(),
                       t[3].constData(),
                       t[4].constData(),
                       uint8_t(v.GenreNumber & 0xFF),
                       {},
                       t[5].constData()};
    return m_header.WriteTags(file.toUtf8().constData(), &r) != 0;
}

bool InfoPlugin::read(const QString &file, TagValues &values) const
{
    if (!m_header.ReadTags)
        return false;
    // Zeroed first so fields the plugin leaves unset are null and read as empty.
    TORVA3Info r{};
    if (m_header.ReadTags(file.toUtf8().constData(), &r) == 0)
        return false;
    values = fromRecord(r);
    return true;
}

QStringList InfoPlugin::templateNames() const
{
    if (!m_header.GetTemplates)
        return {};
    // "A|B|" splits into A, B and an empty last part, which removeLast drops; an empty list text
    // splits into one empty part and so yields no names.
    QStringList names = fromPlugin(m_header.GetTemplates()).split(QLatin1Char('|'));
    names.removeLast(); // each name is followed by "|"
    return names;
}

bool InfoPlugin::fullInfo(const QString &file, FullValues &values) const
{
    if (!m_header.GetFullInfo)
        return false;
    TFullInfo r{};
    if (m_header.GetFullInfo(file.toUtf8().constData(), &r) == 0)
        return false;
    values.Tags = fromRecord(r.Info);
    values.BitRate = r.BitRate;
    values.SampleRate = r.SampleRate;
    values.Duration = r.Duration;
    values.Compression = r.Compression;
    values.Channels = r.Channels;
    values.DecodedSize = r.DecodedSize;
    values.DiskSize = r.DiskSize;
    values.Encoder = fromPlugin(r.Encoder);
    return true;
}

void InfoPlugin::runTemplate(int number, const QStringList &files, const std::function<void(int)> &progress,
                             TInfoReadTags readTags) const
{
    if (!m_header.RunTemplate)
        return;
    // Files beyond the plugin's maximum are not passed.
    const int count = std::min<int>(int(files.size()), ORVA3_INFO_MAX_TEMPLATE_FILES);
    std::vector<QByteArray> bytes;
    std::vector<const char *> pointers;
    // Reserving the full count means push_back never reallocates, so each pointer taken from
    // bytes.back() stays valid for the call.
    bytes.reserve(size_t(count));
    pointers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        bytes.push_back(files[i].toUtf8());
        pointers.push_back(bytes.back().constData());
    }
    // The outer function is kept and put back afterwards, so a nested run restores the enclosing
    // run's progress.
    const std::function<void(int)> *outer = g_runProgress;
    g_runProgress = &progress;
    m_header.RunTemplate(number, pointers.data(), count, runProgress, readTags);
    g_runProgress = outer;
}

InfoPluginList InfoPluginList::fromRegistry()
{
    InfoPluginList list;
    for (const plugins::TInfItem &item : plugins::pluginRegistries().Infos.items()) {
        TInfoHeader header{};
        static_assert(sizeof(header) == sizeof(item.Header.Slots));
        // The registry stores the header as raw slots of the same size, checked at compile time,
        // so a byte copy rebuilds the TInfoHeader.
        std::memcpy(&header, item.Header.Slots, sizeof(header));
        list.append(InfoPlugin(item.FileName, header));
    }
    // The built-in plugin goes last, so any external plugin that accepts a file is chosen before
    // it.
    list.append(InfoPlugin(plugins::ProgramFileName(), BuiltinInfoHeader()));
    return list;
}

InfoPluginList InfoPluginList::builtinOnly()
{
    InfoPluginList list;
    list.append(InfoPlugin(plugins::ProgramFileName(), BuiltinInfoHeader()));
    return list;
}

const InfoPlugin *InfoPluginList::firstWriter(const QString &file) const
{
    for (const InfoPlugin &p : m_plugins)
        if (p.canWrite(file))
            return &p;
    return nullptr;
}

const InfoPlugin *InfoPluginList::firstRemover(const QString &file) const
{
    for (const InfoPlugin &p : m_plugins)
        if (p.canRemove(file))
            return &p;
    return nullptr;
}

bool InfoPluginList::read(const QString &file, TagValues &values) const
{
    for (const InfoPlugin &p : m_plugins) {
        // A fresh value per plugin leaves values untouched when no plugin reads the file.
        TagValues v;
        if (p.read(file, v)) {
            values = v;
            return true;
        }
    }
    return false;
}

bool InfoPluginList::fullInfo(const QString &file, FullValues &values) const
{
    for (const InfoPlugin &p : m_plugins)
        if (p.hasFullInfo() && p.fullInfo(file, values))
            return true;
    return false;
}

void InfoPluginList::runTemplate(int pluginIndex, int number, const QStringList &files,
                                 const std::function<void(int)> &progress) const
{
    if (pluginIndex < 0 || pluginIndex >= int(m_plugins.size()))
        return;
    // Points runReadTags at this list for the length of the run, restoring any outer run's list
    // afterwards.
    const InfoPluginList *outer = g_runList;
    g_runList = this;
    m_plugins[size_t(pluginIndex)].runTemplate(number, files, progress, runReadTags);
    g_runList = outer;
}

} // namespace orva3::tageditor
