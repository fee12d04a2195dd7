/*
 * Adapts a plugin's C table of playlist functions to PluginPlaylistReaderWriter, converting
 * QString to and from UTF-8 and TMicroInfo to and from ORVA3_MicroInfo. For writing, the plugin
 * receives nextEntry and a WriteContext that pulls entries from the caller's function one index at
 * a time. For reading, it receives addEntry, which builds a TMicroInfo from each plugin record and
 * passes it to the caller's function. Any header function may be null; a missing one gives empty
 * text or false.
 */
#include "playlist/pluginplaylist.h"

#include <QByteArray>

namespace orva3 {

namespace {
QString fromPlugin(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

struct WriteContext {
    const std::function<TMicroInfo(int)> *next;
    int count;
    int index = 0;
    // The texts handed out must live until the plugin's next call.
    QByteArray fileName, title;
};

// Returns 0 once count entries have been given or when out is null, and 1 otherwise. With count 3,
// calls return entries 0, 1 and 2, then 0. Each call replaces the buffers, so the previous entry's
// text pointers stop being valid.
int nextEntry(void *context, ORVA3_MicroInfo *out)
{
    auto *ctx = static_cast<WriteContext *>(context);
    if (!out || ctx->index >= ctx->count)
        return 0;
    const TMicroInfo m = (*ctx->next)(ctx->index++);
    ctx->fileName = m.FileName.toUtf8();
    ctx->title = m.Title.toUtf8();
    *out = ORVA3_MicroInfo{};
    out->FileName = ctx->fileName.constData();
    out->Title = ctx->title.constData();
    out->FileSize = m.FileSize;
    out->Duration = m.Duration;
    out->Active = m.Active ? 1 : 0;
    out->HasInfo = m.HasInfo ? 1 : 0;
    return 1;
}

int addEntry(void *context, const ORVA3_MicroInfo *in)
{
    // A record without a FileName is skipped but still returns 1, the same as an added one.
    if (!in || !in->FileName)
        return 1;
    TMicroInfo m;
    m.FileName = QString::fromUtf8(in->FileName);
    m.Title = fromPlugin(in->Title);
    m.FileSize = in->FileSize;
    m.Duration = in->Duration;
    m.Active = in->Active != 0;
    m.HasInfo = in->HasInfo != 0;
    (*static_cast<const std::function<void(const TMicroInfo &)> *>(context))(m);
    return 1;
}
} // namespace

PluginPlaylistReaderWriter::PluginPlaylistReaderWriter(QString moduleFileName, const ORVA3_PlsHeader &header)
    : m_module(std::move(moduleFileName)), m_header(header)
{}

QString PluginPlaylistReaderWriter::GetFilter() const
{
    return m_header.GetFilter ? fromPlugin(m_header.GetFilter()) : QString();
}

QString PluginPlaylistReaderWriter::GetAuthor() const
{
    return m_header.GetAuthor ? fromPlugin(m_header.GetAuthor()) : QString();
}

bool PluginPlaylistReaderWriter::CanWrite(const QString &fileName) const
{
    return m_header.CanWrite && m_header.CanWrite(fileName.toUtf8().constData()) != 0;
}

bool PluginPlaylistReaderWriter::CanRead(const QString &fileName) const
{
    return m_header.CanRead && m_header.CanRead(fileName.toUtf8().constData()) != 0;
}

bool PluginPlaylistReaderWriter::Write(const QString &fileName, const std::function<TMicroInfo(int)> &next,
                                       int count, bool absolute)
{
    if (!m_header.Write || !next)
        return false;
    WriteContext ctx{&next, count};
    return m_header.Write(fileName.toUtf8().constData(), nextEntry, &ctx, count, absolute ? 1 : 0) != 0;
}

bool PluginPlaylistReaderWriter::Read(const QString &fileName,
                                      const std::function<void(const TMicroInfo &)> &add)
{
    if (!m_header.Read || !add)
        return false;
    // The copy is a non-const object, so its address converts to void* without a cast; addEntry
    // casts it back to the same function type.
    auto callback = add;
    return m_header.Read(fileName.toUtf8().constData(), addEntry, &callback) != 0;
}

} // namespace orva3
