/*
 * Changes the master password of the current vault from a modal form. A press on the button starts
 * the coroutine, which checks the form, hands both passwords to the vault operations and, once the
 * change has gone through, renews the stored biometric keys before it closes the dialog and
 * reports on the parent widget. The dialog or the vault operations may be destroyed while the
 * coroutine is suspended, so it works on guarded pointers and local copies and looks at them again
 * after waiting. The three secret fields are emptied on each way out: success, closing and
 * destruction.
 */
#include "app/shell/password/ChangeMasterPasswordDialog.h"

#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/ShellLog.h"
#include "app/shell/password/MasterPasswordRules.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"
#include "app/shell/vaults/VaultOperations.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/BusyButton.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Milliseconds on screen for both the success and the failure message.
constexpr int kDialogMessageMs = 4000;

// Puts one field into or out of its error state. The style sheet looks at the "error" property
// only when a widget is polished, so without the unpolish and polish pair the field would keep its
// former look after the property changed. Passing no error hides the label again, which is how a
// corrected field loses its message at the next check.
void showFieldError(QLineEdit* field, QLabel* label, const std::optional<QString>& error) {
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
    field->setProperty("error", error.has_value());
    field->style()->unpolish(field);
    field->style()->polish(field);
}

}  // namespace

ChangeMasterPasswordDialog::ChangeMasterPasswordDialog(VaultOperations& vaults, QWidget* parent)
    : AppDialog(parent, QStringLiteral("Master-Passwort ändern")), vaults_(&vaults) {
    // Only the current vault's password changes: say which one, and that the others keep theirs,
    // so that nobody later finds a second vault that still opens only with the old password.
    const std::optional<VaultRecord> current = vaults.currentRecord();
    // The name falls back to "Standard" when there is no current record. With a current vault
    // "Privat" and two records the message reads "Gilt für den Tresor „Privat“." followed by the
    // sentence about the other vaults; with a single record that second sentence is left out.
    const QString name = current ? current->name : QStringLiteral("Standard");
    QString scope = QStringLiteral("Gilt für den Tresor „%1“.").arg(name);
    if (vaults.vaultRecords().size() > 1)
        scope += QStringLiteral(" Andere Tresore behalten ihr bisheriges Master-Passwort.");
    setMessage(scope);
    // Each row holds the addresses of two members, so that the loop below both builds the widgets
    // and fills in the member pointers. Those pointers have no value before the loop has run.
    const struct {
        const char* label;
        const char* name;
        QLineEdit** field;
        QLabel** error;
    } fields[] = {
        {"Aktuelles Passwort", "currentPassword", &current_, &currentError_},
        {"Neues Passwort", "newPassword", &new_, &newError_},
        {"Passwort bestätigen", "confirmPassword", &confirm_, &confirmError_},
    };
    for (const auto& spec : fields) {
        const QString label = QString::fromUtf8(spec.label);
        auto* group = new QWidget(this);
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* title = new QLabel(label, group);
        title->setProperty("role", QStringLiteral("secondary"));
        layout->addWidget(title);
        auto* field = new QLineEdit(group);
        field->setObjectName(QLatin1String(spec.name));
        field->setEchoMode(QLineEdit::Password);
        field->setAccessibleName(label);
        SecretSelection::protect(field);
        layout->addWidget(field);
        auto* error = new QLabel(group);
        // The object name is derived from the field's own, for example "newPassword" gives
        // "newPasswordError".
        error->setObjectName(QLatin1String(spec.name) + QStringLiteral("Error"));
        error->setProperty("role", QStringLiteral("error"));
        error->setWordWrap(true);
        error->hide();
        layout->addWidget(error);
        *spec.field = field;
        *spec.error = error;
        setBody(group);
    }

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    change_ = new BusyButton(QStringLiteral("Ändern"), this);
    change_->setObjectName(QStringLiteral("changePasswordButton"));
    addActionButton(change_);
    connect(change_, &QPushButton::clicked, this,
            [this] { runDetached(submitChangeMasterPassword(), QStringLiteral("submitChangeMasterPassword")); });
}

// Covers a dialog that is deleted without having been closed through done(). The fields are child
// widgets and still exist here, because the QWidget destructor deletes them only after this body.
ChangeMasterPasswordDialog::~ChangeMasterPasswordDialog() { clearFields(); }

void ChangeMasterPasswordDialog::clearFields() {
    for (QLineEdit* field : {current_, new_, confirm_})
        field->clear();
}

