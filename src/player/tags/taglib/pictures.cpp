// Embedded pictures, per container: TagLib 1.13 has no one way to reach them all.
#include "player/tags/taglib/taglibparts.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace orva3::tags::taglib {

namespace {

// The type of an image by its first bytes, for containers that do not say it.
std::string sniffedMimeType(const TagLib::ByteVector &data)
{
    // Signatures are checked in this order; an unknown start returns an empty string, so the
    // picture keeps an empty mimeType.
    if (data.startsWith(TagLib::ByteVector("\xFF\xD8\xFF", 3)))
        return "image/jpeg";
    if (data.startsWith(TagLib::ByteVector("\x89PNG", 4)))
        return "image/png";
    if (data.startsWith("GIF8"))
        return "image/gif";
    if (data.startsWith("BM"))
        return "image/bmp";
    return {};
}

void add(std::vector<Picture> &pictures, const TagLib::String &mimeType, int type,
         const TagLib::String &description, const TagLib::ByteVector &data)
{
    // An empty image, or one over kMaxPictureBytes (16u << 20 = 16777216 bytes), is dropped whole
    // rather than cut.
    if (data.isEmpty() || data.size() > kMaxPictureBytes)
        return;
    Picture picture;
    picture.mimeType = utf8(mimeType);
    // Sniffing happens only when the container gave no type.
    if (picture.mimeType.empty())
        picture.mimeType = sniffedMimeType(data);
    picture.type = type;
    picture.description = utf8(description);
    picture.data.assign(data.data(), data.size());
    pictures.push_back(std::move(picture));
}

void fromId3v2(TagLib::ID3v2::Tag *tag, std::vector<Picture> &pictures)
{
    if (!tag)
        return;
    // Frames listed under "APIC" that do not cast to AttachedPictureFrame are skipped.
    for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        if (auto *apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame))
            add(pictures, apic->mimeType(), int(apic->type()), apic->description(), apic->picture());
    }
}

void fromFlacPictures(const TagLib::List<TagLib::FLAC::Picture *> &list, std::vector<Picture> &pictures)
{
    for (const TagLib::FLAC::Picture *p : list)
        add(pictures, p->mimeType(), int(p->type()), p->description(), p->data());
}

// APEv2 keeps a picture as a binary item: its description, a zero byte, the image.
void fromApe(TagLib::APE::Tag *tag, std::vector<Picture> &pictures)
{
    if (!tag)
        return;
    // Only the front (type 3) and back (type 4) cover items are read, in that order; any other APE
    // item is ignored.
    static const struct {
        const char *key;
        int type;
    } kItems[] = {{"COVER ART (FRONT)", 3}, {"COVER ART (BACK)", 4}};
    const TagLib::APE::ItemListMap &items = tag->itemListMap();
    for (const auto &item : kItems) {
        const auto found = items.find(item.key);
        if (found == items.end() || found->second.type() != TagLib::APE::Item::Binary)
            continue;
        const TagLib::ByteVector value = found->second.binaryData();
        // find gives -1 when there is no zero byte, and the item is skipped. For a value
        // "front\0<image>", the description is "front" and the image is everything after the zero;
        // add() then sniffs the type, since APE gives none.
        const int zero = value.find('\0');
        if (zero < 0)
            continue;
        add(pictures, TagLib::String(), item.type, TagLib::String(value.mid(0, zero), TagLib::String::UTF8),
            value.mid(zero + 1));
    }
}

} // namespace

void readPictures(TagLib::File &file, std::vector<Picture> &pictures)
{
    // Each branch tests one file class and only the first that matches runs; the last branch
    // catches any other file whose tag is a XiphComment.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(&file)) {
        fromId3v2(mpeg->ID3v2Tag(), pictures);
        // Pictures from the ID3v2 tag and the APE tag are both appended, ID3v2 first.
        fromApe(mpeg->APETag(), pictures);
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(&file)) {
        fromFlacPictures(flac->pictureList(), pictures);
        // FLAC falls back in steps: picture blocks first, then the Xiph comment's pictures only if
        // none were found, then ID3v2 only if there are still none. This relies on pictures
        // starting empty, as readRichTags resets out before the call.
        if (pictures.empty() && flac->xiphComment())
            fromFlacPictures(flac->xiphComment()->pictureList(), pictures);
        if (pictures.empty())
            fromId3v2(flac->ID3v2Tag(), pictures);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(&file)) {
        // contains() is checked before item() so a file without "covr" adds nothing. MP4 covers
        // carry no picture type or description, so each is given type 3 and an empty description;
        // an unknown format maps to "" and add() sniffs the bytes.
        if (mp4->tag() && mp4->tag()->contains("covr")) {
            for (const TagLib::MP4::CoverArt &art : mp4->tag()->item("covr").toCoverArtList()) {
                const char *type = art.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                                   : art.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                                   : art.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                   : art.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                                                                                 : "";
                add(pictures, type, 3, TagLib::String(), art.data());
            }
        }
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(&file)) {
        if (asf->tag()) {
            for (const TagLib::ASF::Attribute &attribute : asf->tag()->attribute("WM/Picture")) {
                const TagLib::ASF::Picture p = attribute.toPicture();
                // Attributes that do not decode to a valid picture are skipped.
                if (p.isValid())
                    add(pictures, p.mimeType(), int(p.type()), p.description(), p.picture());
            }
        }
    } else if (auto *wv = dynamic_cast<TagLib::WavPack::File *>(&file)) {
        fromApe(wv->APETag(), pictures);
    } else if (auto *ape = dynamic_cast<TagLib::APE::File *>(&file)) {
        fromApe(ape->APETag(), pictures);
    } else if (auto *mpc = dynamic_cast<TagLib::MPC::File *>(&file)) {
        fromApe(mpc->APETag(), pictures);
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file)) {
        fromId3v2(wav->ID3v2Tag(), pictures);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(&file)) {
        // For AIFF, tag() is the ID3v2 tag passed on to fromId3v2.
        fromId3v2(aiff->tag(), pictures);
    } else if (auto *xiph = dynamic_cast<TagLib::Ogg::XiphComment *>(file.tag())) {
        // Ogg Vorbis, Opus, Ogg FLAC, Speex: METADATA_BLOCK_PICTURE comments.
        fromFlacPictures(xiph->pictureList(), pictures);
    }
}

} // namespace orva3::tags::taglib
