/*
 * Opens a file whose path is too long for one system call by going down folder by folder, each
 * opened relative to the one before. OpenWholePath tries the path whole and walks only on
 * ENAMETOOLONG; the last name is then opened from the folder where the walk ended.
 */
#include "platform/linux/long_path.h"

#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ledgerix {

namespace {

int OpenAt(int folder, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenFolder(int parent, const char* name) {
    int fd;
    do {
        // O_PATH needs no read permission on the folder itself, so one that may only be searched
        // can still be passed through.
        fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

LongPathParent::LongPathParent(const std::string& path) : folder_(AT_FDCWD) {
    std::size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        folder_ = OpenFolder(AT_FDCWD, "/");
        if (folder_ < 0) return;
        start = 1;
    }
    // "a/b/f" opens "a", then "b" from "a", and leaves "f" for name_.
    for (;;) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) break;
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        const int next = OpenFolder(folder_, part.c_str());
        const int saved = errno;
        if (folder_ != AT_FDCWD) ::close(folder_);
        errno = saved;
        folder_ = next;
        if (folder_ < 0) return;
    }
    name_ = path.substr(start);
    if (name_.empty()) name_.push_back('.');  // the folder itself
    opened_ = true;
}

LongPathParent::~LongPathParent() {
    if (folder_ < 0) return;  // failed, or AT_FDCWD (which is negative)
    // OpenWholePath's result is computed before parent is destroyed, so its errno must outlive
    // this close.
    const int saved = errno;
    ::close(folder_);
    errno = saved;
}

int OpenWholePath(const std::string& path, int flags) {
    const int fd = OpenAt(AT_FDCWD, path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const LongPathParent parent(path);
    if (!parent.Opened()) return -1;
    return OpenAt(parent.Folder(), parent.Name(), flags);
}

}  // namespace ledgerix
