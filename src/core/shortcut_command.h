#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerix::startup {

// The command of one shortcut file, or why there is none.
struct ShortcutCommand {
    std::vector<std::string> argv;  // argv[0] is the program
    std::string error;              // set when the shortcut is malformed
    bool ok() const { return error.empty(); }
};

// Reads a shortcut the way the settings window writes it: 0#"/path/to/ledgerix" /service CR LF.
//  - Only the first line counts; it ends at the first CR or LF (or the end of the file).
//  - Everything up to the first "#" is the character count of the device's shortcut form;
//    it is not trusted and not checked. A line without "#" is malformed.
//  - The rest is the command: words separated by blanks (space or tab). A double quote
//    starts or ends a quoted stretch in which blanks belong to the word; the quotes
//    themselves are dropped, and "" gives an empty word. A backslash is an ordinary
//    character. An unbalanced quote, a NUL byte or no word at all is malformed.
// Nothing here ever goes through a shell.
ShortcutCommand ParseShortcut(std::string_view content);

// The command as one line for messages: words with blanks (or none) in double quotes.
std::string ShowCommand(const std::vector<std::string>& argv);

}  // namespace ledgerix::startup
