#include "runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

#include "common/version_line.h"
#include "core/one_line.h"
#include "core/shortcut_command.h"
#include "core/sibling_program.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "program_launch.h"
#include "registry/hive.h"
#include "startup_log.h"
#include "store/startup_folder.h"

namespace ledgerix::startup {

namespace {

// A shortcut is one short line; anything longer than this is not one.
constexpr std::size_t kMaxShortcutBytes = 64 * 1024;

bool HasShortcutSuffix(std::string_view name) {
    constexpr std::string_view kSuffix = ".lnk";
    // A file named just ".lnk" has no name before the suffix and does not count.
    if (name.size() <= kSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(), [](char a, char b) {
        // Folds ASCII letters alone, independent of the locale, so "A.LNK" matches.
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
    });
}

// Someone else could put commands there: not the user's (or root's), or writable by anyone
// but its owner. Like sshd's StrictModes, a group that may write is refused as well: every
// member of that group could choose what runs at the owner's login.
std::string TrustProblem(const struct stat& info) {
    // The first problem found is the one reported: mode 0666 is refused as writable by others,
    // mode 0664 as writable by its group.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return "it belongs to another user";
    if (info.st_mode & S_IWOTH) return "it is writable by others; only its owner may write it";
    if (info.st_mode & S_IWGRP) {
        return "it is writable by its group; only its owner may write it (chmod g-w)";
    }
    return {};
}

std::vector<std::string> ShortcutNames(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (HasShortcutSuffix(entry->d_name)) names.emplace_back(entry->d_name);
    }
    // readdir gives no defined order; sorting makes the start order repeatable. The comparison is
    // by byte, so "B.lnk" comes before "a.lnk". A directory with a matching name is listed too,
    // and ReadShortcut refuses it later.
    std::sort(names.begin(), names.end());
    return names;
}

// The shortcut's bytes, or "" with the reason in error.
std::string ReadShortcut(int folderFd, const std::string& name, std::string& error) {
    // Opened relative to the folder's descriptor, so the name is looked up in the very folder that
    // was checked, even if its path has since been changed to lead elsewhere. O_NONBLOCK keeps a
    // FIFO with a matching name from holding up the open until a writer appears.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return {};
    }
    std::string content;
    struct stat info {};
    // The checks look at the open descriptor and not at the name, so they apply to the same file
    // that is read below. For a symbolic link that is its target.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (const std::string problem = TrustProblem(info); !problem.empty()) {
        error = problem;
    } else {
        char buffer[4096];
        // The loop may go past the limit by up to one buffer, which is how an oversized file is
        // noticed. A file of exactly 65536 bytes is still read to its end and accepted; one more
        // byte makes it too large.
        while (content.size() <= kMaxShortcutBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::string("cannot read it: ") + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            content.append(buffer, static_cast<std::size_t>(n));
        }
        if (error.empty() && content.size() > kMaxShortcutBytes) error = "too large for a shortcut";
    }
    ::close(fd);
    // A partly read shortcut must not be run. An empty file also gives "" but sets no error, so
    // callers have to test error and not the content.
    if (!error.empty()) content.clear();
    return content;
}

// A line in the log, after the stamp of this run; whatever the log will not take is lost.
void Note(const RunOptions& options, const std::string& line) {
    if (options.logFd < 0) return;
    const std::string stamped = options.logStamp + ' ' + line;
    [[maybe_unused]] const ssize_t written = ::write(options.logFd, stamped.data(), stamped.size());
}

const char* kUsage =
    "Usage: ledgerix-startup [--dry-run]\n"
    "Starts, in the background and without a shell, the command line of every *.lnk\n"
    "shortcut in the StartUp folder that the Ledgerix hive names (value \"StartUp\" of\n"
    "HKLM\\System\\Explorer\\Shell Folders). On the first run, when the hive has no such\n"
    "value, it sets it to $XDG_CONFIG_HOME/ledgerix/StartUp and puts a shortcut there\n"
    "that starts \"ledgerix /service\". Remove that shortcut to stop autostart.\n"
    "What the programs write (their failures) goes to $XDG_STATE_HOME/ledgerix/startup.log\n"
    "(~/.local/state/ledgerix/startup.log), with a line for each start.\n"
    "  -n, --dry-run  print what would be started (and set up); change and start nothing\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "Exit status: 0 when every shortcut was started, 1 when any was skipped.\n";

}  // namespace

