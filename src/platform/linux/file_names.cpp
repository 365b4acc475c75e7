/*
 * Works on names through single system calls and keeps no state between them. A rename, removal or
 * new file is not sure to survive a power loss until the caller runs SyncFolder on its folder.
 * Both makers open with O_EXCL, so the kernel checks the name and creates the file in one step.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_write.h"
#include "platform/linux/file_info.h"

namespace ledgerix {

bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool MayExecute(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<FileInfo> PathInfo(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileInfoOf(info);
}

NewFile MakeNewFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return errno == EEXIST ? NewFile::Exists : NewFile::NotMade;
    const bool written = WriteAll(fd, content);
    // The close stands first so that it runs even after a failed write; its own error also counts
    // as not written.
    if (::close(fd) == 0 && written) return NewFile::Made;
    ::unlink(path.c_str());
    return NewFile::NotWritten;
}

bool MakeFileWhereMissing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);  // whatever the umask took away
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

}  // namespace ledgerix
