#include "audio/codec/AudioTags.h"

#include <wx/string.h>

namespace
{
struct TagField
{
    int sndfileString;
    const char* name;
};

constexpr TagField kFields[] = {
    {SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},       {SF_STR_ALBUM, "album"},
    {SF_STR_DATE, "date"},       {SF_STR_TRACKNUMBER, "track"},   {SF_STR_GENRE, "genre"},
    {SF_STR_COMMENT, "comment"}, {SF_STR_COPYRIGHT, "copyright"},
};

// Older WAV and ID3v1 tags are often ISO 8859-1 or Windows' code page, which
// is not valid UTF-8: such text is taken as ISO 8859-1 instead of being lost.
std::string AsUtf8(const char* text)
{
    const wxString decoded = wxString::FromUTF8(text);
    if (!decoded.empty())
        return text;
    return wxString(text, wxConvISO8859_1).utf8_string();
}

// Characters outside ISO 8859-1 become question marks.
std::string AsLatin1(const std::string& utf8)
{
    std::string latin1;
    for (const wxUniChar c : wxString::FromUTF8(utf8))
        latin1 += c.GetValue() < 256 ? static_cast<char>(c.GetValue()) : '?';
    return latin1;
}

template <typename TextOf>
AudioTags Collect(TextOf textOf)
{
    AudioTags tags;
    for (const TagField& field : kFields)
    {
        const char* text = textOf(field);
        if (text && *text)
            tags.emplace_back(field.sndfileString, AsUtf8(text));
    }
    return tags;
}
} // namespace

AudioTags TagsByName(const std::function<const char*(const char* name)>& lookup)
{
    return Collect([&](const TagField& field) { return lookup(field.name); });
}

AudioTags ReadTags(SNDFILE* file)
{
    return Collect([&](const TagField& field) { return sf_get_string(file, field.sndfileString); });
}

void WriteTags(SNDFILE* file, const AudioTags& tags, TagText text)
{
    for (const auto& [field, value] : tags)
        sf_set_string(file, field, (text == TagText::Latin1 ? AsLatin1(value) : value).c_str());
}
