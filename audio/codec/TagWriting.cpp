/*
 * Puts a TrackTags into a finished output file, with one writer for each libsndfile container it
 * handles. Fields pass through a TagLib property map: XiphProperties gives the plain form, and
 * Id3Properties reshapes it for the ID3 tags of MP3 and WAV. The writers first fill the tags in
 * memory, and save() then edits the file through the OutputTagStream. They return nothing, so
 * WriteTrackTags judges the outcome by the stream's failure flag alone.
 */
#include "audio/codec/TagWriting.h"

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mpegfile.h>
#include <sndfile.h>
#include <textidentificationframe.h>
#include <tpropertymap.h>
#include <unsynchronizedlyricsframe.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

#include "audio/codec/RiffInfoText.h"
#include "audio/codec/TagStream.h"

namespace
{
TagLib::String Text(const std::string& utf8)
{
    // The encoding is named because TagLib would otherwise take the bytes as ISO 8859-1.
    return TagLib::String(utf8, TagLib::String::UTF8);
}

TagLib::ByteVector Bytes(const std::string& bytes)
{
    return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Vorbis comments keep every field under its own name.
TagLib::PropertyMap XiphProperties(const TrackTags& tags)
{
    TagLib::PropertyMap properties;
    // Each field goes in as a single value: artists that were joined on reading stay the one text
    // "A; B".
    for (const auto& [key, text] : tags.fields)
        properties.insert(Text(key), TagLib::StringList(Text(text)));
    return properties;
}

// ID3 keeps a number and its total in one frame, as "3/12".
TagLib::PropertyMap Id3Properties(const TrackTags& tags)
{
    TagLib::PropertyMap properties = XiphProperties(tags);
    for (const auto& [number, total] : {std::pair{"TRACKNUMBER", "TRACKTOTAL"}, std::pair{"DISCNUMBER", "DISCTOTAL"}})
    {
        // The total leaves the map whether or not it can be joined to a number; TagLib would
        // otherwise store a key it has no frame for as a user-defined text. Its value is therefore
        // taken from tags, not from the map.
        properties.erase(total);
        const std::string of = FieldText(tags, total);
        if (tags.fields.count(number) && !of.empty())
            properties.replace(number, TagLib::StringList(Text(FieldText(tags, number) + "/" + of)));
    }
    return properties;
}

// Every text in UTF-16: version 2.3 has no UTF-8, and TagLib would keep
// texts that fit ISO 8859-1 in it, which some players then misread.
void UseUtf16(TagLib::ID3v2::Tag& tag)
{
    for (TagLib::ID3v2::Frame* frame : tag.frameList())
    {
        // TagLib's frame base class has no way to set an encoding, so each class that holds text
        // is tried in turn. User-defined texts derive from TextIdentificationFrame and are covered
        // by this first test; other frames stay as they are.
        if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame))
            text->setTextEncoding(TagLib::String::UTF16);
        else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame))
            comment->setTextEncoding(TagLib::String::UTF16);
        else if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
            lyrics->setTextEncoding(TagLib::String::UTF16);
        else if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            picture->setTextEncoding(TagLib::String::UTF16);
    }
}

void FillId3v2(TagLib::ID3v2::Tag& tag, const TrackTags& tags)
{
    tag.setProperties(Id3Properties(tags));
    for (const TrackPicture& picture : tags.pictures)
    {
        // addFrame passes ownership to the tag, which deletes the frame; it must not be deleted
        // here.
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType(Text(picture.mimeType));
        frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.kind));
        frame->setDescription(Text(picture.description));
        frame->setPicture(Bytes(picture.bytes));
        tag.addFrame(frame);
    }
    // Last, because it reaches only the frames already in the tag.
    UseUtf16(tag);
}

void WriteMp3(TagLib::IOStream& stream, const TrackTags& tags)
{
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid())
        return;
    // With true TagLib creates the tag when the file has none, so the pointer can be followed.
    FillId3v2(*file.ID3v2Tag(true), tags);
    // Only the ID3v2 tag was filled: Duplicate copies its fields into the ID3v1 tag. StripOthers
    // removes the kinds of tag not listed, such as APE.
    file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3,
              TagLib::File::Duplicate);
}

void WriteOgg(TagLib::IOStream& stream, const TrackTags& tags)
{
    TagLib::Ogg::Vorbis::File file(&stream, false);
    if (!file.isValid())
        return;
    TagLib::Ogg::XiphComment& comment = *file.tag();
    comment.setProperties(XiphProperties(tags));
    for (const TrackPicture& picture : tags.pictures)
    {
        // addPicture makes the comment its owner, as addFrame does in FillId3v2.
        auto* block = new TagLib::FLAC::Picture;
        block->setMimeType(Text(picture.mimeType));
        // FLAC numbers the picture kinds as ID3 does, so the same value serves both.
        block->setType(static_cast<TagLib::FLAC::Picture::Type>(picture.kind));
        block->setDescription(Text(picture.description));
        block->setData(Bytes(picture.bytes));
        comment.addPicture(block);
    }
    file.save();
}

void WriteWav(TagLib::IOStream& stream, const TrackTags& tags)
{
    UseRiffInfoText();
    TagLib::RIFF::WAV::File file(&stream, false);
    if (!file.isValid())
        return;
    // TagLib's WAV file has an ID3v2 tag object even when the file holds no such chunk, so none
    // has to be asked for.
    FillId3v2(*file.ID3v2Tag(), tags);
    // These texts come straight from tags, so the "3/12" form made for the ID3 tag does not appear
    // here. A field that is missing is not set.
    for (const RiffInfoField& field : RiffInfoFields())
        if (tags.fields.count(field.key))
            file.InfoTag()->setFieldText(field.id, Text(FieldText(tags, field.key)));
    file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v3);
}
} // namespace

bool WriteTrackTags(OutputFile& output, int sndfileFormat, const TrackTags& tags)
{
    // Tested before the stream is made, since its constructor already moves the file's position.
    if (tags.empty())
        return true;
    OutputTagStream stream(output);
    // The mask leaves the container and drops the sample encoding and byte order: SF_FORMAT_WAV |
    // SF_FORMAT_PCM_16 is matched as SF_FORMAT_WAV.
    switch (sndfileFormat & SF_FORMAT_TYPEMASK)
    {
    case SF_FORMAT_MPEG:
        WriteMp3(stream, tags);
        break;
    case SF_FORMAT_OGG:
        WriteOgg(stream, tags);
        break;
    case SF_FORMAT_WAV:
        WriteWav(stream, tags);
        break;
    // A format without a writer is left untouched and counts as a success.
    default:
        break;
    }
    // What counts is whether the file took every change: a save TagLib
    // gives up before writing leaves the result as libsndfile made it.
    return !stream.Failed();
}
