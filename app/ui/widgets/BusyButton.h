#pragma once

#include <QPushButton>

namespace lockmere {

class ProgressCircle;

// A filled button that, while busy, is disabled and shows a small progress circle in place of
// its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // Enabled when not busy and `enabled`.
    void setActionEnabled(bool enabled);
    ProgressCircle* progress() const { return progress_; }
    // The label, also while it is hidden.
    QString label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void placeProgress();

    QString label_;
    bool busy_ = false;
    bool actionEnabled_ = true;
    ProgressCircle* progress_;
};

}  // namespace lockmere
