#pragma once

#include <QElapsedTimer>

namespace rp {

// Lets a long run's progress through now and then: a repaint or a terminal
// write costs far more than the few rows between two reports, so the first
// report is shown at once and the later ones at most once per interval.
class ProgressPacer {
public:
    explicit ProgressPacer(int intervalMs = 50) : intervalMs_(intervalMs) {}

    // True for the first report since the start (or restart) and then
    // whenever the interval has passed since the last one let through.
    bool due();
    void restart() { clock_.invalidate(); }

private:
    int intervalMs_;
    QElapsedTimer clock_;
};

}  // namespace rp
