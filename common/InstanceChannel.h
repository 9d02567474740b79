#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

// The local channel through which a later start of the program hands the
// files it was given to the program already running, so that the files
// Explorer or a file manager sends one start at a time make one batch.
//
// Only this user reaches it: on Linux a socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a folder of the user's own with no rights for anyone
// else where that is unset), whose peer must be of the same user; on Windows
// a named pipe that only the user's own account may open, and no other
// computer. One channel per installed copy of the program: its name carries
// a digest of the program's folder, where the results go.
//
// What arrives is untrusted: a message is read up to a bound and within a
// time limit, and is taken only when it is a list of whole, absolute paths of
// valid text (see InstanceMessage); anything else is dropped whole.

// The channel's name for this user and this copy of the program, also the
// name of its single-instance lock.
wxString InstanceName();

// The folder the lock and (on Linux) the socket live in; empty where no
// folder safe enough can be had, and then the program runs on its own.
wxString InstanceFolder();

// The running program's end of the channel: a thread of its own accepts
// each start's message and hands its paths to `received`, on that thread.
class InstanceListener
{
public:
    using Received = std::function<void(const wxArrayString& paths)>;

    // Listens on the channel, taking it over from a program that no longer
    // answers on it; none when the channel cannot be made.
    static std::unique_ptr<InstanceListener> Listen(const Received& received);
    // Stops listening and waits for its thread.
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    struct Platform;

private:
    explicit InstanceListener(std::unique_ptr<Platform> platform);
    std::unique_ptr<Platform> m_platform;
};

// A later start's end: hands the paths to the running program. True when it
// took them; false at once when nobody listens, and after a short wait when
// the listener never answers, so that a start is never held by a program
// that hangs.
bool HandOverToRunningProgram(const wxArrayString& paths);

// The bytes of one message, and the paths read back from them.
namespace InstanceMessage
{
// The largest message taken: far more than any command line can carry.
constexpr std::size_t kLargest = 1 << 20;
// What the running program answers once it has taken the paths.
constexpr char kTaken = 'A';

std::string Of(const wxArrayString& paths);
// None for anything that is not exactly such a message.
std::optional<wxArrayString> Read(const std::string& bytes);
} // namespace InstanceMessage
