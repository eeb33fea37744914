/*
 * Builds one card from a vault entry: the card paints its own background and outline, and the
 * labels and the ring lie on top as child widgets. The entry is read once, in the constructor;
 * afterwards setCode is the way to change the code, while the ring counts down on its own timer.
 * Whoever holds the tile must therefore call setCode when a new period begins. A left click and
 * the activation keys end in the same onTap_ callback, and hover and focus only alter what
 * paintEvent draws.
 */
#include "app/entries/otp/OtpEntryTile.h"

#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/otp/Totp.h"
#include "app/entries/widgets/CategoryIcon.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kRingSize = 40;

// Cuts a label's text with an ellipsis to its width (one line).
class ElidingLabel : public QLabel {
public:
    ElidingLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        // Titles and usernames are user text, so anything that looks like markup is shown as
        // typed.
        setTextFormat(Qt::PlainText);
        // Ignored lets the layout make the label narrower than its text; otherwise a long title
        // would demand its full width instead of being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts from full_ rather than from the current text, so a label that grows again regains
        // the letters it had lost.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

}  // namespace

QString OtpEntryTile::displayText(const std::optional<QString>& code) {
    const QString text = code ? *code : kOtpCodePlaceholder.toString();
    if (text.size() < 4)
        return text;
    // An odd length puts the extra character in the second half: "123456" becomes "123 456", and
    // "1234567" becomes "123 4567".
    const qsizetype half = text.size() / 2;
    return text.left(half) + QLatin1Char(' ') + text.mid(half);
}

OtpEntryTile::OtpEntryTile(const VaultEntry& entry, const std::optional<QString>& code, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("otpEntryTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(entry.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);

    auto* icon = new QLabel(this);
    icon->setPixmap(
        glyphIcon(categoryIcon(entry.category.value_or(QStringLiteral("Sonstiges"))), brand::accent).pixmap(26, 26));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new ElidingLabel(entry.title, this);
    title->setFont(AppFonts::text(15, QFont::Medium));
    column->addWidget(title);
    code_ = new QLabel(this);
    QFont codeFont = AppFonts::text(26, QFont::Bold, 2);
    codeFont.setFamilies({AppFonts::textFamily(), QStringLiteral("monospace")});
    codeFont.setStyleHint(QFont::Monospace);
    code_->setFont(codeFont);
    code_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(brand::accent)));
    column->addWidget(code_);
    if (entry.username && !entry.username->isEmpty()) {
        auto* username = new ElidingLabel(*entry.username, this);
        username->setProperty("role", QStringLiteral("muted"));
        username->setFont(AppFonts::text(13));
        column->addWidget(username);
    }
    row->addLayout(column, 1);

    // An entry without a configuration still gets a ring, running on a 30 second period.
    ring_ = new OtpCountdownRing(entry.otp ? entry.otp->period : 30, kRingSize, this);
    row->addWidget(ring_, 0, Qt::AlignVCenter);
    setCode(code);
}

void OtpEntryTile::setCode(const std::optional<QString>& code) { code_->setText(displayText(code)); }

QString OtpEntryTile::shownCode() const { return code_->text(); }

void OtpEntryTile::paintEvent(QPaintEvent*) {
    const ThemeColors& colors = ThemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, colors.surface);
    if (hovered_)
        painter.fillPath(path, withOpacity(colors.primary, 0.06));
    painter.setPen(QPen(hasFocus() ? colors.primary : colors.outline, 1));
    painter.drawPath(path);
}

void OtpEntryTile::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only while the pointer is still over the tile, so a press can be
    // cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
    QWidget::mouseReleaseEvent(event);
}

void OtpEntryTile::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
        onTap_();
        // A handled key stops here; passing it to the base class would let it travel on to the
        // parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void OtpEntryTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void OtpEntryTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace lockmere
