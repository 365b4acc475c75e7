#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ledgerix::testing {

// A program started with the test's environment, the offscreen platform, the leak
// suppressions for Qt's libraries and `extraEnvironment` ("NAME=value") on top, its output
// going to `outputFile`, in a process group of its own. Stopped (SIGTERM to the group,
// then SIGKILL) when the object goes.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnvironment,
                 const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running();
    // The exit status once it has ended by itself; none while it runs or after a signal.
    std::optional<int> ExitStatus();
    void Stop();
    pid_t pid() const { return pid_; }

  private:
    void Reap(int status);
    pid_t pid_ = -1;
    bool ended_ = false;
    std::optional<int> exitStatus_;
};

// Runs a program to its end; its exit status, or -1 when it could not run or was killed.
int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outputFile);

// Asks `done` every 50 ms until it holds or `limit` has passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

std::string ReadFile(const std::filesystem::path& path);

// A fresh temporary folder, removed with its content afterwards.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace ledgerix::testing
