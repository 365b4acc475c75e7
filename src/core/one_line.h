#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledgerix {

// Text for a one-line message: every control character (NUL, line breaks, tab, escape,
// DEL ...) written as \0, \n, \r, \t or \xHH, so that a name from a file, a hive or the
// command line can neither break the line nor be cut short. So are the characters that
// break a line or turn the text around without being C0 controls: the C1 controls
// (U+0080..U+009F: NEL, CSI ...), the line and paragraph separators U+2028 and U+2029, and
// the bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069),
// written as \uHHHH; and a byte that is no part of valid UTF-8, as \xHH. Everything else,
// UTF-8 included, stays as it is; a text without those comes back unchanged.
std::string OneLine(std::string_view text);

// The same for a quote that may be long (a network's reply, a file's content): at most
// `limit` bytes of the text are shown, cut before a whole character, and a cut text ends
// with "... (N bytes in all)".
std::string OneLine(std::string_view text, std::size_t limit);

}  // namespace ledgerix
