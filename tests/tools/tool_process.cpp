/*
 * Runs a program as a child process for a test and hands back its exit status and output, beside
 * helpers for files and hive contents. RunProgram builds the environment and arguments, sends the
 * output into files in a TempDir, waits for the end and reads the files before the folder goes.
 * DumpHive walks a hive depth first into a map, so two hives compare as plain values.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ledgerix::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the pattern must be a
    // writable buffer and holds the real path afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ledgerix-tools-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away its own rights to the folder, and remove_all could not empty it
    // without them. The error_code overloads keep file system errors from leaving the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::string& stdinPath) {
    TempDir capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        const std::string name = item.substr(0, item.find('='));
        // Names that env mentions are left out here, so the child does not get both the inherited
        // value and the new one.
        if (!env.count(name)) environment.push_back(item);
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) environment.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // The pointers lead into the strings, so environment must not grow from here on.
    for (auto& item : environment) envp.push_back(item.data());
    envp.push_back(nullptr);

    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    // A file takes the output without a reader; a full pipe would block the child while waitpid
    // waits for it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    int status = 0;
    // A signal can interrupt the wait; going on then would read the output while the child still
    // runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProcessResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, just like an empty one.
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << content;
    if (!stream) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::optional<std::string> WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (Exists(path)) return ReadFile(path);
        // Tested after the look, so even a limit of zero looks once.
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

void DumpKey(const registry::Hive& hive, const std::string& path, HiveDump& dump) {
    const auto key = hive.OpenKey(path);
    if (!key) return;
    dump[path] = hive.Values(*key);
    for (const auto& sub : hive.SubKeys(*key)) {
        // The root's path is empty, so its subkeys get no leading backslash: "A", then "A\B".
        DumpKey(hive, path.empty() ? sub : path + "\\" + sub, dump);
    }
}

}  // namespace

HiveDump DumpHive(const std::string& hivePath) {
    HiveDump dump;
    const auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read);
    if (hive) DumpKey(*hive, "", dump);
    return dump;
}

}  // namespace ledgerix::testing
