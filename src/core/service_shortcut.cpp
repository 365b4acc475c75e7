/*
 * Builds the shortcut's text and checks the folder path meant to hold it.
 */
#include "core/service_shortcut.h"

namespace ledgerix {

std::string ServiceShortcutLine(std::string_view executable) {
    std::string line;
    // The fixed text takes 15 bytes: 3 before the path, 12 after.
    line.reserve(executable.size() + 15);
    line += "0#\"";
    line += executable;
    line += "\" /service\r\n";
    return line;
}

bool IsUsableStartupFolder(const std::string& folder) {
    return !folder.empty() && folder.front() == '/' && folder.find('\0') == std::string::npos;
}

}  // namespace ledgerix
