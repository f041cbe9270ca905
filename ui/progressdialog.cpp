#include "ui/progressdialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/messagebox.h"

namespace rp {

ProgressDialog::ProgressDialog(QWidget* parent, const QString& step, ProgressUnit unit)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), unit_(unit) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(QString::fromLatin1(kMessageTitle));
    setWindowModality(Qt::ApplicationModal);
    step_ = new QLabel(step, this);
    step_->setObjectName(QStringLiteral("Step"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setRange(0, 0);  // busy until the first report says how much there is
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setFormat(QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step_);
    layout->addWidget(bar_);
    setFixedSize(qMax(sizeHint().width(), 320), sizeHint().height());
    show();
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::report(const Progress& progress) {
    if (!pacer_.due()) return;
    // Painted once, in processEvents below, rather than also by setValue at once.
    bar_->setUpdatesEnabled(false);
    if (!progress.step.isEmpty()) step_->setText(progress.step);
    if (progress.total > 0) {
        bar_->setRange(0, 1000);
        bar_->setValue(progressPermille(progress));
    } else {
        bar_->setRange(0, 0);
    }
    // Written out whole ("4.500 de 10.000"), with no placeholder of the format.
    bar_->setFormat(progressAmount(progress, unit_));
    bar_->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace rp
