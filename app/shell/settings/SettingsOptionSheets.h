#pragma once

#include "app/ui/theme/ThemeModeOption.h"

#include <QAbstractButton>
#include <QColor>

#include <qcorotask.h>

#include <optional>

class QLabel;

namespace lockmere {

// One choice of an option sheet: optional icon, title, optional subtitle, and a check mark in
// `checkColor` on the current value.
class OptionSheetRow : public QAbstractButton {
    Q_OBJECT
public:
    OptionSheetRow(char16_t icon, const QString& title, const QString& subtitle, bool current,
                   std::optional<QColor> checkColor, QWidget* parent = nullptr);

    bool isCurrent() const { return current_; }
    QString title() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool current_;
    std::optional<QColor> checkColor_;  // none: the theme's primary colour
    QLabel* check_;
    QLabel* title_;
    bool hovered_ = false;
};

// The bodies of the three option sheets (a `SheetHeader` whose rows close the sheet with
// their value). A current value that is not among the options checks no row.
QWidget* buildAutoLockSheet(qint64 currentMinutes);
QWidget* buildClipboardSheet(qint64 currentSeconds);
QWidget* buildThemeModeSheet(ThemeModeOption current);

// Shows the sheet and waits for the choice; none when it was dismissed.
QCoro::Task<std::optional<int>> chooseAutoLockMinutesSheet(const QWidget* context, qint64 currentMinutes);
QCoro::Task<std::optional<int>> chooseClipboardSecondsSheet(const QWidget* context, qint64 currentSeconds);
QCoro::Task<std::optional<ThemeModeOption>> chooseThemeModeSheet(const QWidget* context, ThemeModeOption current);

// "System", "Dunkel", "Hell".
QString themeModeLabel(ThemeModeOption option);

}  // namespace lockmere
