/*
 * Turns a TrackTags value into TagLib's own objects, writes them into a sound file and gathers
 * them back into a TrackTags for comparison. TagFile picks the container from the path's
 * extension: text goes through a property map, pictures through whichever object that container
 * stores them in. TagsInFile lets TagLib choose the file class, reads the text through the generic
 * properties, then casts to the concrete class to reach the pictures. The helpers in tag_fixtures
 * do the conversions both ways; text crosses as UTF-8 and picture data as counted bytes.
 */
#pragma once

// Tags and pictures put into test sources and read back from results with
// TagLib on the files' paths, through TagLib's own generic reading where it
// has one, so that the program's reader is not what checks its writer.

#include <string>
#include <utility>

#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>
#include <wx/string.h>

#include "audio/codec/TrackTags.h"
#include "common/NativePath.h"

namespace tag_fixtures
{
inline TagLib::String Text(const std::string& utf8)
{
    // The encoding has to be named: TagLib takes a std::string as Latin-1 by default, which would
    // split "Č" into two characters.
    return TagLib::String(utf8, TagLib::String::UTF8);
}

inline TagLib::ByteVector Bytes(const std::string& bytes)
{
    // The explicit size matters, because image data contains zero bytes and a C string would end
    // at the first.
    return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

inline std::string Bytes(const TagLib::ByteVector& bytes)
{
    return std::string(bytes.data(), bytes.size());
}

// Numbers with their totals as most taggers write them: "3/12" in ID3 and
// MP4, apart in Vorbis comments.
inline TagLib::PropertyMap Properties(const TrackTags& tags, bool numbersWithTotals)
{
    // With numbersWithTotals, TRACKNUMBER "3" and TRACKTOTAL "12" become the single TRACKNUMBER
    // "3/12", and TRACKTOTAL is erased so the total isn't passed on a second time. Without it,
    // both keys stay as they are.
    TagLib::PropertyMap properties;
    for (const auto& [key, text] : tags.fields)
        properties.insert(Text(key), TagLib::StringList(Text(text)));
    if (numbersWithTotals)
        for (const auto& [number, total] :
             {std::pair{"TRACKNUMBER", "TRACKTOTAL"}, std::pair{"DISCNUMBER", "DISCTOTAL"}})
        {
            properties.replace(number,
                               TagLib::StringList(Text(FieldText(tags, number) + "/" + FieldText(tags, total))));
            properties.erase(total);
        }
    return properties;
}

// The caller gets a bare pointer and must hand it to a tag, whose addFrame takes ownership and
// deletes it later.
inline TagLib::ID3v2::AttachedPictureFrame* Apic(const TrackPicture& picture)
{
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType(Text(picture.mimeType));
    // The kind is cast as a plain number, since ID3v2 and FLAC number picture types alike: 3 is
    // the front cover, 4 the back.
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.kind));
    frame->setDescription(Text(picture.description));
    frame->setPicture(Bytes(picture.bytes));
    return frame;
}

// Serves FLAC files and Vorbis comments alike; addPicture on either takes ownership of the block.
inline TagLib::FLAC::Picture* FlacPicture(const TrackPicture& picture)
{
    auto* block = new TagLib::FLAC::Picture;
    block->setMimeType(Text(picture.mimeType));
    block->setType(static_cast<TagLib::FLAC::Picture::Type>(picture.kind));
    block->setDescription(Text(picture.description));
    block->setData(Bytes(picture.bytes));
    return block;
}

inline void AddPictures(TagLib::ID3v2::Tag& tag, const TrackTags& tags)
{
    for (const TrackPicture& picture : tags.pictures)
        tag.addFrame(Apic(picture));
}

inline void AddTrackPictures(TrackTags& into, TagLib::ID3v2::Tag* tag)
{
    // An MPEG file may have no ID3v2 tag and give null here, which adds no pictures.
    if (tag)
        for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        {
            const auto& apic = static_cast<const TagLib::ID3v2::AttachedPictureFrame&>(*frame);
            into.pictures.push_back({apic.mimeType().to8Bit(true), static_cast<int>(apic.type()),
                                     apic.description().to8Bit(true), Bytes(apic.picture())});
        }
}
} // namespace tag_fixtures

