#pragma once

#include "audio/codec/TrackTags.h"

class OutputFile;

// Writes the tags and pictures into a result libsndfile has finished, in the
// form players look for in its format (sndfileFormat, SF_FORMAT_*):
// - MP3: an ID3v2.3 tag with UTF-16 text, which Explorer and older players
//   read, and an ID3v1 tag at the end for the oldest;
// - Ogg Vorbis: Vorbis comments, pictures as METADATA_BLOCK_PICTURE;
// - WAV: an INFO list of the commonest fields, and an id3 chunk with all of
//   them and the pictures, where players look for them in a WAV.
// Nothing is written when there is nothing to write. False when the result
// could not take them: its writes failed, and it must not be published.
bool WriteTrackTags(OutputFile& output, int sndfileFormat, const TrackTags& tags);
