#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/amount_parse.h"
#include "core/columns.h"
#include "core/line_splitter.h"
#include "core/log_file.h"
#include "core/log_reading.h"
#include "core/main_form_ops.h"
#include "core/shared_state.h"
#include "platform/locale_info.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr char kColumnSeparator = ' ';
constexpr std::int32_t kBalanceColumn = 2;
constexpr std::int32_t kDateColumn = 3;

const LogLineObserver* lineObserver = nullptr;

// The balance state as a reading moves it; it becomes the process's state only when the
// reading completes.
//
// Line by line, every line first sets the previous balance to the current one, and a line
// whose balance converts then sets the current balance and the date. So after a run of lines
// the current balance comes from the last line that converts, and the previous one from the
// last line before the run's last line that converts (either keeps its value when there is
// none). The lines of each piece read are gathered and settled that way from the back, which
// converts only the few lines that decide the result.
struct BalanceScan {
    char decimal;
    StartupSeparators separators;
    double current;
    double previous;
    std::string date;
    std::vector<std::string_view> lines;  // valid until the next piece

    void operator()(std::string_view line) {
        if (lineObserver != nullptr) (*lineObserver)(line);
        lines.push_back(line);
    }

    std::optional<double> Balance(std::string_view line) const {
        return ParseBalanceText(ColumnView(line, kColumnSeparator, kBalanceColumn), decimal,
                                separators);
    }

    void Settle() {
        if (lines.empty()) return;
        const std::string_view last = lines.back();
        double before = current;
        std::optional<std::string_view> beforeDate;
        for (std::size_t i = lines.size() - 1; i-- > 0;) {
            if (const std::optional<double> amount = Balance(lines[i])) {
                before = *amount;
                beforeDate = ColumnView(lines[i], kColumnSeparator, kDateColumn);
                break;
            }
        }
        previous = before;
        if (const std::optional<double> amount = Balance(last)) {
            current = *amount;
            date.assign(ColumnView(last, kColumnSeparator, kDateColumn));
        } else {
            current = before;
            if (beforeDate) date.assign(*beforeDate);
        }
        lines.clear();
    }
};

}  // namespace

ScopedLogLineObserver::ScopedLogLineObserver(LogLineObserver observer)
    : observer_(std::move(observer)), previous_(lineObserver) {
    lineObserver = &observer_;
}

ScopedLogLineObserver::~ScopedLogLineObserver() {
    lineObserver = previous_;
}

LogReading ReadBalanceLog(const std::string& path) {
    // The separator of the user's locale is asked once per reading, before the log is opened.
    const char decimal = TheLocale().DecimalSeparator();

    LogFile file;
    if (!file.Open(path)) return {LogReadOutcome::Unavailable, false};
    if (file.TryLock() == LogFile::Lock::Busy) return {LogReadOutcome::Busy, false};

    BalanceScan scan{decimal, StartupFormat, CurrentBalance, PreviousBalance, PaymentDateText, {}};
    LineSplitter splitter;
    const auto buffer = std::make_unique<char[]>(kReadBuffer);
    std::int64_t consumed = 0;
    while (true) {
        const long n = file.Read(buffer.get(), kReadBuffer);
        if (n < 0) return {LogReadOutcome::ReadError, false};
        if (n == 0) break;
        consumed += n;
        // After a 0x1A the rest is read only to be removed with the text before it.
        splitter.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)), scan);
        scan.Settle();
    }
    splitter.Finish(scan);
    scan.Settle();

    PreviousBalance = scan.previous;
    CurrentBalance = scan.current;
    PaymentDateText = std::move(scan.date);
    BalanceChange = PreviousBalance - CurrentBalance;

    bool emptied = false;
    // A log that cannot be changed (read-only, say) keeps its lines; the change stands.
    if (BalanceChange != 0.0) emptied = file.RemoveFront(consumed);
    return {LogReadOutcome::Completed, emptied};
}

void TMainFormOps::read_current_previous_balance(const std::string& path) {
    ReadBalanceLog(path);
}

}  // namespace ledgerix
