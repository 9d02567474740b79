// What a later start of the program sends the running one, and what the
// running one takes from its channel: whole absolute paths, nothing else.

#include <gtest/gtest.h>

#include <string>

#include "common/InstanceChannel.h"

namespace
{
#ifdef _WIN32
// A drive path and a network share; the accented letter takes more than one byte in UTF-8, so the
// round trip covers more than ASCII.
const char* const kAbsolute = "C:\\Foto\\città.png";
const char* const kOther = "\\\\server\\share\\brano.wav";
#else
const char* const kAbsolute = "/home/anna/Foto/città.png";
const char* const kOther = "/media/chiavetta/brano.wav";
#endif
} // namespace

TEST(InstanceMessage, CarriesPathsWhole)
{
    // Two paths, so that the end of the first, the start of the second and their order are all
    // checked.
    wxArrayString paths;
    paths.push_back(wxString::FromUTF8(kAbsolute));
    paths.push_back(wxString::FromUTF8(kOther));
    const std::optional<wxArrayString> read = InstanceMessage::Read(InstanceMessage::Of(paths));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, paths);
}

TEST(InstanceMessage, TakesNothingButAListOfAbsolutePaths)
{
    const std::string good = InstanceMessage::Of(wxArrayString(1, wxString::FromUTF8(kAbsolute)));
    // The head runs through the first line break. Cases built on it differ from a good message
    // only in what follows.
    const std::string head = good.substr(0, good.find('\n') + 1);
    const struct
    {
        const char* what;
        // A std::string because messages hold zero bytes, at which a char pointer would seem to
        // end. For the same reason the closing zero is added as std::string(1, '\0'): a "\0"
        // literal would append nothing.
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"no paths", head},
        {"another program's bytes", "GET / HTTP/1.1\r\n\r\n"},
        {"a path without its end", good.substr(0, good.size() - 1)},
        {"an empty path", head + std::string(1, '\0')},
        {"a relative path", head + "Foto/a.png" + std::string(1, '\0')},
        {"an option", head + "--help" + std::string(1, '\0')},
        {"a line break in a path", good.substr(0, good.size() - 1) + "\n" + std::string(1, '\0')},
        {"bytes that are not UTF-8", head + "/a/\xff\xfe.png" + std::string(1, '\0')},
        {"past the bound", head + "/" + std::string(InstanceMessage::kLargest, 'a') + std::string(1, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(InstanceMessage::Read(c.bytes).has_value()) << c.what;
}
