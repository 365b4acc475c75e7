/*
 * Answers file queries through stat-family calls and finds the running executable through the
 * /proc/self/exe link.
 */
#pragma once

#include "platform/file_system.h"

namespace ledgerix {

class LinuxFileSystem : public FileSystem {
  public:
    bool IsRegularFile(const std::string& path) const override;
    std::optional<FileStamp> Stamp(const std::string& path) const override;
    std::string ExecutablePath() const override;
};

}  // namespace ledgerix