bool RunStartupFolder(const std::string& folder, const RunOptions& options, std::ostream& out,
                      std::ostream& err) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        err << "ledgerix-startup: cannot open the StartUp folder " << OneLine(folder) << ": "
            << std::strerror(errno) << '\n';
        return false;
    }
    struct stat info {};
    ::fstat(folderFd, &info);
    // Checking the shortcuts alone would not be enough: whoever may write the folder can rename or
    // remove files in it and so change what is started.
    if (const std::string problem = TrustProblem(info); !problem.empty()) {
        ::close(folderFd);
        err << "ledgerix-startup: the StartUp folder " << OneLine(folder)
            << " is not safe to run from (" << problem << "); nothing is started\n";
        return false;
    }
    // closedir closes the descriptor it was given, so the listing gets a duplicate and folderFd
    // stays open for ReadShortcut.
    DIR* dir = ::fdopendir(::dup(folderFd));
    if (!dir) {
        ::close(folderFd);
        err << "ledgerix-startup: cannot list the StartUp folder " << OneLine(folder) << '\n';
        return false;
    }
    const std::vector<std::string> names = ShortcutNames(dir);
    ::closedir(dir);

    bool allStarted = true;
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        // Reports one shortcut on err and in the log and makes the final result false. It does not
        // leave the loop; each caller must continue after it.
        const auto skip = [&](const std::string& why) {
            const std::string line =
                "ledgerix-startup: skipped " + OneLine(path) + ": " + OneLine(why) + '\n';
            err << line;
            Note(options, line);
            allStarted = false;
        };
        std::string error;
        const std::string content = ReadShortcut(folderFd, name, error);
        if (!error.empty()) {
            skip(error);
            continue;
        }
        const ShortcutCommand command = ParseShortcut(content);
        if (!command.ok()) {
            skip("malformed shortcut: " + command.error);
            continue;
        }
        // argv[0] exists here: ParseShortcut reports success only with a program name that is not
        // empty.
        const std::string program = FindProgram(command.argv[0], error);
        if (program.empty()) {
            skip(error);
            continue;
        }
        // Comes after the parsing and the program lookup, so a dry run reports the same problems
        // up to this point and also returns false for them.
        if (options.dryRun) {
            std::vector<std::string> shown = command.argv;
            shown[0] = program;
            out << OneLine(name) << ": " << OneLine(ShowCommand(shown)) << '\n';
            continue;
        }
        // The program gets argv[0] as the shortcut spells it; the resolved path serves to start it
        // and appears in the messages.
        if (!StartDetached(program, command.argv, options.logFd, error)) {
            skip(error);
            continue;
        }
        std::vector<std::string> shown = command.argv;
        shown[0] = program;
        // Written after the start, so the program's own first output may stand above this line in
        // the log.
        Note(options, "ledgerix-startup: started " + OneLine(name) + ": " +
                          OneLine(ShowCommand(shown)) + '\n');
    }
    ::close(folderFd);
    return allStarted;
}

int RunRunner(int argc, char** argv, std::ostream& out, std::ostream& err,
              const Services& services) {
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-n" || arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "-h" || arg == "--help") {
            out << kUsage;
            return 0;
        } else if (arg == "--version") {
            out << tools::VersionLine("ledgerix-startup");
            return 0;
        } else {
            err << "ledgerix-startup: unknown argument \"" << OneLine(arg) << "\"\n" << kUsage;
            return 1;
        }
    }
    FolderSetup setup;
    setup.services = services;
    setup.hivePath = registry::HivePath();
    setup.defaultFolder = DefaultStartupFolder();
    // The service the first run's shortcut starts: beside this program, or in the build tree.
    setup.program =
        SiblingProgramPath(services.files->ExecutablePath(), "ledgerix", *services.files);
    setup.dryRun = options.dryRun;
    const auto folder = ResolveStartupFolder(setup, out, err);
    if (!folder) return 1;
    if (folder->empty()) return 0;
    if (!options.dryRun) {
        // At login nobody reads the runner's own stdout and stderr: the programs' failures
        // go to a log of their own.
        const std::string log = StartupLogPath();
        std::string why;
        options.logFd = OpenStartupLog(log, why);
        if (options.logFd < 0) {
            err << "ledgerix-startup: cannot write the log " << OneLine(log) << " (" << OneLine(why)
                << "); the programs write where this one does\n";
        }
        char stamp[48];
        const CalendarTime now = services.clock->LocalTime();
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month,
                      now.day, now.hour, now.minute, now.second);
        options.logStamp = stamp;
    }
    const bool allStarted = RunStartupFolder(*folder, options, out, err);
    if (options.logFd >= 0) ::close(options.logFd);
    return allStarted ? 0 : 1;
}

}  // namespace ledgerix::startup
