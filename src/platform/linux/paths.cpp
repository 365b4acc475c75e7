/*
 * Works out the user's folders from the environment, with the password database behind HOME, and
 * makes folder chains. ConfigFolder and StateFolder both fall back on HomeFolder and pass on its
 * empty result, so a caller has to test for "". MakeFolders reports through its result and errno.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ledgerix {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; 16384 bytes are taken then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves `found` null, so
    // both are tested. The entry's strings lie in `buffer`, so pw_dir is copied before that goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

std::string ConfigFolder() {
    const std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/') return config;
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.config";
}

std::string StateFolder() {
    const std::string state = Env("XDG_STATE_HOME");
    if (!state.empty() && state.front() == '/') return state;
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.local/state";
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the cut below would leave "" instead of the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (IsFolder(path)) return true;
    // Every prefix up to a slash, then the whole path; one that is there already is passed.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        // The search starts at 1 so that a leading slash gives no empty part: "/a/b" makes "/a",
        // then "/a/b", where npos takes the whole string.
        const std::string part = path.substr(0, slash);
        // EEXIST also comes for a plain file; a later mkdir or the last IsFolder finds that out.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    if (IsFolder(path)) return true;
    errno = ENOTDIR;
    return false;
}

}  // namespace ledgerix
