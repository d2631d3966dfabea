#pragma once

#include <algorithm>

// A change made at a word's two edges, heard where the word starts and ends
// (its first and last 50 ms of sound, as the measures of a join read them),
// and fading to none between them; on a short word the start's change leads
// straight into the end's.
class EdgeBlend {
public:
    static constexpr double HeldSeconds = 0.05;
    static constexpr double FadingSeconds = 0.10;

    // The sound the edges belong to lies between firstSeconds and lastSeconds.
    EdgeBlend(double firstSeconds, double lastSeconds, double atStart, double atEnd)
        : FFirst(firstSeconds)
        , FLast(lastSeconds)
        , FStart(atStart)
        , FEnd(atEnd)
    {
        const double span = std::max(0.0, lastSeconds - firstSeconds);
        FHeld = std::min(HeldSeconds, span / 4);
        FFading = std::min(FadingSeconds, span - 2 * FHeld);
    }

    double At(double seconds) const
    {
        if (FFading <= 0)
            return FStart;
        const double fromStart = std::clamp((FFirst + FHeld + FFading - seconds) / FFading, 0.0, 1.0);
        const double fromEnd = std::clamp((seconds - (FLast - FHeld - FFading)) / FFading, 0.0, 1.0);
        return FStart * fromStart + FEnd * fromEnd;
    }

private:
    double FFirst, FLast, FStart, FEnd;
    double FHeld = 0, FFading = 0;
};
