#include "log_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ledgerix::ussd {

namespace {

std::string Why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::optional<std::string> WriteLocked(int fd, std::string_view line) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return Why("cannot look at it");
    ssize_t written = -1;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size())) return std::nullopt;
    const int error = written < 0 ? errno : ENOSPC;  // a short write: the disk is full
    // Take back what did get written: nobody else can append while the lock is held.
    if (written > 0 && ::ftruncate(fd, before.st_size) != 0) {
        return std::string("cannot write it, and half a line stays in it: ") + std::strerror(error);
    }
    return std::string("cannot write it: ") + std::strerror(error);
}

}  // namespace

std::optional<std::string> AppendLine(const std::string& path, std::string_view line) {
    // O_NONBLOCK: a FIFO of that name must not hold us up (and is refused below).
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) return Why("cannot open it");
    std::optional<std::string> problem;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = Why("cannot look at it");
    } else if (!S_ISREG(info.st_mode)) {
        problem = "it is not a regular file";
    } else {
        int locked = -1;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            problem = Why("cannot lock it");
        } else {
            problem = WriteLocked(fd, line);
            ::flock(fd, LOCK_UN);
        }
    }
    if (::close(fd) != 0 && !problem) problem = Why("cannot close it");
    return problem;
}

}  // namespace ledgerix::ussd
