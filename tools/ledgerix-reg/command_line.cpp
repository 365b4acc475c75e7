/*
 * Turns the arguments of ledgerix-reg into a Command, and the text of /t and /d into a registry
 * value. ParseCommandLine answers help and version first, then finds the operation in kOperations,
 * whose entry decides which switches are accepted and how many plain arguments must remain.
 * Switches fill the Command as they are met, while plain arguments are gathered and assigned at
 * the end. Type names and data stay as text until ValueToAdd converts them. Whatever does not fit
 * ends in a ToolError.
 */
#include "command_line.h"

#include <cctype>
#include <string_view>

#include "key_path.h"
#include "tool_error.h"
#include "value_data.h"

namespace ledgerix::regtool {

namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    // tolower is defined only for unsigned char values and EOF, so a byte above 0x7f must not
    // reach it as a negative char.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A switch is one of the known names after "/" or "-"; anything else (a path such as
// /tmp/hive.reg among them) is a plain argument.
bool IsSwitch(const std::string& arg) {
    // A lone "-" is too short to be a switch, which lets it through as the file name for standard
    // input or output.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
    const std::string name = Lower(std::string_view(arg).substr(1));
    for (std::string_view known : {"v", "ve", "t", "d", "f", "s", "y", "?"}) {
        if (name == known) return true;
    }
    return false;
}

// What the parser needs to know about one operation: positionals is an exact count, not a minimum,
// and switches is searched word by word by Takes.
struct OperationEntry {
    std::string_view name;
    Operation operation;
    std::size_t positionals;
    std::string_view switches;  // letters it takes, separated by blanks
};

constexpr OperationEntry kOperations[] = {
    {"query", Operation::Query, 1, "v ve s"},   {"add", Operation::Add, 1, "v ve t d f"},
    {"delete", Operation::Delete, 1, "v ve f"}, {"export", Operation::Export, 2, "y"},
    {"import", Operation::Import, 1, ""},
};

// Compares whole words, so "v" does not match inside "ve". With the list "v ve s" and the name
// "ve", the first word "v" differs, two characters are dropped, and "ve" then matches.
bool Takes(const OperationEntry& entry, std::string_view name) {
    std::string_view list = entry.switches;
    while (!list.empty()) {
        const std::size_t blank = list.find(' ');
        // For the last word blank is npos, and substr then takes all that is left.
        if (list.substr(0, blank) == name) return true;
        if (blank == std::string_view::npos) break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

// The operations answered without a hive: the usage ("/?" and its kin) and the version.
std::optional<Operation> Answering(const std::string& first) {
    // Expects text already in lower case. The spellings with "h" and "help" work only as the first
    // argument, since IsSwitch knows just "?" for later ones.
    if (first == "/?" || first == "-?" || first == "-h" || first == "--help" || first == "help") {
        return Operation::Help;
    }
    if (first == "--version") return Operation::Version;
    return std::nullopt;
}

// The key and the file, as many as the operation takes.
void TakePositionals(const OperationEntry& entry, const std::vector<std::string>& positionals,
                     Command& command) {
    if (positionals.size() != entry.positionals) {
        throw ToolError(std::string(entry.name) +
                        (entry.operation == Operation::Export   ? " takes a key and a file"
                         : entry.operation == Operation::Import ? " takes one file"
                                                                : " takes one key") +
                        "; see ledgerix-reg /?");
    }
    if (entry.operation == Operation::Import) {
        command.file = positionals[0];
    } else {
        // Reached by all operations but import, which has no key because its file names the keys.
        command.key = ParseKeyArgument(positionals[0]);
        if (entry.operation == Operation::Export) command.file = positionals[1];
    }
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
    Command command;
    if (args.empty()) throw ToolError("no operation given; see ledgerix-reg /?");
    const std::string first = Lower(args[0]);
    if (const auto answer = Answering(first)) {
        command.operation = *answer;
        return command;
    }
    // Points into the constant table, so it stays valid for the whole parse.
    const OperationEntry* entry = nullptr;
    for (const auto& candidate : kOperations) {
        if (candidate.name == first) entry = &candidate;
    }
    if (!entry) throw ToolError("unknown operation \"" + args[0] + "\"; see ledgerix-reg /?");
    command.operation = entry->operation;

    std::vector<std::string> positionals;
    // Shared by /v and /ve because both fill valueName; it also catches either of them given
    // twice.
    bool seenValueSwitch = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!IsSwitch(arg)) {
            positionals.push_back(arg);
            continue;
        }
        const std::string name = Lower(std::string_view(arg).substr(1));
        // Help wins over everything after it, even a wrong number of keys, but an unfit switch
        // before it has already thrown.
        if (name == "?") {
            command.operation = Operation::Help;
            return command;
        }
        if (!Takes(*entry, name)) {
            throw ToolError("switch " + arg + " does not belong to " + std::string(entry->name));
        }
        // Moves the loop's own index, so the argument is taken unexamined, whatever it looks like:
        // "/d -1" gives the data "-1", and "/v /f" names a value "/f" without setting force.
        const auto needsArgument = [&](std::optional<std::string>& slot) {
            if (slot) throw ToolError("switch " + arg + " given twice");
            if (i + 1 >= args.size()) throw ToolError("switch " + arg + " needs an argument");
            slot = args[++i];
        };
        if (name == "v" || name == "ve") {
            if (seenValueSwitch) throw ToolError("give only one of /v and /ve");
            seenValueSwitch = true;
            if (name == "v") {
                needsArgument(command.valueName);
            } else {
                // Present but empty means the default value; an absent valueName means the key
                // itself.
                command.valueName = std::string();
            }
        } else if (name == "t") {
            needsArgument(command.typeName);
        } else if (name == "d") {
            needsArgument(command.data);
        } else if (name == "f") {
            command.force = true;
        } else if (name == "s") {
            command.recursive = true;
        } else if (name == "y") {
            command.overwriteFile = true;
        }
    }
    TakePositionals(*entry, positionals, command);
    // An add with neither a value name nor /t or /d is valid and creates just the key.
    if (command.operation == Operation::Add && !command.valueName &&
        (command.typeName || command.data)) {
        throw ToolError("/t and /d need a value: give /v NAME or /ve");
    }
    if (command.operation == Operation::Query && command.valueName && command.recursive) {
        throw ToolError("give either /v (or /ve) or /s to query");
    }
    return command;
}

// Without /t the type is REG_SZ. Depends on the command alone and not on the hive, so bad data can
// be refused before anything is opened.
registry::Value ValueToAdd(const Command& command, const CodePage& codePage) {
    registry::ValueType type = registry::ValueType::Sz;
    if (command.typeName) {
        const auto parsed = ParseTypeName(*command.typeName);
        if (!parsed) {
            throw ToolError("unknown type \"" + *command.typeName +
                            "\"; use REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY");
        }
        type = *parsed;
    }
    const std::string data = command.data.value_or("");
    switch (type) {
        case registry::ValueType::Sz:
        case registry::ValueType::ExpandSz:
            return registry::Value{type, EncodeLocaleText(data, codePage)};
        case registry::ValueType::Dword:
            // A missing /d means 0 here, while for the other types it means empty data. ParseDword
            // sees only text that was really given.
            return registry::Value{type,
                                   registry::EncodeDword(command.data ? ParseDword(data) : 0)};
        case registry::ValueType::Binary:
            return registry::Value{type, ParseHexBytes(data)};
    }
    throw ToolError("unknown type");
}

// The switches shown here repeat kOperations by hand, so a change to that table needs one here
// too.
const char* UsageText() {
    return R"(Usage: ledgerix-reg OPERATION ...
Reads and changes the Ledgerix hive: $LEDGERIX_REGISTRY when set, else
$XDG_CONFIG_HOME/ledgerix/registry.db (~/.config/ledgerix/registry.db).

  ledgerix-reg query KEY [/v NAME | /ve] [/s]
  ledgerix-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
  ledgerix-reg delete KEY [/v NAME | /ve] [/f]
  ledgerix-reg export KEY FILE [/y]
  ledgerix-reg import FILE
  ledgerix-reg /? | --help     this text
  ledgerix-reg --version      the version

KEY     HKLM\path or HKEY_LOCAL_MACHINE\path, e.g. HKLM\software\tornvale\ledgerix
/v      the value NAME; /ve the key's default (unnamed) value
/s      query the key and every key below it
/t      REG_SZ (the default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY
/d      the data: text for REG_SZ and REG_EXPAND_SZ; for REG_DWORD 0 to 4294967295,
        0x0 to 0xffffffff, or -2147483648 to -1 (stored as two's complement);
        for REG_BINARY hex digits without separators, e.g. 0000f03f
/f      add: replace a value that exists; delete: really delete. Without /f,
        both refuse and end with status 1 (there is no prompt).
/y      export: replace FILE when it exists
FILE    a .reg file in the registry editor's format ("Windows Registry Editor
        Version 5.00"); "-" is standard output (export) or input (import)

Without /v or /ve, delete removes the key with all its subkeys and values.
Import is all or nothing: the whole file is checked before the hive changes.
Exit status: 0 on success, 1 on any error (one line on standard error).
)";
}

}  // namespace ledgerix::regtool
