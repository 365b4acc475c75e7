// Reads arbitrary file contents as the dialer's log and checks what must hold for every
// input: the lines the reading takes, the balance state it leaves and what it does to the file.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount_parse.h"
#include "core/column_split.h"
#include "core/line_splitter.h"
#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "store/log_reader.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "log reader: %s\n", what);
        std::abort();
    }
}

// The log every input is written to, in a folder of this process's own that goes at exit.
// Both names live for the whole run (exit handlers run after static objects are gone).
const std::string& LogPath() {
    static const std::string* folder = [] {
        // Memory-backed when there is such a folder: most of a run is file work.
        std::error_code ignored;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        auto* name = new std::string((base / "ledgerix-fuzz-XXXXXX").string());
        Check(::mkdtemp(name->data()) != nullptr, "no temporary folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return name;
    }();
    static const std::string* path = new std::string(*folder + "/kam.log");
    return *path;
}

void WriteLog(std::string_view bytes) {
    const int fd = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot create the log");
    Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "cannot write the log");
    ::close(fd);
}

std::string ReadLog() {
    std::string bytes;
    const int fd = ::open(LogPath().c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "cannot open the log again");
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

std::vector<std::string> SplitInPieces(std::string_view text, std::size_t piece) {
    std::vector<std::string> lines;
    ledgerix::LineSplitter splitter(ledgerix::kLongLogLine, ledgerix::ShortenLogLine);
    auto collect = [&](std::string_view line) { lines.emplace_back(line); };
    for (std::size_t at = 0; at < text.size(); at += piece)
        splitter.Feed(text.substr(at, piece), collect);
    splitter.Finish(collect);
    return lines;
}

// The lines of a text, cut the plain way: LF, CR or CR LF end a line; at least one line, and
// no empty line after a last line end.
std::vector<std::string> PlainLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = true;  // a line has begun (the text's first, or one after a line end)
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            open = false;
        } else {
            line += c;
            open = true;
        }
    }
    if (open && (!line.empty() || lines.empty())) lines.push_back(line);
    return lines;
}

// The reading, done the plain way on whole lines: the text up to the first 0x1A, every line
// whose balance converts walked from the held balance.
struct Expected {
    double current = 0.0;
    double debits = 0.0;
    bool moved = false;
    bool anyGood = false;
    std::string date;
};

Expected LineByLine(const std::vector<std::string>& lines, double start, std::string date,
                    char decimal, ledgerix::Separators separators) {
    Expected state;
    state.current = start;
    state.date = std::move(date);
    for (const std::string& line : lines) {
        const auto amount =
            ledgerix::ParseBalanceText(ledgerix::ColumnText(line, ' ', 2), decimal, separators);
        if (!amount) continue;
        state.anyGood = true;
        if (*amount < state.current) state.debits += state.current - *amount;
        if (*amount != state.current) state.moved = true;
        state.current = *amount;
        state.date = ledgerix::ColumnText(line, ' ', 3).substr(0, ledgerix::kMaxDateText);
    }
    return state;
}

}  // namespace

