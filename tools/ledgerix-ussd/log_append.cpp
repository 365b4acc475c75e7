#include "log_append.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace ledgerix::ussd {

namespace {

// How often a held lock is tried again.
constexpr std::int64_t kLockStepMs = 50;

std::string Why(const char* what, int error = errno) {
    return std::string(what) + ": " + std::strerror(error);
}

std::string Duration(std::int64_t ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The log's path opened for appending, or -1 with why not. O_NONBLOCK: a FIFO of that name
// must not hold us up (and is refused by Unsuitable).
int OpenLog(const std::string& path, int create, std::string& problem) {
    const int fd =
        ::open(path.c_str(),
               O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | create, 0600);
    if (fd < 0) {
        const int error = errno;
        problem = error == ELOOP ? "it is a symbolic link; give the file it points to"
                                 : Why("cannot open it", error);
        errno = error;
    }
    return fd;
}

// Why the open log is not one to write to; none when it is.
std::optional<std::string> Unsuitable(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Why("cannot look at it");
    if (!S_ISREG(info.st_mode)) return std::string("it is not a regular file");
    if (info.st_uid != ::geteuid()) {
        return "it belongs to another user (uid " + std::to_string(info.st_uid) +
               "); only a log of your own is written to";
    }
    return std::nullopt;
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

// Takes the exclusive lock within the wait.
Appended Lock(int fd, const LockWait& wait, std::string& problem) {
    if (wait.timeoutMs < 0 && wait.stopFd < 0) {
        int locked = -1;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0) return Appended::Written;
        problem = Why("cannot lock it");
        return Appended::Failed;
    }
    const QDeadlineTimer deadline(wait.timeoutMs < 0 ? QDeadlineTimer::Forever
                                                     : QDeadlineTimer(wait.timeoutMs));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Appended::Written;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            problem = Why("cannot lock it");
            return Appended::Failed;
        }
        if (deadline.hasExpired()) {
            problem = "another program held its lock for all of " + Duration(wait.timeoutMs);
            return Appended::Failed;
        }
        // Waits one step, or less when the deadline comes first, for the stop signal.
        pollfd stop{wait.stopFd, POLLIN, 0};
        const auto step =
            static_cast<int>(deadline.isForever() ? kLockStepMs
                                                  : std::clamp<std::int64_t>(
                                                        deadline.remainingTime(), 0, kLockStepMs));
        const int ready = ::poll(&stop, wait.stopFd >= 0 ? 1 : 0, step);
        if (ready > 0 && (stop.revents & POLLIN) != 0) return Appended::Stopped;
    }
}

}  // namespace

Appended AppendLine(const std::string& path, std::string_view line, const LockWait& wait,
                    std::string& problem) {
    const int fd = OpenLog(path, O_CREAT, problem);
    if (fd < 0) return Appended::Failed;
    Appended result = Appended::Failed;
    if (const auto unsuitable = Unsuitable(fd)) {
        problem = *unsuitable;
    } else {
        result = Lock(fd, wait, problem);
        if (result == Appended::Written) {
            if (const auto failed = WriteLocked(fd, line)) {
                problem = *failed;
                result = Appended::Failed;
            }
            ::flock(fd, LOCK_UN);
        }
    }
    if (::close(fd) != 0 && result == Appended::Written) {
        problem = Why("cannot close it");
        result = Appended::Failed;
    }
    return result;
}

std::optional<std::string> AppendLine(const std::string& path, std::string_view line) {
    std::string problem;
    if (AppendLine(path, line, LockWait{}, problem) == Appended::Written) return std::nullopt;
    return problem;
}

std::optional<std::string> CheckLog(const std::string& path) {
    std::string problem;
    const int fd = OpenLog(path, 0, problem);
    if (fd >= 0) {
        const auto unsuitable = Unsuitable(fd);
        ::close(fd);
        return unsuitable;
    }
    if (errno != ENOENT) return problem;
    // Missing: AppendLine makes it, when its folder lets us.
    if (::faccessat(AT_FDCWD, ParentOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return Why("cannot open it");
    }
    return std::nullopt;
}

}  // namespace ledgerix::ussd
