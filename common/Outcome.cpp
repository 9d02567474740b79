#include "common/Outcome.h"

#include <algorithm>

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
    // Plain text in valid UTF-8: no control characters that could lay out
    // the box's sentence differently.
    if (detail.size() > kDetailLimit)
        return false;
    const bool plain = std::none_of(detail.begin(), detail.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    return plain && (detail.empty() || !wxString::FromUTF8(detail).empty());
}
