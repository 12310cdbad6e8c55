#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Splits a child's output into lines as it arrives: LF and CR both end a line and empty lines are
// dropped. Each byte is looked at once, however a line is spread over the chunks, and a line
// longer than MaxLine is cut at a character boundary, marked with CutMark, and handed on at once;
// the rest of it, up to its end, is dropped. Memory stays bounded by MaxLine whatever the child
// prints. A line that lies within one chunk is handed on as a view of it; one spread over chunks
// is gathered in a string reused from line to line. Either view lasts until the handler returns.
class OutputLines {
  public:
    static constexpr size_t MaxLine = 64 * 1024;
    static constexpr std::string_view CutMark = " [...]";

    template <class Emit> void Add(std::string_view bytes, Emit&& emit) {
        while (!bytes.empty()) {
            size_t end = LineEnd(bytes);
            if (end == std::string_view::npos) {
                Keep(bytes, emit);
                return;
            }
            if (line_.empty() && !skipping_ && end <= MaxLine) {
                if (end > 0) emit(bytes.substr(0, end));
            } else {
                Keep(bytes.substr(0, end), emit);
                if (skipping_)
                    skipping_ = false;
                else if (!line_.empty())
                    emit(std::string_view(line_));
                line_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }

    // Once the child has closed its output: the unterminated last line, if there is one.
    template <class Emit> void Finish(Emit&& emit) {
        if (!skipping_ && !line_.empty()) emit(std::string_view(line_));
        line_.clear();
        skipping_ = false;
    }

    // Where a line of more than MaxLine bytes is cut: at MaxLine, or before the UTF-8 character that
    // MaxLine would split.
    static size_t CutAt(std::string_view line) {
        size_t cut = MaxLine;
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80;
             ++back)
            --cut;
        return cut;
    }

  private:
    // The first CR or LF, looked for eight bytes at a time: a build prints long runs of plain
    // text, and the C runtime's memchr under Wine looks at one byte at a time. A word's test marks
    // every byte that is either, and may mark bytes after such a byte but never before one: on a
    // little-endian machine (every Windows one) the lowest mark is the first line end.
    static size_t LineEnd(std::string_view bytes) {
        constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const char* p = bytes.data();
        const size_t n = bytes.size();
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t lf = word ^ (ones * '\n'), cr = word ^ (ones * '\r');
            const std::uint64_t ends = (((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs;
            if (ends) return i + size_t(std::countr_zero(ends)) / 8;
        }
        for (; i < n; ++i)
            if (p[i] == '\n' || p[i] == '\r') return i;
        return std::string_view::npos;
    }

    // Part of the current line: kept up to one byte past the limit, which shows that it is too long.
    template <class Emit> void Keep(std::string_view part, Emit& emit) {
        if (skipping_ || part.empty()) return;
        size_t room = MaxLine + 1 - line_.size();
        line_.append(part.data(), part.size() < room ? part.size() : room);
        if (line_.size() <= MaxLine) return;
        line_.resize(CutAt(line_));
        line_ += CutMark;
        emit(std::string_view(line_));
        line_.clear();
        skipping_ = true;
    }

    std::string line_;
    bool skipping_ = false;
};