// QDialog's accept() and reject() both end here, so confirming, cancelling and Escape all empty
// the fields before the dialog hides.
void ChangeMasterPasswordDialog::done(int result) {
    clearFields();
    AppDialog::done(result);
}

// Collects the three results first and then shows them together, so that one press marks every
// wrong field and clears the marks of those that are right now. With all fields empty only the
// first two report "Pflichtfeld": the empty confirmation equals the empty new password.
bool ChangeMasterPasswordDialog::validateForm() {
    std::optional<QString> currentIssue;
    if (current_->text().isEmpty())
        currentIssue = QStringLiteral("Pflichtfeld");
    std::optional<QString> newIssue;
    if (new_->text().isEmpty())
        newIssue = QStringLiteral("Pflichtfeld");
    else
        newIssue = firstBlockingMasterPasswordIssue(new_->text());
    std::optional<QString> confirmIssue;
    if (confirm_->text() != new_->text())
        confirmIssue = QStringLiteral("Stimmt nicht überein");
    showFieldError(current_, currentError_, currentIssue);
    showFieldError(new_, newError_, newIssue);
    showFieldError(confirm_, confirmError_, confirmIssue);
    return !currentIssue && !newIssue && !confirmIssue;
}

QCoro::Task<void> ChangeMasterPasswordDialog::submitChangeMasterPassword() {
    // A second press while a change runs would change the password again with the old
    // "current" password and fail, or re-wrap the keys twice.
    if (busy_ || !validateForm() || !vaults_)
        co_return;
    // Taken before the first suspension. Each becomes null when its object is destroyed, and the
    // parent has to be remembered here because a destroyed dialog can no longer be asked for it.
    QPointer<ChangeMasterPasswordDialog> self(this);
    QPointer<QWidget> surroundings(parentWidget());
    QPointer<VaultOperations> vaults = vaults_;
    // Copies, so that text edited or cleared while the change runs does not alter what was
    // submitted.
    const QString currentPassword = current_->text();
    const QString newPassword = new_->text();
    busy_ = true;
    change_->setBusy(true);

    std::exception_ptr failure;
    try {
        co_await vaults->changeMasterPassword(currentPassword, newPassword);
    } catch (...) {
        // Kept beyond the handler because the failure is needed twice further down: for the
        // message and for the decision whether to log.
        failure = std::current_exception();
    }

    if (!failure) {
        // Biometric unlock keeps working with the new key material; failures here leave the
        // change in place and are not reported.
        try {
            const bool enabled = co_await BiometricKeyService::isEnabled();
            // Each wait in this block may outlive the vault operations, hence the check here and
            // the second one before the unlocked keys are read. The block uses no member of the
            // dialog, so the renewal goes on even if the dialog has been destroyed meanwhile.
            if (enabled && vaults) {
                if (std::optional<SecureBytes> key = vaults->masterKeyCopy())
                    co_await vaults->storeLegacyBiometricKeyIfEnabled(std::move(*key));
                if (vaults) {
                    VaultOperations::KeyMap keys = vaults->unlockedVaultKeys();
                    co_await mergeBiometricKeys(keys);
                }
            }
        } catch (...) {
            logFailure(lcShell(), QStringLiteral("changeMasterPassword: renewing the biometric keys"),
                       std::current_exception());
        }
    }

    // From here on members are used, which needs a living dialog.
    if (!self)
        co_return;
    busy_ = false;
    change_->setBusy(false);
    if (!failure) {
        clearFields();
        // False if the user closed the dialog during the change; then there is nothing left to
        // accept and no message appears.
        if (isVisible()) {
            accept();
            if (surroundings)
                showSnackbar(surroundings, QStringLiteral("Master-Passwort geändert"), kDialogMessageMs);
        }
        co_return;
    }
    const QString message = shellFailureText(ShellAction::changeMasterPassword, failure);
    // Rethrown only to sort the failure by its type; both handlers let the code continue to the
    // message.
    try {
        std::rethrow_exception(failure);
    } catch (const VaultServiceException&) {
        // A refusal of the service (a wrong current password) is no fault worth a log line.
    } catch (...) {
        logFailure(lcShell(), QStringLiteral("changeMasterPassword"), failure);
    }
    // The dialog stays open with its fields filled, so the user can correct the entry and press
    // again. Without a living parent the message appears on the dialog itself.
    if (isVisible())
        showSnackbar(surroundings ? surroundings.data() : this, message, kDialogMessageMs,
                     SnackbarOptions{brand::danger, {}, {}});
}

}  // namespace lockmere
