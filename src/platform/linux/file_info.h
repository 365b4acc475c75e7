/*
 * Turns a stat result into a FileInfo, shared by the lookups by descriptor and by path so that
 * both fill in device, inode, size and kind alike.
 */
#pragma once

#include <sys/stat.h>

#include "platform/file_handle.h"

namespace ledgerix {

inline FileInfo FileInfoOf(const struct stat& info) {
    const FileInfo::Kind kind = S_ISREG(info.st_mode)   ? FileInfo::Kind::Regular
                                : S_ISDIR(info.st_mode) ? FileInfo::Kind::Folder
                                                        : FileInfo::Kind::Other;
    return FileInfo{static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino),
                    static_cast<std::int64_t>(info.st_size), kind};
}

}  // namespace ledgerix
