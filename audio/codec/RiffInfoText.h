#pragma once

#include <vector>

// A WAV file's INFO list: the few fields it has a place for, by their chunk
// ids, and how their texts are stored.
struct RiffInfoField
{
    const char* key; // as in TrackTags
    const char* id;
};
const std::vector<RiffInfoField>& RiffInfoFields();

// INFO texts have no stated encoding. They are written in UTF-8, as the
// program always has, and read as UTF-8 where they are valid UTF-8 and as
// ISO 8859-1 otherwise. TagLib keeps one such choice for the whole process;
// this makes it, once, before any INFO list is read or written.
void UseRiffInfoText();
