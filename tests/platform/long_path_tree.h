#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledgerix::testing {

// Folders of 200-character names nested under `root` until a name in the deepest one has a
// path longer than PATH_MAX, so that plain path calls on it fail with ENAMETOOLONG. Everything
// is reached by descriptors and taken down from the bottom when the object goes (no path call
// could remove it).
class LongPathTree {
  public:
    explicit LongPathTree(const std::string& root) : path_(root) {
        folders_.push_back(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        while (folders_.back() >= 0 && path_.size() <= PATH_MAX) {
            if (::mkdirat(folders_.back(), kPart.c_str(), 0700) != 0) break;
            folders_.push_back(
                ::openat(folders_.back(), kPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            path_ += "/" + kPart;
        }
        if (folders_.back() < 0 || path_.size() <= PATH_MAX) {
            TakeDown();
            throw std::runtime_error("cannot build the long folder tree under " + root);
        }
    }
    ~LongPathTree() { TakeDown(); }
    LongPathTree(const LongPathTree&) = delete;
    LongPathTree& operator=(const LongPathTree&) = delete;

    // The deepest folder, and the full path of a name in it.
    const std::string& Folder() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    // Creates or replaces the file `name` in the deepest folder.
    void Write(const std::string& name, const std::string& bytes) {
        const int fd =
            ::openat(folders_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) ==
                                            static_cast<ssize_t>(bytes.size());
        if (fd >= 0) ::close(fd);
        if (!written) throw std::runtime_error("cannot write " + name + " in the long tree");
        files_.push_back(name);
    }

    struct stat Stat(const std::string& name) const {
        struct stat info {};
        if (::fstatat(folders_.back(), name.c_str(), &info, 0) != 0) {
            throw std::runtime_error("cannot stat " + name + " in the long tree");
        }
        return info;
    }

  private:
    void TakeDown() {
        if (!folders_.empty() && folders_.back() >= 0) {
            for (const std::string& name : files_) ::unlinkat(folders_.back(), name.c_str(), 0);
        }
        for (std::size_t i = folders_.size(); i-- > 0;) {
            if (folders_[i] >= 0) ::close(folders_[i]);
            if (i > 0 && folders_[i - 1] >= 0) {
                ::unlinkat(folders_[i - 1], kPart.c_str(), AT_REMOVEDIR);
            }
        }
        folders_.clear();
        files_.clear();
    }

    inline static const std::string kPart = std::string(200, 'd');
    std::string path_;
    std::vector<int> folders_;
    std::vector<std::string> files_;
};

}  // namespace ledgerix::testing
