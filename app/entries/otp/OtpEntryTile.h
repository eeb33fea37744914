#pragma once

#include "app/core/model/VaultEntry.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace lockmere {

class OtpCountdownRing;

// One row of the OTP tab: category icon, title, the code in two groups (the placeholder when
// there is none), the username, and the countdown ring of the entry's period. The whole card
// can be clicked to copy the code.
class OtpEntryTile : public QWidget {
    Q_OBJECT
public:
    OtpEntryTile(const VaultEntry& entry, const std::optional<QString>& code, std::function<void()> onTap,
                 QWidget* parent = nullptr);

    void setCode(const std::optional<QString>& code);
    QString shownCode() const;
    OtpCountdownRing* ring() const { return ring_; }

    // The code, or the placeholder, split into two halves by a space once it has 4 characters.
    static QString displayText(const std::optional<QString>& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> onTap_;
    QLabel* code_;
    OtpCountdownRing* ring_;
    bool hovered_ = false;
};

}  // namespace lockmere
