#pragma once

#include "app/platform/time/Timers.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace lockmere {

class IconActionButton;
class OtpCountdownRing;

// The one-time-code panel of the entry detail screen: countdown ring, the code in two
// groups (or the placeholder) with its caption, and the copy button. The code and the copied
// mark belong to the detail screen, which sets them.
class EntryOtpCodeView : public QFrame {
    Q_OBJECT
public:
    EntryOtpCodeView(qint64 period, std::function<void()> onCopy, QWidget* parent = nullptr,
                     Timers& timers = Timers::system());

    void setCode(const QString& code);
    QString code() const { return code_; }
    void setCopied(bool copied);
    void setPeriod(qint64 period);

    QString shownText() const;
    IconActionButton* copyButton() const { return copy_; }
    OtpCountdownRing* ring() const { return ring_; }

    // The code as shown: the placeholder when empty, else its first half, a space and the rest.
    static QString displayText(const QString& code);

private:
    QString code_;
    OtpCountdownRing* ring_;
    QWidget* codeColumn_;
    QLabel* codeLabel_;
    IconActionButton* copy_;
    std::function<void()> onCopy_;
};

}  // namespace lockmere
