/*
 * Shows the emergency key, wait time and contacts on one page and runs each user action as a
 * detached coroutine. _loadEmergency() fetches settings and contacts into the members, and
 * rebuild() turns those members into the visible view. The other actions ask through dialogs, take
 * a token, call the client and then reload, except for the wait time, which is updated in place.
 * Each action holds its own share of the client and a QPointer to the screen, which must be tested
 * after every wait before a member is touched. Failures of a load fill the error view; those of
 * other requests appear as a snackbar.
 */
#include "app/sharing/emergency/EmergencyContactsScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/ports/SharingVault.h"
#include "app/sharing/SharingFailureText.h"
#include "app/sharing/emergency/AddEmergencyContactDialog.h"
#include "app/sharing/emergency/AllVaultKeys.h"
#include "app/sharing/emergency/ConfirmMasterPasswordDialog.h"
#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/sharing/emergency/EmergencyContactElements.h"
#include "app/sharing/emergency/EmergencyFailureLog.h"
#include "app/sharing/emergency/EmergencyListTile.h"
#include "app/sharing/emergency/WaitHoursDialog.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kMessageMs = 4000;
constexpr char16_t kPersonAdd = 0xe7fe;

QLabel* redText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(parent).error)));
    return label;
}

}  // namespace

// Builds the three views that rebuild() switches between: spinner, error and list.
EmergencyContactsScreen::EmergencyContactsScreen(EmergencySessionToken token, SharingVault* vault,
                                                 EmergencyClientFactory clients, QWidget* parent)
    : Page(QStringLiteral("Emergency Contacts"), parent),
      token_(std::move(token)),
      vault_(vault),
      client_(makeEmergencyClient(clients)) {
    setObjectName(QStringLiteral("EmergencyContactsScreen"));
    stack_ = new QStackedWidget;

    spinner_ = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner_);
    spinnerLayout->addWidget(new ProgressCircle(36, spinner_), 0, Qt::AlignCenter);
    stack_->addWidget(spinner_);

    errorView_ = new QWidget;
    auto* errorLayout = new QVBoxLayout(errorView_);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    errorLabel_ = redText(errorView_);
    errorLayout->addWidget(errorLabel_, 0, Qt::AlignCenter);
    stack_->addWidget(errorView_);

    // Room below the last row for the floating button.
    const PageColumn list = PageColumn::create(QMargins(0, 16, 0, 96), 0);
    listLayout_ = list.layout;
    listView_ = list.scroll;
    stack_->addWidget(listView_);
    setBody(stack_);

    auto* fab = new QPushButton(glyphIcon(kPersonAdd, ThemeColors::of(nullptr).onPrimary), QStringLiteral("Kontakt"));
    fab->setAccessibleName(QStringLiteral("Kontakt hinzufuegen"));
    connect(fab, &QPushButton::clicked, this, [this] { start(_addContact(), "_addContact"); });
    setFloatingButton(fab);

    // rebuild() uses floatingButton(), so the button has to be set before this call. With loading_
    // still true and publicKey_ empty, the first view is the spinner without the button.
    rebuild();
    start(_loadEmergency(), "_loadEmergency");
}

EmergencyContactsScreen::~EmergencyContactsScreen() {
    // Actions still waiting keep the client alive; closing it aborts their requests.
    client_->close();
}

// A QCoro::Task begins to run when its function is called, so an action has already reached its
// first wait when it arrives here. The name goes along as the label of the detached run.
void EmergencyContactsScreen::start(QCoro::Task<void> action, const char* name) {
    runDetached(std::move(action), QString::fromLatin1(name));
}

