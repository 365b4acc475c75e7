#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ledgerix {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool MakePrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask cuts the mode given to open (0277 would leave 0400), so the mode is set again.
        const bool made = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        return made;
    }
    if (errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return true;
}

// Opened without O_CREAT, so a missing file (or a link to nothing) stays missing, and without
// O_TRUNC, so nothing is cut before the opened object is known to be a regular file: the name
// may have changed between the look at it and the open. O_NONBLOCK keeps a FIFO of that name
// from holding us up.
bool RewriteExistingFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool written = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0) {
        written = WriteAll(fd, content);
    }
    ::close(fd);
    return written;
}

}  // namespace ledgerix
