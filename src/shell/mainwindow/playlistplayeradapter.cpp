/*
 * Connects the playlist's narrow player interface to the real TPlayer. toEntryInfo and
 * toStreamInfo copy the same fourteen fields in opposite directions, and every other field keeps
 * its default. TPlayerPort forwards playback and extension queries to the player. Its GetFileInfo
 * reads only the file-information context captured in the constructor or in refreshContext, never
 * the player itself.
 */
#include "shell/mainwindow/playlistplayeradapter.h"

#include "player/player.h"
#include "player/streaminfo.h"

namespace orva3::shell {

TEntryInfo toEntryInfo(const TStreamInfo &s)
{
    TEntryInfo e;
    e.Channels = s.Channels;
    e.FileName = s.FileName;
    e.FileSize = s.FileSize;
    e.SampleRate = s.SampleRate;
    e.BitRate = s.BitRate;
    e.Duration = s.Duration;
    e.Title = s.Title;
    e.Artist = s.Artist;
    e.Album = s.Album;
    e.Year = s.Year;
    e.Genre = s.Genre;
    e.Comment = s.Comment;
    e.VideoCodec = s.VideoCodec;
    e.AudioCodec = s.AudioCodec;
    return e;
}

TStreamInfo toStreamInfo(const TEntryInfo &e)
{
    TStreamInfo s;
    s.Channels = e.Channels;
    s.FileName = e.FileName;
    s.FileSize = e.FileSize;
    s.SampleRate = e.SampleRate;
    s.BitRate = e.BitRate;
    s.Duration = e.Duration;
    s.Title = e.Title;
    s.Artist = e.Artist;
    s.Album = e.Album;
    s.Year = e.Year;
    s.Genre = e.Genre;
    s.Comment = e.Comment;
    s.VideoCodec = e.VideoCodec;
    s.AudioCodec = e.AudioCodec;
    return s;
}

// The context is taken once here, so a change in the player's context reaches GetFileInfo only
// after refreshContext.
TPlayerPort::TPlayerPort(TPlayer &player) : m_player(player), m_context(player.fileInfoContext())
{}

void TPlayerPort::refreshContext()
{
    m_context = m_player.fileInfoContext();
}

bool TPlayerPort::Open(const QString &fileName)
{
    return m_player.Open(fileName);
}

void TPlayerPort::Play()
{
    m_player.Play();
}

void TPlayerPort::Close()
{
    m_player.Close();
}

// The entry is turned back into stream information so the player's title formatter can be used
// unchanged.
QString TPlayerPort::FormatTitle(const QString &tmpl, const TEntryInfo &info)
{
    return orva3::FormatTitle(tmpl, toStreamInfo(info));
}

QString TPlayerPort::GetAudioExts()
{
    return m_player.GetAudioExts();
}

QString TPlayerPort::GetVideoExts()
{
    return m_player.GetVideoExts();
}

bool TPlayerPort::GetFileInfo(const QString &fileName, TEntryInfo &info)
{
    TStreamInfo stream;
    // The info argument is overwritten even when reading fails, and then holds whatever the stream
    // struct had after the call.
    const bool ok = orva3::GetFileInfo(fileName, stream, false, m_context);
    info = toEntryInfo(stream);
    return ok;
}

QString TPlayerPort::FormatFileSize(quint32 bytes)
{
    return orva3::FormatFileSize(bytes);
}

} // namespace orva3::shell
