#include "app/entries/otp/OtpTab.h"

#include "app/core/async/Detached.h"
#include "app/entries/otp/CurrentVaultSource.h"
#include "app/entries/otp/OtpEntryTile.h"
#include "app/entries/otp/Totp.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

namespace {
constexpr char16_t kTimerOff = 0xe426;
}

QString OtpTab::countTextFor(int rows) {
    return QString::number(rows) + (rows == 1 ? QStringLiteral(" Code") : QStringLiteral(" Codes"));
}

OtpTab::OtpTab(CurrentVaultSource& vault, QWidget* parent)
    : Page(QStringLiteral("Einmalpasswörter"), parent), vault_(&vault), ticker_(new QTimer(this)) {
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
    stack_->addWidget(empty_);

    auto* scroll = newPageScrollArea(stack_);
    listContent_ = new QWidget;
    listLayout_ = new QVBoxLayout(listContent_);
    listLayout_->setContentsMargins(16, 12, 16, 16);
    listLayout_->setSpacing(8);
    listLayout_->addStretch(1);
    scroll->setWidget(listContent_);
    stack_->addWidget(scroll);
    setBody(stack_);

    entries_ = otpEntries();
    buildList();
    connect(&vault, &CurrentVaultSource::changed, this, &OtpTab::followVault);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &OtpTab::refreshOtpCodes);
    refreshOtpCodes();
    ticker_->start();
}

QList<VaultEntry> OtpTab::otpEntries() const {
    QList<VaultEntry> entries;
    if (const VaultData* data = vault_ ? vault_->data() : nullptr) {
        for (const VaultEntry& entry : data->entries) {
            if (entry.otp)
                entries.append(entry);
        }
    }
    return entries;
}

void OtpTab::followVault() {
    QList<VaultEntry> entries = otpEntries();
    // Entry equality: same id, modification time and favourite flag.
    if (entries == entries_)
        return;
    entries_ = std::move(entries);
    buildList();
}

void OtpTab::buildList() {
    ++listBuilds_;
    for (OtpEntryTile* tile : std::as_const(tiles_)) {
        listLayout_->removeWidget(tile);
        tile->deleteLater();
    }
    tiles_.clear();
    for (const VaultEntry& entry : std::as_const(entries_)) {
        const QString id = entry.id;
        const QString title = entry.title;
        auto* tile = new OtpEntryTile(
            entry, codes_.contains(id) ? std::optional<QString>(codes_.value(id)) : std::nullopt,
            [this, id, title] { runDetached(copyOtpCode(id, title), QStringLiteral("OtpTab: copy")); }, listContent_);
        listLayout_->insertWidget(listLayout_->count() - 1, tile);
        tiles_.append(tile);
    }
    count_->setText(countTextFor(rowCount()));
    stack_->setCurrentIndex(entries_.isEmpty() ? 0 : 1);
}

void OtpTab::refreshOtpCodes() {
    QMap<QString, QString> codes;
    for (const VaultEntry& entry : otpEntries()) {
        try {
            codes.insert(entry.id, currentTotpCode(*entry.otp).code);
        } catch (const std::exception&) {
            // No code for this entry: its row shows the placeholder, the others go on.
        }
    }
    if (codes == codes_)
        return;
    codes_ = std::move(codes);
    for (qsizetype row = 0; row < tiles_.size(); ++row) {
        const QString& id = entries_[row].id;
        tiles_[row]->setCode(codes_.contains(id) ? std::optional<QString>(codes_.value(id)) : std::nullopt);
    }
}

QCoro::Task<void> OtpTab::copyOtpCode(QString entryId, QString title) {
    const auto found = codes_.constFind(entryId);
    if (found == codes_.constEnd())
        co_return;
    const QString code = *found;
    const int seconds = vault_ ? vault_->clipboardClearSeconds() : 30;
    QPointer<OtpTab> self(this);
    bool copied = true;
    try {
        co_await ClipboardService::copyWithAutoClear(code, seconds);
    } catch (const std::exception&) {
        copied = false;
    }
    if (!self)
        co_return;
    showSnackbar(self,
                 copied ? QStringLiteral("OTP-Code für \"") + title + QStringLiteral("\" kopiert")
                        : QStringLiteral("Kopieren fehlgeschlagen"),
                 2000);
}

QString OtpTab::countText() const { return count_->text(); }

bool OtpTab::showsEmptyState() const { return stack_->currentWidget() == empty_; }

}  // namespace lockmere
