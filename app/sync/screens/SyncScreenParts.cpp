/*
 * Supplies the small widgets that the sync screens are put together from, plus the check whether a
 * screen is still there. Labels and boxes get their colours through style sheets, and messageBox
 * is composed from the simpler helpers. ProgressButton keeps its wanted state in members; its
 * setters store a value and call apply, which derives enabled state, text, icon and circle from
 * all of them together, so the order of the setter calls does not matter.
 */
#include "app/sync/screens/SyncScreenParts.h"

#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace lockmere {

namespace {

constexpr int kIconSize = 18;
constexpr int kIconGap = 8;

}  // namespace

QLabel* plainLabel(const QString& text, int pixelSize, QWidget* parent, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(AppFonts::text(pixelSize, weight));
    return label;
}

QLabel* glyphLabel(char16_t glyph, int pixelSize, std::optional<QColor> color, QWidget* parent) {
    auto* label = new QLabel(glyphText(glyph), parent);
    label->setFont(AppFonts::icon(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    // A glyph is decoration: clicks on it reach the widget below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a colour the style sheet leaves the text colour out, so that the inherited one
    // applies.
    if (color)
        setLabelColor(label, *color);
    else
        label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
}

QFrame* tintedBox(const QString& objectName, const QColor& color, double fill, double border, int radius,
                  QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    const QString borderCss =
        border > 0 ? QStringLiteral("1px solid %1").arg(cssColor(withOpacity(color, border))) : QStringLiteral("none");
    // The selector names this one box; a rule without it would also give the labels inside a fill
    // and border.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3; border-radius: %4px; }")
                           .arg(objectName, cssColor(withOpacity(color, fill)), borderCss)
                           .arg(radius));
    return box;
}

QFrame* messageBox(const QString& objectName, char16_t glyph, const QColor& color, const QString& text,
                   QWidget* parent) {
    QFrame* box = tintedBox(objectName, color, 0.10, 0.30, 12, parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(glyphLabel(glyph, 20, color, box), 0, Qt::AlignTop);
    QLabel* label = plainLabel(text, 13, box);
    label->setObjectName(objectName + QStringLiteral("Text"));
    setLabelColor(label, color);
    row->addWidget(label, 1);
    return box;
}

bool isStillShown(const QWidget* widget) {
    // A guarded pointer whose widget was deleted arrives here as null and counts as gone.
    if (!widget)
        return false;
    const Navigator* navigator = Navigator::of(widget);
    // A widget outside any navigator has no page stack to be removed from, so it counts as shown
    // as long as it exists.
    return !navigator || navigator->isShown(widget);
}

QPushButton* syncTextButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* outlinedColorButton(const QString& text, char16_t glyph, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(glyphIcon(glyph, color), text, parent);
    // The name comes from the glyph in hexadecimal, so 0xe16f gives "outlined_e16f"; two buttons
    // with the same glyph share a name.
    button->setObjectName(QStringLiteral("outlined_") + QString::number(glyph, 16));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(cssColor(color), cssColor(withOpacity(color, 0.10))));
    return button;
}

ProgressButton::ProgressButton(const QString& text, char16_t glyph, QWidget* parent)
    : QPushButton(text, parent), label_(text), glyph_(glyph), progress_(new ProgressCircle(kIconSize, this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIconSize(QSize(kIconSize, kIconSize));
    progress_->setTrackVisible(false);
    progress_->hide();
    // Runs last because it shows, hides and moves progress_, which must exist by then.
    apply();
}

void ProgressButton::setColors(const QColor& background, const QColor& foreground) {
    foreground_ = foreground;
    // The hover fill moves away from the label's colour, so pointing never costs contrast.
    const QColor lighter = background.lighter(110);
    const QColor hover =
        contrastRatio(foreground, lighter) >= contrastRatio(foreground, background) ? lighter : background.darker(110);
    // A busy button is disabled too, so the last rule also colours the busy label.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }"
                                 "QPushButton:hover { background: %3; }"
                                 "QPushButton:disabled { background: %4; color: %5; }")
                      .arg(cssColor(background), cssColor(foreground), cssColor(hover),
                           cssColor(withOpacity(background, 0.45)), cssColor(withOpacity(foreground, 0.8))));
    progress_->setColor(foreground);
    apply();
}

void ProgressButton::setBusy(bool busy) {
    busy_ = busy;
    apply();
}

void ProgressButton::setActionEnabled(bool enabled) {
    actionEnabled_ = enabled;
    apply();
}

void ProgressButton::setLabel(const QString& text) {
    label_ = text;
    apply();
}

void ProgressButton::apply() {
    // Being busy overrides setActionEnabled without changing it, so the button returns to its
    // earlier state when the work ends.
    setEnabled(actionEnabled_ && !busy_);
    // A busy button prefers its busy label. Without one, a button with an icon keeps its normal
    // label, and a button without an icon shows no text at all.
    if (busy_)
        setText(busyLabel_ ? *busyLabel_ : (glyph_ ? label_ : QString()));
    else
        setText(label_);
    if (busy_ && !text().isEmpty()) {
        // An empty icon keeps the room the progress circle takes.
        QPixmap blank(kIconSize, kIconSize);
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else if (!busy_ && glyph_) {
        // Until setColors gives a foreground, the icon takes the theme's colour for content on
        // primary.
        setIcon(glyphIcon(glyph_, foreground_.value_or(ThemeColors::of(this).onPrimary)));
    } else {
        // Either a busy button without text, where the circle stands alone, or an idle button
        // without a glyph.
        setIcon(QIcon());
    }
    progress_->setVisible(busy_);
    // A new text shifts the centred content without any resize event, so the circle is placed here
    // as well.
    placeProgress();
}

void ProgressButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeProgress();
}

void ProgressButton::placeProgress() {
    // Where the icon stands: icon, gap and label are centred together.
    const QString shown = text();
    // In a button 200 wide and 40 high, a label 74 wide gives 18 + 8 + 74 = 100, so the circle
    // goes to x = 50 and y = 11. Without a label the content is 18 and x is 91.
    const int content = kIconSize + (shown.isEmpty() ? 0 : kIconGap + fontMetrics().horizontalAdvance(shown));
    // A label wider than the button would give a negative position; the circle then stays at the
    // left edge.
    const int x = std::max(0, (width() - content) / 2);
    progress_->move(x, (height() - kIconSize) / 2);
}

}  // namespace lockmere
