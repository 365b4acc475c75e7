/*
 * Splits a shortcut's first line into program and arguments in one pass over its characters, and
 * joins such words into a line for display. Each malformed case leaves argv empty and sets error,
 * so a caller never gets half a command.
 */
#include "core/shortcut_command.h"

namespace ledgerix::startup {

ShortcutCommand ParseShortcut(std::string_view content) {
    ShortcutCommand result;
    // Without a line end find_first_of gives npos, and substr then takes the whole content.
    const std::string_view line = content.substr(0, content.find_first_of("\r\n"));
    const std::size_t hash = line.find('#');
    if (hash == std::string_view::npos) {
        result.error = "no \"#\" before the command";
        return result;
    }
    const std::string_view command = line.substr(hash + 1);
    if (command.find('\0') != std::string_view::npos) {
        result.error = "a NUL byte in the command";
        return result;
    }
    std::string word;
    bool inWord = false;  // a word has begun (a quote alone begins one)
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Testing inWord instead of word.empty() keeps "" as an argument, while a run of
            // blanks adds none.
            if (inWord) result.argv.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted) {
        result.argv.clear();
        result.error = "an unbalanced double quote";
        return result;
    }
    if (inWord) result.argv.push_back(std::move(word));
    if (result.argv.empty()) {
        // A quoted "" in first place passes this test, hence the separate one for an empty program
        // name.
        result.error = "an empty command";
    } else if (result.argv[0].empty()) {
        result.argv.clear();
        result.error = "an empty program name";
    }
    return result;
}

std::string ShowCommand(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& word : argv) {
        if (!line.empty()) line.push_back(' ');
        // Without its quotes an empty word would vanish from the message.
        if (word.empty() || word.find_first_of(" \t") != std::string::npos) {
            line += '"' + word + '"';
        } else {
            line += word;
        }
    }
    return line;
}

}  // namespace ledgerix::startup
