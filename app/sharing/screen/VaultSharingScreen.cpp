/*
 * Draws the sharing page from the state SharingController holds and runs the flows behind its
 * buttons. A click starts a coroutine that may ask in a dialog, calls the controller and shows the
 * SharingMessage that comes back. The widgets are redrawn separately, when the controller or the
 * vault emits changed. A redraw discards the whole content and builds it anew, so no row may be
 * held across it. Flows run detached and can outlast the page, so they test a QPointer after
 * waiting before they touch members.
 */
#include "app/sharing/screen/VaultSharingScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/ports/SharingVault.h"
#include "app/sharing/SharingTexts.h"
#include "app/sharing/screen/AcceptInvitationDialog.h"
#include "app/sharing/screen/InvitationCodeDialog.h"
#include "app/sharing/screen/InvitePersonDialog.h"
#include "app/sharing/screen/SharingIcons.h"
#include "app/sharing/screen/SharingRow.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/review/ReviewPromptService.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageScrollArea.h"
#include "app/ui/widgets/ProgressCircle.h"
#include "app/ui/widgets/SectionLabel.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

using Json = nlohmann::ordered_json;

const QColor kOrange(0xFF, 0x98, 0x00);

QMargins sectionSpacing() { return QMargins(16, 8, 16, 4); }

// The colour is read once, here. The line is replaced at the next rebuild() rather than
// recoloured.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(ThemeColors::of(parent).outline)));
    return line;
}

QLabel* listHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::text(13, QFont::Bold));
    label->setContentsMargins(16, 12, 16, 4);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(parent).secondaryText)));
    return label;
}

// A failure to record is swallowed so that the prompt is still tried. An exception from the prompt
// itself is not caught here and goes to runDetached().
QCoro::Task<void> countReviewAction() {
    try {
        co_await ReviewPromptService::recordReviewAction();
    } catch (const std::exception&) {
    }
    co_await ReviewPromptService::maybePromptReview();
}

}  // namespace

VaultSharingScreen::VaultSharingScreen(SharingVault& vault, std::shared_ptr<SharingCloud> cloud,
                                       std::optional<QString> invitationCode, QWidget* parent, Timers& timers)
    : Page(QStringLiteral("Vault-Sharing"), parent),
      controller_(new SharingController(vault, std::move(cloud), std::move(invitationCode), this)) {
    setObjectName(QStringLiteral("VaultSharingScreen"));
    // Timers and the review action are set before loadData() runs below, so the controller has
    // them from its first work on.
    controller_->setTimers(timers);
    controller_->setReviewAction([] { runDetached(countReviewAction(), QStringLiteral("reviewAction")); });
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    QScrollArea* scroll = newPageScrollArea(this);
    scroll->setWidget(content_);
    setBody(scroll);

    // The signals are connected before loadData() starts, because a QCoro task runs at once up to
    // its first suspension and could emit on the way. The rebuild() at the end draws the first
    // state even if no signal came.
    connect(controller_, &SharingController::changed, this, &VaultSharingScreen::rebuild);
    connect(&vault.events(), &VaultEvents::changed, this, &VaultSharingScreen::rebuild);
    // The controller can ask for the accept dialog on its own. A warning is shown first, and the
    // dialog opens regardless of it, with the code the controller passes along.
    connect(controller_, &SharingController::acceptDialogRequested, this,
            [this](const Json& invitation, const QString& code, const std::optional<SharingMessage>& warning) {
                if (warning)
                    showMessage(*warning);
                showAcceptDialog(invitation, code);
            });
    runDetached(controller_->loadData(), QStringLiteral("_loadData"));
    rebuild();
}

VaultSharingScreen::~VaultSharingScreen() = default;

// A page outside a navigator counts as shown, so its messages still appear. The flows ask this
// after waiting, so that an outcome does not pop up once the user has moved on.
bool VaultSharingScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator ? navigator->isShown(this) : true;
}

