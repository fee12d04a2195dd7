// Facts and text fields of any file TagLib knows.
#include "player/tags/taglib/taglibparts.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/oggpageheader.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace orva3::tags::taglib {

namespace {

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string joined(const TagLib::StringList &values)
{
    std::string text;
    for (const TagLib::String &value : values) {
        if (!text.empty())
            text += "; ";
        text += utf8(value);
    }
    return text;
}

// The codec's name and its bits per sample, by the file's class.
void codecOf(TagLib::File &file, AudioFacts &facts)
{
    if (auto *f = dynamic_cast<TagLib::FLAC::File *>(&file)) {
        facts.codec = "FLAC";
        facts.bitsPerSample = f->audioProperties() ? f->audioProperties()->bitsPerSample() : 0;
    } else if (dynamic_cast<TagLib::Ogg::FLAC::File *>(&file)) {
        facts.codec = "FLAC";
    } else if (dynamic_cast<TagLib::Ogg::Opus::File *>(&file)) {
        facts.codec = "Opus";
    } else if (dynamic_cast<TagLib::Ogg::Vorbis::File *>(&file)) {
        facts.codec = "Vorbis";
    } else if (auto *m = dynamic_cast<TagLib::MP4::File *>(&file)) {
        const auto *p = m->audioProperties();
        const bool alac = p && p->codec() == TagLib::MP4::Properties::ALAC;
        facts.codec = alac ? "ALAC" : "AAC";
        facts.bitsPerSample = alac ? p->bitsPerSample() : 0;
    } else if (auto *w = dynamic_cast<TagLib::WavPack::File *>(&file)) {
        facts.codec = "WavPack";
        facts.bitsPerSample = w->audioProperties() ? w->audioProperties()->bitsPerSample() : 0;
    } else if (auto *a = dynamic_cast<TagLib::APE::File *>(&file)) {
        facts.codec = "APE";
        facts.bitsPerSample = a->audioProperties() ? a->audioProperties()->bitsPerSample() : 0;
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(&file)) {
        facts.codec = "PCM";
        facts.bitsPerSample = aiff->audioProperties() ? aiff->audioProperties()->bitsPerSample() : 0;
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(&file)) {
        const auto *p = wav->audioProperties();
        facts.codec = p && p->format() == 1 ? "PCM" : "WAV";
        facts.bitsPerSample = p ? p->bitsPerSample() : 0;
    } else if (dynamic_cast<TagLib::MPEG::File *>(&file)) {
        facts.codec = "MPEG";
    } else if (dynamic_cast<TagLib::ASF::File *>(&file)) {
        facts.codec = "WMA";
    }
}

// MP4 keeps fields it has no name for as "----:<owner>:<name>" atoms (where ReplayGain lives);
// TagLib's property map leaves them out unless it knows them.
void addFreeformMp4(TagLib::File &file, std::map<std::string, std::string> &fields)
{
    auto *mp4 = dynamic_cast<TagLib::MP4::File *>(&file);
    if (!mp4 || !mp4->tag())
        return;
    for (const auto &item : mp4->tag()->itemMap()) {
        const std::string key = utf8(item.first);
        if (key.rfind("----:", 0) != 0)
            continue;
        const std::string name = upper(key.substr(key.rfind(':') + 1));
        if (!name.empty() && !fields.count(name))
            fields[name] = joined(item.second.toStringList());
    }
}

// An Ogg FLAC stream written as it went (ffmpeg) has no sample count in its STREAMINFO, and
// TagLib then reports no length: the last page's granule position is the count.
void completeOggFlac(TagLib::File &file, AudioFacts &facts)
{
    auto *ogg = dynamic_cast<TagLib::Ogg::FLAC::File *>(&file);
    if (!ogg || facts.lengthMs > 0 || facts.sampleRate <= 0)
        return;
    const TagLib::Ogg::PageHeader *last = ogg->lastPageHeader();
    const long long samples = last ? last->absoluteGranularPosition() : -1;
    // A granule position past any real length (a damaged page) says nothing.
    if (samples <= 0 || samples / facts.sampleRate > std::numeric_limits<int64_t>::max() / 1000)
        return;
    facts.lengthMs = samples / facts.sampleRate * 1000 + samples % facts.sampleRate * 1000 / facts.sampleRate;
    if (facts.bitRate <= 0 && facts.lengthMs > 0)
        facts.bitRate = int(ogg->length() * 8 / facts.lengthMs);
}

// TagLib takes an ALAC file's bit rate from its description, which writers such as ffmpeg
// fill with the PCM rate it was made from: the file's own average is what it costs.
void completeAlac(TagLib::File &file, AudioFacts &facts)
{
    const long long pcm = 1LL * facts.sampleRate * facts.channels * facts.bitsPerSample / 1000;
    if (facts.codec != "ALAC" || facts.lengthMs <= 0 || (facts.bitRate > 0 && facts.bitRate < pcm))
        return;
    facts.bitRate = int(file.length() * 8 / facts.lengthMs);
}

} // namespace

std::string utf8(const TagLib::String &text)
{
    return text.to8Bit(true);
}

bool readFacts(TagLib::File &file, AudioFacts &facts)
{
    const TagLib::AudioProperties *p = file.audioProperties();
    if (!p)
        return false;
    // A damaged header can make TagLib's figures negative (an MP4 duration past its int): such
    // a figure is unknown, as 0.
    facts.sampleRate = std::max(p->sampleRate(), 0);
    facts.channels = std::max(p->channels(), 0);
    facts.bitRate = std::max(p->bitrate(), 0);
    facts.lengthMs = std::max(p->lengthInMilliseconds(), 0);
    codecOf(file, facts);
    completeOggFlac(file, facts);
    completeAlac(file, facts);
    return true;
}

void readFields(TagLib::File &file, std::map<std::string, std::string> &fields)
{
    const TagLib::PropertyMap properties = file.properties();
    for (const auto &entry : properties)
        fields[upper(utf8(entry.first))] = joined(entry.second);
    addFreeformMp4(file, fields);
}

bool read(const std::string &fileName, unsigned parts, RichTags &out, std::string &error)
{
    // Accurate lengths: FLAC and Opus know theirs exactly, and the others' average reading
    // would differ from what the decoder plays.
    TagLib::FileRef ref(fileName.c_str(), (parts & kRichFacts) != 0, TagLib::AudioProperties::Accurate);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid()) {
        error = "unknown file format";
        return false;
    }
    TagLib::File &file = *ref.file();
    if (parts & kRichFacts)
        out.hasFacts = readFacts(file, out.facts);
    if (parts & kRichFields)
        readFields(file, out.fields);
    if (parts & kRichPictures)
        readPictures(file, out.pictures);
    return true;
}

} // namespace orva3::tags::taglib
