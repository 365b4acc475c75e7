// Reads arbitrary bytes as ledgerix-reg's command line (the arguments separated by NUL bytes,
// as they come in argv) and checks what must hold for every input: a refusal is one line; a
// command that is taken has the shape its operation needs; and an add's data, checked as the
// tool checks it before opening the hive, has its type's layout. Nothing touches a hive or a
// file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "platform/linux/linux_codepage.h"
#include "registry/hive.h"
#include "tool_error.h"

namespace {

using ledgerix::regtool::Command;
using ledgerix::regtool::Operation;
using ledgerix::regtool::ToolError;

// Aborts so that the fuzzer sees a crash and saves the input that caused it.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "reg command line: %s\n", what);
        std::abort();
    }
}

void CheckRefusal(const ToolError& error) {
    const std::string_view message = error.what();
    Check(!message.empty(), "an empty refusal");
    // The length 3 is spelled out because a view built from the bare literal would end at its
    // leading NUL and match nothing.
    Check(message.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos,
          "a refusal on more than one line");
}

// Each NUL ends one argument and starts another, so a lone NUL gives two empty arguments, and "a"
// followed by a NUL gives "a" and an empty one. Empty input gives no arguments at all, where the
// loop would give one empty argument.
std::vector<std::string> Arguments(std::string_view bytes) {
    std::vector<std::string> args;
    if (bytes.empty()) return args;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = bytes.find('\0', start);
        // When no NUL is left, end is npos and substr cuts the oversized length down to the tail.
        // After a trailing NUL, start equals the size, which substr still accepts.
        args.emplace_back(bytes.substr(start, end - start));
        if (end == std::string_view::npos) return args;
        start = end + 1;
    }
}

void CheckKey(const std::string& key) {
    // Emptiness is tested first, since front and back on an empty string are undefined.
    Check(key.empty() || (key.front() != '\\' && key.back() != '\\'),
          "a key path with a leading or trailing backslash");
    Check(key.find("\\\\") == std::string::npos, "a key path with an empty level");
}

void CheckValue(const ledgerix::registry::Value& value) {
    using ledgerix::registry::ValueType;
    switch (value.type) {
        case ValueType::Sz:
        case ValueType::ExpandSz:
            // The size test comes first so that the index expressions cannot wrap round. The
            // shortest text that passes is two zero bytes, an empty string's terminator.
            Check(value.data.size() >= 2 && value.data.size() % 2 == 0 &&
                      value.data[value.data.size() - 1] == 0 &&
                      value.data[value.data.size() - 2] == 0,
                  "a text that is not UTF-16 with its NUL");
            break;
        case ValueType::Dword:
            Check(value.data.size() == 4, "a DWORD that is not 4 bytes");
            break;
        case ValueType::Binary:
            break;
        default:
            Check(false, "a type the tool does not write");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ledgerix::LinuxCodePage codePage("UTF-8");
    const auto args = Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
    Command command;
    try {
        // Only ToolError counts as a refusal; another exception escapes and ends the run as a
        // crash.
        command = ledgerix::regtool::ParseCommandLine(args);
    } catch (const ToolError& error) {
        CheckRefusal(error);
        return 0;
    }
    CheckKey(command.key);
    switch (command.operation) {
        case Operation::Help:
        case Operation::Version:
            return 0;
        case Operation::Import:
        case Operation::Export:
            Check(!command.file.empty() || args.size() > 1, "a file operation without a file");
            break;
        case Operation::Query:
            Check(!(command.valueName && command.recursive), "query with both /v and /s");
            break;
        case Operation::Add:
            // An add with no value name, type or data passes; a type or data needs a value to
            // belong to.
            Check(command.valueName || (!command.typeName && !command.data),
                  "add with data but no value");
            break;
        case Operation::Delete:
            break;
    }
    // A command that parsed may still be refused here, and that refusal is held to the same
    // one-line rule.
    if (command.operation == Operation::Add && command.valueName) {
        try {
            CheckValue(ledgerix::regtool::ValueToAdd(command, codePage));
        } catch (const ToolError& error) {
            CheckRefusal(error);
        }
    }
    return 0;
}
