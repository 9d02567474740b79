#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sndfile.h>

#include "audio/AudioFormats.h"

// The words that make a recording findable in a music library: title,
// artist, album, date, track number, genre, comment and copyright, each as
// libsndfile's string id (SF_STR_*) with its text in UTF-8. A tag the source
// does not have is not listed.
using AudioTags = std::vector<std::pair<int, std::string>>;

// The tags libsndfile read from a source.
AudioTags ReadTags(SNDFILE* file);

// The tags a reader keeps under their common lower-case names ("title",
// "artist", "album", "date", "track", "genre", "comment", "copyright"), as
// FFmpeg names them; lookup gives a tag's text or null.
AudioTags TagsByName(const std::function<const char*(const char* name)>& lookup);

// Hands the tags to a file being written; call before its first frame. Fields
// the format has no place for are left out by libsndfile itself.
void WriteTags(SNDFILE* file, const AudioTags& tags, TagText text);
