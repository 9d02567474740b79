#include "audio/codec/RiffInfoText.h"

#include <infotag.h>
#include <wx/string.h>

namespace
{
// The track number goes under both ids in use: TagLib and FFmpeg read IPRT,
// libsndfile and older programs ITRK.
const std::vector<RiffInfoField> kFields = {
    {"TITLE", "INAM"},       {"ARTIST", "IART"}, {"ALBUM", "IPRD"},   {"DATE", "ICRD"},      {"TRACKNUMBER", "ITRK"},
    {"TRACKNUMBER", "IPRT"}, {"GENRE", "IGNR"},  {"COMMENT", "ICMT"}, {"COPYRIGHT", "ICOP"},
};

class Utf8OrLatin1 final : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override
    {
        // Texts end at their first NUL; some writers pad them with more.
        const int end = data.find('\0');
        const TagLib::ByteVector text = end < 0 ? data : data.mid(0, static_cast<unsigned int>(end));
        const bool utf8 = text.isEmpty() || !wxString::FromUTF8(text.data(), text.size()).empty();
        return TagLib::String(text, utf8 ? TagLib::String::UTF8 : TagLib::String::Latin1);
    }
    TagLib::ByteVector render(const TagLib::String& text) const override { return text.data(TagLib::String::UTF8); }
};
} // namespace

const std::vector<RiffInfoField>& RiffInfoFields()
{
    return kFields;
}

void UseRiffInfoText()
{
    static const Utf8OrLatin1 handler;
    static const bool set = (TagLib::RIFF::Info::Tag::setStringHandler(&handler), true);
    (void)set;
}
