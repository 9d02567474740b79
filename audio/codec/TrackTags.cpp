/*
 * Keeps the tag model in one form, whichever reader fills it. AddTrackField replaces a synonym by
 * its usual name, makes the text UTF-8, splits a number from its total and leaves it to Put to
 * store the parts. kFields is both the list other code gets from TrackFields() and the filter Put
 * applies. A later text under the same key replaces an earlier one, so the order of a reader's
 * calls matters.
 */
#include "audio/codec/TrackTags.h"

#include <algorithm>
#include <utility>

#include <wx/string.h>

namespace
{
// FFmpeg names the number fields "track" and "disc" and keeps "3/12" in them;
// AddTrackField splits those.
const std::vector<TrackField> kFields = {
    {"TITLE", "title"},
    {"ARTIST", "artist"},
    {"ALBUM", "album"},
    {"ALBUMARTIST", "album_artist"},
    {"DATE", "date"},
    {"TRACKNUMBER", "track"},
    {"TRACKTOTAL", "tracktotal"},
    {"DISCNUMBER", "disc"},
    {"DISCTOTAL", "disctotal"},
    {"GENRE", "genre"},
    {"COMPOSER", "composer"},
    {"COMMENT", "comment"},
    {"COPYRIGHT", "copyright"},
    {"LYRICS", "lyrics"},
    {"REPLAYGAIN_TRACK_GAIN", "replaygain_track_gain"},
    {"REPLAYGAIN_TRACK_PEAK", "replaygain_track_peak"},
    {"REPLAYGAIN_ALBUM_GAIN", "replaygain_album_gain"},
    {"REPLAYGAIN_ALBUM_PEAK", "replaygain_album_peak"},
};

// Other names taggers use for the totals.
const std::pair<const char*, const char*> kSynonyms[] = {
    {"TOTALTRACKS", "TRACKTOTAL"},
    {"TOTALDISCS", "DISCTOTAL"},
};

std::string AsUtf8(const std::string& text)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8. An empty text also goes
    // on to the conversion below, and comes out empty.
    if (!wxString::FromUTF8(text.data(), text.size()).empty())
        return text;
    // ISO 8859-1 has a character for every byte, so this cannot fail: the byte e8 becomes "è", two
    // bytes in UTF-8.
    return wxString(text.data(), wxConvISO8859_1, text.size()).utf8_string();
}

bool IsTrackField(const std::string& key)
{
    // The match is exact, case included: "Title" is not a field, "TITLE" is.
    return std::any_of(kFields.begin(), kFields.end(), [&](const TrackField& field) { return key == field.key; });
}

std::string TotalOf(const std::string& key)
{
    if (key == "TRACKNUMBER")
        return "TRACKTOTAL";
    if (key == "DISCNUMBER")
        return "DISCTOTAL";
    // Empty means that the key has no total, so a slash in a title or a date is left alone.
    return {};
}

void Put(TrackTags& tags, const std::string& key, const std::string& text)
{
    // An empty text is ignored and does not erase a value already there.
    if (!text.empty() && IsTrackField(key))
        tags.fields[key] = text;
}
} // namespace

const std::vector<TrackField>& TrackFields()
{
    return kFields;
}

void AddTrackField(TrackTags& tags, const std::string& key, const std::string& text)
{
    std::string name = key;
    for (const auto& [synonym, canonical] : kSynonyms)
        if (name == synonym)
            name = canonical;
    const std::string utf8 = AsUtf8(text);
    const std::string total = TotalOf(name);
    const std::size_t slash = utf8.find('/');
    if (total.empty() || slash == std::string::npos)
    {
        Put(tags, name, utf8);
        return;
    }
    // "3/12" gives "3" and "12". "3/" stores only the number and "/12" only the total, since Put
    // drops the empty half.
    Put(tags, name, utf8.substr(0, slash));
    Put(tags, total, utf8.substr(slash + 1));
}

void AddTrackPicture(TrackTags& tags, TrackPicture picture)
{
    if (!picture.bytes.empty() && picture.bytes.size() <= kLargestPicture)
        tags.pictures.push_back(std::move(picture));
}

std::string FieldText(const TrackTags& tags, const std::string& key)
{
    const auto found = tags.fields.find(key);
    return found == tags.fields.end() ? std::string() : found->second;
}
