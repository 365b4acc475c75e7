#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "core/service_shortcut.h"
#include "platform/codepage.h"
#include "platform/services.h"
#include "registry/hive.h"

namespace ledgerix {

// The StartUp value as stored: a text (REG_SZ or REG_EXPAND_SZ, unexpanded, through the code
// page) or why there is none.
struct StartupValue {
    enum class Kind { Absent, NotText, BadText, Text };
    Kind kind = Kind::Absent;
    std::string folder;  // when kind is Text
};
StartupValue ReadStartupValue(const registry::Hive& hive, const CodePage& codePage);

}  // namespace ledgerix

namespace ledgerix::startup {

// Where the device shell keeps the folder of programs to run at start, and the shortcut's
// name and line: one definition for the settings window and this runner.
using ledgerix::kServiceShortcutName;
using ledgerix::kShellFoldersKey;
using ledgerix::kStartupValue;
using ledgerix::ServiceShortcutLine;

inline constexpr int kLoginBusyTimeoutMs = 30000;

struct FolderSetup {
    std::string hivePath;       // the user's hive
    std::string defaultFolder;  // where a first run puts the StartUp folder
    std::string program;        // the installed ledgerix, for the initial shortcut
    bool dryRun = false;        // tell what a first run would do, change nothing
    // How long to wait for a hive that another program holds locked. At login the settings
    // window or a hive tool may be writing it; giving up early would start nothing.
    int busyTimeoutMs = kLoginBusyTimeoutMs;
    // The device services: the file system that looks at the hive and the program, the code
    // page that converts the folder's name.
    Services services;
};

// $XDG_CONFIG_HOME/ledgerix/StartUp, or ~/.config/ledgerix/StartUp; "" without a home.
std::string DefaultStartupFolder();

// The StartUp folder named by the hive (value "StartUp" of "System\Explorer\Shell Folders",
// REG_SZ or REG_EXPAND_SZ, taken unexpanded). Where the hive has no such value, this is a
// first run: the value is set to setup.defaultFolder, the folder is made (0700) and the
// initial service shortcut for setup.program is put in it unless a file of that name is
// there already; all of it once, in one hive transaction. Once the value exists nothing is
// ever created again, so a shortcut the user removed stays removed. None, with one line on
// err, when there is nothing to run from: a hive that cannot be read (or that stayed busy for
// all of setup.busyTimeoutMs), a value that is not a
// text or not a full path, or a first run that cannot be completed (no program to point at).
// A dry run of a first run whose folder does not exist yet gives "": nothing to run.
std::optional<std::string> ResolveStartupFolder(const FolderSetup& setup, std::ostream& out,
                                                std::ostream& err);

}  // namespace ledgerix::startup