// Writes the tags into the sound file at path, as taggers do for its
// extension (mp3, flac, ogg, wav, m4a); false when TagLib did not save them.
inline bool TagFile(const wxString& path, const TrackTags& tags)
{
    using namespace tag_fixtures;
    // Kept in a variable so that the pointer from c_str() outlives the calls that use it.
    const auto name = FileSystemPath(path);
    const wxString extension = path.AfterLast('.').Lower();
    if (extension == "mp3")
    {
        // The false skips reading the audio properties, as the tags alone are needed.
        TagLib::MPEG::File file(name.c_str(), false);
        // Passing true creates the tag when the file has none, so the next line can dereference
        // it.
        file.ID3v2Tag(true)->setProperties(Properties(tags, true));
        AddPictures(*file.ID3v2Tag(), tags);
        return file.save();
    }
    if (extension == "wav")
    {
        TagLib::RIFF::WAV::File file(name.c_str(), false);
        file.ID3v2Tag()->setProperties(Properties(tags, true));
        AddPictures(*file.ID3v2Tag(), tags);
        return file.save();
    }
    if (extension == "flac")
    {
        TagLib::FLAC::File file(name.c_str(), false);
        file.xiphComment(true)->setProperties(Properties(tags, false));
        // In FLAC the pictures are blocks of the file itself, whereas the Ogg branch puts them
        // inside the comment.
        for (const TrackPicture& picture : tags.pictures)
            file.addPicture(FlacPicture(picture));
        return file.save();
    }
    if (extension == "ogg")
    {
        TagLib::Ogg::Vorbis::File file(name.c_str(), false);
        file.tag()->setProperties(Properties(tags, false));
        for (const TrackPicture& picture : tags.pictures)
            file.tag()->addPicture(FlacPicture(picture));
        return file.save();
    }
    if (extension == "m4a")
    {
        TagLib::MP4::File file(name.c_str(), false);
        // Each key starting with REPLAYGAIN_ also gets its own item below: REPLAYGAIN_TRACK_GAIN
        // is stored under "----:com.apple.iTunes:replaygain_track_gain".
        file.tag()->setProperties(Properties(tags, true));
        // ReplayGain as foobar2000 writes it, in iTunes' free-form items.
        for (const auto& [key, text] : tags.fields)
            if (key.rfind("REPLAYGAIN_", 0) == 0)
                file.tag()->setItem("----:com.apple.iTunes:" + Text(wxString(key).Lower().utf8_string()),
                                    TagLib::StringList(Text(text)));
        // All covers share one item, in the order of tags.pictures. A cover holds just a format
        // and its data, so kind and description are dropped, and any type other than image/png is
        // marked as JPEG.
        TagLib::MP4::CoverArtList covers;
        for (const TrackPicture& picture : tags.pictures)
            covers.append(TagLib::MP4::CoverArt(picture.mimeType == "image/png" ? TagLib::MP4::CoverArt::PNG
                                                                                : TagLib::MP4::CoverArt::JPEG,
                                                Bytes(picture.bytes)));
        file.tag()->setItem("covr", covers);
        return file.save();
    }
    return false;
}

// What TagLib reads back from a result (mp3, ogg, wav): every field its
// generic reading gives, numbers and totals apart, and the pictures.
inline TrackTags TagsInFile(const wxString& path)
{
    using namespace tag_fixtures;
    const auto name = FileSystemPath(path);
    TrackTags tags;
    TagLib::FileRef file(name.c_str(), false);
    // A file TagLib can't open gives empty tags, the same result as a file without any.
    if (file.isNull())
        return tags;
    // A field with several values becomes one text: "A" and "B" arrive as "A; B".
    for (const auto& [key, values] : file.file()->properties())
        AddTrackField(tags, key.to8Bit(true), values.toString("; ").to8Bit(true));
    // The generic properties carry text only, so pictures need the concrete class. A cast to the
    // wrong class gives null, so at most one of these three branches runs.
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file.file()))
        AddTrackPictures(tags, mp3->ID3v2Tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file()))
        AddTrackPictures(tags, wav->ID3v2Tag());
    if (auto* ogg = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file.file()))
        for (const TagLib::FLAC::Picture* picture : ogg->tag()->pictureList())
            tags.pictures.push_back({picture->mimeType().to8Bit(true), static_cast<int>(picture->type()),
                                     picture->description().to8Bit(true), Bytes(picture->data())});
    return tags;
}
