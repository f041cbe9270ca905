#pragma once

#include <QDialog>

#include "data/base/progresspacer.h"
#include "data/base/progresstext.h"

class QLabel;
class QProgressBar;

namespace rp {

// A modal window that shows how far a run has got, for a run that cannot be
// stopped halfway (a posting is all or nothing): no cancel button, and
// neither Esc nor the title bar closes it. It shows itself when created and
// goes away with the object, so the caller's next box comes after it.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(QWidget* parent, const QString& step, ProgressUnit unit);
    ~ProgressDialog() override;

    // The step in the label, the amount in the bar; repaints (at most every
    // 50 ms) so the window underneath is painted too while the run goes on.
    void report(const Progress& progress);

    QLabel* stepLabel() const { return step_; }
    QProgressBar* bar() const { return bar_; }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ProgressUnit unit_;
    QLabel* step_;
    QProgressBar* bar_;
    ProgressPacer pacer_;
};

}  // namespace rp
