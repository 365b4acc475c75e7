#pragma once

#include <optional>
#include <string>
#include <vector>

#include "registry/hive.h"

namespace ledgerix {
class CodePage;
}

namespace ledgerix::regtool {

enum class Operation { Help, Version, Query, Add, Delete, Export, Import };

// One invocation, checked for its shape but not yet for its data.
struct Command {
    Operation operation = Operation::Help;
    std::string key;                       // hive path, relative to HKEY_LOCAL_MACHINE
    std::optional<std::string> valueName;  // /v NAME, or "" for /ve (the default value)
    std::optional<std::string> typeName;   // /t
    std::optional<std::string> data;       // /d
    bool force = false;                    // /f
    bool recursive = false;                // /s
    bool overwriteFile = false;            // /y
    std::string file;                      // export and import; "-" is stdout or stdin
};

// Operation names and switches are taken without regard to letter case; a switch may start
// with "/" or "-". Throws ToolError for anything that does not fit the operation.
Command ParseCommandLine(const std::vector<std::string>& args);

// The data of an add (/t and /d; text through the code page), checked before the hive is
// opened. Throws ToolError.
registry::Value ValueToAdd(const Command& command, const CodePage& codePage);

// The usage text printed by "ledgerix-reg /?" (or --help).
const char* UsageText();

}  // namespace ledgerix::regtool
