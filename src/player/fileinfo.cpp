/*
 * Fills a TStreamInfo record for a file name and builds the extension lists and shell-info file
 * derived from the formats. A CUE track is resolved to its audio file, and the sheet's texts and
 * track length are applied on top. Otherwise the plugins may be asked first; ProbeMedia then picks
 * a reader, and fillByReader dispatches to one per-format filler. If ProbeMedia picks no reader,
 * the plugins are asked last. Each filler writes into the record that GetFileInfo has already
 * reset and returns whether its reader accepted the file.
 */
#include "player/fileinfo.h"

#include "audio/cdsource.h"
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/logging.h"
#include "formats/mediakinds.h"
#include "player/cuetrack.h"
#include "player/inputplugins.h"
#include "player/tags/bytesource.h"
#include "player/tags/cdafile.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/richtags.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"
#include "player/videoinfo.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace orva3 {

namespace {

std::string nativeName(const QString &name)
{
    // encodeName converts to the local 8-bit file-name encoding the tag readers take as
    // std::string.
    return QFile::encodeName(name).toStdString();
}

QString fromTag(const std::string &text)
{
    return QString::fromStdString(text);
}

uint32_t millis(double seconds)
{
    // Zero, negative, NaN and infinite lengths all become 0. 2.3456 s becomes 2346 ms.
    return seconds > 0 && std::isfinite(seconds) ? uint32_t(std::llround(seconds * 1000.0)) : 0;
}

// Size of a file, or -1 when it cannot be opened.
int64_t fileSize(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

bool fillFromPlugin(const QString &name, TStreamInfo &info, InputPluginHost *host)
{
    if (!host)
        return false;
    QString title;
    int length = 0;
    // A plugin that does not recognise the file leaves the record untouched and reports failure.
    if (!host->GetFileInfo(name, &title, &length))
        return false;
    info.Title = title.left(256);
    info.AudioCodec = QStringLiteral("PlugIn");
    info.Duration = uint32_t(std::max(length, 0));
    // An unopenable file gives -1, which is clamped to 0.
    info.FileSize = std::max<int64_t>(fileSize(name), 0);
    // A plugin that reports no length gives no bit rate rather than a division by zero.
    info.BitRate = info.Duration > 0
                       ? int32_t(std::llround(double(info.FileSize) * 8 / (info.Duration / 1000.0) / 1024))
                       : 0;
    return true;
}

bool fillMpeg(const QString &name, TStreamInfo &info)
{
    tags::TMPEGaudio mpeg;
    // The read result is not checked here; mpeg.Valid() decides the return value after all fields
    // are copied.
    mpeg.ReadFromFile(nativeName(name));
    info.AudioCodec = fromTag(mpeg.Layer());
    info.FileSize = mpeg.FileLength;
    info.SampleRate = mpeg.SampleRate();
    info.BitRate = mpeg.BitRate();
    info.Duration = millis(mpeg.Duration());
    info.Channels = uint16_t(mpeg.Channels());
    if (mpeg.ID3v1.Exists) {
        info.Title = fromTag(mpeg.ID3v1.Title());
        info.Artist = fromTag(mpeg.ID3v1.Artist());
        info.Album = fromTag(mpeg.ID3v1.Album());
        info.Year = fromTag(mpeg.ID3v1.Year());
        info.Genre = fromTag(mpeg.ID3v1.Genre());
    }
    // ID3v2 is read after ID3v1, so when both exist it replaces all five fields, even with empty
    // values.
    if (mpeg.ID3v2.Exists) {
        info.Title = fromTag(mpeg.ID3v2.Title);
        info.Artist = fromTag(mpeg.ID3v2.Artist);
        info.Album = fromTag(mpeg.ID3v2.Album);
        info.Year = fromTag(mpeg.ID3v2.Year);
        info.Genre = fromTag(mpeg.ID3v2.Genre);
    }
    return mpeg.Valid();
}

QString richField(const tags::RichTags &rich, const char *name)
{
    const auto it = rich.fields.find(name);
    // A missing field gives an empty string.
    return it == rich.fields.end() ? QString() : fromTag(it->second);
}

// The containers of the TagLib layer (loaded on the first such file).
bool fillRich(const QString &name, TStreamInfo &info)
{
    tags::RichTags rich;
    std::string error;
    // The size is set before the read, so it survives a failed read.
    info.FileSize = std::max<int64_t>(fileSize(name), 0);
    if (!tags::readRichTags(nativeName(name), tags::kRichFacts | tags::kRichFields, rich, error)) {
        qCDebug(lcPlayer, "info %s: %s", qUtf8Printable(name), error.c_str());
        return false;
    }
    const tags::AudioFacts &facts = rich.facts;
    info.SampleRate = facts.sampleRate;
    // The channel count is clamped to fit uint16_t, and the length to the uint32_t range.
    info.Channels = uint16_t(std::clamp(facts.channels, 0, 0xFFFF));
    info.BitRate = facts.bitRate;
    info.Duration = uint32_t(std::clamp<int64_t>(facts.lengthMs, 0, UINT32_MAX));
    info.AudioCodec = facts.codec.empty() ? QStringLiteral("Unknown") : fromTag(facts.codec);
    info.Title = richField(rich, "TITLE");
    info.Artist = richField(rich, "ARTIST");
    info.Album = richField(rich, "ALBUM");
    info.Year = richField(rich, "DATE");
    info.Genre = richField(rich, "GENRE");
    info.Comment = richField(rich, "COMMENT");
    return true;
}

bool fillOgg(const QString &name, TStreamInfo &info)
{
    tags::TOggVorbis ogg;
    // An .ogg holding FLAC or Opus: our reader knows only Vorbis.
    if (!ogg.ReadFromFile(nativeName(name)) && fillRich(name, info))
        return true;
    info.FileSize = ogg.FileSize;
    info.SampleRate = int32_t(ogg.SampleRate);
    info.BitRate = ogg.BitRateNominal;
    info.Duration = millis(ogg.Duration());
    info.Channels = ogg.ChannelModeID;
    info.Title = fromTag(ogg.Title);
    info.Artist = fromTag(ogg.Artist);
    info.Album = fromTag(ogg.Album);
    info.Year = fromTag(ogg.Date);
    info.Genre = fromTag(ogg.Genre);
    info.AudioCodec = QStringLiteral("VORBIS");
    return ogg.Valid();
}

bool fillWav(const QString &name, TStreamInfo &info)
{
    tags::TWAVfile wav;
    wav.ReadFromFile(nativeName(name));
    info.Channels = wav.ChannelModeID;
    info.FileSize = wav.FileSize;
    info.SampleRate = int32_t(wav.SampleRate);
    info.BitRate = wav.BitRate(); // kbit/s like every other kind, not bits per sample
    info.Duration = millis(wav.Duration());
    info.Title = fromTag(wav.Title);
    info.Artist = fromTag(wav.Artist);
    info.Album = fromTag(wav.Album);
    info.Year = fromTag(wav.Year);
    info.Genre = fromTag(wav.Genre);
    info.Comment = fromTag(wav.Comment);
    info.AudioCodec = QStringLiteral("MicroSoft Wave");
    return wav.Valid;
}

bool fillWma(const QString &name, TStreamInfo &info)
{
    tags::TWMAFile wma;
    wma.ReadFromFile(nativeName(name));
    info.Channels = wma.ChannelModeID;
    info.FileSize = wma.FileSize;
    info.SampleRate = int32_t(wma.SampleRate);
    info.BitRate = wma.BitRate;
    info.Duration = millis(wma.Duration);
    info.Title = fromTag(wma.Title());
    info.Artist = fromTag(wma.Artist());
    info.Album = fromTag(wma.Album());
    info.Year = fromTag(wma.Year());
    info.Genre = fromTag(wma.Genre());
    info.Comment = fromTag(wma.Comment());
    info.AudioCodec = QStringLiteral("Windows Media");
    return wma.Valid;
}

bool fillCda(const QString &name, TStreamInfo &info)
{
    tags::TCDAFile cda;
    // A track of a drive or image is virtual: the CD layer answers with the stub's bytes.
    const QByteArray stub = audio::cdTrackStub(name);
    // A non-empty stub means a virtual track, so it is parsed from memory instead of opened from
    // disk.
    if (!stub.isEmpty())
        cda.ReadFromSource(
            tags::MemorySource(reinterpret_cast<const uint8_t *>(stub.constData()), size_t(stub.size())));
    else
        cda.ReadFromFile(nativeName(name));
    // These are fixed CD audio figures: 44,100 Hz × 16 bits × 2 channels ≈ 1411 kbit/s.
    info.Channels = 2;
    info.FileSize = cda.FileSize;
    info.SampleRate = 44100;
    info.BitRate = 1411;
    info.Duration = millis(cda.Duration);
    info.AudioCodec = QStringLiteral("CD Audio");
    return cda.Valid;
}

bool fillModule(const QString &name, TStreamInfo &info)
{
    audio::Engine &engine = audio::Engine::instance();
    // A null handle leaves the title and length blank; the size and rates are still filled in
    // below.
    const audio::Handle h = engine.musicLoad(name, audio::kMusicFlagMeasurable);
    info.FileSize = std::max<int64_t>(fileSize(name), 0);
    if (h) {
        info.Title = engine.musicGetName(h);
        // The module's length, taken in bytes, is converted to seconds and then to milliseconds.
        info.Duration = millis(engine.channelBytes2Seconds(h, engine.musicGetLength(h, true)));
        engine.musicFree(h);
    }
    // This is the same kbit/s formula as the plugin path. A zero length gives a bit rate of 0.
    info.BitRate = info.Duration > 0
                       ? int32_t(std::llround(double(info.FileSize) / (info.Duration / 1000.0) * 8 / 1024))
                       : 0;
    info.SampleRate = 44100;
    info.AudioCodec = QStringLiteral("Unknown");
    return true; // a module that does not load still has a (blank) record
}

bool fillVideo(const QString &name, TStreamInfo &info)
{
    TType details;
    if (!ReadVideoDetails(name, details))
        return false;
    // The record is reset, which also clears the "None" codecs set by GetFileInfo. A codec stays
    // empty unless the video reports that stream.
    info = TStreamInfo();
    info.FileName = name;
    info.FileSize = details.FileSize;
    info.Duration = details.Duration;
    info.BitRate = details.BitRate;
    if (details.HasAudio) {
        info.Channels = uint16_t(details.AudioChannels);
        info.SampleRate = details.AudioSampleRate;
        info.AudioCodec = details.AudioCodec;
    }
    if (details.HasVideo)
        info.VideoCodec = details.VideoCodec;
    return true;
}

bool fillByReader(InfoReader reader, const QString &name, TStreamInfo &info)
{
    // InfoReader::None and any unlisted value return false.
    switch (reader) {
    case InfoReader::Wav:
        return fillWav(name, info);
    case InfoReader::Mpeg:
        return fillMpeg(name, info);
    case InfoReader::Ogg:
        return fillOgg(name, info);
    case InfoReader::Module:
        return fillModule(name, info);
    case InfoReader::Wma:
        return fillWma(name, info);
    case InfoReader::Cda:
        return fillCda(name, info);
    case InfoReader::Video:
        return fillVideo(name, info);
    case InfoReader::Rich:
        return fillRich(name, info);
    case InfoReader::None:
        break;
    }
    return false;
}

} // namespace

QString RoadKey(const QString &FileName)
{
    // Names starting with HTTP, MMS or FTP in any case all map to one key. Otherwise the key is
    // the upper-case extension with its dot: "C:/x/Song.mp3" gives ".MP3", and "/a.b/track" gives
    // "" because the last dot is before the last slash.
    const QString upper = FileName.toUpper();
    if (upper.startsWith(QStringLiteral("HTTP")) || upper.startsWith(QStringLiteral("MMS")) ||
        upper.startsWith(QStringLiteral("FTP")))
        return QStringLiteral("http://");
    const int slash = int(FileName.lastIndexOf(QLatin1Char('/')));
    const int dot = int(FileName.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? upper.mid(dot) : QString();
}

bool GetFileInfo(const QString &FileName, TStreamInfo &Info, bool PluginOnly, const FileInfoContext &ctx)
{
    // A CUE track: its audio file's facts with the sheet's texts and the track's length.
    if (const auto track = LoadCueTrack(FileName)) {
        // The track's audio file is read with the same context; an empty audio path counts as not
        // read.
        const bool read = !track->audioFile.isEmpty() && GetFileInfo(track->audioFile, Info, PluginOnly, ctx);
        if (!read) {
            Info = TStreamInfo();
            Info.VideoCodec = Info.AudioCodec = QStringLiteral("None");
        }
        // true only when both the audio file was read and the sheet's data applied.
        return ApplyCueTrackInfo(*track, Info) && read;
    }
    Info = TStreamInfo();
    Info.FileName = FileName;
    Info.VideoCodec = QStringLiteral("None");
    Info.AudioCodec = QStringLiteral("None");
    const int slash = int(FileName.lastIndexOf(QLatin1Char('/')));
    const int dot = int(FileName.lastIndexOf(QLatin1Char('.')));
    // Unlike RoadKey, this key is lower case; "" when the last dot precedes the last slash or
    // there is none.
    const QString key = dot > slash ? FileName.mid(dot).toLower() : QString();

    // With pluginFirst, a plugin that accepts the file wins outright; PluginOnly then stops before
    // the built-in readers.
    if (ctx.pluginFirst) {
        if (fillFromPlugin(FileName, Info, ctx.plugins))
            return true;
        if (PluginOnly)
            return false;
    }
    // A file with no reader chosen by the probe is offered to the plugins as a last resort.
    const FormatRow *row = ProbeMedia(FileName, key, ctx.ready(), "info");
    if (row && row->reader != InfoReader::None)
        return fillByReader(row->reader, FileName, Info);
    return fillFromPlugin(FileName, Info, ctx.plugins);
}

QString GetVideoExts()
{
    return VideoPatterns();
}

QString GetPluginExts(const FileInfoContext &ctx)
{
    QString exts;
    if (ctx.plugins)
        for (const auto &plugin : ctx.plugins->Plugins())
            exts += plugin.patterns;
    return exts;
}

QString GetAudioExts(const FileInfoContext &ctx)
{
    return AudioPatterns(ctx.ready(), GetPluginExts(ctx));
}

QString PlayAbleFileExts(const FileInfoContext &ctx)
{
    return OpenDialogFilter(ctx.ready(), GetPluginExts(ctx));
}

QString ShellInfoPath()
{
    return paths::programPath() + QStringLiteral("_shell.ini");
}

void WriteShellInfo(const FileInfoContext &ctx, const ShellInfoExtras &extras)
{
    // Nothing is written when the program's location is read-only.
    if (paths::isReadOnly())
        return;
    const IniFile ini(ShellInfoPath());
    // The section is erased first so plugins that are gone leave no stale keys.
    ini.eraseSection(QStringLiteral("PLUGINS"));
    if (ctx.plugins)
        for (const auto &plugin : ctx.plugins->Plugins()) {
            QString inner;
            // For patterns like "Foo (*.foo;*.bar)", the text between the first "(" and the next
            // ")" becomes "*.foo;*.bar;". Without a pair of brackets, the value written is empty.
            const qsizetype open = plugin.patterns.indexOf(QLatin1Char('('));
            const qsizetype close = open >= 0 ? plugin.patterns.indexOf(QLatin1Char(')'), open + 1) : -1;
            if (open >= 0 && close > open)
                inner = plugin.patterns.mid(open + 1, close - open - 1);
            if (!inner.isEmpty() && !inner.endsWith(QLatin1Char(';')))
                inner += QLatin1Char(';');
            // The key is the plugin's bare file name, without its directory.
            ini.writeString(QStringLiteral("PLUGINS"), QFileInfo(plugin.fileName).fileName(), inner);
        }
    ini.eraseSection(QStringLiteral("PLAYABLE"));
    ini.writeString(QStringLiteral("PLAYABLE"), QStringLiteral("Audio"), GetAudioExts(ctx));
    ini.writeString(QStringLiteral("PLAYABLE"), QStringLiteral("Video"), GetVideoExts());
    ini.writeString(QStringLiteral("PLAYABLE"), QStringLiteral("playlist"), extras.playlistPatterns);
    ini.eraseSection(QStringLiteral("ENCODER"));
    ini.writeString(QStringLiteral("ENCODER"), QStringLiteral("Readed"), extras.encoderReadable);
}

} // namespace orva3
