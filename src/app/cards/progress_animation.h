#pragma once

#include <vector>

namespace vidorel::app {

class ProgressBar;

inline constexpr int PROGRESS_ANIMATION_STEPS = 12;

// Milliseconds between two steps: max(20, duration * 1000 / 12).
int animation_delay_ms(double duration_seconds);
// The eased values of the twelve steps; the last is exactly `end`.
std::vector<double> animation_values(double start, double end);

// Moves the bar from start to end: the first step at once, the others on the
// interface's timer. A duration of 0 or less sets the end value at once. A
// newer animation of the same bar stops this one.
void animate_progress_bar(ProgressBar* bar, double start, double end, double duration_seconds = 0.25);

}  // namespace vidorel::app
