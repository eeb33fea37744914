#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QWidget;

namespace lockmere {

class ProgressCircle;

// Glyphs of the icon font that the sync screens use beyond the toolkit's list.
namespace syncicons {
inline constexpr char16_t smartphone = 0xe32c;
inline constexpr char16_t cloudOutline = 0xe2c2;
inline constexpr char16_t addToDrive = 0xe65c;
inline constexpr char16_t cloudQueue = 0xe2c2;
inline constexpr char16_t sync = 0xe627;
inline constexpr char16_t wifiOff = 0xe648;
inline constexpr char16_t timerOff = 0xe426;
inline constexpr char16_t block = 0xe14b;
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t linkOff = 0xe16f;
inline constexpr char16_t email = 0xe0be;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t casino = 0xeb40;
}  // namespace syncicons

// A label that never reads its text as rich text: server and user texts are shown as typed.
QLabel* plainLabel(const QString& text, int pixelSize, QWidget* parent, QFont::Weight weight = QFont::Normal);
// One glyph of the icon font in `color` (the text colour when none).
QLabel* glyphLabel(char16_t glyph, int pixelSize, std::optional<QColor> color, QWidget* parent);
// A rounded box filled with `color` at `fill` and bordered with it at `border` (0: no border).
QFrame* tintedBox(const QString& objectName, const QColor& color, double fill, double border, int radius,
                  QWidget* parent);
// A box with an icon at the left and a wrapping plain text, both in `color`: error, info and
// warning boxes. The text label is named `objectName + "Text"`.
QFrame* messageBox(const QString& objectName, char16_t glyph, const QColor& color, const QString& text,
                   QWidget* parent);
QPushButton* syncTextButton(const QString& text, QWidget* parent);
// A full-width outlined button in `color` with an icon.
QPushButton* outlinedColorButton(const QString& text, char16_t glyph, const QColor& color, QWidget* parent);
// A label's colour through its style sheet.
void setLabelColor(QLabel* label, const QColor& color);
// Whether a screen part still exists and, when it stands on a navigator, its page is still on
// the stack. Every step after a wait checks this before it touches the screen.
bool isStillShown(const QWidget* widget);

// A full-width filled button with an optional icon before its label. While busy it is
// disabled and a small progress circle takes the icon's place; the label changes to the busy
// label, and without one (and without an icon) the circle stands alone.
class ProgressButton : public QPushButton {
    Q_OBJECT
public:
    // `glyph` 0: no icon.
    ProgressButton(const QString& text, char16_t glyph, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    // Filled with `background` and `foreground` text instead of the theme's primary colours.
    void setColors(const QColor& background, const QColor& foreground);
    void setBusyLabel(const QString& text) { busyLabel_ = text; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // Enabled when not busy and `enabled`.
    void setActionEnabled(bool enabled);
    QString label() const { return label_; }
    ProgressCircle* progress() const { return progress_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void placeProgress();

    QString label_;
    std::optional<QString> busyLabel_;
    char16_t glyph_;
    std::optional<QColor> foreground_;
    bool busy_ = false;
    bool actionEnabled_ = true;
    ProgressCircle* progress_;
};

}  // namespace lockmere
