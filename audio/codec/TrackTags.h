#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// A picture carried by a recording: the front cover, or another of the kinds
// ID3 and FLAC number (3 is the front cover), with its bytes as stored.
struct TrackPicture
{
    std::string mimeType;
    int kind = 3;
    std::string description;
    std::string bytes;

    bool operator==(const TrackPicture& other) const
    {
        return mimeType == other.mimeType && kind == other.kind && description == other.description &&
               bytes == other.bytes;
    }
};

// The words and pictures that make a recording findable in a music library,
// as one model whichever format they came from or go to. Fields are keyed by
// the upper-case names Vorbis comments use (TITLE, ALBUMARTIST, TRACKNUMBER,
// TRACKTOTAL, REPLAYGAIN_TRACK_GAIN...), texts in UTF-8; a number and its
// total are kept apart ("3" and "12", never "3/12").
struct TrackTags
{
    std::map<std::string, std::string> fields;
    std::vector<TrackPicture> pictures;

    bool empty() const { return fields.empty() && pictures.empty(); }
};

// The fields that travel, each with the name FFmpeg gives it in a file's
// metadata; what else a source holds is left behind.
struct TrackField
{
    const char* key;
    const char* ffmpegName;
};
const std::vector<TrackField>& TrackFields();

// A picture larger than this is left out: no player needs one, and a hostile
// file could claim one as large as itself.
constexpr std::size_t kLargestPicture = 16 * 1024 * 1024;

// Puts one read text under key: a "number/total" pair is split in two, empty
// texts and keys outside TrackFields() are dropped, and a text that is not
// UTF-8 is taken as ISO 8859-1 (older tags often are, or are in Windows' code
// page), so that it is not lost.
void AddTrackField(TrackTags& tags, const std::string& key, const std::string& text);

// Adds a picture unless it is empty or larger than kLargestPicture.
void AddTrackPicture(TrackTags& tags, TrackPicture picture);

// The field's text, or an empty one.
std::string FieldText(const TrackTags& tags, const std::string& key);
