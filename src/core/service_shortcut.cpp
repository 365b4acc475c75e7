/*
 * Composes the autostart shortcut's content and finds the folder it belongs in. ReadStartUpValue
 * reports what is stored without judging the path; IsUsableStartUpFolder is the separate test to
 * make before using it.
 */
#include "core/service_shortcut.h"

#include <optional>

#include "platform/codepage.h"

namespace ledgerix {

std::string ServiceShortcutLine(std::string_view executable) {
    std::string line;
    // The 15 extra bytes are 3 before the path and 12 after it, CR LF included.
    line.reserve(executable.size() + 15);
    line += "0#\"";
    line += executable;
    line += "\" /service\r\n";
    return line;
}

StartUpValue ReadStartUpValue(const registry::Hive& hive, const CodePage& codePage) {
    StartUpValue result;
    const std::optional<registry::KeyId> key = hive.OpenKey(kShellFoldersKey);
    // A missing key or value both leave the initial kind, Absent.
    if (!key) return result;
    const std::optional<registry::Value> value = hive.QueryValue(*key, kStartUpValue);
    if (!value) return result;
    if (value->type != registry::ValueType::Sz && value->type != registry::ValueType::ExpandSz) {
        result.kind = StartUpValue::Kind::NotText;
        return result;
    }
    const std::optional<std::u16string> text = registry::DecodeSz(value->data);
    if (!text) {
        result.kind = StartUpValue::Kind::BadText;
        return result;
    }
    result.kind = StartUpValue::Kind::Text;
    result.folder = codePage.FromUtf16(*text);
    return result;
}

bool IsUsableStartUpFolder(const std::string& folder) {
    // A std::string can hold a NUL in its middle, hence the search.
    return !folder.empty() && folder.front() == '/' && folder.find('\0') == std::string::npos;
}

}  // namespace ledgerix
