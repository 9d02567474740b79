#pragma once

// Sources of every kind the program reads tags from, made with every field
// that travels and two covers, for the tag tests in this process and through
// the worker.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <wx/string.h>

// TagLib's headers first: after the picture fixtures' headers, the Windows
// build finds its atomic counters undeclared.
#include "TagFixtures.h"

#include "AudioFixtures.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"

inline std::string JpegBytes()
{
    TempFolder folder;
    EXPECT_TRUE(fixtures::SaveAs(fixtures::Noise(16, 16, 24).get(), FIF_JPEG, folder / "retro.jpg"));
    return FileBytes(folder / "retro.jpg");
}

// Every field that travels, in text no single-byte code page holds, with a
// front and a back cover.
inline TrackTags EveryField()
{
    TrackTags tags;
    tags.fields = {
        {"TITLE", "Čajkovskij: Valzer dei fiori"},
        {"ARTIST", "東京フィル"},
        {"ALBUM", "Beyoncé – Ω"},
        {"ALBUMARTIST", "Artisti vari"},
        {"DATE", "2024"},
        {"TRACKNUMBER", "3"},
        {"TRACKTOTAL", "12"},
        {"DISCNUMBER", "1"},
        {"DISCTOTAL", "2"},
        {"GENRE", "Classica"},
        {"COMPOSER", "Pëtr Il'ič Čajkovskij"},
        {"COMMENT", "Registrato dal vivo"},
        {"COPYRIGHT", "© 2024 Quarbo"},
        {"LYRICS", "Prima riga\nSeconda riga"},
        {"REPLAYGAIN_TRACK_GAIN", "-6.20 dB"},
        {"REPLAYGAIN_TRACK_PEAK", "0.988"},
        {"REPLAYGAIN_ALBUM_GAIN", "-5.90 dB"},
        {"REPLAYGAIN_ALBUM_PEAK", "0.999"},
    };
    tags.pictures = {
        {"image/png", 3, "Copertina", FileBytes(Fixture("rumore.png"))},
        {"image/jpeg", 4, "Retro", JpegBytes()},
    };
    return tags;
}

struct TaggedSource
{
    const char* name;
    // What the source keeps of EveryField(): MP4 covers have no kind or
    // description, and the first is taken for the front.
    bool picturesWithoutKinds;
};
inline const TaggedSource kTaggedSources[] = {
    {"tutto.mp3", false}, {"tutto.m4a", true}, {"tutto.flac", false}, {"tutto.ogg", false}, {"tutto.wav", false},
};

// A fifth of a second of sound with the tags, as a tagger leaves it: the
// M4A is the AAC fixture, the others libsndfile's.
inline wxString MakeTaggedSource(const TempFolder& folder, const char* name, const TrackTags& tags)
{
    const wxString path = folder / name;
    const wxString extension = path.AfterLast('.');
    const int format = extension == "mp3"    ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                       : extension == "flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                       : extension == "ogg"  ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                             : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (extension == "m4a")
        WriteBytes(path, FileBytes(Fixture("brano.m4a")));
    else
        EXPECT_TRUE(WriteSound(path, {format, 2, 44100, 8820}));
    EXPECT_TRUE(TagFile(path, tags)) << name;
    return path;
}

inline TrackTags AsKeptBy(const TaggedSource& source, TrackTags tags)
{
    if (source.picturesWithoutKinds)
        for (std::size_t i = 0; i < tags.pictures.size(); ++i)
        {
            tags.pictures[i].kind = i == 0 ? 3 : 0;
            tags.pictures[i].description.clear();
        }
    return tags;
}
