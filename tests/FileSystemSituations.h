#pragma once

// Real situations a conversion must survive: a disk that fills up, a file
// its user may not write. Each is built for real, so that the program meets
// exactly what it meets outside the tests.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Gives up, for this thread and while it lives, a capability of a process
// running as root that would ignore file permissions; nothing for a process
// that never had it.
class WithoutCapability
{
public:
    explicit WithoutCapability(unsigned capability) : m_bit(1u << capability)
    {
        if (geteuid() == 0)
            m_dropped = Set(false);
    }
    ~WithoutCapability()
    {
        if (m_dropped)
            Set(true);
    }
    WithoutCapability(const WithoutCapability&) = delete;
    WithoutCapability& operator=(const WithoutCapability&) = delete;

private:
    bool Set(bool on) const
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        data[0].effective = on ? (data[0].effective | m_bit) : (data[0].effective & ~m_bit);
        return syscall(SYS_capset, &header, data) == 0;
    }

    unsigned m_bit;
    bool m_dropped = false;
};

// Makes a file read-only for this thread as it is for an ordinary user. The
// file loses its write permission; a process running as root would ignore
// that, so this thread also gives up, while this object lives, the
// capability that lets it override file permissions.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const wxString& path) : m_path(FileSystemPath(path)) { chmod(m_path.c_str(), 0444); }
    ~ReadOnlyFile() { chmod(m_path.c_str(), 0644); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether writing is now refused to this thread.
    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0; }

private:
    std::string m_path;
    WithoutCapability m_override{CAP_DAC_OVERRIDE};
};

// A folder this thread may not list, as one of another user's is for an
// ordinary user: no permissions, and for root neither of the capabilities
// that would pass over them.
class UnreadableFolder
{
public:
    explicit UnreadableFolder(const wxString& path) : m_path(FileSystemPath(path))
    {
        wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL);
        chmod(m_path.c_str(), 0);
    }
    ~UnreadableFolder() { chmod(m_path.c_str(), 0755); }
    UnreadableFolder(const UnreadableFolder&) = delete;
    UnreadableFolder& operator=(const UnreadableFolder&) = delete;

    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), R_OK, AT_EACCESS) != 0; }

private:
    std::string m_path;
    WithoutCapability m_override{CAP_DAC_OVERRIDE};
    WithoutCapability m_search{CAP_DAC_READ_SEARCH};
};

// A folder in which nothing can be made, for this thread and the threads it
// starts while this object lives, as for an ordinary user in a folder not
// theirs: what is in it can still be read and run.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const wxString& path) : m_path(FileSystemPath(path))
    {
        struct stat status
        {
        };
        stat(m_path.c_str(), &status);
        m_mode = status.st_mode & 07777;
        chmod(m_path.c_str(), 0555);
    }
    ~ReadOnlyFolder() { chmod(m_path.c_str(), m_mode); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether making something in it is now refused to this thread.
    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0; }

private:
    std::string m_path;
    mode_t m_mode = 0755;
    WithoutCapability m_override{CAP_DAC_OVERRIDE};
};
