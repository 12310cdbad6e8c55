#pragma once
#include <cstring>
#include <string>
#include <string_view>

// Splits a child's output into lines as it arrives: LF and CR both end a line and empty lines are
// dropped. Each byte is looked at once, however a line is spread over the chunks, and a line
// longer than MaxLine is cut at a character boundary, marked with CutMark, and handed on at once;
// the rest of it, up to its end, is dropped. Memory stays bounded by MaxLine whatever the child
// prints, and the string handed on is reused from line to line.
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
            Keep(bytes.substr(0, end), emit);
            if (skipping_)
                skipping_ = false;
            else if (!line_.empty())
                emit(static_cast<const std::string&>(line_));
            line_.clear();
            bytes.remove_prefix(end + 1);
        }
    }

    // Once the child has closed its output: the unterminated last line, if there is one.
    template <class Emit> void Finish(Emit&& emit) {
        if (!skipping_ && !line_.empty()) emit(static_cast<const std::string&>(line_));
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
    static size_t LineEnd(std::string_view bytes) {
        const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
        size_t limit = lf ? size_t(static_cast<const char*>(lf) - bytes.data()) : bytes.size();
        const void* cr = std::memchr(bytes.data(), '\r', limit);
        if (cr) return size_t(static_cast<const char*>(cr) - bytes.data());
        return lf ? limit : std::string_view::npos;
    }

    // Part of the current line: kept up to one byte past the limit, which shows that it is too long.
    template <class Emit> void Keep(std::string_view part, Emit& emit) {
        if (skipping_ || part.empty()) return;
        size_t room = MaxLine + 1 - line_.size();
        line_.append(part.data(), part.size() < room ? part.size() : room);
        if (line_.size() <= MaxLine) return;
        line_.resize(CutAt(line_));
        line_ += CutMark;
        emit(static_cast<const std::string&>(line_));
        line_.clear();
        skipping_ = true;
    }

    std::string line_;
    bool skipping_ = false;
};
