#include "install/build_progress.h"

#include <algorithm>
#include <cmath>

// Shares of what is left: the compile usually takes most of a build's time; a percentage phase
// (generating code, extracting the disc) less.
static double ShareOf(CountKind kind) {
    return kind == CountKind::StepCounter ? 0.75 : 1.0 / 3.0;
}

double BuildPhases::Fraction(CountKind kind, int percent) {
    percent = std::clamp(percent, 0, 100);
    if (!started_ || kind != kind_ || percent < percent_) {
        started_ = true;
        kind_ = kind;
        start_ = reached_;
        share_ = ShareOf(kind) * (1.0 - start_);
    }
    percent_ = percent;
    // What is left halves with every phase; after dozens of them a double would round up to the end.
    reached_ = std::clamp(start_ + share_ * percent / 100.0, reached_, std::nextafter(1.0, 0.0));
    return reached_;
}
