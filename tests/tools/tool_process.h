#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registry/hive.h"

namespace ledgerix::testing {

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct ProcessResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program to its end with the test's environment changed by env (an empty value
// removes the variable), stdin from the file stdinPath (or /dev/null).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {},
                         const std::string& stdinPath = "/dev/null");

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

// Waits, a few milliseconds at a time and never longer than limit, for a file that another
// process puts in place whole (by renaming). None when it did not come.
std::optional<std::string> WaitForFile(const std::string& path,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));

// Every key under (and including) the root with its values, as "path" -> values, for
// comparing two hives exactly.
using HiveDump = std::map<std::string, std::vector<std::pair<std::string, registry::Value>>>;
HiveDump DumpHive(const std::string& hivePath);

}  // namespace ledgerix::testing
