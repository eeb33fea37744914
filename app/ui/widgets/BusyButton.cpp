/*
 * Two independent flags, busy and action enabled, feed one step that derives the enabled state,
 * the text and the circle's visibility, so the setters can be called in any order.
 */
#include "app/ui/widgets/BusyButton.h"

#include "app/ui/widgets/ProgressCircle.h"

namespace lockmere {

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), label_(text), progress_(new ProgressCircle(20, this)) {
    setCursor(Qt::PointingHandCursor);
    progress_->setTrackVisible(false);
    progress_->hide();
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    apply();
}

void BusyButton::setActionEnabled(bool enabled) {
    actionEnabled_ = enabled;
    apply();
}

void BusyButton::apply() {
    setEnabled(actionEnabled_ && !busy_);
    // The real text is empty while busy; label_ is the copy it is restored from.
    setText(busy_ ? QString() : label_);
    progress_->setVisible(busy_);
    placeProgress();
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeProgress();
}

void BusyButton::placeProgress() {
    // No layout manages the circle, so it is centred by hand here and after each resize.
    progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
}

}  // namespace lockmere
