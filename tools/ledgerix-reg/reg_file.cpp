/*
 * Turns registry text into sections and sections back into text. Reading decodes the whole file to
 * UTF-8, splits it into lines and walks them once; a key line opens a section, and the value lines
 * after it go into that section. Writing picks for each value a form that the reader turns back
 * into the same type and bytes, and refuses names with line breaks, which the reader could not
 * take back. Faults on either side are thrown as ToolError, with the line number once the text has
 * been split.
 */
#include "reg_file.h"

#include <cstdint>

#include "key_path.h"
#include "tool_error.h"
#include "utf.h"

namespace ledgerix::regtool {

using registry::Value;
using registry::ValueType;

namespace {

// Columns a hex line may fill before its closing "\", which is not counted, so a wrapped line can
// reach 77.
constexpr std::size_t kWrapColumn = 76;

// Gives 0 to 15 for a hex digit in either letter case and -1 for any other character; callers must
// test for a negative result before using it.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A carriage return is not a blank, so a stray one survives trimming and reaches the checks on
// names.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// Only text is folded to lower case, so prefix must be given in lower case already. The folding
// covers A to Z and does not depend on the locale.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

// The file's text as UTF-8, its byte-order mark removed.
std::string DecodeFileText(std::string_view content, std::string_view fileName) {
    const std::string where = std::string(fileName) + ": ";
    if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
        static_cast<unsigned char>(content[1]) == 0xFE) {
        content.remove_prefix(2);
        // The loop below reads bytes in pairs, so an odd count would make it read past the end.
        if (content.size() % 2 != 0) throw ToolError(where + "truncated UTF-16 text");
        std::u16string wide;
        wide.reserve(content.size() / 2);
        for (std::size_t i = 0; i < content.size(); i += 2) {
            // Low byte first: 41 00 gives 0x0041. The casts to unsigned char keep bytes from 0x80
            // up from being sign-extended into the other half.
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(content[i]) |
                                                 static_cast<unsigned char>(content[i + 1]) << 8));
        }
        auto text = Utf16ToUtf8(wide);
        if (!text) throw ToolError(where + "invalid UTF-16 text");
        return *text;
    }
    if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    // The conversion serves only as a check; its result is dropped and the original bytes are
    // returned.
    if (!Utf8ToUtf16(content)) throw ToolError(where + "not valid UTF-8 text");
    return std::string(content);
}

// Splits at LF and drops one CR before it; a CR elsewhere stays in the line. The views point into
// text. A final LF adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Holds the position in one file's lines while they are read. It keeps views of the text and the
// file name, so both must outlive it; the sections it returns own their strings.
class Parser {
  public:
    Parser(std::string_view text, std::string_view fileName)
        : lines_(SplitLines(text)), fileName_(fileName) {}

