/*
 * Starts programs for the end-to-end tests, tracks their end and offers the waiting, file and
 * folder helpers around them. Spawn builds the environment and returns a process id that its
 * caller must reap: ChildProcess does so by polling in Running or in Stop, RunToEnd by blocking.
 * Once a process is reaped, its recorded end answers later questions.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ledgerix::testing {

namespace {

// Needs a non-empty argv whose first entry is a path, since posix_spawn does not search PATH.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
            const std::filesystem::path& output) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    // Under the sanitizers: leaks of the system libraries Qt loads are not the program's.
    std::vector<std::string> settings{"LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS_FILE,
                                      "QT_QPA_PLATFORM=offscreen"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    for (const std::string& e : settings) {
        // Keeps the "=" in the name, so that setting "A=" leaves "AB=" alone. Removing earlier
        // entries first makes the last setting win: a platform given in `extra` replaces
        // "offscreen".
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(environment, [&](const std::string& x) { return x.starts_with(name); });
        environment.push_back(e);
    }
    // These pointers borrow from the strings in `argv` and `environment`, so neither may change
    // until posix_spawn has returned.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the open of standard output, so that both streams share the file. It is opened
    // for appending: later runs add to earlier output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A process group of its own, so that stopping it also stops what it started (a program
    // run under strace, for one).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // 0 makes the child's own pid the group id, which is what lets Stop signal `-pid_`.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnvironment,
                           const std::filesystem::path& outputFile)
    : pid_(Spawn(argv, extraEnvironment, outputFile)) {}

ChildProcess::~ChildProcess() {
    Stop();
}

void ChildProcess::Reap(int status) {
    ended_ = true;
    if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
}

bool ChildProcess::Running() {
    // After reaping, the system may give the pid to another process, so it must not be waited for
    // or signalled again.
    if (ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Reap(status);
    return !ended_;
}

std::optional<int> ChildProcess::ExitStatus() {
    Running();
    return exitStatus_;
}

void ChildProcess::Stop() {
    if (!Running()) return;
    kill(-pid_, SIGTERM);
    // Polling also reaps the process. SIGKILL cannot be caught, so the wait after it may block.
    if (!WaitUntil([this] { return !Running(); }, std::chrono::seconds(10))) {
        kill(-pid_, SIGKILL);
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) Reap(status);
    }
}

int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outputFile) {
    const pid_t pid = Spawn(argv, {}, outputFile);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Asked before the deadline is checked, so a zero limit still gets one try.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty text, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, which then holds the real
    // path.
    std::string pattern = (std::filesystem::temp_directory_path() / "ledgerix-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace ledgerix::testing
