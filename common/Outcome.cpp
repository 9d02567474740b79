#include "common/Outcome.h"

#include <algorithm>
#include <utility>

namespace
{
// Characters that are no visible text of a sentence: controls (C0, DEL,
// C1), format characters that reverse, isolate or hide text (U+202E, U+2066,
// U+200B, U+FEFF, ...), and separators other than the plain space (line and
// paragraph separators, which break the box's line, and the spaces that look
// like one). Unicode's categories Cc, Cf, Zl, Zp and Zs, as far as a
// library's message could carry them.
constexpr std::pair<char32_t, char32_t> kNoText[] = {
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsText(char32_t character)
{
    return std::none_of(std::begin(kNoText), std::end(kNoText),
                        [character](const std::pair<char32_t, char32_t>& range) {
                            return character >= range.first && character <= range.second;
                        });
}

// Each character of text already checked to be valid UTF-8: a wxString holds
// UTF-16 on Windows, where characters beyond U+FFFF come in two halves.
bool AllText(const std::string& utf8)
{
    for (size_t at = 0; at < utf8.size();)
    {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length && at + i < utf8.size(); ++i)
            character = (character << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        if (!IsText(character))
            return false;
        at += length;
    }
    return true;
}
} // namespace

bool DetailFits(Detail kind, const std::string& detail)
{
    switch (kind)
    {
    case Detail::None:
        return detail.empty();
    case Detail::Number:
        return !detail.empty() && detail.size() <= 9 && detail.find_first_not_of("0123456789") == std::string::npos;
    case Detail::Text:
        break;
    }
    // Plain text in valid UTF-8, nothing in it that could lay out the box's
    // sentence differently from how it reads.
    if (detail.size() > kDetailLimit)
        return false;
    if (!detail.empty() && wxString::FromUTF8(detail).empty())
        return false;
    return AllText(detail);
}
