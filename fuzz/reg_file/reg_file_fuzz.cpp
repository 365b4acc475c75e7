// Reads arbitrary bytes as a .reg file for import and checks what must hold for every input:
// a refusal is one line; what is read holds no name the hive or the file format cannot keep;
// and what is read, written out as export writes it, reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reg_file.h"
#include "tool_error.h"

namespace {

using ledgerix::regtool::RegSection;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "reg file: %s\n", what);
        std::abort();
    }
}

bool IsOneLine(std::string_view message) {
    return message.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

bool Keepable(std::string_view name) {
    return name.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::vector<RegSection> sections;
    try {
        sections = ledgerix::regtool::ParseRegFile(content, "fuzz.reg");
    } catch (const ledgerix::regtool::ToolError& error) {
        const std::string_view message = error.what();
        Check(message.rfind("fuzz.reg:", 0) == 0, "a refusal that does not name the file");
        Check(IsOneLine(message), "a refusal on more than one line");
        return 0;
    }
    std::vector<RegSection> kept;
    for (const auto& section : sections) {
        Check(Keepable(section.path), "a key name the hive or the file cannot keep");
        if (section.remove) {
            Check(!section.path.empty(), "the root key removed");
            Check(section.entries.empty(), "values under a key being removed");
            continue;
        }
        for (const auto& entry : section.entries) {
            Check(Keepable(entry.name), "a value name the hive or the file cannot keep");
        }
        kept.push_back(section);
    }
    std::string text;
    try {
        text = ledgerix::regtool::WriteRegFile(kept);
    } catch (const ledgerix::regtool::ToolError&) {
        Check(false, "what was read cannot be written back");
    }
    try {
        Check(ledgerix::regtool::ParseRegFile(text, "again.reg") == kept,
              "what was written reads back different");
    } catch (const ledgerix::regtool::ToolError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Check(false, "what was written cannot be read back");
    }
    return 0;
}
