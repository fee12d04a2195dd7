// The TagLib half of info_taglib: reading, writing and removing the common tags, and the stream
// figures. A write never edits the file in place: the file is copied beside itself, TagLib
// edits the copy, and the copy replaces the file by rename, so a failure leaves it as it was.
#include "orva3/info_plugin.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ReadTags hands out pointers into these strings, so they stay valid only until the next read,
// including the one inside GetFullInfo.
std::string g_texts[6]; // the texts of the last read (calls come one at a time)
std::string g_encoder;

std::string utf8(const TagLib::String &s)
{
    // true asks TagLib for UTF-8 output.
    return s.to8Bit(true);
}

TagLib::String text(const char *t)
{
    // A NULL field becomes an empty string, so it clears that tag.
    return TagLib::String(t ? t : "", TagLib::String::UTF8);
}

// Lowercases from the last dot on, keeping the dot: "a.MPC" gives ".mpc"; a name with no dot gives
// "".
std::string lowerExtension(const char *file)
{
    const char *dot = std::strrchr(file, '.');
    std::string ext = dot ? dot : "";
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Retries interrupted calls and loops over partial writes. Returns true at end of input, false on
// an error or a zero-byte write.
bool copyFile(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t w = ::write(out, buffer + done, size_t(got - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Edits a copy of the file and puts it in the file's place. A file without any write
// permission bit is the user's protection and is refused.
template <class Edit> int32_t rewrite(const char *file, Edit edit)
{
    // Refuses anything that is not a regular file, a file with no write bit, and a file this
    // process may not write.
    struct stat st {};
    if (::stat(file, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(file, W_OK) != 0)
        return 0;
    // TagLib picks the format by the extension: the copy keeps it.
    const std::string ext = lowerExtension(file);
    // For "song.MPC" this gives "song~XXXXXX.mpc"; mkstemps replaces the six X's and keeps the
    // 4-byte suffix.
    std::string temp = std::string(file, std::strlen(file) - ext.size()) + "~XXXXXX" + ext;
    const int out = ::mkstemps(temp.data(), int(ext.size()));
    if (out < 0)
        return 0;
    const int in = ::open(file, O_RDONLY | O_CLOEXEC);
    // Copying the permission bits keeps the file's mode after the rename.
    bool ok = in >= 0 && copyFile(in, out) && ::fchmod(out, st.st_mode & 07777) == 0;
    if (in >= 0)
        ::close(in);
    // The close result counts too, since a delayed write error can show up there.
    ok = ::close(out) == 0 && ok;
    if (ok) {
        TagLib::FileRef ref(temp.c_str(), false);
        ok = !ref.isNull() && ref.tag() && edit(ref) && ref.save();
    }
    if (ok) {
        // The copy is flushed to disk before the rename makes the name point at it.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    // On any failure the copy is removed and the file keeps its old contents.
    if (!ok || ::rename(temp.c_str(), file) != 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    return 1;
}

} // namespace

extern "C" {

static int32_t ReadTags(const char *file, TORVA3Info *info)
{
    TagLib::FileRef ref(file, false);
    if (ref.isNull() || !ref.tag())
        return 0;
    const TagLib::Tag *t = ref.tag();
    g_texts[0] = utf8(t->title());
    g_texts[1] = utf8(t->album());
    g_texts[2] = utf8(t->artist());
    // A year of 0 becomes an empty text. GenreNumber is always 0; the genre goes only as text.
    g_texts[3] = t->year() ? std::to_string(t->year()) : std::string();
    g_texts[4] = utf8(t->comment());
    g_texts[5] = utf8(t->genre());
    info->Title = g_texts[0].c_str();
    info->Album = g_texts[1].c_str();
    info->Artist = g_texts[2].c_str();
    info->Year = g_texts[3].c_str();
    info->Comment = g_texts[4].c_str();
    info->GenreNumber = 0;
    info->GenreText = g_texts[5].c_str();
    return 1;
}

static int32_t WriteTags(const char *file, const TORVA3Info *info)
{
    return rewrite(file, [info](TagLib::FileRef &ref) {
        TagLib::Tag *t = ref.tag();
        t->setTitle(text(info->Title));
        t->setAlbum(text(info->Album));
        t->setArtist(text(info->Artist));
        t->setComment(text(info->Comment));
        t->setGenre(text(info->GenreText));
        // "1999abc" gives 1999. A NULL year clears the year.
        t->setYear(info->Year ? unsigned(std::strtoul(info->Year, nullptr, 10)) : 0);
        return true;
    });
}

static int32_t RemoveTags(const char *file)
{
    return rewrite(file, [](TagLib::FileRef &ref) {
        // An empty property map removes every property TagLib maps for this file.
        ref.file()->setProperties(TagLib::PropertyMap());
        return true;
    });
}

static int32_t GetFullInfo(const char *file, TFullInfo *full)
{
    TagLib::FileRef ref(file, true, TagLib::AudioProperties::Accurate);
    if (ref.isNull() || !ref.audioProperties())
        return 0;
    const TagLib::AudioProperties *p = ref.audioProperties();
    struct stat st {};
    ::stat(file, &st);
    full->BitRate = p->bitrate();
    full->SampleRate = p->sampleRate();
    full->Duration = p->lengthInMilliseconds();
    full->Channels = p->channels();
    // Sized as 16-bit PCM: 180000 ms, 2 channels at 44100 Hz gives 31752000 bytes; with 7938000
    // bytes on disk, Compression is 100 - 25 = 75.
    full->DecodedSize = int64_t(p->lengthInMilliseconds()) * p->channels() * 2 * p->sampleRate() / 1000;
    full->DiskSize = int64_t(st.st_size);
    full->Compression = full->DecodedSize > 0 ? int32_t(100 - full->DiskSize * 100 / full->DecodedSize) : 0;
    const std::string ext = lowerExtension(file);
    // The encoder name comes from the extension alone; any other extension is called Speex.
    if (ext == ".mpc")
        g_encoder = "Musepack";
    else if (ext == ".tta")
        g_encoder = "TrueAudio";
    else
        g_encoder = "Speex";
    full->Encoder = g_encoder.c_str();
    TORVA3Info tags{};
    // If the tags cannot be read, full->Info keeps what the caller put there.
    if (ReadTags(file, &tags))
        full->Info = tags;
    return 1;
}

__attribute__((visibility("default"))) const TInfoHeader *info_taglib_impl_header(void)
{
    // Only the four file-working slots are filled. Names, CanWrite and templates come from the
    // front half.
    static const TInfoHeader h = {nullptr,   nullptr,  nullptr, nullptr, RemoveTags,
                                  WriteTags, ReadTags, nullptr, nullptr, GetFullInfo};
    return &h;
}
}
