/*
 * Decides by a timer whether a progress report is due.
 */
#include "data/base/progresspacer.h"

namespace rp {

bool ProgressPacer::due() {
    if (clock_.isValid() && clock_.elapsed() < intervalMs_) return false;
    // Restarted only when a report goes through, so refused calls do not put off the next one.
    clock_.start();
    return true;
}

}  // namespace rp
