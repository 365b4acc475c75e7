#include "store/startup_folder.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "core/one_line.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "registry/hive.h"

namespace ledgerix {

StartupValue ReadStartupValue(const registry::Hive& hive, const CodePage& codePage) {
    StartupValue result;
    const std::optional<registry::KeyId> key = hive.OpenKey(kShellFoldersKey);
    if (!key) return result;
    const std::optional<registry::Value> value = hive.QueryValue(*key, kStartupValue);
    if (!value) return result;
    if (value->type != registry::ValueType::Sz && value->type != registry::ValueType::ExpandSz) {
        result.kind = StartupValue::Kind::NotText;
        return result;
    }
    const std::optional<std::u16string> text = registry::DecodeSz(value->data);
    if (!text) {
        result.kind = StartupValue::Kind::BadText;
        return result;
    }
    result.kind = StartupValue::Kind::Text;
    result.folder = codePage.FromUtf16(*text);
    return result;
}

}  // namespace ledgerix

namespace ledgerix::startup {

using registry::Hive;

namespace {

enum class Lookup { Found, Absent, Unusable };

struct StoredFolder {
    Lookup lookup = Lookup::Absent;
    std::string folder;
    std::string problem;
};

StoredFolder ReadStoredFolder(const Hive& hive, const CodePage& codePage) {
    StoredFolder result;
    StartupValue value = ReadStartupValue(hive, codePage);
    switch (value.kind) {
        case StartupValue::Kind::Absent:
            return result;
        case StartupValue::Kind::NotText:
            result.lookup = Lookup::Unusable;
            result.problem = "the StartUp value is not a text";
            return result;
        case StartupValue::Kind::BadText:
            result.lookup = Lookup::Unusable;
            result.problem = "the StartUp value is not a valid text";
            return result;
        case StartupValue::Kind::Text:
            break;
    }
    result.folder = std::move(value.folder);
    result.lookup = Lookup::Unusable;
    if (result.folder.empty()) {
        result.problem = "the StartUp value is empty";
        return result;
    }
    if (!IsUsableStartupFolder(result.folder)) {
        result.problem = "the StartUp value \"" + result.folder + "\" is not a full path";
        return result;
    }
    result.lookup = Lookup::Found;
    return result;
}

void SayBusy(const FolderSetup& setup, std::ostream& err) {
    err << "ledgerix-startup: the hive " << OneLine(setup.hivePath)
        << " is busy: another program held it locked for " << setup.busyTimeoutMs / 1000.0
        << " s; nothing is started\n";
}

std::optional<std::string> Use(const StoredFolder& stored, std::ostream& err) {
    if (stored.lookup == Lookup::Found) return stored.folder;
    err << "ledgerix-startup: " << OneLine(stored.problem) << "; nothing is started\n";
    return std::nullopt;
}

// Puts the shortcut in place unless a file of that name is there; never replaces one.
bool PlaceShortcut(const std::string& path, const std::string& line, std::string& error) {
    switch (MakeNewFile(path, line)) {
        case NewFile::Made:
        case NewFile::Exists:
            return true;
        case NewFile::NotMade:
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        case NewFile::NotWritten:
            break;
    }
    error = "cannot write " + path;
    return false;
}

std::optional<std::string> FirstRun(const FolderSetup& setup, std::ostream& out,
                                    std::ostream& err) {
    const std::string& folder = setup.defaultFolder;
    const std::string shortcut = folder + "/" + std::string(kServiceShortcutName);
    if (folder.empty() || folder.front() != '/') {
        err << "ledgerix-startup: no home folder to keep the StartUp folder in; nothing is "
               "started\n";
        return std::nullopt;
    }
    if (setup.program.find_first_of("\"\r\n") != std::string::npos) {
        err << "ledgerix-startup: the program path " << OneLine(setup.program)
            << " cannot be written into a shortcut; nothing is set up\n";
        return std::nullopt;
    }
    const bool haveProgram =
        MayExecute(setup.program) && setup.services.files->IsRegularFile(setup.program);
    if (!haveProgram) {
        err << "ledgerix-startup: no ledgerix at " << OneLine(setup.program)
            << " to start; the StartUp folder is not set up\n";
        return std::nullopt;
    }
    const std::string line = ServiceShortcutLine(setup.program);
    if (setup.dryRun) {
        out << "first run: would set StartUp to " << OneLine(folder) << " and create "
            << OneLine(shortcut) << " with: " << OneLine(line.substr(0, line.size() - 2)) << '\n';
        // What is in the folder already would run too; a folder yet to be made holds nothing.
        return PathInfo(folder) ? folder : std::string();
    }

    Hive::OpenStatus status = Hive::OpenStatus::Ok;
    const auto hive = Hive::Open(setup.hivePath, Hive::Mode::Write, &status, setup.busyTimeoutMs);
    const bool begun = hive && hive->Begin();
    if (status == Hive::OpenStatus::Busy || (hive && !begun && hive->WasBusy())) {
        SayBusy(setup, err);
        return std::nullopt;
    }
    if (!begun) {
        err << "ledgerix-startup: cannot write the hive " << OneLine(setup.hivePath)
            << "; nothing is started\n";
        return std::nullopt;
    }
    // Another runner may have got here first.
    const StoredFolder stored = ReadStoredFolder(*hive, *setup.services.codePage);
    if (stored.lookup != Lookup::Absent || hive->WasBusy()) {
        hive->Rollback();
        if (hive->WasBusy()) {
            SayBusy(setup, err);
            return std::nullopt;
        }
        return Use(stored, err);
    }
    std::string error;
    if (!MakeFolders(folder)) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    } else if (PlaceShortcut(shortcut, line, error)) {
        const auto wide = registry::EncodeSz(setup.services.codePage->ToUtf16(folder));
        std::optional<registry::KeyId> key;
        if (hive->CreateKey(kShellFoldersKey)) key = hive->OpenKey(kShellFoldersKey);
        if (key && hive->SetValue(*key, kStartupValue, registry::ValueType::Sz, wide) &&
            hive->Commit()) {
            out << "ledgerix-startup: set up the StartUp folder " << OneLine(folder) << " with "
                << kServiceShortcutName << '\n';
            return folder;
        }
        error = "cannot write the StartUp value to the hive " + setup.hivePath;
    }
    hive->Rollback();
    if (hive->WasBusy()) {
        SayBusy(setup, err);
        return std::nullopt;
    }
    err << "ledgerix-startup: " << OneLine(error) << "; nothing is started\n";
    return std::nullopt;
}

}  // namespace

