#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/balance_column.h"

namespace ledgerix {

// A line that a LF ends (not part of it), with its balance column: the text after the
// line's second column separator, up to the third or the line end; none (null) when the line
// has fewer than two. The byte at balanceEnd is a separator or the LF.
struct FoundLine {
    const char* begin;
    const char* end;
    const char* balance;
    const char* balanceEnd;
};

namespace log_scan_detail {

inline constexpr unsigned kBlock = 64;

// For the 64 bytes at `p`: a bit for every column separator and for every line feed, byte i
// at bit i.
inline void MarkBlock(const char* p, std::uint64_t& separators, std::uint64_t& feeds) {
    separators = 0;
    feeds = 0;
#if defined(__SSE2__)
    const __m128i separator = _mm_set1_epi8(kLogColumnSeparator);
    const __m128i feed = _mm_set1_epi8('\n');
    for (unsigned part = 0; part < kBlock / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
        const unsigned shift = part * 16;
        feeds |=
            std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))}
            << shift;
        separators |= std::uint64_t{static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separator)))}
                      << shift;
    }
#else
    for (unsigned i = 0; i < kBlock; ++i) {
        feeds |= std::uint64_t{p[i] == '\n'} << i;
        separators |= std::uint64_t{p[i] == kLogColumnSeparator} << i;
    }
#endif
}

// The balance column of the line from `begin` to `end`, found the plain way.
inline FoundLine PlainLine(const char* begin, const char* end) {
    const char* const balance = AfterLogSeparators(begin, end, 2);
    return {begin, end, balance, balance == nullptr ? nullptr : FindLogSeparator(balance, end)};
}

}  // namespace log_scan_detail

// Walks the LF-ended lines of a text that holds no CR and hands them out in order, in
// batches, to onLines(const FoundLine* lines, unsigned count). Returns where the text's last
// line begins: the text after its last LF, which no LF ends yet.
//
// Bit masks of the separators and line feeds, made 64 bytes at a time, give every line's
// columns at once, with no search for each line end and no scan of its bytes. The lines of
// some blocks are found first and then handed out together: a loop that did both at once
// would hold too few lines in flight for the processor to overlap their work, and the
// receiver can keep what it carries from line to line in registers for a whole batch.
template <typename OnLines>
const char* ScanLogLines(const char* const begin, const char* const end, OnLines&& onLines) {
    using namespace log_scan_detail;
    constexpr unsigned kBatch = 128;
    FoundLine found[kBatch + kBlock];  // a batch, and the most lines one more block can end
    unsigned count = 0;
    const char* line = begin;
    // The separators of the block before and of this one: a line of fewer than 64 bytes that
    // ends in this block began in one of the two.
    std::uint64_t before = 0;
    std::uint64_t separators = 0;
    const char* block = begin;
    for (; static_cast<std::size_t>(end - block) >= kBlock; block += kBlock) {
        std::uint64_t feeds;
        before = separators;
        MarkBlock(block, separators, feeds);
        for (; feeds != 0; feeds &= feeds - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(feeds));
            const char* const lineEnd = block + at;
            const auto length = static_cast<std::size_t>(lineEnd - line);
            if (length < kBlock) {
                // The line's separators: the bits from the line's start, `shift` bytes into
                // the block before, up to its end. Without a branch: which of the two blocks
                // a line starts in is a coin toss.
                const auto shift = static_cast<unsigned>(kBlock + at - length);
                const bool inThis = shift >= kBlock;
                const std::uint64_t low = inThis ? separators : before;
                const std::uint64_t high = inThis ? 0 : separators;
                const unsigned bits = shift % kBlock;
                std::uint64_t mask = ((low >> bits) | ((high << 1) << (kBlock - 1 - bits))) &
                                     ((std::uint64_t{1} << length) - 1);
                mask &= mask - 1;  // the first separator
                if (mask == 0) {
                    found[count++] = {line, lineEnd, nullptr, nullptr};
                } else {
                    const char* const balance = line + std::countr_zero(mask) + 1;
                    mask &= mask - 1;
                    found[count++] = {line, lineEnd, balance,
                                      mask == 0 ? lineEnd : line + std::countr_zero(mask)};
                }
            } else {
                found[count++] = PlainLine(line, lineEnd);
            }
            line = lineEnd + 1;
        }
        if (count >= kBatch) {
            onLines(static_cast<const FoundLine*>(found), count);
            count = 0;
        }
    }
    // The last bytes, fewer than a block: fewer lines than a block holds.
    while (const auto* const lineEnd = static_cast<const char*>(
               std::memchr(line, '\n', static_cast<std::size_t>(end - line)))) {
        found[count++] = PlainLine(line, lineEnd);
        line = lineEnd + 1;
    }
    if (count > 0) onLines(static_cast<const FoundLine*>(found), count);
    return line;
}

}  // namespace ledgerix
