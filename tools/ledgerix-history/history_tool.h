#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "history_options.h"
#include "platform/services.h"

namespace ledgerix::historytool {

// Where the tool's output goes: false with errno set when the bytes could not be written.
using Writer = std::function<bool(std::string_view)>;

// Carries out one command on the history in the hive at hivePath; the clock gives today for
// show. Throws HistoryError; a failed forget leaves the history as it was.
void ExecuteHistory(const HistoryCommand& command, const std::string& hivePath, const Writer& out,
                    const Services& services);

// The whole tool: parses args, runs the command on the hive the program uses, reports a
// failure on err. Returns the exit status: 0 on success, 1 on any failure.
int RunHistoryTool(const std::vector<std::string>& args, const Writer& out, std::ostream& err,
                   const Services& services);

}  // namespace ledgerix::historytool
