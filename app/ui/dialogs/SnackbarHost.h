#pragma once

#include "app/platform/time/Timers.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace lockmere {

struct SnackbarOptions {
    std::optional<QColor> background;  // e.g. the red of error messages; the theme's otherwise
    QString actionLabel;               // a text button at the right ("Rückgängig")
    std::function<void()> action;
};

// Shows short messages floating at the bottom of the application (8 px radius). It belongs to
// the root view, not to a screen, so a message stays up when the screen that raised it
// closes. A new message replaces the one on screen at once.
class SnackbarHost : public QFrame {
    Q_OBJECT
public:
    // A test that steps the duration creates the host on `root` itself, before `of` would.
    explicit SnackbarHost(QWidget* root, Timers& timers = Timers::system());

    // The host of the application that `context` belongs to (created on first use).
    static SnackbarHost* of(const QWidget* context);

    void showMessage(const QString& text, int durationMs, SnackbarOptions options = {});
    void hideCurrent();

    bool isShowing() const { return !isHidden(); }
    QString currentText() const;
    int currentDurationMs() const { return durationMs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    void applyColors();

    QLabel* text_;
    QPushButton* action_;
    std::unique_ptr<Timer> timer_;  // the message's duration
    std::function<void()> onAction_;
    std::optional<QColor> background_;
    int durationMs_ = 0;
};

// Shorthand: SnackbarHost::of(context)->showMessage(...).
void showSnackbar(const QWidget* context, const QString& text, int durationMs, SnackbarOptions options = {});

}  // namespace lockmere
