#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

// The details pane sheds its oldest text once it holds more than this many characters.
inline constexpr std::size_t LogPaneLimit = 400000;
inline constexpr std::size_t LogPaneShed = 100000;

// The text of the details pane, as the pane's rule leaves it when every line is appended one at a
// time: a pane holding more than LogPaneLimit characters sheds its first LogPaneShed before the
// next line goes in. Lines are added here at once; the control catches up in pieces, and text
// that would be shed before it reached the control is never put in.
class LogPaneText {
  public:
    // The control holds `length` characters that this text did not put there (a fresh start).
    void Resync(std::size_t length);
    void Add(const std::wstring& line);
    // The control holds exactly this text.
    bool InStep() const;
    std::size_t Length() const;

    // The next change to the control: delete its first `cut` characters, then append `text`, at
    // most `limit` characters of what it still lacks.
    struct Edit {
        std::size_t cut = 0;
        std::wstring text;
    };
    Edit NextEdit(std::size_t limit);

  private:
    void ShedOldest();

    std::size_t control_ = 0; // characters in the control
    std::size_t cut_ = 0;     // of those, how many at its start are gone from the text
    std::wstring pending_;    // text the control still lacks, from pendingStart_
    std::size_t pendingStart_ = 0;
};

// The window's pane and its text: lines go in at once, the control catches up within a time budget
// per call, with its painting held back meanwhile. UI thread only.
class LogPane {
  public:
    void Add(HWND pane, const std::wstring& line);
    // True once the control holds every line added; false when time ran out first.
    bool Feed(HWND pane, double budgetMs);
    bool InStep() const { return text_.InStep(); }

  private:
    LogPaneText text_;
    // Microseconds one character costs the edit control, learnt as the pane fills (Wine's wraps each
    // line with Uniscribe: about half a microsecond a character).
    double microsecondsPerChar_ = 0.7;
};

// Milliseconds from an arbitrary start, for the window's time budgets.
double NowMs();
