#include "platform/lifelong_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace ledgerix {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 when locked, else the errno of the attempt.
int TryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

pid_t ReadHolder(const std::string& path) {
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    char text[32] = {};
    struct stat info {};
    const ssize_t n = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
                          ? ::pread(fd, text, sizeof text - 1, 0)
                          : -1;
    ::close(fd);
    if (n <= 0) return 0;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(text, text + n, pid);
    return ec == std::errc() && pid > 0 ? pid : 0;
}

void WriteHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    // The id is only for another run's message: a short write leaves it unknown there.
    (void)!::pwrite(fd, text.data(), text.size(), 0);
}

// A file system that cannot lock a folder (some network ones): the file's lock guards alone.
bool FolderLockUnsupported(int error) {
    return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

LifelongLock Unavailable(std::string* reason, const std::string& why) {
    if (reason != nullptr) *reason = why;
    return LifelongLock::Unavailable;
}

LifelongLock Other(const std::string& path, pid_t* holder) {
    if (holder != nullptr) *holder = ReadHolder(path);
    return LifelongLock::HeldByOther;
}

}  // namespace

LifelongLock TakeLifelongLock(const std::string& folder, const std::string& file, pid_t* holder,
                              std::string* reason) {
    // The folder first: its lock does not go when the file does. The
    // descriptors stay open, and the locks held, for the rest of the process's life.
    const int folderFd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return Unavailable(reason, folder + ": " + std::strerror(errno));
    const int folderError = TryLock(folderFd);
    if (folderError == EWOULDBLOCK) {
        ::close(folderFd);
        return Other(file, holder);
    }
    const bool folderHeld = folderError == 0;
    if (!folderHeld && !FolderLockUnsupported(folderError)) {
        ::close(folderFd);
        return Unavailable(reason, folder + ": " + std::strerror(folderError));
    }
    if (!folderHeld) ::close(folderFd);

    // Never through a link, and never anything but a regular file.
    const int fd = OpenRetrying(
        file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        // A folder this process may not write: the folder's lock guards alone.
        if (folderHeld && (error == EACCES || error == EROFS) &&
            ::access(file.c_str(), F_OK) != 0) {
            return LifelongLock::Held;
        }
        return Unavailable(reason, file + ": " +
                                       (error == ELOOP ? "a symbolic link is in its place"
                                                       : std::string(std::strerror(error))));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Unavailable(reason, file + ": not a regular file");
    }
    const int fileError = TryLock(fd);
    if (fileError != 0) {
        ::close(fd);
        if (fileError == EWOULDBLOCK) return Other(file, holder);
        return Unavailable(reason, file + ": " + std::strerror(fileError));
    }
    WriteHolder(fd);
    return LifelongLock::Held;
}

}  // namespace ledgerix