// Also takes out spacings and stretches, which have no widget. Deleting a layout item does not
// delete its widget, so the two are handled separately.
void VaultSharingScreen::clearContent() {
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, because the deferred deletion would otherwise leave old rows visible
            // beside the new ones. Deletion is deferred because a rebuild can start inside the
            // click handler of a button that is being removed.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Shows exactly one of three states: loading, error or content. Loading is tested first, so during
// a retry the spinner replaces an error that may still be set.
void VaultSharingScreen::rebuild() {
    clearContent();
    if (controller_->isLoading()) {
        contentLayout_->addStretch(1);
        auto* spinner = new ProgressCircle(36, content_);
        contentLayout_->addWidget(spinner, 0, Qt::AlignCenter);
        contentLayout_->addStretch(1);
        return;
    }
    if (controller_->error()) {
        contentLayout_->addWidget(buildErrorView(*controller_->error()), 1);
        return;
    }
    buildContent();
}

QWidget* VaultSharingScreen::buildErrorView(const QString& text) {
    auto* view = new QWidget(content_);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 48, 32, 32);
    layout->setSpacing(16);
    layout->addStretch(1);
    const ThemeColors& colors = ThemeColors::of(this);
    auto* icon = new QLabel(glyphText(sharingIcons::cloudOff), view);
    icon->setFont(AppFonts::icon(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    layout->addWidget(icon);
    auto* label = new QLabel(text, view);
    label->setObjectName(QStringLiteral("loadError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(AppFonts::text(15));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.onSurface)));
    layout->addWidget(label);
    auto* retry = new QPushButton(QStringLiteral("Erneut versuchen"), view);
    retry->setObjectName(QStringLiteral("retryLoad"));
    retry->setProperty("filled", true);
    retry->setCursor(Qt::PointingHandCursor);
    // The reload reaches the page through the controller's changed signal, which replaces this
    // view and the button along with it.
    connect(retry, &QPushButton::clicked, this,
            [this] { runDetached(controller_->loadData(), QStringLiteral("_loadData")); });
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch(2);
    return view;
}

// Runs when loading is over without an error, so the controller's lists and the current vault's
// role can be read directly.
void VaultSharingScreen::buildContent() {
    QWidget* parent = content_;
    auto* layout = contentLayout_;
    addIncomingInvitations();
    layout->addWidget(new SectionLabel(QStringLiteral("Einladung empfangen"), std::nullopt, sectionSpacing(), parent));
    layout->addWidget(divider(parent));
    layout->addWidget(new SectionLabel(QStringLiteral("Aktueller Tresor: ") + controller_->currentVaultName(),
                                       std::nullopt, sectionSpacing(), parent));
    addCurrentVaultSection();
    layout->addSpacing(32);
    // Takes up the height left over, so that short content stays at the top.
    layout->addStretch(1);
}

// Adds neither heading nor divider when there are no invitations, so the page then starts with the
// next section.
void VaultSharingScreen::addIncomingInvitations() {
    const QList<Json>& incoming = controller_->incomingInvitations();
    if (incoming.isEmpty())
        return;
    contentLayout_->addWidget(
        new SectionLabel(QStringLiteral("Offene Einladungen"), std::nullopt, sectionSpacing(), content_));
    for (const Json& invitation : incoming)
        contentLayout_->addWidget(incomingInvitationRow(invitation));
    contentLayout_->addWidget(divider(content_));
}

// Fields missing from the JSON do not stop the row: the title falls back to a placeholder, the
// owner's address to an empty text. The row has no chevron and no click handler of its own; its
// two buttons do the work.
QWidget* VaultSharingScreen::incomingInvitationRow(const Json& invitation) {
    const QString title = jsonText(invitation, "vaultName").value_or(QStringLiteral("Unbekannter Tresor"));
    // Both values go into one arg() call, which replaces in a single pass. With chained calls, an
    // address containing "%2" would have the role put into it.
    const QString subtitle =
        QStringLiteral("Von %1 • Rolle: %2")
            .arg(jsonText(invitation, "ownerEmail").value_or(QString()), roleLabel(jsonText(invitation, "role")));
    auto* row = new SharingRow(sharingIcons::mail, title, subtitle, std::nullopt, content_);
    row->setObjectName(QStringLiteral("incomingInvitation"));
    QAbstractButton* reject =
        makeRowIconButton(sharingIcons::close, ThemeColors::of(this).error, QStringLiteral("Einladung ablehnen"), row);
    reject->setObjectName(QStringLiteral("rejectInvitation"));
    // The lambda copies the invitation, because the controller's list may have been replaced by
    // the time of the click.
    connect(reject, &QAbstractButton::clicked, this,
            [this, invitation] { runDetached(rejectInvitation(invitation), QStringLiteral("_rejectInvitation")); });
    row->addTrailing(reject);
    auto* accept = new QPushButton(QStringLiteral("Annehmen"), row);
    accept->setObjectName(QStringLiteral("acceptInvitation"));
    accept->setProperty("filled", true);
    accept->setCursor(Qt::PointingHandCursor);
    // No code is known for an invitation from the list, so none is handed to the dialog. The
    // dialog's callback delivers the typed one.
    connect(accept, &QPushButton::clicked, this, [this, invitation] { showAcceptDialog(invitation, std::nullopt); });
    row->addTrailing(accept);
    return row;
}

// Converting for a vault not shared yet; the role, and for the owner the invitations and
// members, for a shared one.
void VaultSharingScreen::addCurrentVaultSection() {
    QWidget* parent = content_;
    auto* layout = contentLayout_;
    // An unshared vault gets this one row and nothing else. The sharing rows below assume a shared
    // vault.
    if (!controller_->isCurrentVaultShared()) {
        auto* row =
            new SharingRow(sharingIcons::share, QStringLiteral("Tresor teilen"),
                           QStringLiteral("Diesen Tresor in einen geteilten Tresor umwandeln"), std::nullopt, parent);
        row->setObjectName(QStringLiteral("convertVault"));
        row->setChevron(true);
        connect(row, &QAbstractButton::clicked, this,
                [this] { runDetached(confirmConvert(), QStringLiteral("_confirmConvert")); });
        layout->addWidget(row);
        return;
    }
    layout->addWidget(new SharingRow(sharingIcons::group, QStringLiteral("Geteilter Tresor"),
                                     QStringLiteral("Rolle: ") + roleLabel(controller_->currentRole()),
                                     ThemeColors::of(this).primary, parent));
    // Members who are not the owner see the role and stop here; inviting, the member list and
    // pending invitations follow for the owner.
    if (!controller_->isCurrentVaultOwner())
        return;
    auto* invite = new SharingRow(sharingIcons::personAdd, QStringLiteral("Person einladen"),
                                  QStringLiteral("Einladungscode generieren"), std::nullopt, parent);
    invite->setObjectName(QStringLiteral("invitePerson"));
    invite->setChevron(true);
    connect(invite, &QAbstractButton::clicked, this,
            [this] { runDetached(invitePerson(), QStringLiteral("_invitePerson")); });
    layout->addWidget(invite);
    addMemberRows();
    addPendingInvitationRows();
}

// Lists the members under a heading with their number, for example "Mitglieder (3)". The number
// counts the owner too if the list holds one. An empty list adds nothing.
void VaultSharingScreen::addMemberRows() {
    const QList<Json>& members = controller_->members();
    if (members.isEmpty())
        return;
    contentLayout_->addWidget(listHeading(QStringLiteral("Mitglieder (%1)").arg(members.size()), content_));
    for (const Json& member : members) {
        auto* row = new SharingRow(sharingIcons::person, jsonText(member, "email").value_or(QString()),
                                   roleLabel(jsonText(member, "role")), std::nullopt, content_);
        row->setObjectName(QStringLiteral("member"));
        // Only the owner sees this list, and the owner's own row cannot be removed.
        if (jsonText(member, "role") != QStringLiteral("owner")) {
            // A member without a role gets this button as well: an empty optional compares unequal
            // to "owner".
            QAbstractButton* remove = makeRowIconButton(sharingIcons::removeCircle, ThemeColors::of(this).error,
                                                        QStringLiteral("Mitglied entfernen"), row);
            remove->setObjectName(QStringLiteral("removeMember"));
            connect(remove, &QAbstractButton::clicked, this,
                    [this, member] { runDetached(removeMember(member), QStringLiteral("_removeMember")); });
            row->addTrailing(remove);
        }
        contentLayout_->addWidget(row);
    }
}

// Invitations sent but not yet accepted, with their expiry in the subtitle. The icon is muted to
// set these rows apart from members.
void VaultSharingScreen::addPendingInvitationRows() {
    const QList<Json>& pending = controller_->pendingInvitations();
    if (pending.isEmpty())
        return;
    contentLayout_->addWidget(
        listHeading(QStringLiteral("Ausstehende Einladungen (%1)").arg(pending.size()), content_));
    for (const Json& invitation : pending) {
        auto* row =
            new SharingRow(sharingIcons::hourglass, jsonText(invitation, "email").value_or(QString()),
                           QStringLiteral("Laeuft ab: ") + formatInvitationExpiry(jsonText(invitation, "expiresAt")),
                           ThemeColors::of(this).secondaryText, content_);
        row->setObjectName(QStringLiteral("pendingInvitation"));
        QAbstractButton* revoke =
            makeRowIconButton(sharingIcons::close, kOrange, QStringLiteral("Einladung zurueckziehen"), row);
        revoke->setObjectName(QStringLiteral("revokeInvitation"));
        // Starts revokeInvitation() directly with a copy of the entry; unlike removing a member,
        // no dialog comes in between.
        connect(revoke, &QAbstractButton::clicked, this,
                [this, invitation] { runDetached(revokeInvitation(invitation), QStringLiteral("_revokeInvitation")); });
        row->addTrailing(revoke);
        contentLayout_->addWidget(row);
    }
}

// An empty text means there is nothing to tell the user, so flows can pass on the controller's
// answer without checking it. Errors differ from other messages in the background colour alone.
void VaultSharingScreen::showMessage(const SharingMessage& message) {
    if (message.text.isEmpty())
        return;
    SnackbarOptions options;
    if (message.error)
        options.background = brand::danger;
    showSnackbar(this, message.text, message.durationMs, options);
}

// Opens a dialog and gives its result code once it is closed. The dialog deletes itself on
// closing, so callers must not use their pointer after the await; what they need has to be copied
// out earlier. The observer, if set, gets the dialog before it opens.
QCoro::Task<int> VaultSharingScreen::open(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (dialogObserver_)
        dialogObserver_(dialog);
    co_return co_await openDialog(dialog);
}

// --- Flows ---

QCoro::Task<void> VaultSharingScreen::confirmConvert() {
    // Taken before the first co_await. The page can be destroyed while the dialog or the
    // controller call is pending, and `this` may be used afterwards only if `self` is still set.
    // The other flows follow the same pattern.
    QPointer<VaultSharingScreen> self(this);
    auto* dialog = new AppDialog(this, QStringLiteral("Tresor teilen?"));
    dialog->setMessage(controller_->convertConfirmationText());
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Umwandeln"), QDialog::Accepted, AppDialog::ActionStyle::filled)
        ->setObjectName(QStringLiteral("confirmConvert"));
    const int answer = co_await open(dialog);
    // Closing the dialog in another way than "Umwandeln" ends the flow without a change.
    if (!self || answer != QDialog::Accepted)
        co_return;
    const SharingMessage message = co_await controller_->convertToShared();
    // The conversion itself does not depend on the page being shown; that decides only whether its
    // message appears.
    if (self && isStillShown())
        showMessage(message);
}

QCoro::Task<void> VaultSharingScreen::invitePerson() {
    QPointer<VaultSharingScreen> self(this);
    // An empty proposal makes the dialog ask for the sender's address as well.
    auto* dialog = new InvitePersonDialog(this, controller_->proposedSenderEmail());
    QPointer<InvitePersonDialog> guard(dialog);
    std::optional<InvitationRecipient> recipient;
    // Copies the input while the dialog still exists, since it is deleted on closing. The
    // reference to `recipient` holds because the variable lives in the coroutine frame, which
    // stays alive during the await below.
    connect(dialog, &QDialog::accepted, this, [dialog, &recipient] { recipient = dialog->result(); });
    const int answer = co_await open(dialog);
    // Nothing is sent if the page was left while the dialog was open.
    if (!self || answer != QDialog::Accepted || !recipient || !isStillShown())
        co_return;
    const InviteOutcome outcome = co_await controller_->sendInvitation(*recipient);
    if (!self || !isStillShown())
        co_return;
    if (outcome.failure) {
        showMessage(*outcome.failure);
        co_return;
    }
    // Reading outcome.code relies on the controller setting it whenever `failure` is empty.
    auto* codeDialog = new InvitationCodeDialog(this, *outcome.code, outcome.email);
    // The page and dialog are parameters, not captures: parameters are copied into the coroutine
    // frame, while the lambda object is gone at the end of this statement. Running it detached
    // lets invitePerson() finish while the code is still on screen.
    runDetached([](VaultSharingScreen* screen, QDialog* shown) -> QCoro::Task<void> { co_await screen->open(shown); }(
                                                                   this, codeDialog),
                QStringLiteral("InvitationCodeDialog"));
}

// Reached from a list row without a code, or from the controller's request, which may bring one.
// The dialog does not accept by itself: it calls back with the invitation, code and password, and
// that starts acceptInvitation().
void VaultSharingScreen::showAcceptDialog(Json invitation, std::optional<QString> code) {
    QPointer<VaultSharingScreen> self(this);
    auto* dialog = new AcceptInvitationDialog(
        this, std::move(invitation), std::move(code), [self](Json accepted, QString typed, QString password) {
            // The callback can come after the page has gone, and then nothing is started.
            if (self)
                runDetached(self->acceptInvitation(std::move(accepted), std::move(typed), std::move(password)),
                            QStringLiteral("_acceptInvitation"));
        });
    runDetached([](VaultSharingScreen* screen, QDialog* shown) -> QCoro::Task<void> { co_await screen->open(shown); }(
                                                                   this, dialog),
                QStringLiteral("AcceptInvitationDialog"));
}

// Invitation, code and password are taken by value, so they live in the coroutine frame until the
// controller has answered, whatever happens to the dialog they came from.
QCoro::Task<void> VaultSharingScreen::acceptInvitation(Json invitation, QString code, QString password) {
    QPointer<VaultSharingScreen> self(this);
    const SharingMessage message = co_await controller_->acceptInvitation(std::move(invitation), code, password);
    if (self && isStillShown())
        showMessage(message);
}

// Asks first, then hands the invitation to the controller. The copy taken by value survives a
// rebuild() that removes the clicked row while the question is open.
QCoro::Task<void> VaultSharingScreen::rejectInvitation(Json invitation) {
    QPointer<VaultSharingScreen> self(this);
    auto* dialog = new AppDialog(this, QStringLiteral("Einladung ablehnen?"));
    dialog->setMessage(QStringLiteral("Die Einladung fuer \"%1\" wird geloescht. Der Einlader sieht, dass sie nicht "
                                      "mehr ausstehend ist.")
                           .arg(jsonText(invitation, "vaultName").value_or(QStringLiteral("Tresor"))));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Ablehnen"), QDialog::Accepted, AppDialog::ActionStyle::filled);
    const int answer = co_await open(dialog);
    // Declining goes ahead only with a confirmed dialog and the page still shown.
    if (!self || answer != QDialog::Accepted || !isStillShown())
        co_return;
    const SharingMessage message = co_await controller_->rejectInvitation(std::move(invitation));
    if (self && isStillShown())
        showMessage(message);
}

QCoro::Task<void> VaultSharingScreen::removeMember(Json member) {
    QPointer<VaultSharingScreen> self(this);
    auto* dialog = new AppDialog(this, QStringLiteral("Mitglied entfernen?"));
    dialog->setMessage(QStringLiteral("%1 wird keinen Zugriff mehr auf diesen Tresor haben.")
                           .arg(jsonText(member, "email").value_or(QString())));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Entfernen"), QDialog::Accepted, AppDialog::ActionStyle::destructive)
        ->setObjectName(QStringLiteral("confirmRemove"));
    const int answer = co_await open(dialog);
    // The confirmation alone decides here; whether the page is still shown matters just for the
    // message afterwards.
    if (!self || answer != QDialog::Accepted)
        co_return;
    const SharingMessage message = co_await controller_->removeMember(std::move(member));
    if (self && isStillShown())
        showMessage(message);
}

// Runs without a question. The row disappears through a rebuild() on a changed signal, not through
// this method.
QCoro::Task<void> VaultSharingScreen::revokeInvitation(Json invitation) {
    QPointer<VaultSharingScreen> self(this);
    const SharingMessage message = co_await controller_->revokeInvitation(std::move(invitation));
    if (self && isStillShown())
        showMessage(message);
}

}  // namespace lockmere
