#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace ledgerix::testing {

// What ledgerix-ussd gave: its exit status, and stdout and stderr together.
struct UssdResult {
    int status = -1;
    std::string output;
};

// Runs ledgerix-ussd with `args` to its end, its output kept in `folder`.
inline UssdResult RunUssd(const std::filesystem::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), USSD_BINARY);
    const std::filesystem::path output = folder / "ussd.out";
    std::filesystem::remove(output);
    UssdResult result;
    result.status = RunToEnd(args, output);
    result.output = ReadFile(output);
    return result;
}

}  // namespace ledgerix::testing
