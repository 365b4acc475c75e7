#pragma once

#include <string>

namespace ledgerix {

// The folder holding the last name of a path that is too long for one system call
// (ENAMETOOLONG), opened by walking the path one folder at a time. The caller then reaches the
// last name relative to the folder (openat, fstatat). The folder is closed with the object.
class LongPathParent {
  public:
    explicit LongPathParent(const std::string& path);
    ~LongPathParent();
    LongPathParent(const LongPathParent&) = delete;
    LongPathParent& operator=(const LongPathParent&) = delete;

    // False when a folder on the way could not be opened; errno tells why.
    bool Opened() const { return opened_; }
    // The folder, or AT_FDCWD for a relative path of one name. Only when Opened().
    int Folder() const { return folder_; }
    // The last name; "." when the path ends in a slash.
    const char* Name() const { return name_.c_str(); }

  private:
    int folder_;
    bool opened_ = false;
    std::string name_;
};

}  // namespace ledgerix
