/*
 * Builds the bottom sheets in which the user picks the lock time, the clipboard delay or the
 * theme, and turns the pick into a typed optional. A clicked row closes its sheet with an int, and
 * the waiting coroutine receives it as a QVariant. The theme takes the same path, cast to int and
 * back.
 */
#include "app/shell/settings/SettingsOptionSheets.h"

#include "app/shell/settings/SettingsTexts.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/OptionSheetRow.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/SheetHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lockmere {

namespace {

struct ThemeChoice {
    ThemeModeOption option;
    char16_t icon;
    const char* subtitle;
};

// The order here is the order of the rows in the sheet. The subtitles hold umlauts as UTF-8 bytes,
// so they are read with fromUtf8().
constexpr ThemeChoice kThemeChoices[] = {
    {ThemeModeOption::system, icons::brightnessAuto, "Folgt den Geräteeinstellungen"},
    {ThemeModeOption::dark, icons::darkMode, "Dunkler Hintergrund (Standard)"},
    {ThemeModeOption::light, icons::lightMode, "Heller Hintergrund"},
};

// Makes one row per option and checks the one equal to the current value: with options 1, 5 and
// 10, a current value of 5 checks the second row and 7 checks none.
QWidget* numericSheet(const QString& title, const QList<int>& options, qint64 current, QString (*text)(qint64)) {
    QList<QWidget*> rows;
    for (int value : options) {
        auto* row = new OptionSheetRow(0, text(value), QString(), value == current, ThemeColors::of(nullptr).primary);
        // The row is also the context object, so the connection ends with it. The value is
        // captured by copy because the loop variable is gone when the click comes.
        QObject::connect(row, &QAbstractButton::clicked, row, [row, value] { BottomSheet::closeFrom(row, value); });
        rows.append(row);
    }
    return new SheetHeader(title, rows);
}

}  // namespace

QString themeModeLabel(ThemeModeOption option) {
    switch (option) {
        case ThemeModeOption::system:
            return QStringLiteral("System");
        case ThemeModeOption::dark:
            return QStringLiteral("Dunkel");
        case ThemeModeOption::light:
            return QStringLiteral("Hell");
    }
    // Reached only by a value that none of the cases above handles.
    return {};
}

QWidget* buildAutoLockSheet(qint64 currentMinutes) {
    return numericSheet(QStringLiteral("Automatische Sperre"), autoLockMinuteOptions(), currentMinutes,
                        &autoLockOptionText);
}

QWidget* buildClipboardSheet(qint64 currentSeconds) {
    return numericSheet(QStringLiteral("Zwischenablage leeren nach"), clipboardSecondOptions(), currentSeconds,
                        &clipboardOptionText);
}

QWidget* buildThemeModeSheet(ThemeModeOption current) {
    QList<QWidget*> rows;
    for (const ThemeChoice& choice : kThemeChoices) {
        auto* row = new OptionSheetRow(choice.icon, themeModeLabel(choice.option), QString::fromUtf8(choice.subtitle),
                                       choice.option == current, std::nullopt);
        const int value = static_cast<int>(choice.option);
        QObject::connect(row, &QAbstractButton::clicked, row, [row, value] { BottomSheet::closeFrom(row, value); });
        rows.append(row);
    }
    auto* spacer = new QWidget;
    spacer->setFixedHeight(8);
    rows.append(spacer);
    return new SheetHeader(QStringLiteral("Erscheinungsbild"), rows);
}

QCoro::Task<std::optional<int>> chooseAutoLockMinutesSheet(const QWidget* context, qint64 currentMinutes) {
    const QVariant result = co_await showBottomSheet(context, buildAutoLockSheet(currentMinutes));
    // toInt() on an invalid variant gives 0, so without this check a dismissed sheet would count
    // as a choice of 0.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}

QCoro::Task<std::optional<int>> chooseClipboardSecondsSheet(const QWidget* context, qint64 currentSeconds) {
    const QVariant result = co_await showBottomSheet(context, buildClipboardSheet(currentSeconds));
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}

QCoro::Task<std::optional<ThemeModeOption>> chooseThemeModeSheet(const QWidget* context, ThemeModeOption current) {
    const QVariant result = co_await showBottomSheet(context, buildThemeModeSheet(current));
    if (!result.isValid())
        co_return std::nullopt;
    co_return static_cast<ThemeModeOption>(result.toInt());
}

}  // namespace lockmere
