/*
 * Places the startup log under the state folder and opens it for appending, moving an oversized
 * one aside first. The parent folders are made before the file is opened, and its type and owner
 * are checked on the descriptor, so what was checked is what gets written to even if the path
 * changes meanwhile. On success the caller owns the descriptor.
 */
#include "startup_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"

namespace ledgerix::startup {

namespace {

// O_NOFOLLOW makes open fail with ELOOP on a link as the path's last part, which OpenStartupLog
// reports in its own words.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

// Why the open file is not one to write to; empty when it is.
std::string Problem(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::string("cannot look at it: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    if (info.st_uid != ::geteuid()) return "it belongs to another user";
    return {};
}

}  // namespace

std::string StartupLogPath() {
    const std::string state = StateFolder();
    if (state.empty()) return {};
    return state + "/ledgerix/startup.log";
}

int OpenStartupLog(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no home folder";
        return -1;
    }
    if (!MakeFolders(ParentOf(path))) {
        error = std::string("cannot make its folder: ") + std::strerror(errno);
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), kOpenFlags, 0600);
        if (fd < 0) {
            error = errno == ELOOP ? "it is a symbolic link"
                                   : std::string("cannot open it: ") + std::strerror(errno);
            return -1;
        }
        if (const std::string problem = Problem(fd); !problem.empty()) {
            ::close(fd);
            error = problem;
            return -1;
        }
        struct stat info {};
        // Only the first pass moves the log; one of exactly 1048576 bytes still stays.
        if (attempt == 0 && ::fstat(fd, &info) == 0 && info.st_size > kMaxStartupLogBytes) {
            // Kept once; a file that cannot be renamed is written on as it is.
            const std::string old = path + ".old";
            if (::rename(path.c_str(), old.c_str()) == 0) {
                ::close(fd);
                // The old descriptor would follow the renamed file, so the path is opened again
                // and O_CREAT makes a new log.
                continue;
            }
        }
        return fd;
    }
    error = "it was replaced while it was opened";
    return -1;
}

}  // namespace ledgerix::startup
