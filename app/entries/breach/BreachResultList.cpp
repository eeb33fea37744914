/*
 * Shows the results of a breach check and updates them while the check runs. The constructor
 * builds the fixed parts once: header, card area, summary line and failure box. After that
 * setResults is the single way in: it recounts the whole list, shows or hides each part by its
 * count, and then adds or removes cards. cards_ and shownIds_ run in parallel, index by index, and
 * must be changed together, since the ids decide which cards can stay.
 */
#include "app/entries/breach/BreachResultList.h"

#include "app/entries/breach/BreachResultCard.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

QLabel* glyphLabel(char16_t glyph, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(glyphIcon(glyph, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

QString BreachResultList::foundHeader(int found) {
    return QString::number(found) + QLatin1Char(' ') +
           (found == 1 ? QStringLiteral("Passwort") : QStringLiteral("Passwörter")) + QStringLiteral(" kompromittiert");
}

QString BreachResultList::safeLine(int safe) {
    return QString::number(safe) + QLatin1Char(' ') +
           (safe == 1 ? QStringLiteral("Passwort ist") : QStringLiteral("Passwörter sind")) +
           QStringLiteral(" sicher.");
}

QString BreachResultList::failedLine(int failed) {
    return QString::number(failed) + QLatin1Char(' ') +
           (failed == 1 ? QStringLiteral("Passwort konnte") : QStringLiteral("Passwörter konnten")) +
           QStringLiteral(" nicht geprüft werden (API-Fehler).");
}

BreachResultList::BreachResultList(std::function<void()> onRetry, std::function<void(const QString&)> onEdit,
                                   QWidget* parent)
    : QScrollArea(parent), onEdit_(std::move(onEdit)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 8, 16, 0);
    layout->setSpacing(12);

    header_ = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(glyphLabel(icons::warning, ThemeColors::of(this).error, 20, header_));
    headerText_ = new QLabel(header_);
    headerText_->setFont(AppFonts::text(15, QFont::DemiBold));
    headerText_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).error)));
    headerRow->addWidget(headerText_, 1);
    layout->addWidget(header_);

    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(8);
    layout->addLayout(cardsLayout_);

    safe_ = new QLabel(content);
    safe_->setAlignment(Qt::AlignCenter);
    safe_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).primary)));
    layout->addWidget(safe_);

    failedBox_ = new QFrame(content);
    failedBox_->setObjectName(QStringLiteral("breachFailedBox"));
    failedBox_->setStyleSheet(QStringLiteral("#breachFailedBox { background: %1; border: 1px solid %2; "
                                             "border-radius: 8px; }")
                                  .arg(cssColor(withOpacity(ThemeColors::of(this).warning, 0.10)),
                                       cssColor(withOpacity(ThemeColors::of(this).warning, 0.40))));
    auto* failedRow = new QHBoxLayout(failedBox_);
    failedRow->setContentsMargins(12, 8, 8, 8);
    failedRow->setSpacing(10);
    failedRow->addWidget(glyphLabel(icons::cloudOff, ThemeColors::of(this).warning, 20, failedBox_));
    failedText_ = new QLabel(failedBox_);
    failedText_->setWordWrap(true);
    failedText_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).warning)));
    failedRow->addWidget(failedText_, 1);
    retry_ = new QPushButton(QStringLiteral("Erneut"), failedBox_);
    retry_->setProperty("variant", QStringLiteral("text"));
    retry_->setStyleSheet(
        QStringLiteral("QPushButton:enabled { color: %1; }").arg(cssColor(ThemeColors::of(this).warning)));
    // The lambda owns the retry callback, so no member is needed for it; an empty callback makes
    // the click do nothing.
    connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    failedRow->addWidget(retry_);
    layout->addWidget(failedBox_);

    layout->addSpacing(32);
    // Takes up the spare height, so that a few cards stay together at the top instead of spreading
    // over the view.
    layout->addStretch(1);
    setWidget(content);
    // Starts in the empty state, with header, summary line and failure box hidden. It has to come
    // last, because setResults uses all the widgets created above.
    setResults({}, false);
}

// Expects the complete list each time, not just the new results: the counts start from zero, and
// cards beyond the end of a shorter list are removed.
void BreachResultList::setResults(const QList<BreachResult>& results, bool running, bool reordered) {
    int found = 0;
    int safe = 0;
    int failed = 0;
    for (const BreachResult& result : results) {
        if (result.count > 0)
            ++found;
        else if (result.count == 0)
            ++safe;
        else
            ++failed;
    }
    header_->setVisible(found > 0);
    headerText_->setText(found > 0 ? foundHeader(found) : QString());
    safe_->setVisible(safe > 0);
    safe_->setText(safe > 0 ? safeLine(safe) : QString());
    failedBox_->setVisible(failed > 0);
    failedText_->setText(failed > 0 ? failedLine(failed) : QString());
    retry_->setEnabled(!running);

    // Keep the cards of a leading part that is unchanged; rebuild from the first difference.
    qsizetype keep = reordered ? 0 : std::min(cards_.size(), results.size());
    for (qsizetype i = 0; i < keep; ++i) {
        // Only the entry ids are compared. With cards A, B, C and results A, B, D, E, keep drops
        // from 3 to 2: C goes, D and E are added. A new count under the same id is not noticed
        // here, so such a change needs `reordered`.
        if (shownIds_.value(i) != results[i].entry.id) {
            keep = i;
            break;
        }
    }
    // Removes from the end, which keeps the remaining indices of both lists valid. Deletion waits
    // for the event loop, because this call may come from the edit button of one of these very
    // cards.
    while (cards_.size() > keep) {
        BreachResultCard* card = cards_.takeLast();
        shownIds_.removeLast();
        cardsLayout_->removeWidget(card);
        card->deleteLater();
    }
    for (qsizetype i = keep; i < results.size(); ++i) {
        const QString id = results[i].entry.id;
        // The id is captured by value, since `results` belongs to the caller and may be gone when
        // the button is clicked. The card starts without a parent; adding it to the layout hands
        // it to the content widget, which then owns it.
        auto* card = new BreachResultCard(results[i], [this, id] {
            if (onEdit_)
                onEdit_(id);
        });
        cardsLayout_->addWidget(card);
        cards_.append(card);
        shownIds_.append(id);
    }
}

// The three getters ask isHidden rather than isVisible: a part switched on by setResults still
// counts as not visible while the window around it is closed, but it is not hidden, so its text
// can be read before the list is on screen.
QString BreachResultList::headerText() const { return header_->isHidden() ? QString() : headerText_->text(); }
QString BreachResultList::safeText() const { return safe_->isHidden() ? QString() : safe_->text(); }
QString BreachResultList::failedText() const { return failedBox_->isHidden() ? QString() : failedText_->text(); }

}  // namespace lockmere
