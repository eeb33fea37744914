#pragma once

#include "app/platform/time/Timers.h"

#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class ElidedLabel;
class IconActionButton;
class PasswordStrengthMeter;

// The detail screen's password line: a box with the masked (at most 24 bullets) or revealed
// password, a reveal and a copy button, and the strength meter below. The copy callback does
// the copying and answers whether it worked; only a copy that worked shows the check mark
// (for 1.2 s, the button disabled meanwhile).
class PasswordDisplayRow : public QWidget {
    Q_OBJECT
public:
    using CopyAction = std::function<QCoro::Task<bool>()>;

    PasswordDisplayRow(std::optional<QString> password, bool showMeter, CopyAction onCopy, QWidget* parent = nullptr,
                       Timers& timers = Timers::system());

    bool isRevealed() const { return revealed_; }
    bool isCopied() const { return copied_; }
    QString shownText() const;
    IconActionButton* revealButton() const { return reveal_; }
    IconActionButton* copyButton() const { return copy_; }
    PasswordStrengthMeter* meter() const { return meter_; }

    QCoro::Task<void> copyDisplayedPassword();

    static constexpr int kMaxBullets = 24;
    static constexpr int kCopiedMs = 1200;

private:
    void setRevealed(bool revealed);
    void setCopied(bool copied);

    QString password_;
    CopyAction onCopy_;
    bool revealed_ = false;
    bool copied_ = false;
    ElidedLabel* text_;
    IconActionButton* reveal_ = nullptr;
    IconActionButton* copy_ = nullptr;
    PasswordStrengthMeter* meter_ = nullptr;
    std::unique_ptr<Timer> copiedTimer_;  // takes the check mark off again
};

}  // namespace lockmere