// Asked anew by each action instead of being stored, so a changed session takes effect at once. An
// empty provider, one that throws and one without a token all read as none; _loadEmergency() turns
// that into a message, while the other actions end quietly.
std::optional<QString> EmergencyContactsScreen::_emergencySessionToken() const {
    try {
        return token_ ? token_() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void EmergencyContactsScreen::_showEmergencyError(std::exception_ptr failure, const char* operation) {
    emergency::logFailure(operation, failure);
    showSnackbar(this, sharingFailureText(SharingAction::emergencyAction, failure), kMessageMs,
                 SnackbarOptions{brand::danger, {}, {}});
}

// Shows the state in a fixed order: loading wins over an error, and an error over the list.
// Whoever changes loading_, error_, publicKey_, waitHours_ or contacts_ has to call this
// afterwards. The button for adding a contact needs an own public key; since a reload keeps the
// old key until new settings arrive, the button stays visible meanwhile.
void EmergencyContactsScreen::rebuild() {
    floatingButton()->setVisible(publicKey_.has_value());
    if (loading_) {
        stack_->setCurrentWidget(spinner_);
        return;
    }
    if (error_) {
        errorLabel_->setText(*error_);
        stack_->setCurrentWidget(errorView_);
        return;
    }
    // takeAt() hands over the layout item but not its widget, so both need their own disposal.
    // Hiding takes the old row off the screen at once, as deleteLater() only acts back in the
    // event loop. Spacings and the stretch have no widget.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();  // a row's own button may be the sender
        }
        delete item;
    }
    // The column has no side margins of its own, so a holder adds 16 px on each side of the card.
    if (!publicKey_) {
        auto* holder = new QWidget;
        auto* padding = new QVBoxLayout(holder);
        padding->setContentsMargins(16, 0, 16, 0);
        padding->addWidget(newEmergencyKeySetupCard([this] { start(_setupEmergencyKey(), "_setupEmergencyKey"); }));
        listLayout_->addWidget(holder);
    } else {
        listLayout_->addWidget(
            newEmergencyWaitTimeTile(waitHours_, [this] { start(_editWaitHours(), "_editWaitHours"); }));
        listLayout_->addSpacing(16);
        listLayout_->addWidget(newEmergencyContactsHeader(static_cast<int>(contacts_.size())));
        if (const std::optional<QString> warning = emergencyThresholdWarning(contacts_))
            listLayout_->addWidget(newEmergencyThresholdWarning(*warning));
        for (const Json& contact : contacts_) {
            listLayout_->addWidget(newEmergencyContactTile(
                contact, [this](QString id) { start(_removeContact(std::move(id)), "_removeContact"); }));
        }
    }
    // Takes up the free height so that a short list stays at the top.
    listLayout_->addStretch(1);
    stack_->setCurrentWidget(listView_);
}