std::string DefaultStartupFolder() {
    const std::string config = ConfigFolder();
    if (config.empty()) return {};
    return config + "/ledgerix/StartUp";
}

std::optional<std::string> ResolveStartupFolder(const FolderSetup& setup, std::ostream& out,
                                                std::ostream& err) {
    if (setup.hivePath.empty()) {
        err << "ledgerix-startup: no place for the hive (neither LEDGERIX_REGISTRY nor a home "
               "folder); nothing is started\n";
        return std::nullopt;
    }
    if (setup.services.files->IsRegularFile(setup.hivePath)) {
        Hive::OpenStatus status = Hive::OpenStatus::Ok;
        const auto hive =
            Hive::Open(setup.hivePath, Hive::Mode::Read, &status, setup.busyTimeoutMs);
        if (status == Hive::OpenStatus::Busy) {
            SayBusy(setup, err);
            return std::nullopt;
        }
        // A file with no hive made in it yet (a first run cut short) is a first run still.
        if (!hive && status != Hive::OpenStatus::Missing) {
            err << "ledgerix-startup: " << OneLine(setup.hivePath)
                << " cannot be opened as a Ledgerix hive; nothing is started\n";
            return std::nullopt;
        }
        if (hive) {
            const StoredFolder stored = ReadStoredFolder(*hive, *setup.services.codePage);
            // A value that could not be read for the lock is not an absent one.
            if (hive->WasBusy()) {
                SayBusy(setup, err);
                return std::nullopt;
            }
            if (stored.lookup != Lookup::Absent) return Use(stored, err);
        }
    }
    return FirstRun(setup, out, err);
}

}  // namespace ledgerix::startup
