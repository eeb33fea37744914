/*
 * Provides the two frames for a cloud drive: one to sign in while it is not connected, one to show
 * the connection and offer to end it. The sign-in panel creates its own login flow; its buttons
 * start and cancel that flow, and the flow's waitingChanged leads back to refresh(), which sets
 * the widgets from the flow and the service's error text. The card has no live state: its texts
 * are fixed at construction, and a click is passed on as a signal. The text lookups fall back to
 * Dropbox for a provider they do not name.
 */
#include "app/sync/screens/DriveConnectPanels.h"

#include "app/sync/SyncService.h"
#include "app/sync/oauth/OAuthConnectionFlow.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// The strings of the sign-in panel that depend on the drive, grouped so that one switch picks them
// together.
struct PanelTexts {
    QString title;
    QString text;
    QString button;
};

// The default also catches local and tandrel, which would be labelled Dropbox, so callers must
// pass a drive. A new drive needs a case here, in detailOf() and in nameOf(); because of the
// default the compiler does not warn about a forgotten one.
PanelTexts panelTexts(SyncProvider provider) {
    switch (provider) {
        case SyncProvider::onedrive:
            return {QStringLiteral("Mit OneDrive verbinden"),
                    QStringLiteral("Melde dich bei Microsoft an, um deinen verschlüsselten Tresor automatisch zu "
                                   "synchronisieren."),
                    QStringLiteral("Bei Microsoft anmelden")};
        case SyncProvider::gdrive:
            return {QStringLiteral("Mit Google Drive verbinden"),
                    QStringLiteral("Melde dich bei Google an, um deinen verschlüsselten Tresor automatisch zu "
                                   "synchronisieren."),
                    QStringLiteral("Bei Google anmelden")};
        default:
            break;
    }
    return {QStringLiteral("Mit Dropbox verbinden"),
            QStringLiteral("Melde dich bei Dropbox an, um deinen verschlüsselten Tresor automatisch zu "
                           "synchronisieren."),
            QStringLiteral("Bei Dropbox anmelden")};
}

// Tells the user where the vault lies on the drive. It has the same fallback as panelTexts(): the
// path at the end is the Dropbox one.
QString detailOf(SyncProvider provider) {
    switch (provider) {
        case SyncProvider::onedrive:
            return QStringLiteral("Dein verschlüsselter Tresor wird im App-Ordner gespeichert.");
        case SyncProvider::gdrive:
            return QStringLiteral("Dein verschlüsselter Tresor wird im versteckten App-Ordner gespeichert.");
        default:
            break;
    }
    return QStringLiteral("Dein verschlüsselter Tresor wird in /Apps/Lockmere/ gespeichert.");
}

}  // namespace

