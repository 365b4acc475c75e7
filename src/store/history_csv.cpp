/*
 * Turns history rows into CSV text. WriteHistoryCsv walks the rows through History::ForEach,
 * formats each with the helpers above it and gathers the text in one buffer, which goes to the
 * caller's writer once it reaches kPiece. The helpers keep no state and do not depend on the
 * locale, so equal rows give equal text.
 */
#include "store/history_csv.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/datetime.h"

namespace ledgerix {

namespace {

// The day 1970-01-01 counts as in the date-times' count from 30 December 1899.
constexpr std::int64_t kUnixEpochDay = 25569;
constexpr std::int64_t kMsPerDay = 86'400'000;
// What one piece handed to the writer holds before it is handed on.
constexpr std::size_t kPiece = 64 * 1024;

// Zeros go in front of the whole text, sign included, so padded values must not be negative.
void AppendNumber(std::string& out, std::int64_t value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    for (int i = length; i < width; ++i) out.push_back('0');
    out.append(digits, end);
}

}  // namespace

std::string HistoryAmount(double amount) {
    if (!std::isfinite(amount)) return "0.00";
    // Six decimals are more than a log's amount has; the sums' binary noise rounds away.
    // to_chars, unlike printf, writes '.' whatever the process's locale (the program and the
    // tool take theirs from the environment, and ru_RU's decimal point is a comma).
    char text[400];
    // The largest double has 309 digits before the point; with sign, point and six decimals it
    // still fits the buffer.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 6);
    if (error != std::errc()) return "0.00";
    std::string out(text, end);
    const std::size_t point = out.find('.');
    if (point == std::string::npos) return "0.00";
    while (out.size() > point + 3 && out.back() == '0') out.pop_back();
    // A tiny negative amount such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0.00";
    // the sign is dropped.
    if (out == "-0.00") out = "0.00";
    return out;
}

std::string IsoUtcTime(std::int64_t timeMs) {
    std::int64_t days = timeMs / kMsPerDay;
    std::int64_t ms = timeMs % kMsPerDay;
    // Division rounds toward zero, so a moment before 1970 leaves a negative rest. For -1 the day
    // goes from 0 to -1 and the rest becomes 86399999, giving 1969-12-31T23:59:59.999Z.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    DateFromDays(kUnixEpochDay + days, year, month, day);
    std::string out;
    out.reserve(24);
    AppendNumber(out, year, 4);
    out.push_back('-');
    AppendNumber(out, month, 2);
    out.push_back('-');
    AppendNumber(out, day, 2);
    out.push_back('T');
    AppendNumber(out, ms / 3'600'000, 2);
    out.push_back(':');
    AppendNumber(out, ms / 60'000 % 60, 2);
    out.push_back(':');
    AppendNumber(out, ms / 1000 % 60, 2);
    out.push_back('.');
    AppendNumber(out, ms % 1000, 3);
    out.push_back('Z');
    return out;
}

void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

bool WriteHistoryCsv(registry::History& history, std::string_view fromDay, std::string_view toDay,
                     const std::function<bool(std::string_view)>& write) {
    std::string piece;
    // The spare 512 bytes leave room for the row that carries the piece past kPiece.
    piece.reserve(kPiece + 512);
    piece.append(kHistoryCsvHeader);
    piece.append("\r\n");
    bool written = true;
    const bool read = history.ForEach(fromDay, toDay, [&](const registry::HistoryRow& row) {
        piece.append(IsoUtcTime(row.timeMs));
        piece.push_back(',');
        AppendCsvField(piece, row.day);
        piece.push_back(',');
        piece.append(HistoryAmount(row.balance));
        piece.push_back(',');
        piece.append(HistoryAmount(row.change));
        piece.push_back(',');
        piece.append(HistoryAmount(row.debits));
        piece.push_back(',');
        piece.append(HistoryAmount(row.topups));
        piece.push_back(',');
        AppendCsvField(piece, row.paymentDate);
        piece.append("\r\n");
        if (piece.size() >= kPiece) {
            written = write(piece);
            piece.clear();
        }
        // False from the writer ends the walk.
        return written;
    });
    // The remainder goes out even when reading failed, so the output may hold only part of the
    // rows although the result is false. After a refused piece nothing more is written.
    if (written && !piece.empty()) written = write(piece);
    return read && written;
}

}  // namespace ledgerix
