#pragma once

#include <string>
#include <string_view>

#include "registry/hive.h"

namespace ledgerix::regtool {

// The one root the hive keeps, as it is written in full.
using registry::kRootName;

// Turns a key as the user writes it ("HKLM\software\tornvale\ledgerix", or with the root
// spelled HKEY_LOCAL_MACHINE; the root compared without regard to letter case; one trailing
// backslash allowed) into the hive's path relative to the root ("software\tornvale\ledgerix";
// "" for the root itself). Throws ToolError for any other root or an empty key name.
std::string ParseKeyArgument(std::string_view text);

// "HKEY_LOCAL_MACHINE" followed by "\" and the path when it is not empty.
std::string FullKeyName(std::string_view hivePath);

// The hive path of a subkey.
std::string JoinKeyPath(std::string_view parent, std::string_view child);

}  // namespace ledgerix::regtool
