/*
 * Moves a progress bar through a precomputed list of eased values, one single-shot timer per step.
 * Each run takes a new number from the bar, and a step that finds another number there ends its
 * chain.
 */
#include "app/cards/progress_animation.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/cards/progress_bar.h"

namespace vidorel::app {
namespace {

void run_step(const QPointer<ProgressBar>& bar, int animation, std::vector<double> values, size_t index,
              int delay) {
  if (!bar || bar->animation() != animation) return;
  bar->set(values[index]);
  if (bar->isVisible()) bar->repaint();
  if (index + 1 >= values.size()) return;
  // The lambda copies the values, as this call's own are gone when the timer fires.
  QTimer::singleShot(delay, bar, [=] { run_step(bar, animation, values, index + 1, delay); });
}

}  // namespace

int animation_delay_ms(double duration_seconds) {
  return std::max(20, static_cast<int>(std::floor(duration_seconds * 1000.0 / PROGRESS_ANIMATION_STEPS)));
}

std::vector<double> animation_values(double start, double end) {
  std::vector<double> values;
  for (int k = 1; k <= PROGRESS_ANIMATION_STEPS; ++k) {
    const double f = static_cast<double>(k) / PROGRESS_ANIMATION_STEPS;
    // Slow at both ends: from 0 to 100, step 3 has f = 0.25 and gives 15.625.
    const double eased = f * f * (3 - 2 * f);
    values.push_back(k == PROGRESS_ANIMATION_STEPS ? end : start + (end - start) * eased);
  }
  return values;
}

void animate_progress_bar(ProgressBar* bar, double start, double end, double duration_seconds) {
  if (!bar) return;
  // Taken before the duration check, so an immediate set also stops a running animation.
  const int animation = bar->next_animation();
  if (duration_seconds <= 0) {
    bar->set(end);
    return;
  }
  run_step(bar, animation, animation_values(start, end), 0, animation_delay_ms(duration_seconds));
}

}  // namespace vidorel::app
