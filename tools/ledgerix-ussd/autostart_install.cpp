#include "autostart_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "core/service_shortcut.h"
#include "core/shortcut_command.h"
#include "core/sibling_program.h"
#include "platform/file_system.h"
#include "platform/file_write.h"
#include "platform/services.h"
#include "poller_lock.h"
#include "registry/hive.h"
#include "store/startup_folder.h"

namespace ledgerix::ussd {

namespace {

// An empty path stays empty, so that AutostartCommand leaves its option out; with cwd /home/u,
// log.txt becomes /home/u/log.txt.
std::string Absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path.front() == '/') return path;
    return cwd + '/' + path;
}

// Writes the file whole under a temporary name in the same folder and renames it over the
// shortcut: the runner sees the old line or the new one, never a part.
bool PutInPlace(const std::string& folder, const std::string& content, std::string& error) {
    const std::string shortcut = folder + '/' + std::string(kUssdShortcutName);
    std::string temporary = folder + "/.ledgerixussd.lnk.XXXXXX";
    // mkostemp writes the chosen name into temporary itself, and the rename and unlink below use
    // that name.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, content) && ::fchmod(fd, 0600) == 0;
    // Kept because close may change errno before the message is made.
    const int writeErrno = errno;
    // close runs even after a failed write, so the descriptor is not leaked. The rename is reached
    // only when the write, the mode and the close all succeeded, so an earlier shortcut survives
    // their failure.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), shortcut.c_str()) != 0) {
        error = "cannot write " + shortcut + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> AutostartCommand(const std::string& program, const Options& options,
                                          const std::string& cwd) {
    std::vector<std::string> words{program};
    const auto add = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        words.emplace_back(name);
        words.push_back(value);
    };
    add("--code", options.code);
    add("--modem", options.modem);
    add("--log", Absolute(options.log, cwd));
    add("--providers", Absolute(options.providers, cwd));
    add("--pattern", options.pattern);
    if (options.payday != 0) add("--payday", std::to_string(options.payday));
    add("--timeout", options.timeoutText);
    add("--every", options.everyText);
    return words;
}

std::optional<std::string> ShortcutLine(const std::vector<std::string>& words, std::string& error) {
    for (const std::string& word : words) {
        // The length 4 takes the NUL into the set; without it the view would end before the NUL,
        // and a word holding one would pass this test.
        if (word.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string::npos) {
            error = "a value with a double quote or a line end cannot be put in a shortcut";
            return std::nullopt;
        }
    }
    if (words.empty()) {
        error = "the command cannot be put in a shortcut";
        return std::nullopt;
    }
    // The program always in double quotes, as in the service's shortcut; the other words
    // quoted the way the runner shows them.
    std::string line = "0#\"" + words.front() + '"';
    if (words.size() > 1) {
        line +=
            ' ' + startup::ShowCommand(std::vector<std::string>(words.begin() + 1, words.end()));
    }
    // The words /opt/x, --payday and 5 end up as 0#"/opt/x" --payday 5 and CR LF.
    line += "\r\n";
    // The runner must read back exactly these words.
    const startup::ShortcutCommand back = startup::ParseShortcut(line);
    // Catches what the character test above cannot: a word that the parser would split, join or
    // change.
    if (!back.ok() || back.argv != words) {
        error = "the command cannot be put in a shortcut";
        return std::nullopt;
    }
    return line;
}

int InstallAutostart(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                     const std::string& hive, const Services& services) {
    std::string error;
    const std::optional<std::string> line = ShortcutLine(words, error);
    if (!line) {
        err << "ledgerix-ussd: " << error << "; autostart is not set up\n";
        return 1;
    }
    startup::FolderSetup setup;
    setup.services = services;
    setup.hivePath = hive;
    setup.defaultFolder = startup::DefaultStartupFolder();
    // The service the first run's shortcut starts: beside this program, or in the build
    // tree; where none is found, the message names the place it belongs.
    setup.program = SiblingProgramPath(words.front(), "ledgerix", *services.files);
    const std::optional<std::string> folder = startup::ResolveStartupFolder(setup, out, err);
    if (!folder) {
        err << "ledgerix-ussd: no StartUp folder; autostart is not set up\n";
        return 1;
    }
    if (!PutInPlace(*folder, *line, error)) {
        err << "ledgerix-ussd: " << error << '\n';
        return 1;
    }
    out << "ledgerix-ussd: at every login ledgerix-startup starts: " << startup::ShowCommand(words)
        << '\n'
        << "ledgerix-ussd: to stop that, remove " << *folder << '/' << kUssdShortcutName << '\n';
    return 0;
}

int RemoveAutostart(std::ostream& out, std::ostream& err, const std::string& hivePath,
                    const Services& services, Sleeper& sleeper) {
    registry::Hive::OpenStatus opened = registry::Hive::OpenStatus::Ok;
    const std::unique_ptr<registry::Hive> hive = registry::Hive::Open(
        hivePath, registry::Hive::Mode::Read, &opened, startup::kLoginBusyTimeoutMs);
    if (opened == registry::Hive::OpenStatus::Busy) {
        err << "ledgerix-ussd: the hive is busy; autostart is left as it was\n";
        return 1;
    }
    if (hive) {
        const StartupValue value = ReadStartupValue(*hive, *services.codePage);
        if (value.kind == StartupValue::Kind::Text && IsUsableStartupFolder(value.folder)) {
            const std::string shortcut = value.folder + '/' + std::string(kUssdShortcutName);
            if (::unlink(shortcut.c_str()) != 0 && errno != ENOENT) {
                err << "ledgerix-ussd: cannot remove " << shortcut << ": " << std::strerror(errno)
                    << '\n';
                return 1;
            }
        }
    }
    std::string why;
    if (!EndThePoller(hivePath, sleeper, why)) {
        err << "ledgerix-ussd: " << why << '\n';
        return 1;
    }
    out << "ledgerix-ussd: no longer started at login\n";
    return 0;
}

}  // namespace ledgerix::ussd
