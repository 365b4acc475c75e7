/*
 * Joins a program's name and the shared version into one line.
 */
#include "common/version_line.h"

#include "core/version.h"

namespace ledgerix::tools {

std::string VersionLine(std::string_view program) {
    return std::string(program) + ' ' + kVersion + '\n';
}

}  // namespace ledgerix::tools
