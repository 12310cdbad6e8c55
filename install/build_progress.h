#pragma once

// How a build line counts its phase's progress: "[done/total]" (the compile's counters) or "  45%".
enum class CountKind { StepCounter, Percentage };

// The build's share of the console's figure, handed out to the build's counted phases as they come.
// The build doesn't say how many phases it has, so none of them may take the slice to its end (that
// is "progress 1 Built"'s alone): each phase starts where the last one stopped and takes a share of
// what is left, a step-counter phase (the long compile) the most.
class BuildPhases {
  public:
    // The stage's fraction (0 to 1) for a percentage of the current phase. A count of the other kind,
    // or one lower than the phase's last, begins the next phase.
    double Fraction(CountKind kind, int percent);

  private:
    bool started_ = false;
    CountKind kind_ = CountKind::Percentage;
    int percent_ = 0;
    double start_ = 0;
    double share_ = 0;
    double reached_ = 0;
};
