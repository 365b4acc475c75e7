#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace ledgerix {

// Where another program of Ledgerix is, seen from one of them (`self`, a full path): beside
// it, as installed; or, in the build tree, the service at src/<name> and each tool at
// tools/<name>/<name>. The places looked at, in that order.
std::vector<std::string> SiblingPlaces(const std::string& self, const std::string& name);

// The first of those places that holds a regular file; "" when none does.
std::string FindSiblingProgram(const std::string& self, const std::string& name,
                               const FileSystem& files);

// FindSiblingProgram's program; when there is none, the place it belongs, for the message
// that names what is missing: in a build tree the one the build makes (src/ledgerix, or
// tools/<name>/<name> for a tool), else beside `self`.
std::string SiblingProgramPath(const std::string& self, const std::string& name,
                               const FileSystem& files);

}  // namespace ledgerix
