#pragma once

#include <string>
#include <string_view>

namespace ledgerix::tools {

// What --version prints: the program's name and the project's one version, on one line.
std::string VersionLine(std::string_view program);

}  // namespace ledgerix::tools