    std::vector<RegSection> Parse() {
        if (lines_.empty() || TrimRight(lines_[0]) != kRegFileHeader) {
            lineNumber_ = 1;
            Fail("not a registry file: the first line must be \"" + std::string(kRegFileHeader) +
                 "\"");
        }
        std::vector<RegSection> sections;
        // index_ is a member because ParseHexList moves it over continuation lines; the loop then
        // goes on after the last line the list used.
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            lineNumber_ = index_ + 1;
            const std::string_view line = TrimRight(TrimLeft(lines_[index_]));
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                sections.push_back(ParseKeyLine(line));
            } else if (line.front() == '"' || line.front() == '@') {
                if (sections.empty()) Fail("a value before the first [key] line");
                if (sections.back().remove) Fail("a value under a key that is being removed");
                sections.back().entries.push_back(ParseValueLine(line));
            } else {
                Fail("unexpected line (expected [key], \"name\"=value or @=value)");
            }
        }
        return sections;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw ToolError(std::string(fileName_) + ":" + std::to_string(lineNumber_) + ": " + what);
    }

    RegSection ParseKeyLine(std::string_view line) {
        // The line starts with "[", so a last character of "]" also proves at least two
        // characters, and size() - 2 below cannot wrap. Only the last "]" closes the line; earlier
        // ones belong to the key name.
        if (line.back() != ']') Fail("key line without its closing \"]\"");
        std::string_view inner = line.substr(1, line.size() - 2);
        RegSection section;
        if (!inner.empty() && inner.front() == '-') {
            section.remove = true;
            inner.remove_prefix(1);
        }
        // ParseKeyArgument knows nothing of the file, so its message is thrown again through Fail
        // to gain the file name and line.
        try {
            section.path = ParseKeyArgument(inner);
        } catch (const ToolError& error) {
            Fail(error.what());
        }
        if (section.remove && section.path.empty()) Fail("the root key cannot be removed");
        // Only CR needs a check, since SplitLines has already cut the text at each LF.
        if (section.path.find('\r') != std::string::npos) {
            Fail("a carriage return in the key name (it could not be written back to a file)");
        }
        return section;
    }

    // A quoted text from the front of rest, with \\ and \" as its escapes; rest moves past it.
    std::string ParseQuoted(std::string_view& rest) {
        // The caller makes sure rest starts with a quote. For "a\"b"=1 the result is a"b and rest
        // becomes =1.
        std::string text;
        std::size_t i = 1;  // past the opening quote
        while (true) {
            if (i >= rest.size()) Fail("unterminated quoted text");
            const char c = rest[i];
            if (c == '"') break;
            if (c == '\\') {
                if (i + 1 >= rest.size()) Fail("unterminated quoted text");
                const char next = rest[i + 1];
                if (next != '\\' && next != '"') {
                    Fail(std::string("unknown escape \"\\") + next +
                         "\" in quoted text (write a backslash as \\\\)");
                }
                text.push_back(next);
                i += 2;
                continue;
            }
            text.push_back(c);
            ++i;
        }
        rest.remove_prefix(i + 1);
        return text;
    }

    // Reads name, "=" and data in that order. An entry returned without a value means removal. The
    // name "" stands for the default value, so ""= and @= give the same entry.
    RegEntry ParseValueLine(std::string_view line) {
        RegEntry entry;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            entry.name = ParseQuoted(rest);
            // The hive keeps no name with a NUL, and the file format none with a line break.
            if (entry.name.find('\0') != std::string::npos) {
                Fail("a NUL character in the value name \"" + entry.name + "\"");
            }
            if (entry.name.find('\r') != std::string::npos) {
                Fail("a carriage return in the value name \"" + entry.name +
                     "\" (it could not be written back to a file)");
            }
        }
        rest = TrimLeft(rest);
        if (rest.empty() || rest.front() != '=') Fail("expected \"=\" after the value name");
        rest = TrimLeft(rest.substr(1));
        if (rest == "-") return entry;
        if (!rest.empty() && rest.front() == '"') {
            const std::string text = ParseQuoted(rest);
            // Blanks may follow the closing quote, but nothing else, not even a ";" comment.
            if (!TrimLeft(rest).empty()) Fail("unexpected text after the closing quote");
            auto wide = Utf8ToUtf16(text);
            if (!wide) Fail("invalid text value");
            if (wide->find(u'\0') != std::u16string::npos) {
                Fail("a NUL character in the text of value \"" + entry.name +
                     "\" (give such data as hex(1):)");
            }
            entry.value = Value{ValueType::Sz, registry::EncodeSz(*wide)};
            return entry;
        }
        if (StartsWithIgnoringCase(rest, "dword:")) {
            // The digits follow the colon directly: a blank there is not a hex digit and fails,
            // unlike in hex lists, which skip blanks.
            entry.value = Value{ValueType::Dword, ParseDwordData(rest.substr(6))};
            return entry;
        }
        if (StartsWithIgnoringCase(rest, "hex:")) {
            entry.value = Value{ValueType::Binary, ParseHexList(rest.substr(4))};
            return entry;
        }
        if (StartsWithIgnoringCase(rest, "hex(")) {
            const std::size_t close = rest.find("):");
            if (close == std::string_view::npos) Fail("malformed hex(n): type");
            const ValueType type = ParseTypeNumber(rest.substr(4, close - 4));
            entry.value = Value{type, ParseHexList(rest.substr(close + 2))};
            return entry;
        }
        Fail("malformed value data (expected \"text\", dword:, hex:, hex(n): or -)");
    }

    // Each digit shifts the number left by four bits: 12c goes 0x1, 0x12, 0x12c, which is 300. The
    // limit of eight digits keeps the shifts within 32 bits.
    std::vector<std::uint8_t> ParseDwordData(std::string_view digits) {
        if (digits.empty() || digits.size() > 8) Fail("a dword needs 1 to 8 hex digits");
        std::uint32_t number = 0;
        for (char c : digits) {
            const int digit = HexValue(c);
            if (digit < 0) Fail("a dword needs 1 to 8 hex digits");
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        return registry::EncodeDword(number);
    }

    ValueType ParseTypeNumber(std::string_view digits) {
        if (digits.empty() || digits.size() > 8) Fail("malformed hex(n): type");
        std::uint32_t number = 0;
        for (char c : digits) {
            const int digit = HexValue(c);
            if (digit < 0) Fail("malformed hex(n): type");
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        // The range is checked before the cast, so no other number becomes a ValueType.
        if (number < 1 || number > 4) {
            Fail("value type hex(" + std::string(digits) +
                 ") is not kept by the hive (only 1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY, 4 "
                 "REG_DWORD)");
        }
        return static_cast<ValueType>(number);
    }

    // Comma-separated bytes of two hex digits each; after a comma, a "\" at the end of the
    // line carries the list on to the next line.
    std::vector<std::uint8_t> ParseHexList(std::string_view rest) {
        std::vector<std::uint8_t> bytes;
        rest = TrimLeft(rest);
        // Nothing after the colon is a valid value of zero bytes, and AppendHexList writes empty
        // data the same way.
        if (rest.empty()) return bytes;
        while (true) {
            if (rest.size() < 2 || HexValue(rest[0]) < 0 || HexValue(rest[1]) < 0) {
                Fail("malformed hex list: expected a byte of two hex digits");
            }
            bytes.push_back(static_cast<std::uint8_t>(HexValue(rest[0]) * 16 + HexValue(rest[1])));
            rest = TrimLeft(rest.substr(2));
            if (rest.empty()) return bytes;
            if (rest.front() != ',') Fail("malformed hex list: expected \",\" between bytes");
            rest = TrimLeft(rest.substr(1));
            // The "\" counts only here, after a comma; "01\" fails above for want of a comma, and
            // "hex:\" for want of a first byte.
            if (rest == "\\") {
                if (index_ + 1 >= lines_.size()) {
                    Fail("truncated file: a hex list continues past the end of the file");
                }
                ++index_;
                // Faults from here on name the continuation line, not the line the value began on.
                lineNumber_ = index_ + 1;
                rest = TrimRight(TrimLeft(lines_[index_]));
            }
            // Catches both "01," at the end of a line and a blank continuation line; blank and ";"
            // lines are not skipped inside a list.
            if (rest.empty()) Fail("malformed hex list: a \",\" with no byte after it");
        }
    }

    // Views into the text that ParseRegFile keeps alive.
    std::vector<std::string_view> lines_;
    std::string_view fileName_;
    // Index from 0 of the line being read, moved by Parse and ParseHexList; lineNumber_ must
    // follow it as index_ + 1 for Fail to report the right line.
    std::size_t index_ = 0;
    std::size_t lineNumber_ = 0;
};

// The inverse of ParseQuoted: it escapes just the two characters that function unescapes, so a new
// escape must be added to both.
void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// The UTF-8 form of a REG_SZ when writing it as a quoted text reads back to the same bytes:
// an even size, one NUL at the end and none before, no line breaks or other control
// characters but tab, and no lone surrogates.
std::optional<std::string> PlainText(const std::vector<std::uint8_t>& data) {
    // The terminating NUL alone takes two bytes, so 00 00 is the shortest data that passes, and it
    // gives an empty text.
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    std::u16string wide;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    if (wide.back() != u'\0') return std::nullopt;
    wide.pop_back();
    // The terminator is already gone, so a NUL found here lies inside the text and is rejected as
    // a control character.
    for (char16_t unit : wide) {
        if ((unit < 0x20 && unit != u'\t') || unit == 0x7F) return std::nullopt;
    }
    return Utf16ToUtf8(wide);
}

// lineStart is where the value's line begins in out, so the name and type prefix count towards the
// first line's width, in bytes.
void AppendHexList(std::string& out, std::size_t lineStart, const std::vector<std::uint8_t>& data) {
    const char* digits = "0123456789abcdef";
    std::size_t column = out.size() - lineStart;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t width = i + 1 < data.size() ? 3 : 2;
        // The first byte stays on the first line however long the name is, because the reader
        // takes a "\" only after a comma. A continuation line starts at column 2 and holds 24
        // bytes (2 + 24 * 3 = 74); another with its comma would reach 77, but a final byte without
        // one just fits at 76.
        if (column + width > kWrapColumn && i > 0) {
            out += "\\\n  ";
            column = 2;
        }
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
        if (i + 1 < data.size()) out.push_back(',');
        column += width;
    }
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Data that fits neither the quoted nor the dword form falls through to hex bytes, which keep it
// exactly: 41 00 42 00 as REG_SZ has no final NUL and becomes hex(1):41,00,42,00. After a throw,
// out still holds what was appended before this value.
void AppendValue(std::string& out, const std::string& keyPath, const RegEntry& entry) {
    if (HasLineBreak(entry.name)) {
        throw ToolError("the value name \"" + entry.name + "\" in " + FullKeyName(keyPath) +
                        " holds a line break and cannot be written");
    }
    const std::size_t lineStart = out.size();
    if (entry.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, entry.name);
    }
    out.push_back('=');
    if (!entry.value) {
        out += "-\n";
        return;
    }
    const Value& value = *entry.value;
    if (value.type == ValueType::Sz) {
        if (auto text = PlainText(value.data)) {
            AppendQuoted(out, *text);
            out.push_back('\n');
            return;
        }
    }
    // REG_DWORD data of another size is written as hex(4), since the dword form always reads back
    // as four bytes.
    if (value.type == ValueType::Dword && value.data.size() == 4) {
        char buffer[16];
        // Low byte first: 2c 01 00 00 gives dword:0000012c. The casts come before the shifts so
        // that a high byte of 0x80 or more does not overflow a signed int.
        const std::uint32_t number = static_cast<std::uint32_t>(value.data[0]) |
                                     static_cast<std::uint32_t>(value.data[1]) << 8 |
                                     static_cast<std::uint32_t>(value.data[2]) << 16 |
                                     static_cast<std::uint32_t>(value.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x\n", number);
        out += buffer;
        return;
    }
    if (value.type == ValueType::Binary) {
        out += "hex:";
    } else {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<std::uint32_t>(value.type));
        out += buffer;
    }
    AppendHexList(out, lineStart, value.data);
    out.push_back('\n');
}

}  // namespace

// text must stay a named local here, as the parser's lines point into it until Parse returns.
std::vector<RegSection> ParseRegFile(std::string_view content, std::string_view fileName) {
    const std::string text = DecodeFileText(content, fileName);
    return Parser(text, fileName).Parse();
}

// Built from the two functions below, so writing piece by piece gives the same text.
std::string WriteRegFile(const std::vector<RegSection>& sections) {
    std::string out = RegFileStart();
    for (const auto& section : sections) AppendRegSection(out, section);
    return out;
}

std::string RegFileStart() {
    std::string out(kRegFileHeader);
    out += "\n\n";
    return out;
}

void AppendRegSection(std::string& out, const RegSection& section) {
    if (section.remove) return;
    // Checked before the first append, so a refused key name leaves out unchanged.
    if (HasLineBreak(section.path)) {
        throw ToolError("a key name under " + FullKeyName(section.path) +
                        " holds a line break and cannot be written");
    }
    out.push_back('[');
    out += FullKeyName(section.path);
    out += "]\n";
    // A section without entries still writes its key line, so an empty key is kept when the file
    // is read back.
    for (const auto& entry : section.entries) AppendValue(out, section.path, entry);
    out.push_back('\n');
}

}  // namespace ledgerix::regtool
