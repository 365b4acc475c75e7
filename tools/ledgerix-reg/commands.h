#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/services.h"
#include "reg_file.h"
#include "registry/hive.h"

namespace ledgerix::regtool {

// Carries out one command on the hive at hivePath. Output goes to out (query, export to
// "-"); input comes from in (import from "-"). Throws ToolError; the hive is then as it was.
void Execute(const Command& command, const std::string& hivePath, std::istream& in,
             std::ostream& out, const Services& services);

// The key and everything below it, keys in the hive's order, ready to be written out.
std::vector<RegSection> CollectSections(const registry::Hive& hive, registry::KeyId key,
                                        const std::string& path);

// The whole tool: parses args, runs the command on the hive the program uses (the device
// services give its file system and code page), reports a failure on err. Returns the exit
// status: 0 on success, 1 on any failure.
int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const Services& services);

}  // namespace ledgerix::regtool
