/*
 * Builds the status card and redraws it from a State value. The constructor makes the labels and
 * the button once; after that setState is the one path by which text, icon, colour and button
 * change. The card keeps no copy of the State, so a caller passes a complete one each time and a
 * field left out falls back to its default. A click only goes out as syncRequested, and the card
 * itself starts no sync.
 */
#include "app/sync/screens/SyncStatusCard.h"

#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

SyncStatusCard::SyncStatusCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("SyncStatusCard"));
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("STATUS"), this);
    heading->setFont(AppFonts::text(13, QFont::Bold, 1.2));
    heading->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    layout->addWidget(heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    icon_ = glyphLabel(icons::info, 20, std::nullopt, this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    status_ = plainLabel(QString(), 14, this);
    status_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    row->addWidget(status_, 1);
    layout->addLayout(row);
    vaults_ = plainLabel(QString(), 13, this);
    vaults_->setObjectName(QStringLiteral("syncVaultLines"));
    vaults_->setWordWrap(true);
    vaults_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    layout->addWidget(vaults_);

    button_ = new ProgressButton(QStringLiteral("Jetzt synchronisieren"), syncicons::sync, this);
    button_->setObjectName(QStringLiteral("syncNowButton"));
    button_->setBusyLabel(QStringLiteral("Synchronisiere..."));
    connect(button_, &QPushButton::clicked, this, &SyncStatusCard::syncRequested);
    layout->addWidget(button_);
    // Must come last, since setState uses all four child widgets. The default State gives "Noch
    // nicht synchronisiert", the info icon and a hidden button.
    setState({});
}

QString SyncStatusCard::statusText(const State& state) {
    // The first match wins: a failure hides the time of the last sync even when lastSync is set,
    // and lastError goes before vaultFailure.
    if (state.lastError)
        return QStringLiteral("Fehler: ") + *state.lastError;
    if (state.vaultFailure)
        return QStringLiteral("Fehler: ") + *state.vaultFailure;
    if (!state.lastSync)
        return QStringLiteral("Noch nicht synchronisiert");
    // A lastSync of 12:05 UTC reads 14:05 where local time is two hours ahead.
    return QStringLiteral("Letzte Synchronisation: ") + state.lastSync->toLocalTime().toString(QStringLiteral("HH:mm"));
}

void SyncStatusCard::setState(const State& state) {
    const ThemeColors& c = ThemeColors::of(nullptr);
    status_->setText(statusText(state));
    vaults_->setText(state.vaultLines.join(QLatin1Char('\n')));
    vaults_->setVisible(!state.vaultLines.isEmpty());
    // These branches follow the order of statusText, so that icon and text agree; a new case has
    // to be added in both.
    if (state.lastError || state.vaultFailure) {
        icon_->setText(glyphText(icons::error));
        setLabelColor(icon_, c.error);
    } else if (!state.lastSync) {
        icon_->setText(glyphText(icons::info));
        setLabelColor(icon_, c.hint);
    } else {
        icon_->setText(glyphText(icons::checkCircle));
        setLabelColor(icon_, c.primary);
    }
    button_->setVisible(state.showSyncButton);
    button_->setBusy(state.syncing);
}

}  // namespace lockmere
