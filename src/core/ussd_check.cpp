/*
 * Turns a check's result into lines of text and back. Every value passes through Escape on its way
 * out, so a raw tab or line feed in the output is a separator; the reader therefore cuts at the
 * raw ones first and unescapes afterwards. Empty or zero details are not written and read back as
 * their defaults.
 */
#include "core/ussd_check.h"

#include <charconv>

namespace ledgerix {

namespace {

std::string Escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and stays as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            // Covers the doubled backslash, and drops the backslash before a letter that has no
            // meaning here.
            default:
                out += value[i];
        }
    }
    return out;
}

void Field(std::string& out, std::string_view name, const std::string& value) {
    out.append(name).append("\t").append(Escape(value)).append("\n");
}

}  // namespace

std::string FormatUssdCheck(const UssdCheck& check) {
    std::string out;
    if (check.code) Field(out, "code", *check.code);
    if (check.reply) Field(out, "reply", *check.reply);
    if (check.amount) Field(out, "amount", *check.amount);
    if (check.date) Field(out, "date", *check.date);
    // The details go out only with a failure; the request in detail.code has no line of its own,
    // since the "code" line carries it.
    if (check.failure) {
        Field(out, "failure", std::string(UssdFailureName(*check.failure)));
        const UssdFailureDetail& detail = check.detail;
        if (!detail.operatorName.empty()) Field(out, "operator", detail.operatorName);
        if (!detail.operatorCode.empty()) Field(out, "operatorcode", detail.operatorCode);
        if (detail.timeoutMs != 0) Field(out, "timeout", std::to_string(detail.timeoutMs));
        if (!detail.detail.empty()) Field(out, "detail", detail.detail);
    }
    return out;
}

UssdCheck ParseUssdCheck(std::string_view text) {
    UssdCheck check;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without its line feed is still read: the view is then emptied, which ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, tab);
        // Only the first tab splits the line, so a later raw one stays in the value. When a name
        // comes twice, the later line wins.
        const std::string value = Unescape(line.substr(tab + 1));
        if (name == "code") {
            check.code = value;
            // Kept in the detail too, because the failure texts take the request from there.
            check.detail.code = value;
        } else if (name == "reply") {
            check.reply = value;
        } else if (name == "amount") {
            check.amount = value;
        } else if (name == "date") {
            check.date = value;
        } else if (name == "failure") {
            // A name not in the table still counts as a failure, so it is not mistaken for a
            // success.
            check.failure = UssdFailureFromName(value).value_or(UssdFailure::Other);
        } else if (name == "operator") {
            check.detail.operatorName = value;
        } else if (name == "operatorcode") {
            check.detail.operatorCode = value;
        } else if (name == "timeout") {
            long long ms = 0;
            // Text without leading digits, or a number too large, leaves 0; characters after the
            // digits are ignored, so "30x" gives 30.
            std::from_chars(value.data(), value.data() + value.size(), ms);
            check.detail.timeoutMs = ms;
        } else if (name == "detail") {
            check.detail.detail = value;
        }
    }
    return check;
}

}  // namespace ledgerix
