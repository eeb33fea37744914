/*
 * Shows the model's rows in a list view, or an explanation when there are none, and copies a code
 * when a row is clicked or activated by key. Changes of the vault go through followVault into the
 * model, and the count label and the visible page are updated only if the model reports a reset. A
 * timer that runs while the tab is shown refreshes the rows in view. Copying looks the row up by
 * entry id, runs the clipboard work as a detached coroutine and reports the result in a snackbar.
 */
#include "app/entries/otp/OtpTab.h"

#include "app/core/async/Detached.h"
#include "app/entries/otp/CurrentVaultSource.h"
#include "app/entries/otp/OtpListModel.h"
#include "app/entries/otp/OtpTileDelegate.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/theme/AppFonts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lockmere {

namespace {
constexpr char16_t kTimerOff = 0xe426;
constexpr std::chrono::seconds kTick(1);

// Whether the code reached the clipboard; a failure is told on screen.
QCoro::Task<bool> copyOtpDigits(QString code, int seconds) {
    // The code is a parameter by value, so the coroutine frame owns it while the copy is
    // suspended. Exceptions are turned into false here, so that the caller can show a failure
    // message.
    try {
        co_await ClipboardService::copyWithAutoClear(std::move(code), seconds);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}
}  // namespace

QString OtpTab::countTextFor(int rows) {
    // Zero takes the plural as well: "0 Codes", "1 Code", "2 Codes".
    return QString::number(rows) + (rows == 1 ? QStringLiteral(" Code") : QStringLiteral(" Codes"));
}

OtpTab::OtpTab(CurrentVaultSource& vault, QWidget* parent, Timers& timers)
    : Page(QStringLiteral("Einmalpasswörter"), parent),
      vault_(&vault),
      model_(new OtpListModel(this)),
      ticker_(timers.create([this] { refreshOtpCodes(); }, true)) {
    // The ticker has been created but not started; showEvent does that, so a tab that is built and
    // never shown causes no ticks.
    setBackVisible(false);
    count_ = new QLabel(this);
    count_->setProperty("role", QStringLiteral("muted"));
    count_->setContentsMargins(0, 0, 16, 0);
    appBar()->addAction(count_);

    stack_ = new QStackedWidget(this);
    empty_ = new QWidget(stack_);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(40, 24, 40, 24);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    // A glyph of the icon font in the muted role, so it follows the theme.
    auto* emptyIcon = new QLabel(QString(QChar(kTimerOff)), empty_);
    emptyIcon->setFont(AppFonts::icon(64));
    emptyIcon->setProperty("role", QStringLiteral("muted"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    auto* emptyTitle = new QLabel(QStringLiteral("Keine OTP-Codes"), empty_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setFont(AppFonts::text(18, QFont::DemiBold));
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText = new QLabel(
        QStringLiteral("Füge bei einem Tresor-Eintrag einen TOTP-Schlüssel hinzu, um hier Einmalpasswörter zu sehen."),
        empty_);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setProperty("role", QStringLiteral("muted"));
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(2);
    // Must be added before the list: afterRowsChanged selects the pages by number, 0 for this one
    // and 1 for the list.
    stack_->addWidget(empty_);

    // The list sits a little below the app bar, as the cards of other tabs do.
    auto* listBox = new QWidget(stack_);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 8, 0, 8);
    view_ = new QListView(listBox);
    listLayout->addWidget(view_);
    view_->setObjectName(QStringLiteral("otpList"));
    view_->setModel(model_);
    view_->setItemDelegate(new OtpTileDelegate(view_));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and use that size for the others, so the delegate must give
    // every row the same height.
    view_->setUniformItemSizes(true);
    // Without tracking, the view gets mouse moves only while a button is held, and the row under
    // the pointer would not be known.
    view_->setMouseTracking(true);
    view_->setCursor(Qt::PointingHandCursor);
    // Focus (and its outline) only by keyboard, as a card that is clicked to copy.
    view_->setFocusPolicy(Qt::TabFocus);
    view_->viewport()->setAutoFillBackground(false);
    view_->verticalScrollBar()->setSingleStep(24);
    // The list view has the keyboard focus, not this page, so its key presses have to be caught by
    // a filter.
    view_->installEventFilter(this);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { copyRow(index.row()); });
    stack_->addWidget(listBox);
    setBody(stack_);

    if (const VaultData* data = vault.data())
        model_->setEntries(data->entries);
    // Called whatever setEntries returned: an empty vault equals the model's initial empty list
    // and causes no reset, yet the count label still needs its text.
    afterRowsChanged();
    connect(&vault, &CurrentVaultSource::changed, this, &OtpTab::followVault);
}

void OtpTab::followVault() {
    // vault_ is a QPointer and turns null if the source is destroyed; that case, like a source
    // without data, is treated as an empty list and clears the rows.
    const VaultData* data = vault_ ? vault_->data() : nullptr;
    if (model_->setEntries(data ? data->entries : QList<VaultEntry>{}))
        afterRowsChanged();
}

void OtpTab::afterRowsChanged() {
    count_->setText(countTextFor(rowCount()));
    stack_->setCurrentIndex(rowCount() == 0 ? 0 : 1);
}

void OtpTab::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The first tick comes a second later, but the codes are not stale until then, because
    // painting asks the model, which checks the time step itself.
    ticker_->start(kTick);
}

void OtpTab::hideEvent(QHideEvent* event) {
    ticker_->stop();
    Page::hideEvent(event);
}

bool OtpTab::ticking() const { return ticker_->isActive(); }

std::pair<int, int> OtpTab::rowsInView() const {
    // The pair {0, -1} is the empty range, which refreshOtpCodes recognises by last being less
    // than first.
    if (!view_->isVisible() || rowCount() == 0)
        return {0, -1};
    const QRect area = view_->viewport()->rect();
    // Looks up the rows at the top and bottom edge of the viewport, halfway across. A point that
    // hits no row falls back to the end of the list on that side: three rows in a tall viewport
    // give {0, 2}, since the bottom point lies below the last row.
    const QModelIndex top = view_->indexAt(QPoint(area.center().x(), area.top()));
    const QModelIndex bottom = view_->indexAt(QPoint(area.center().x(), area.bottom()));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : rowCount() - 1;
    return {first, last};
}

void OtpTab::refreshOtpCodes() {
    const auto [first, last] = rowsInView();
    if (last < first)
        return;
    // Most ticks fall inside a period and announce nothing here, which is why the viewport is
    // repainted separately below.
    model_->refreshCodes(first, last);
    view_->viewport()->update();  // the rings count down every second
}

void OtpTab::copyRow(int row) {
    // Also catches the row -1 of an invalid index, which is what the view's current index gives
    // before a row has become current.
    if (row < 0 || row >= rowCount())
        return;
    copyOtpCode(model_->entryId(row), model_->title(row));
}

bool OtpTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            copyRow(view_->currentIndex().row());
            // Returning true keeps the key from the list view, so it does not act on it a second
            // time.
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

void OtpTab::copyOtpCode(const QString& entryId, const QString& title) {
    // Searching by id means the caller needs no row number, which a reset could have changed. An
    // id that is not in the list, or a row without a code, leaves this empty and nothing is copied
    // or announced.
    std::optional<QString> code;
    for (int row = 0; row < rowCount() && !code; ++row) {
        if (model_->entryId(row) == entryId) {
            code = model_->code(row);
            break;
        }
    }
    if (!code)
        return;
    // Falls back to 30 seconds when the vault source no longer exists.
    const int seconds = vault_ ? vault_->clipboardClearSeconds() : 30;
    runDetached(
        copyOtpDigits(*code, seconds), this,
        [this, title](bool copied) {
            showSnackbar(this,
                         copied ? QStringLiteral("OTP-Code für \"") + title + QStringLiteral("\" kopiert")
                                : QStringLiteral("Kopieren fehlgeschlagen"),
                         2000);
        },
        QStringLiteral("OtpTab: copy"));
}

int OtpTab::rowCount() const { return model_->rowCount(); }

// Asks the model for the code as painting does, so calling this can compute and cache it.
QString OtpTab::shownCode(int row) const { return OtpListModel::displayText(model_->code(row)); }

std::optional<QString> OtpTab::code(int row) const { return model_->code(row); }

QString OtpTab::countText() const { return count_->text(); }

bool OtpTab::showsEmptyState() const { return stack_->currentWidget() == empty_; }

// Counts model resets, so it stays the same when a vault change leaves the listed entries equal.
int OtpTab::listBuilds() const { return model_->resets(); }

}  // namespace lockmere
