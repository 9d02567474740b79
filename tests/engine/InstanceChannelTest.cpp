// What a later start of the program sends the running one, and what the
// running one takes from its channel: whole absolute paths, nothing else;
// and the channel between them, its listener gone or hung.

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/InstanceChannel.h"
#include "common/NativePath.h"

namespace
{
#ifdef _WIN32
const char* const kAbsolute = "C:\\Foto\\città.png";
const char* const kOther = "\\\\server\\share\\brano.wav";
#else
const char* const kAbsolute = "/home/anna/Foto/città.png";
const char* const kOther = "/media/chiavetta/brano.wav";
#endif
} // namespace

TEST(InstanceMessage, CarriesPathsWhole)
{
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
    const std::string head = good.substr(0, good.find('\n') + 1);
    const struct
    {
        const char* what;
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

// The channel itself, with a listener in this process: it takes the paths of
// a start, and a start finds nobody once it is gone.
TEST(InstanceChannel, HandsPathsToTheListenerAndFindsNobodyWithoutOne)
{
    const wxArrayString paths(1, wxString::FromUTF8(kAbsolute));
    std::mutex lock;
    wxArrayString received;
    {
        const std::unique_ptr<InstanceListener> listener = InstanceListener::Listen([&](const wxArrayString& got) {
            const std::lock_guard<std::mutex> held(lock);
            received = got;
        });
        ASSERT_NE(listener, nullptr);
        EXPECT_TRUE(HandOverToRunningProgram(paths));
        const std::lock_guard<std::mutex> held(lock);
        EXPECT_EQ(received, paths);
    }
    EXPECT_FALSE(HandOverToRunningProgram(paths));
}

#ifdef __linux__
// A program that left its socket behind (killed), and one that listens but
// never answers (hung): a start gives up on either, and the next program to
// listen takes the channel over.
TEST(InstanceChannel, IsTakenOverFromAProgramThatDoesNotAnswer)
{
    const std::string path = FileSystemPath(InstanceFolder() + "/" + InstanceName() + ".sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const wxArrayString paths(1, wxString::FromUTF8(kAbsolute));
    for (const bool hangs : {false, true})
    {
        SCOPED_TRACE(hangs ? "hangs" : "was killed");
        unlink(path.c_str());
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (hangs)
            ASSERT_EQ(listen(stale, 8), 0);
        else
            close(stale);
        EXPECT_FALSE(HandOverToRunningProgram(paths));
        std::atomic<bool> taken{false};
        const std::unique_ptr<InstanceListener> listener =
            InstanceListener::Listen([&taken](const wxArrayString&) { taken = true; });
        ASSERT_NE(listener, nullptr);
        EXPECT_TRUE(HandOverToRunningProgram(paths));
        EXPECT_TRUE(taken);
        if (hangs)
            close(stale);
    }
}
#endif
