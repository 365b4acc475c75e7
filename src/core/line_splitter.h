#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/log_scan.h"

namespace ledgerix {

// Cuts an 8-bit text, fed in pieces of any size, into lines. A line ends with LF, CR or CR LF
// (the end is not part of the line); a byte 0x1A ends the text. The text yields at least one
// line: an empty text is one empty line, and a text that ends with a line end has no empty
// line after it. A line is held (once) only while it spans pieces.
//
// A splitter may be given a length and a way to shorten a line: then a line longer than that
// is handed out shortened, and only so much of it is ever held, however long it is. The
// shortening must keep a prefix of what it keeps, so that shortening a line's start and then
// the rest gives what shortening the whole line gives, and must leave less than the length.
class LineSplitter {
  public:
    static constexpr char kEndOfText = '\x1A';
    using Shorten = void (*)(std::string& line);

    LineSplitter() = default;
    LineSplitter(std::size_t longLine, Shorten shorten) : longLine_(longLine), shorten_(shorten) {}

    // Hands every line completed by `piece` to onLine(std::string_view), in order. A line
    // handed out stays valid until the next call of Feed or Finish; one that is not a view
    // into `piece` (put together from pieces, or shortened) only until the next line. Returns
    // how many bytes of `piece` the text took: all of them, or those up to and with a 0x1A
    // (none once the text has ended).
    template <typename OnLine>
    std::size_t Feed(std::string_view piece, OnLine&& onLine) {
        const Text text = Begin(piece);
        if (text.taken != 0) SplitFrom(text.begin, text.end, text.anyCr, onLine);
        return text.taken;
    }

    // Feed for a log reader that wants each line's balance column. The lines that lie whole
    // in `piece` are handed out in batches, as ScanLogLines finds them, to
    // onLine.Columns(const FoundLine* lines, unsigned count, std::size_t longLine, general),
    // which must hand every line longer than longLine to general(const FoundLine&) in its
    // turn: it is then shortened and handed to onLine(line). Any other line (put together
    // from pieces, or in a piece with a CR) goes to onLine(line). The lines, and their order,
    // are those that Feed hands out.
    template <typename OnLine>
    std::size_t FeedColumns(std::string_view piece, OnLine&& onLine) {
        const Text text = Begin(piece);
        if (text.taken == 0) return 0;
        if (text.anyCr) {
            SplitFrom(text.begin, text.end, true, onLine);
            return text.taken;
        }
        const char* p = text.begin;
        if (!pending_.empty()) {
            // The first line continues the held one: it is put together the usual way.
            const auto* stop = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(text.end - p)));
            if (stop == nullptr) {
                Hold(p, text.end);
                return text.taken;
            }
            Emit(p, stop, onLine);
            p = stop + 1;
        }
        const auto general = [&](const FoundLine& line) { Emit(line.begin, line.end, onLine); };
        const auto onLines = [&](const FoundLine* lines, unsigned count)
            __attribute__((always_inline)) {
            anyLine_ = true;
            onLine.Columns(lines, count, longLine_, general);
        };
        const char* const rest = ScanLogLines(p, text.end, onLines);
        Hold(rest, text.end);
        return text.taken;
    }

    // After the last piece: the last line when it has no line end, or the one empty line of
    // an empty text. The line stays valid for the life of the splitter.
    template <typename OnLine>
    void Finish(OnLine&& onLine) {
        if (!pending_.empty() || !anyLine_) {
            anyLine_ = true;
            TakePending();
            onLine(std::string_view(assembled_));
        }
    }

    // True once a 0x1A byte was seen: nothing after it is text.
    bool Ended() const { return ended_; }

    // The last line so far while no line end has ended it: how many bytes of the text it
    // took (none when there is no such line), and the line as Finish would hand it out
    // (shortened when long), whatever the pieces it came in.
    std::size_t OpenLineBytes() const { return pendingBytes_; }
    std::string OpenLine() const {
        std::string line = pending_;
        if (pendingShortened_ || line.size() > longLine_) shorten_(line);
        return line;
    }

  private:
    // What of a piece is text: nothing from a 0x1A on, and not a LF that ends the CR which
    // ended the last piece.
    struct Text {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool anyCr = false;     // a CR stands between begin and end
        std::size_t taken = 0;  // the bytes of the piece the text takes (with a 0x1A); none
                                // when nothing of it is text
    };

    // What every piece goes through first.
    Text Begin(std::string_view piece) {
        Text text;
        if (ended_ || piece.empty()) return text;
        text.taken = piece.size();
        if (const void* eot = std::memchr(piece.data(), kEndOfText, piece.size())) {
            piece = piece.substr(
                0, static_cast<std::size_t>(static_cast<const char*>(eot) - piece.data()));
            ended_ = true;
            text.taken = piece.size() + 1;
        }
        text.begin = piece.data();
        text.end = text.begin + piece.size();
        if (afterCr_ && text.begin != text.end) {
            if (*text.begin == '\n') ++text.begin;
            afterCr_ = false;
        }
        // Most logs have no CR at all: then the line ends are found the fast ways.
        text.anyCr = std::memchr(text.begin, '\r',
                                 static_cast<std::size_t>(text.end - text.begin)) != nullptr;
        return text;
    }

    template <typename OnLine>
    void SplitFrom(const char* p, const char* const end, const bool anyCr, OnLine& onLine) {
        const char* lineStart = p;
        while (p != end) {
            const char* stop;
            if (anyCr) {
                stop = p;
                while (stop != end && *stop != '\n' && *stop != '\r') ++stop;
                if (stop == end) break;
            } else {
                stop = static_cast<const char*>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (stop == nullptr) break;
            }
            Emit(lineStart, stop, onLine);
            p = stop + 1;
            if (*stop == '\r') {
                if (p == end) {
                    afterCr_ = true;
                } else if (*p == '\n') {
                    ++p;
                }
            }
            lineStart = p;
        }
        Hold(lineStart, end);
    }

    // The start of a line that continues in the next piece.
    void Hold(const char* begin, const char* end) {
        if (begin == end) return;
        pending_.append(begin, end);
        pendingBytes_ += static_cast<std::size_t>(end - begin);
        if (pending_.size() > longLine_) {
            shorten_(pending_);
            pendingShortened_ = true;
        }
    }

    template <typename OnLine>
    void Emit(const char* begin, const char* end, OnLine& onLine) {
        anyLine_ = true;
        const auto size = static_cast<std::size_t>(end - begin);
        if (pending_.empty() && size <= longLine_) {
            onLine(std::string_view(begin, size));
        } else {
            // Only the first line of a piece can continue the last one: the assembled line
            // lasts until the next piece.
            pending_.append(begin, end);
            TakePending();
            onLine(std::string_view(assembled_));
        }
    }

    // The held line, shortened when it is a long one, moved to assembled_.
    void TakePending() {
        if (pendingShortened_ || pending_.size() > longLine_) shorten_(pending_);
        pendingShortened_ = false;
        pendingBytes_ = 0;
        assembled_.swap(pending_);
        pending_.clear();
    }

    std::string pending_;           // the start of a line that continues in the next piece
    std::size_t pendingBytes_ = 0;  // the bytes of the text that pending_ was made from
    std::string assembled_;         // the last line put together from pieces
    std::size_t longLine_ = static_cast<std::size_t>(-1);
    Shorten shorten_ = nullptr;
    bool pendingShortened_ = false;  // pending_ was shortened: the whole line will be too
    bool anyLine_ = false;
    bool afterCr_ = false;  // the last piece ended with CR: a LF in front of the next is its end
    bool ended_ = false;
};

}  // namespace ledgerix
