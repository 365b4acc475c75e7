// Reads arbitrary bytes as a StartUp shortcut and checks what must hold for every input: a
// malformed one gives no command; a command has a program and no word a system call would cut
// short; and the command as messages show it reads back as the same words.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/shortcut_command.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "shortcut line: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto command = ledgerix::startup::ParseShortcut(content);
    if (!command.ok()) {
        Check(command.argv.empty(), "words from a malformed shortcut");
        Check(command.error.find_first_of("\r\n") == std::string::npos,
              "a reason on more than one line");
        return 0;
    }
    Check(!command.argv.empty() && !command.argv[0].empty(), "a command without a program");
    Check(content.find('#') != std::string_view::npos, "a command without a \"#\"");
    for (const auto& word : command.argv) {
        Check(word.find_first_of(std::string_view("\0\r\n\"", 4)) == std::string::npos,
              "a word holding a NUL, a line break or a quote");
    }
    const std::string shown = ledgerix::startup::ShowCommand(command.argv);
    const auto again = ledgerix::startup::ParseShortcut("0#" + shown + "\r\n");
    Check(again.ok() && again.argv == command.argv, "the command as shown reads back different");
    return 0;
}
