/*
 * Recognises a source's container from its first bytes, has the matching TagLib class parse it
 * through a SourceTagStream, and gathers the result in a TrackTags. ContainerOf chooses, and
 * ReadTrackTags hands the stream to the one reader for that container. Texts go in through
 * AddTrackField and pictures through AddTrackPicture, so the same filtering holds whatever the
 * format. A recognised file that TagLib finds invalid gives an empty TrackTags, while an
 * unrecognised one gives no value at all.
 */
#include "audio/codec/TagReading.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <asffile.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <tpropertymap.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

#include "audio/codec/RiffInfoText.h"
#include "audio/codec/TagStream.h"
#include "common/SourceFile.h"

namespace
{
// One value for each way of reading, not for each file type: Ogg is split in two because TagLib
// has a separate file class for Vorbis and for Opus.
enum class Container
{
    Unknown,
    Mpeg,
    Flac,
    OggVorbis,
    OggOpus,
    Wav,
    Mp4,
    Asf,
};

std::string Utf8(const TagLib::String& text)
{
    // The argument asks for UTF-8; without it characters outside ISO 8859-1 would be lost.
    return text.to8Bit(true);
}

std::string Bytes(const TagLib::ByteVector& bytes)
{
    // Pointer and size together, so that a zero byte inside a picture does not end it.
    return std::string(bytes.data(), bytes.size());
}

std::string BytesAt(const SourceFile& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    // Near the end of the file fewer bytes may come than were asked for; the string shrinks to
    // them, and callers tell a short file by its size.
    bytes.resize(file.ReadAt(offset, bytes.data(), size));
    return bytes;
}

bool Starts(const std::string& bytes, std::size_t at, const char* magic)
{
    // The length comes from strlen, so a magic must not contain a zero byte. Fewer bytes left than
    // the magic has compare as unequal.
    return bytes.compare(at, std::strlen(magic), magic) == 0;
}

// Where an ID3v2 tag that opens the file ends: its header gives its size in
// four bytes of seven bits each.
std::uint64_t Id3v2End(const std::string& head)
{
    // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the tag ends at 267, or at 277 with a
    // footer. The ten header bytes and the footer are not part of the stored size. The caller must
    // have read at least ten bytes.
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(head[i]) & 0x7f);
    const bool footer = static_cast<unsigned char>(head[5]) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

Container OggCodec(const SourceFile& file)
{
    // The first packet begins after the page's 27-byte header and its
    // segment table.
    const std::string page = BytesAt(file, 0, 27 + 255 + 8);
    if (page.size() < 28)
        return Container::Unknown;
    // Byte 26 counts the segments and the table has one byte for each: with one segment the packet
    // begins at 28, with 255 at 282. The 8 bytes read beyond the largest table are enough for
    // either magic.
    const std::size_t packet = 27 + static_cast<unsigned char>(page[26]);
    if (Starts(page, packet, "\x01vorbis"))
        return Container::OggVorbis;
    if (Starts(page, packet, "OpusHead"))
        return Container::OggOpus;
    return Container::Unknown;
}

// Which reader to hand the file to, from its first bytes: only the reader of
// the file's own format ever sees it.
Container ContainerOf(const SourceFile& file)
{
    std::string head = BytesAt(file, 0, 16);
    // The tests below reach as far as byte 11, the end of "WAVE", and Id3v2End reads byte 9.
    if (head.size() < 12)
        return Container::Unknown;
    // A FLAC file may have an ID3v2 tag in front of it, so "ID3" alone does not settle the matter:
    // the four bytes after the tag do. This test must stay before the next one, where "ID3" can
    // then only mean a tag followed by "fLaC".
    if (Starts(head, 0, "ID3") && BytesAt(file, Id3v2End(head), 4) != "fLaC")
        return Container::Mpeg;
    if (Starts(head, 0, "fLaC") || Starts(head, 0, "ID3"))
        return Container::Flac;
    if (Starts(head, 0, "OggS"))
        return OggCodec(file);
    if (Starts(head, 0, "RIFF") && Starts(head, 8, "WAVE"))
        return Container::Wav;
    if (Starts(head, 4, "ftyp"))
        return Container::Mp4;
    if (Starts(head, 0, "\x30\x26\xb2\x75\x8e\x66\xcf\x11"))
        return Container::Asf;
    // An MPEG audio frame's sync bits, with a layer (ADTS AAC has none).
    const auto second = static_cast<unsigned char>(head[1]);
    // The bytes ff fb pass, since fb & 06 is 02; ff f1, an ADTS header, has both layer bits clear
    // and ends as Unknown.
    if (static_cast<unsigned char>(head[0]) == 0xff && (second & 0xe0) == 0xe0 && (second & 0x06) != 0)
        return Container::Mpeg;
    return Container::Unknown;
}

void AddProperties(TrackTags& tags, const TagLib::PropertyMap& properties)
{
    // Several values of one key become one text: artists A and B are kept as "A; B". AddTrackField
    // then drops the keys the model does not carry.
    for (const auto& [key, values] : properties)
        AddTrackField(tags, Utf8(key), Utf8(values.toString("; ")));
}

void AddId3v2(TrackTags& tags, TagLib::ID3v2::Tag& tag)
{
    AddProperties(tags, tag.properties());
    // The list holds base-class pointers; the cast reaches the picture's own fields and passes
    // over a frame TagLib made as another class.
    for (TagLib::ID3v2::Frame* frame : tag.frameList("APIC"))
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            AddTrackPicture(tags, {Utf8(picture->mimeType()), static_cast<int>(picture->type()),
                                   Utf8(picture->description()), Bytes(picture->picture())});
}

// The pictures still belong to the TagLib object that listed them. Their texts and bytes are
// copied, so the tags outlive that object.
void AddFlacPictures(TrackTags& tags, const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    for (const TagLib::FLAC::Picture* picture : pictures)
        AddTrackPicture(tags, {Utf8(picture->mimeType()), static_cast<int>(picture->type()),
                               Utf8(picture->description()), Bytes(picture->data())});
}

void AddXiph(TrackTags& tags, TagLib::Ogg::XiphComment* comment)
{
    if (!comment)
        return;
    AddProperties(tags, comment->properties());
    AddFlacPictures(tags, comment->pictureList());
}

TrackTags FromMpeg(TagLib::IOStream& stream)
{
    // The last argument skips the audio properties, which are not used here. The file object does
    // not own the stream, which must outlive it.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TrackTags tags;
    if (!file.isValid())
        return tags;
    // The ID3v1 tag is only a substitute and is never merged in: its fixed-length fields cut long
    // texts short.
    if (file.hasID3v2Tag())
        AddId3v2(tags, *file.ID3v2Tag());
    else if (file.hasID3v1Tag())
        AddProperties(tags, file.ID3v1Tag()->properties());
    return tags;
}

TrackTags FromFlac(TagLib::IOStream& stream)
{
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TrackTags tags;
    if (!file.isValid())
        return tags;
    // The ID3v2 tag counts only when there is no Vorbis comment. Pictures come from FLAC's own
    // picture blocks in either case.
    if (file.hasXiphComment())
        AddProperties(tags, file.xiphComment()->properties());
    else if (file.hasID3v2Tag())
        AddProperties(tags, file.ID3v2Tag()->properties());
    AddFlacPictures(tags, file.pictureList());
    return tags;
}

// OggFile must be a TagLib file class built from a stream and a flag, whose tag() gives a
// XiphComment, as both the Vorbis and the Opus class do.
template <typename OggFile>
TrackTags FromOgg(TagLib::IOStream& stream)
{
    OggFile file(&stream, false);
    TrackTags tags;
    if (file.isValid())
        AddXiph(tags, file.tag());
    return tags;
}

TrackTags FromWav(TagLib::IOStream& stream)
{
    // Kept ahead of the file object, whose constructor already parses the INFO list.
    UseRiffInfoText();
    TagLib::RIFF::WAV::File file(&stream, false);
    TrackTags tags;
    if (!file.isValid())
        return tags;
    // The id3 chunk holds every field and the pictures; INFO only the
    // commonest few.
    if (file.hasID3v2Tag())
        AddId3v2(tags, *file.ID3v2Tag());
    else if (file.hasInfoTag())
        for (const RiffInfoField& field : RiffInfoFields())
            AddTrackField(tags, field.key, Utf8(file.InfoTag()->fieldText(field.id)));
    return tags;
}

// What follows this prefix is the field's name: "----:com.apple.iTunes:replaygain_track_gain"
// becomes REPLAYGAIN_TRACK_GAIN.
const TagLib::String kFreeForm = "----:com.apple.iTunes:";

std::string CoverMimeType(TagLib::MP4::CoverArt::Format format)
{
    switch (format)
    {
    case TagLib::MP4::CoverArt::JPEG:
        return "image/jpeg";
    case TagLib::MP4::CoverArt::PNG:
        return "image/png";
    case TagLib::MP4::CoverArt::GIF:
        return "image/gif";
    case TagLib::MP4::CoverArt::BMP:
        return "image/bmp";
    // A cover in another format is still kept, with an empty MIME type.
    default:
        return "";
    }
}

TrackTags FromMp4(TagLib::IOStream& stream)
{
    TagLib::MP4::File file(&stream, false);
    TrackTags tags;
    if (!file.isValid() || !file.tag())
        return tags;
    // Before the free-form items, so that a non-empty free-form text under the same key replaces
    // the one found here.
    AddProperties(tags, file.tag()->properties());
    // TagLib names only some of iTunes' free-form items; ReplayGain is kept
    // among them under its own name, in either case.
    for (const auto& [name, item] : file.tag()->itemMap())
        if (name.startsWith(kFreeForm))
            AddTrackField(tags, Utf8(name.substr(kFreeForm.size()).upper()), Utf8(item.toStringList().toString("; ")));
    // MP4 covers have no kind: the first is the front cover.
    int kind = 3;
    for (const TagLib::MP4::CoverArt& cover : file.tag()->item("covr").toCoverArtList())
    {
        AddTrackPicture(tags, {CoverMimeType(cover.format()), kind, "", Bytes(cover.data())});
        // Three covers get the kinds 3, 0 and 0, where 0 is "other" in the ID3 numbering.
        kind = 0;
    }
    return tags;
}

TrackTags FromAsf(TagLib::IOStream& stream)
{
    TagLib::ASF::File file(&stream, false);
    TrackTags tags;
    if (!file.isValid() || !file.tag())
        return tags;
    AddProperties(tags, file.tag()->properties());
    for (const TagLib::ASF::Attribute& attribute : file.tag()->attribute("WM/Picture"))
    {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        // An attribute of this name need not hold a well-formed picture; toPicture then gives an
        // invalid one, which is skipped.
        if (picture.isValid())
            AddTrackPicture(tags, {Utf8(picture.mimeType()), static_cast<int>(picture.type()),
                                   Utf8(picture.description()), Bytes(picture.picture())});
    }
    return tags;
}
} // namespace

std::optional<TrackTags> ReadTrackTags(const SourceFile& file)
{
    // ContainerOf reads the file by offset and not through this stream, so TagLib still starts at
    // position 0.
    SourceTagStream stream(file);
    switch (ContainerOf(file))
    {
    case Container::Mpeg:
        return FromMpeg(stream);
    case Container::Flac:
        return FromFlac(stream);
    case Container::OggVorbis:
        return FromOgg<TagLib::Ogg::Vorbis::File>(stream);
    case Container::OggOpus:
        return FromOgg<TagLib::Ogg::Opus::File>(stream);
    case Container::Wav:
        return FromWav(stream);
    case Container::Mp4:
        return FromMp4(stream);
    case Container::Asf:
        return FromAsf(stream);
    // Named instead of a default, so that a compiler that checks switches can point out a new
    // Container value without a reader.
    case Container::Unknown:
        break;
    }
    return std::nullopt;
}
