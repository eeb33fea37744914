/*
 * Shows one password from the generator history with its date, length and character classes, and
 * lets the user reveal or copy it. The card keeps the full password in password_ and derives the
 * label's text from it in showPassword, which runs after each change of the reveal state and each
 * resize. Copying is left to the callback given to the constructor.
 */
#include "app/entries/generator/GeneratorHistoryCard.h"

#include "app/core/crypto/Wipe.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Longer passwords get the same row of bullets; their true length stands in the detail line.
constexpr qsizetype kMaxBullets = 16;

QFont monospaceFont() {
    QFont font = AppFonts::text(15, QFont::DemiBold);
    // The families are tried in order, and the style hint guides Qt's choice when neither is
    // installed.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace

QString GeneratorHistoryCard::maskedText(qsizetype length) {
    // A length of 5 gives five bullets, 20 gives 16, and 0 an empty text.
    return QString(std::min(length, kMaxBullets), QChar(0x2022));
}

QString GeneratorHistoryCard::detailLineFor(const GeneratorHistoryItem& item) {
    // The stored value is milliseconds since the epoch in UTC; the date shown is in the machine's
    // time zone.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(item.generatedAt).toLocalTime();
    return at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral("  |  ") + QString::number(item.length) +
           QStringLiteral(" Zeichen  |  ") + item.charset;
}

GeneratorHistoryCard::GeneratorHistoryCard(const GeneratorHistoryItem& item, std::function<void()> onCopy,
                                           QWidget* parent)
    : QWidget(parent), password_(item.password) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 6, 10);
    row->setSpacing(4);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    passwordLabel_ = new QLabel(this);
    passwordLabel_->setTextFormat(Qt::PlainText);
    // Ignoring the size hint keeps a long password from widening the card: the label takes the
    // width that is left and showPassword shortens the text to fit.
    passwordLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    passwordLabel_->setFont(monospaceFont());
    column->addWidget(passwordLabel_);
    detail_ = new QLabel(detailLineFor(item), this);
    detail_->setProperty("role", QStringLiteral("muted"));
    detail_->setFont(AppFonts::text(12));
    column->addWidget(detail_);
    row->addLayout(column, 1);

    reveal_ = new IconActionButton(
        icons::visibility, QStringLiteral("Anzeigen"), [this] { setRevealed(!revealed_); }, std::nullopt, this);
    row->addWidget(reveal_);
    copy_ = new IconActionButton(icons::contentCopy, QStringLiteral("Kopieren"), std::move(onCopy), std::nullopt, this);
    copy_->setAccessibleName(QStringLiteral("Passwort kopieren"));
    row->addWidget(copy_);
    // Comes last because it needs both the password label and the reveal button; it fills in the
    // masked text and the button's tooltip and accessible name.
    setRevealed(false);
}

GeneratorHistoryCard::~GeneratorHistoryCard() { wipe(password_); }

void GeneratorHistoryCard::setRevealed(bool revealed) {
    revealed_ = revealed;
    reveal_->setGlyph(revealed ? icons::visibilityOff : icons::visibility);
    reveal_->setToolTip(revealed ? QStringLiteral("Verbergen") : QStringLiteral("Anzeigen"));
    reveal_->setAccessibleName(revealed ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"));
    showPassword();
}

QString GeneratorHistoryCard::shownPassword() const { return passwordLabel_->text(); }

QString GeneratorHistoryCard::detailLine() const { return detail_->text(); }

void GeneratorHistoryCard::showPassword() {
    // Starts from password_ on each call and not from the label, whose text may already be
    // shortened, so a wider card gets the missing characters back. For the same reason
    // shownPassword() can end in an ellipsis.
    const QString text = revealed_ ? password_ : maskedText(password_.size());
    const int width = passwordLabel_->width();
    // With no width there is nothing to fit the text into, so it is set whole and shortened by a
    // later resize.
    passwordLabel_->setText(width > 0 ? passwordLabel_->fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
}

void GeneratorHistoryCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showPassword();
}

void GeneratorHistoryCard::paintEvent(QPaintEvent*) {
    const ThemeColors& colors = ThemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it is drawn sharp and
    // not cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, colors.surface);
    painter.setPen(QPen(colors.outline, 1));
    painter.drawPath(path);
}

}  // namespace lockmere
