#pragma once

// Real situations a conversion must survive: a disk that fills up, a file
// its user may not write, a worker killed while it writes. Each is built for
// real, so that the program meets exactly what it meets outside the tests.

#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <wx/filename.h>
#include <wx/string.h>

#include "common/NativePath.h"

// A file system of the given size mounted on a fresh folder (a tmpfs), gone
// with this object. Mounting needs the right to mount; Reason() says why not.
class SmallDisk
{
public:
    SmallDisk(const wxString& folder, unsigned kibibytes) : m_folder(FileSystemPath(folder))
    {
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
        const std::string options = "size=" + std::to_string(kibibytes) + "k";
        if (mount("quarbo-test", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            m_mounted = true;
        else
            m_reason = "cannot mount a small file system here: " + std::string(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_reason;
};

// Makes a file read-only for this thread as it is for an ordinary user. The
// file loses its write permission; a process running as root would ignore
// that, so this thread also gives up, while this object lives, the
// capability that lets it override file permissions.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const wxString& path) : m_path(FileSystemPath(path))
    {
        chmod(m_path.c_str(), 0444);
        if (geteuid() == 0)
            m_dropped = SetOverride(false);
    }
    ~ReadOnlyFile()
    {
        if (m_dropped)
            SetOverride(true);
        chmod(m_path.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether writing is now refused to this thread.
    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0; }

private:
    static bool SetOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        const unsigned bit = 1u << CAP_DAC_OVERRIDE;
        data[0].effective = on ? (data[0].effective | bit) : (data[0].effective & ~bit);
        return syscall(SYS_capset, &header, data) == 0;
    }

    std::string m_path;
    bool m_dropped = false;
};

// The names in a folder, to show that nothing but the expected files is left.
inline std::set<std::string> FolderEntries(const wxString& folder)
{
    std::set<std::string> names;
    if (DIR* directory = opendir(FileSystemPath(folder).c_str()))
    {
        while (const dirent* entry = readdir(directory))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        closedir(directory);
    }
    return names;
}

// The child of this process that holds an open file in folder with bytes in
// it (its unfinished output); 0 when there is none yet.
inline pid_t ChildWritingIn(const wxString& folder)
{
    const std::string prefix = FileSystemPath(folder) + "/";
    DIR* processes = opendir("/proc");
    if (!processes)
        return 0;
    pid_t found = 0;
    while (const dirent* process = readdir(processes))
    {
        const pid_t pid = static_cast<pid_t>(std::atoi(process->d_name));
        if (pid <= 0)
            continue;
        std::ifstream statFile("/proc/" + std::string(process->d_name) + "/stat");
        std::string line;
        std::getline(statFile, line);
        const size_t close = line.rfind(')');
        int parent = 0;
        if (close == std::string::npos || std::sscanf(line.c_str() + close + 2, "%*c %d", &parent) != 1 ||
            parent != getpid())
            continue;
        const std::string fds = "/proc/" + std::string(process->d_name) + "/fd";
        DIR* descriptors = opendir(fds.c_str());
        if (!descriptors)
            continue;
        while (const dirent* fd = readdir(descriptors))
        {
            char target[4096];
            const std::string link = fds + "/" + fd->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            struct stat status{};
            if (length > 0 && std::string(target, static_cast<size_t>(length)).rfind(prefix, 0) == 0 &&
                stat(link.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
                found = pid;
        }
        closedir(descriptors);
        if (found)
            break;
    }
    closedir(processes);
    return found;
}

// Once a worker of this process has written part of its output into folder,
// kills it the way a crash or the system would. True when it did.
inline bool EndWorkerOnceWriting(const wxString& folder)
{
    const pid_t worker = ChildWritingIn(folder);
    return worker > 0 && kill(worker, SIGKILL) == 0;
}
