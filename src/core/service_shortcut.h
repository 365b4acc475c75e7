#pragma once

#include <string>
#include <string_view>

namespace ledgerix {

// The autostart shortcut, as the settings window rewrites it and the startup runner creates
// it on a first run. The StartUp folder is the text value kStartupValue of kShellFoldersKey
// under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kShellFoldersKey = "System\\Explorer\\Shell Folders";
inline constexpr std::string_view kStartupValue = "StartUp";
inline constexpr std::string_view kServiceShortcutName = "ledgerixservice.lnk";

// The shortcut's one line: 0#"<executable>" /service CR LF (the count before "#" is always 0).
std::string ServiceShortcutLine(std::string_view executable);

// A folder the shortcut may be put in or read from: a full path without a NUL inside (a NUL
// would cut the path short at the system call, and a relative path would land wherever the
// program happened to be started).
bool IsUsableStartupFolder(const std::string& folder);

}  // namespace ledgerix