// Reloads everything shown. The members are written only after both requests have succeeded, so a
// failing second request never leaves new settings beside old contacts.
QCoro::Task<void> EmergencyContactsScreen::_loadEmergency() {
    // Becomes null when the screen is destroyed during a wait. From then on `this` dangles, and
    // only locals such as `client` may be used.
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    loading_ = true;
    error_.reset();
    rebuild();
    std::exception_ptr failure;
    try {
        const std::optional<QString> token = _emergencySessionToken();
        if (!token)
            throw EmergencyServiceException(QStringLiteral("Bitte zuerst bei Tandrel-Cloud anmelden."));
        EmergencySettings settings = co_await client->getEmergencySettings(*token);
        QList<Json> list = co_await client->listContacts(*token);
        if (!self)
            co_return;
        waitHours_ = settings.waitHours;
        publicKey_ = settings.publicKey;
        contacts_ = std::move(list);
        loading_ = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // Also covers a request that failed because the screen went away and closed the client:
    // nothing is logged or shown then.
    if (!self)
        co_return;
    if (failure) {
        emergency::logFailure("_loadEmergency", failure);
        // Has to be cleared here too, since the exception skipped the line in the try block;
        // otherwise rebuild() would stay on the spinner.
        loading_ = false;
        error_ = sharingFailureText(SharingAction::emergencyContactsLoad, failure);
    }
    rebuild();
}

// Creates the key pair, or checks the stored one against the password, and reloads on success.
QCoro::Task<void> EmergencyContactsScreen::_setupEmergencyKey() {
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    const std::optional<QString> password = co_await ConfirmMasterPasswordDialog::ask(this);
    if (!password || !self)
        co_return;
    const std::optional<QString> token = _emergencySessionToken();
    if (!token)
        co_return;
    std::exception_ptr failure;
    // C++ allows no co_await inside a catch block, but the key pair failure leads to a dialog that
    // is awaited. So the kind and the text are kept here and handled after the try.
    std::optional<std::pair<EmergencyKeypairError, QString>> keypairFailure;
    try {
        co_await client->ensureKeyPair(*token, *password);
    } catch (const EmergencyKeypairException& e) {
        keypairFailure.emplace(e.kind(), sharingFailureText(SharingAction::emergencyKeypair, std::current_exception()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The password just entered is passed on, so a reset can create the new pair without asking
    // again.
    if (keypairFailure)
        co_await _handleKeypairError(keypairFailure->first, keypairFailure->second, *password, *token);
    else if (failure)
        _showEmergencyError(failure, "_setupEmergencyKey");
    else
        co_await _loadEmergency();
}

// The parameters are taken by value so that the coroutine frame owns them across the waits. A
// wrong password only leads to a notice and changes nothing; any other kind offers the reset.
QCoro::Task<void> EmergencyContactsScreen::_handleKeypairError(EmergencyKeypairError kind, QString message,
                                                               QString masterPassword, QString token) {
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    if (kind == EmergencyKeypairError::wrongMasterPassword) {
        // The QPointer turns null if the dialog is destroyed while it is open, and deleting null
        // does nothing.
        QPointer<AppDialog> dialog(new AppDialog(this, QStringLiteral("Master-Passwort falsch")));
        dialog->setObjectName(QStringLiteral("wrongMasterPasswordDialog"));
        dialog->setMessage(message);
        dialog->addAction(QStringLiteral("OK"), QDialog::Accepted, AppDialog::ActionStyle::text);
        co_await openDialog(dialog);
        delete dialog;
        co_return;
    }
    QPointer<AppDialog> dialog(new AppDialog(this, QStringLiteral("Notfall-Schluessel beschaedigt")));
    dialog->setObjectName(QStringLiteral("corruptKeyDialog"));
    dialog->setMessage(message +
                       QStringLiteral("\n\nWenn du fortfaehrst, werden deine bestehenden Notfall-Kontakte "
                                      "kryptographisch unbrauchbar. Du musst sie nach dem Reset neu einladen."));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Schluessel zuruecksetzen"), QDialog::Accepted,
                      AppDialog::ActionStyle::destructive);
    const int code = co_await openDialog(dialog);
    // Worked out before the delete, which makes the pointer null. A code from a dialog that no
    // longer exists does not count as consent to the reset.
    const bool reset = dialog && code == QDialog::Accepted;
    delete dialog;
    if (!reset || !self)
        co_return;
    std::exception_ptr failure;
    int revoked = 0;
    try {
        // The reset has to come first: while a key pair is stored, ensureKeyPair() only checks it
        // and would fail again on the damaged one.
        revoked = co_await client->resetKeypair(token);
        co_await client->ensureKeyPair(token, masterPassword);  // makes the new key pair
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _showEmergencyError(failure, "_handleKeypairError");
        co_return;
    }
    showSnackbar(
        this,
        QStringLiteral("Notfall-Schluessel zurueckgesetzt. %1 Kontakt(e) entfernt — bitte neu einladen.").arg(revoked),
        kMessageMs);
    co_await _loadEmergency();
}

// Enrols a contact in stages: input, checks, password, both public keys, own private key, vault
// keys, upload. The cheap checks come first, so bad input costs neither a password prompt nor a
// request.
QCoro::Task<void> EmergencyContactsScreen::_addContact() {
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    const std::optional<NewEmergencyContact> contact = co_await AddEmergencyContactDialog::ask(this);
    if (!contact || !self)
        co_return;
    // Only tests for an "@": "a@b" passes, "a" does not.
    if (contact->email.isEmpty() || !contact->email.contains(QLatin1Char('@'))) {
        _showEmergencyError(std::make_exception_ptr(EmergencyServiceException(QStringLiteral("Ungueltige E-Mail."))),
                            "_addContact");
        co_return;
    }
    // Accepts 1 <= m <= n <= 5. For example, m = 3 with n = 5 passes, while m = 3 with n = 2 is
    // refused.
    if (contact->n < 1 || contact->n > 5 || contact->m < 1 || contact->m > contact->n) {
        _showEmergencyError(
            std::make_exception_ptr(EmergencyServiceException(QStringLiteral("Ungueltige Threshold/N."))),
            "_addContact");
        co_return;
    }
    const std::optional<QString> password = co_await ConfirmMasterPasswordDialog::ask(this);
    if (!password || !self)
        co_return;

    std::exception_ptr failure;
    try {
        const std::optional<QString> token = _emergencySessionToken();
        if (!token)
            co_return;
        // Fetched before any key is decrypted, so a contact without a key ends the action while no
        // private key is in memory.
        const std::optional<QString> contactKey = co_await client->getContactPublicKey(*token, contact->email);
        if (!contactKey)
            throw EmergencyServiceException(QStringLiteral("Der Kontakt hat noch keinen Emergency-Key eingerichtet."));
        // Fetched again because the screen keeps only the public key and the wait time, not the
        // encrypted private key needed here.
        const EmergencySettings settings = co_await client->getEmergencySettings(*token);
        if (!settings.publicKey || !settings.encryptedPrivateKey)
            throw EmergencyServiceException(
                QStringLiteral("Kein eigener Emergency-Key vorhanden. Bitte zuerst einrichten."));
        // From here on the private key and the vault keys are SecureBytes in this frame: they
        // are zero-filled when the action ends, whichever way it ends.
        EmergencyKeyPair keyPair =
            co_await emergency::decryptKeyPair(*settings.encryptedPrivateKey, *password, *settings.publicKey);
        // vault_ is a member, so the screen must still exist before the next step reads it.
        if (!self) {
            emergency::wipePrivateKey(keyPair);
            co_return;
        }
        // Tested this late because the vault may have been locked while the dialogs were open or
        // the requests ran.
        SharingVault* vault = vault_;
        if (!vault || !vault->isUnlockedWithData() || !vault->file())
            throw EmergencyServiceException(vaultMustBeUnlockedText(), ErrorKind::locked);
        // Copied out of the record, so the comparison below does not depend on the record
        // surviving the wait for the keys.
        std::optional<QString> currentId;
        if (vault->currentRecord())
            currentId = vault->currentRecord()->id;
        EmergencyApiClient::VaultKeys keys = co_await emergency::deriveAllVaultKeys(*vault, *password);
        // Points into `keys`, so that vector must not be resized or moved until addContact() has
        // returned. With ids a, b, c and b open, it ends up at the second key. Without an open
        // record nothing matches and the action stops below.
        const SecureBytes* currentKey = nullptr;
        for (const auto& [id, key] : keys) {
            if (currentId && id == *currentId)
                currentKey = &key;
        }
        if (!currentKey)
            throw EmergencyServiceException(QStringLiteral("Tresor-Schluessel konnte nicht abgeleitet werden."));
        // Takes the vault keys, the key pair and the current key by reference. They live in this
        // frame, so the call has to be awaited to its end before they are wiped.
        co_await client->addContact(keys, *token, contact->email, *contactKey, contact->n, keyPair, currentId,
                                    *currentKey, contact->m);
        // Wiped here and not only when the frame ends, so the secrets do not stay in memory during
        // the requests of the reload.
        emergency::wipePrivateKey(keyPair);
        for (auto& [id, key] : keys)
            key.zeroFill();
        if (!self)
            co_return;
        // Catches its own failures and shows them in the error view, so a failed reload is not
        // reported as a failed enrolment.
        co_await _loadEmergency();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        _showEmergencyError(failure, "_addContact");
}

// The id is taken by value because the row that supplied it can be deleted by a rebuild while the
// dialog is open.
QCoro::Task<void> EmergencyContactsScreen::_removeContact(QString id) {
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    QPointer<AppDialog> dialog(new AppDialog(this, QStringLiteral("Kontakt entfernen?")));
    dialog->setObjectName(QStringLiteral("removeContactDialog"));
    dialog->setMessage(QStringLiteral("Der Kontakt verliert seinen Share sofort."));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Entfernen"), QDialog::Accepted, AppDialog::ActionStyle::filled);
    const int code = co_await openDialog(dialog);
    const bool confirmed = dialog && code == QDialog::Accepted;
    delete dialog;
    if (!confirmed || !self)
        co_return;
    // Read after the confirmation, so the request uses the token that is valid now and not one
    // from before the dialog.
    const std::optional<QString> token = _emergencySessionToken();
    if (!token)
        co_return;
    std::exception_ptr failure;
    try {
        co_await client->deleteContact(*token, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _showEmergencyError(failure, "_removeContact");
    else
        co_await _loadEmergency();
}

// Opens the dialog with the current value and saves the new one.
QCoro::Task<void> EmergencyContactsScreen::_editWaitHours() {
    QPointer<EmergencyContactsScreen> self(this);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    const std::optional<int> hours = co_await WaitHoursDialog::ask(this, waitHours_);
    if (!hours || !self)
        co_return;
    // The same limits that setWaitHours() enforces with std::invalid_argument; testing here gives
    // the user a German text instead. 24 and 168 pass, 23 and 169 do not.
    if (*hours < 24 || *hours > 168) {
        _showEmergencyError(
            std::make_exception_ptr(EmergencyServiceException(QStringLiteral("Wert muss zwischen 24 und 168 liegen."))),
            "_editWaitHours");
        co_return;
    }
    const std::optional<QString> token = _emergencySessionToken();
    if (!token)
        co_return;
    std::exception_ptr failure;
    try {
        co_await client->setWaitHours(*token, *hours);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _showEmergencyError(failure, "_editWaitHours");
        co_return;
    }
    // Set only after the server has accepted the value, so a failed request leaves the old hours
    // on the tile.
    waitHours_ = *hours;  // no reload
    rebuild();
}

}  // namespace lockmere
