#pragma once

// Real situations a conversion must survive: a disk that fills up, a file
// its user may not write. Each is built for real, so that the program meets
// exactly what it meets outside the tests.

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

// Lets this thread (and the threads it starts from now on) override file
// permissions as root does, or not.
inline bool SetPermissionOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective = on ? (data[0].effective | bit) : (data[0].effective & ~bit);
    return syscall(SYS_capset, &header, data) == 0;
}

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
            m_dropped = SetPermissionOverride(false);
    }
    ~ReadOnlyFile()
    {
        if (m_dropped)
            SetPermissionOverride(true);
        chmod(m_path.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether writing is now refused to this thread.
    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0; }

private:
    std::string m_path;
    bool m_dropped = false;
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
        if (geteuid() == 0)
            m_dropped = SetPermissionOverride(false);
    }
    ~ReadOnlyFolder()
    {
        if (m_dropped)
            SetPermissionOverride(true);
        chmod(m_path.c_str(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether making something in it is now refused to this thread.
    bool Refused() const { return faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0; }

private:
    std::string m_path;
    mode_t m_mode = 0755;
    bool m_dropped = false;
};
