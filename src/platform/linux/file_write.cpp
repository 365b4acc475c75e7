/*
 * Both helpers report failure through their result and errno. One repeats write until the bytes
 * run out; the other creates a file exclusively and, when the name is taken, looks at what holds
 * it.
 */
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

}  // namespace ledgerix
