#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace lockmere {

struct IconChoice;
struct ThemeColors;

// What the icon picker answers: the icon URL, or none (every symbol means "no icon URL").
struct IconPickerResult {
    std::optional<QString> iconUrl;
};

// "Symbol wählen": a grid of 30 symbols and a URL tab. A symbol closes the dialog at once with
// a result without URL; "Speichern", shown only on the URL tab, closes it with the trimmed URL
// (an empty input does nothing).
class IconPickerDialog : public AppDialog {
    Q_OBJECT
public:
    IconPickerDialog(QWidget* parent, const std::optional<QString>& currentUrl);
    ~IconPickerDialog() override;

    const std::optional<IconPickerResult>& result() const { return result_; }

    void chooseIconSymbol();
    void saveIconUrl();

    // Opens the dialog and waits for it; nothing when it was cancelled.
    static QCoro::Task<std::optional<IconPickerResult>> pick(QWidget* parent, std::optional<QString> currentUrl);

private:
    // The two tabs and their pages: the symbol grid and the address of an icon.
    QTabBar* buildTabs(const ThemeColors& colors, QWidget* content);
    QWidget* buildSymbolPage(const ThemeColors& colors);
    QToolButton* symbolCell(const IconChoice& choice, const ThemeColors& colors, QWidget* grid);
    QWidget* buildUrlPage(const std::optional<QString>& currentUrl);

    std::optional<IconPickerResult> result_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QLineEdit* url_;
    QPushButton* save_;
};

}  // namespace lockmere