// sync must not be null, because it is dereferenced to build the flow. Only later may the service
// vanish, which refresh() allows for. The flow is bound to this one provider, so another drive
// needs another panel.
OAuthConnectPanel::OAuthConnectPanel(SyncService* sync, SyncProvider provider, QWidget* parent)
    : QFrame(parent), sync_(sync), provider_(provider), flow_(new OAuthConnectionFlow(*sync, provider, this)) {
    setObjectName(QStringLiteral("OAuthConnectPanel"));
    setProperty("card", true);
    const ThemeColors& c = ThemeColors::of(nullptr);
    const PanelTexts texts = panelTexts(provider);
    // A provider without a brand colour gets the theme's primary colour.
    const QColor brand = SyncProviderTile::lookOf(provider, QString()).brand.value_or(c.primary);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    title_ = plainLabel(texts.title, 16, this, QFont::Bold);
    title_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    layout->addWidget(title_);
    QLabel* text = plainLabel(texts.text, 13, this);
    setLabelColor(text, c.secondaryText);
    layout->addWidget(text);
    errorBox_ = messageBox(QStringLiteral("oauthError"), icons::error, c.error, QString(), this);
    // The label is found by its object name, which must match the one messageBox() gives it. On a
    // mismatch findChild() returns null, and refresh() uses the pointer unchecked.
    errorLabel_ = errorBox_->findChild<QLabel*>(QStringLiteral("oauthErrorText"));
    layout->addWidget(errorBox_);
    button_ = new ProgressButton(texts.button, syncicons::login, this);
    button_->setBusyLabel(QStringLiteral("Warte auf Anmeldung..."));
    // The drive's own colour, darkened where white labels would not reach 4.5:1 on it.
    button_->setColors(readableOn(brand, Qt::white), Qt::white);
    // The click goes straight to the flow; the panel learns of the effect through waitingChanged.
    connect(button_, &QPushButton::clicked, flow_, &OAuthConnectionFlow::start);
    layout->addWidget(button_);
    hint_ = plainLabel(QStringLiteral("Melde dich im Browser an und erlaube den Zugriff. Du wirst automatisch "
                                      "zurückgeleitet."),
                       12, this);
    QFont italic = hint_->font();
    italic.setItalic(true);
    hint_->setFont(italic);
    setLabelColor(hint_, c.secondaryText);
    layout->addWidget(hint_);
    cancel_ = syncTextButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("oauthCancel"));
    connect(cancel_, &QPushButton::clicked, flow_, &OAuthConnectionFlow::cancel);
    layout->addWidget(cancel_, 0, Qt::AlignLeft);
    // The signal reports later changes, so the direct call below sets the first state. Both come
    // last because refresh() uses the error box, button, hint and cancel widgets.
    connect(flow_, &OAuthConnectionFlow::waitingChanged, this, &OAuthConnectPanel::refresh);
    refresh();
}

// Reads everything afresh and keeps no copy, so it can be called at any time and repeatedly. The
// constructor ties it to waitingChanged alone: when the service's error text changes without that
// signal, the owner has to call it.
void OAuthConnectPanel::refresh() {
    // sync_ turns null once the service is destroyed; the panel then shows no error.
    const std::optional<QString> error = sync_ ? sync_->errorText() : std::nullopt;
    errorLabel_->setText(error.value_or(QString()));
    errorBox_->setVisible(error.has_value());
    const bool waiting = flow_->isWaiting();
    button_->setBusy(waiting);
    // The browser hint and "Abbrechen" make sense only during a pending login, so they come and go
    // together with the busy button.
    hint_->setVisible(waiting);
    cancel_->setVisible(waiting);
}

// The account banner uses these names too. Providers other than the two listed come out as
// "Dropbox", so one that is not a drive must be handled before the call.
QString CloudDriveCard::nameOf(SyncProvider provider) {
    switch (provider) {
        case SyncProvider::onedrive:
            return QStringLiteral("OneDrive");
        case SyncProvider::gdrive:
            return QStringLiteral("Google Drive");
        default:
            break;
    }
    return QStringLiteral("Dropbox");
}

CloudDriveCard::CloudDriveCard(SyncProvider provider, QWidget* parent) : QFrame(parent), provider_(provider) {
    setObjectName(QStringLiteral("CloudDriveCard"));
    const ThemeColors& c = ThemeColors::of(nullptr);
    // The selector names the object set above, which keeps the border and background off the child
    // labels. Renaming the object without changing the selector would lose the frame's style.
    setStyleSheet(QStringLiteral("#CloudDriveCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(c.surface), cssColor(c.primary)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(glyphLabel(icons::checkCircle, 28, c.primary, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ =
        plainLabel(QStringLiteral("Mit ") + nameOf(provider) + QStringLiteral(" verbunden"), 16, this, QFont::Bold);
    setLabelColor(title_, c.primary);
    texts->addWidget(title_);
    QLabel* detail = plainLabel(detailOf(provider), 13, this);
    setLabelColor(detail, c.secondaryText);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    disconnect_ = outlinedColorButton(QStringLiteral("Trennen"), syncicons::linkOff, c.error, this);
    // The card does not end the connection itself; the receiver of the signal does that and
    // replaces or removes the card.
    connect(disconnect_, &QPushButton::clicked, this, &CloudDriveCard::disconnectRequested);
    layout->addWidget(disconnect_);
}

}  // namespace lockmere