// Byte 0: bit 0 the locale's decimal separator, bit 1 the startup separators, bits 2-4 the
// piece size for the splitter cross-check; the rest is the file. A last line that neither a
// line end nor a 0x1A ends is left by the first reading and taken by a second one a poll later;
// the bytes before it wait in the log with it, as do those before a rest that ends inside a
// line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static ledgerix::fakes::FakePlatform* platform = new ledgerix::fakes::FakePlatform;
    platform->locale.decimal = (data[0] & 1) != 0 ? ',' : '.';
    const ledgerix::Separators separators =
        (data[0] & 2) != 0 ? ledgerix::Separators{',', ' '} : ledgerix::Separators{'.', ','};
    const std::size_t piece = 1 + ((data[0] >> 2) & 7);
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t eot = content.find('\x1A');
    const std::string_view text = content.substr(0, eot);
    const std::size_t lastEnd = text.find_last_of("\r\n");
    const std::size_t openFrom = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    const bool open = eot == std::string_view::npos && openFrom < text.size();

    ledgerix::BalanceState balance;
    balance.current = 5.0;
    WriteLog(content);

    // The lines of the text in pieces, and the plain way; the first reading takes them but an
    // open last line (and so no line at all when that is the whole text).
    std::vector<std::string> pieces = SplitInPieces(text, piece);
    std::vector<std::string> plain = PlainLines(text);
    Check(pieces.size() == plain.size(), "another number of lines than the plain way");
    std::vector<std::string> openPieces;
    std::vector<std::string> openPlain;
    if (open) {
        openPieces.push_back(pieces.back());
        openPlain.push_back(plain.back());
        pieces.pop_back();
        plain.pop_back();
    }

    struct Step {
        std::vector<std::string> pieces;  // the lines the reading takes
        std::vector<std::string> plain;   // and the same cut the plain way
        std::string left;                 // the log after it when it took a good line or 0x1A
    };
    std::vector<Step> steps;
    steps.reserve(2);  // a step is looked at while the next one is added
    // A run of 0x1A is one end of text.
    std::size_t restFrom = eot == std::string_view::npos ? content.size() : eot;
    while (restFrom < content.size() && content[restFrom] == '\x1A') ++restFrom;
    const std::string rest(content.substr(restFrom));
    const char restEnd = rest.empty() ? '\n' : rest.back();
    const bool cutWaits = open || (restEnd != '\n' && restEnd != '\r' && restEnd != '\x1A');
    steps.push_back({pieces, plain, cutWaits ? std::string(content) : rest});

    double held = 5.0;
    std::string date = ledgerix::kNoData;
    std::string file(content);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        std::vector<std::string> lines;
        ledgerix::LogReading reading;
        reading = ledgerix::ReadBalanceLog(
            {LogPath(), LogPath() + "-cut"}, balance,
            static_cast<std::int64_t>(i) * ledgerix::kTailSettleMs, separators, platform->locale,
            {}, [&](std::string_view line) { lines.emplace_back(line); });
        Check(reading.outcome == ledgerix::LogReadOutcome::Completed,
              "the reading did not complete");
        for (const std::string& line : lines) {
            Check(line.find_first_of("\r\n\x1A") == std::string::npos, "a line holds a line end");
            Check(line.size() <= ledgerix::kLongLogLine, "a line longer than is kept");
        }
        Check(lines == step.pieces, "the lines depend on the pieces");
        const Expected expected =
            LineByLine(step.plain, held, date, platform->locale.decimal, separators);
        Check(balance.current == expected.current, "the balance differs");
        Check(balance.previous == held, "the previous balance is not the held one");
        Check(balance.paymentDateText == expected.date, "the date differs");
        Check(reading.debits == expected.debits, "the debits differ");
        Check(reading.moved == expected.moved, "moved differs");
        Check(std::isfinite(balance.current), "a balance that is not finite");
        Check(balance.change == balance.previous - balance.current,
              "the change is not the difference");
        const bool takes = expected.anyGood || (i == 0 && eot != std::string_view::npos);
        Check(reading.emptied == (takes && (i > 0 || !cutWaits)),
              "emptied when nothing was taken, or kept when it was");
        if (takes) file = step.left;
        Check(ReadLog() == file, "the file was changed wrongly");
        held = expected.current;
        date = expected.date;

        // The open last line is taken by the next reading: alone when the bytes before it
        // were kept (it reads on after them), else with all the lines before it again.
        if (i == 0 && open) {
            Step next{openPieces, openPlain, std::string()};
            if (!takes) {
                next.pieces.insert(next.pieces.begin(), pieces.begin(), pieces.end());
                next.plain.insert(next.plain.begin(), plain.begin(), plain.end());
            }
            steps.push_back(std::move(next));
        }
    }
    return 0;
}
