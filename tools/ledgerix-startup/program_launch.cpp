/*
 * Finds the executable for a shortcut's program name and starts it as an independent background
 * process. FindProgram settles the path first; StartDetached then runs exactly that path, with no
 * PATH search of its own. Both report failure through their error argument and print nothing.
 */
#include "program_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace ledgerix::startup {

namespace {

// The regular-file test is needed because a directory that may be entered also passes the X_OK
// check. stat follows symbolic links, so a link to an executable counts.
bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& program, std::string& error) {
    if (program.find('/') != std::string::npos) {
        if (program.front() != '/') {
            error = "the program path \"" + program + "\" is neither a full path nor a bare name";
            return {};
        }
        if (!IsExecutableFile(program)) {
            error = "program not found or not executable: " + program;
            return {};
        }
        return program;
    }
    const char* pathVariable = std::getenv("PATH");
    std::string_view folders = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        // At the last entry colon is npos, and substr then takes the rest of the list.
        const std::string_view folder = folders.substr(0, colon);
        // Only full paths: an empty or relative entry would mean the current folder.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            if (candidate.back() != '/') candidate.push_back('/');
            candidate += program;
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    error = "program not found on PATH: " + program;
    return {};
}

bool StartDetached(const std::string& path, const std::vector<std::string>& argv, int outputFd,
                   std::string& error) {
    // posix_spawn wants a null-terminated array of non-const pointers but does not change the
    // strings. The pointers refer into argv, which outlives the call.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        // Descriptors made by dup2 stay open across exec even if outputFd itself is marked
        // close-on-exec.
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked or ignored signal would otherwise be inherited through exec, and the program might
    // not react to SIGTERM, for instance.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the mask and the default set given above are disregarded.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int status = posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message uses status and not errno.
    if (status != 0) {
        error = "cannot start " + path + ": " + std::strerror(status);
        return false;
    }
    return true;
}

}  // namespace ledgerix::startup
