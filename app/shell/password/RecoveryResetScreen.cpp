/*
 * Resets vault passwords with the recovery code and reports the outcome inside the page. The
 * constructor lays out the code field, the two password fields, the result labels and the button
 * from top to bottom; the button starts a coroutine that checks the input, waits for the vault
 * operations and turns their result into one of two optional messages. showMessages() is the
 * single place where those messages reach the labels, so a change to either one needs a call to
 * it. The page may be destroyed during the wait, after which the coroutine touches no member.
 */
#include "app/shell/password/RecoveryResetScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/password/MasterPasswordRules.h"
#include "app/shell/vaults/VaultOperations.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

// Shared base of the two password fields: hidden text, selection protection and a leading lock
// icon. The label is used only as the accessible name; the visible caption is a separate
// fieldLabel().
QLineEdit* lockedField(const QString& label, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(label);
    SecretSelection::protect(field);
    field->addAction(glyphIcon(icons::lockOutline, ThemeColors::of(nullptr).secondaryText), QLineEdit::LeadingPosition);
    return field;
}

}  // namespace

RecoveryResetScreen::RecoveryResetScreen(VaultOperations& vaults, QWidget* parent) : QWidget(parent), vaults_(&vaults) {
    const PageColumn column = PageColumn::fill(this, QMargins(24, 24, 24, 24), 0);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;

    auto* heading = new QLabel(QStringLiteral("Recovery-Code verwenden"), content);
    heading->setFont(AppFonts::text(18, QFont::DemiBold));
    layout->addWidget(heading);
    layout->addSpacing(8);
    auto* intro = new QLabel(QStringLiteral("Gib den 24-Woerter Recovery-Code ein, den du bei der Einrichtung "
                                            "erhalten hast, und lege ein neues Master-Passwort fest."),
                             content);
    intro->setWordWrap(true);
    intro->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(intro);
    layout->addSpacing(24);

    // Each build step appends to the same layout, so the order of the calls is the order on screen
    // and also creates the widgets that the later code relies on.
    buildCodeInput(layout, content);
    buildPasswordInputs(layout, content);
    buildResultLabels(layout, content);
    reset_ = new BusyButton(QStringLiteral("Tresor wiederherstellen"), content);
    reset_->setObjectName(QStringLiteral("recoveryResetButton"));
    reset_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The coroutine runs detached because a click handler cannot wait for it; the button's busy
    // state and `busy_` cover the time until it ends.
    connect(reset_, &QPushButton::clicked, this,
            [this] { runDetached(submitRecoveryReset(), QStringLiteral("submitRecoveryReset")); });
    layout->addWidget(reset_);
    layout->addStretch(1);

    // Wrapped texts need the height for the width they get.
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
}

void RecoveryResetScreen::buildCodeInput(QVBoxLayout* layout, QWidget* content) {
    layout->addWidget(fieldLabel(QStringLiteral("Recovery-Code (24 Woerter)"), content));
    layout->addSpacing(4);
    code_ = new QPlainTextEdit(content);
    code_->setObjectName(QStringLiteral("recoveryCodeField"));
    code_->setPlaceholderText(QStringLiteral("wort1 wort2 wort3 ..."));
    code_->setAccessibleName(QStringLiteral("Recovery-Code (24 Woerter)"));
    // Tab moves on to the password field instead of putting a tab character into the code.
    code_->setTabChangesFocus(true);
    SecretSelection::protect(code_);
    code_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // Room for four lines of the current font plus 30 pixels: a line spacing of 17 gives 17 * 4 +
    // 30 = 98. The height is computed once, here.
    const int lineHeight = QFontMetrics(code_->font()).lineSpacing();
    code_->setFixedHeight(lineHeight * 4 + 30);
    layout->addWidget(code_);
    layout->addSpacing(16);
}

// The new password with its eye and strength, and its confirmation.
void RecoveryResetScreen::buildPasswordInputs(QVBoxLayout* layout, QWidget* content) {
    layout->addWidget(fieldLabel(QStringLiteral("Neues Master-Passwort"), content));
    layout->addSpacing(4);
    password_ = lockedField(QStringLiteral("Neues Master-Passwort"), content);
    password_->setObjectName(QStringLiteral("recoveryNewPassword"));
    password_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // The eye sits inside the field, which keeps the width of the confirmation below it.
    eye_ = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye_->setObjectName(QStringLiteral("recoveryEyeAction"));
    // `obscure_` holds the current state, so each press on the eye turns it round.
    connect(eye_, &QAction::triggered, this, [this] { setObscure(!obscure_); });
    // Must follow the creation of both the field and the eye, since setObscure() changes the two.
    // It also gives the eye its first icon and tooltip; the action was created with an empty icon.
    setObscure(true);
    layout->addWidget(password_);
    layout->addSpacing(8);
    meter_ = new PasswordStrengthMeter(0, true, content);
    meter_->setObjectName(QStringLiteral("recoveryStrengthMeter"));
    layout->addWidget(meter_);
    // The meter starts at 0 for the empty field and follows each change of the text, including the
    // clearing after a successful reset. It only informs: what blocks a password is decided by the
    // master password rules at submission.
    connect(password_, &QLineEdit::textChanged, this,
            [this](const QString& text) { meter_->setScore(passwordStrength(text)); });
    layout->addSpacing(16);

    layout->addWidget(fieldLabel(QStringLiteral("Passwort bestaetigen"), content));
    layout->addSpacing(4);
    confirm_ = lockedField(QStringLiteral("Passwort bestaetigen"), content);
    confirm_->setObjectName(QStringLiteral("recoveryConfirmPassword"));
    confirm_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    layout->addWidget(confirm_);
    layout->addSpacing(16);
}

// The error and the success message, both hidden until a reset ends.
void RecoveryResetScreen::buildResultLabels(QVBoxLayout* layout, QWidget* content) {
    error_ = new QLabel(content);
    error_->setObjectName(QStringLiteral("recoveryError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).error)));
    error_->hide();
    layout->addWidget(error_);

    successBox_ = new QFrame(content);
    successBox_->setObjectName(QStringLiteral("recoverySuccess"));
    // The selector limits the tinted, rounded background to the box itself; the label inside has a
    // transparent background so that the tint shows through.
    successBox_->setStyleSheet(QStringLiteral("#recoverySuccess { background: %1; border-radius: 12px; }")
                                   .arg(cssColor(withOpacity(ThemeColors::of(this).primary, 0.10))));
    auto* successLayout = new QVBoxLayout(successBox_);
    successLayout->setContentsMargins(16, 12, 16, 12);
    success_ = new QLabel(successBox_);
    success_->setObjectName(QStringLiteral("recoverySuccessText"));
    success_->setWordWrap(true);
    success_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(ThemeColors::of(this).primary)));
    successLayout->addWidget(success_);
    successBox_->hide();
    layout->addWidget(successBox_);
    layout->addSpacing(16);
}

// The child widgets still exist here. Clearing the password also fires textChanged, whose handler
// uses the meter, so this has to happen before the QWidget destructor deletes the children.
RecoveryResetScreen::~RecoveryResetScreen() {
    code_->clear();
    password_->clear();
    confirm_->clear();
}

// Keeps flag, echo mode, icon and tooltip together. Icon and tooltip name what a press will do,
// not the present state: hidden text shows the open eye and "Passwort anzeigen". The confirmation
// field stays hidden in both cases.
void RecoveryResetScreen::setObscure(bool obscure) {
    obscure_ = obscure;
    password_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setIcon(glyphIcon(obscure ? icons::visibility : icons::visibilityOff, ThemeColors::of(this).secondaryText));
    eye_->setToolTip(obscure ? QStringLiteral("Passwort anzeigen") : QStringLiteral("Passwort verbergen"));
}

// An unset message empties and hides its widget. For success the whole box is hidden, not just the
// label, or an empty tinted frame would remain.
void RecoveryResetScreen::showMessages() {
    error_->setText(errorMessage_.value_or(QString()));
    error_->setVisible(errorMessage_.has_value());
    success_->setText(successMessage_.value_or(QString()));
    successBox_->setVisible(successMessage_.has_value());
}

// The checks run in the order code, password rules, confirmation, and the first that fails is the
// only one reported. They return before the busy state is set, so the button stays usable for the
// next attempt.
QCoro::Task<void> RecoveryResetScreen::submitRecoveryReset() {
    if (busy_ || !vaults_)
        co_return;
    // Only the code is trimmed, for instance of a line break pasted along with it. The passwords
    // are taken exactly as typed, since a space at either end belongs to them.
    const QString code = code_->toPlainText().trimmed();
    const QString password = password_->text();
    const QString confirmation = confirm_->text();
    if (!isRecoveryCodeValid(code)) {
        errorMessage_ = QStringLiteral("Ungueltiger Recovery-Code (24 Woerter, BIP39).");
        showMessages();
        co_return;
    }
    // A mere recommendation does not stop the reset: a password of 12 to 15 characters that meets
    // the letter and digit rules passes.
    if (std::optional<QString> issue = firstBlockingMasterPasswordIssue(password)) {
        errorMessage_ = *issue;
        showMessages();
        co_return;
    }
    if (password != confirmation) {
        errorMessage_ = QStringLiteral("Passwoerter stimmen nicht ueberein.");
        showMessages();
        co_return;
    }

    // Taken before the wait. The coroutine can outlive both the page and the vault operations, and
    // these pointers turn null when that happens.
    QPointer<RecoveryResetScreen> self(this);
    QPointer<VaultOperations> vaults = vaults_;
    busy_ = true;
    reset_->setBusy(true);
    // The result of an earlier attempt goes away at once, so that it cannot be mistaken for the
    // outcome of the one now running.
    errorMessage_.reset();
    successMessage_.reset();
    showMessages();

    // Exactly one of the two is set after the try block: the count if the call returned, the error
    // text if it threw.
    std::optional<int> count;
    std::optional<QString> error;
    try {
        count = co_await vaults->resetPasswordWithRecoveryCode(code, password);
    } catch (...) {
        error = shellFailureText(ShellAction::recoveryReset, std::current_exception());
    }
    // The reset itself is over at this point; with the page gone there is merely nobody left to
    // tell.
    if (!self)
        co_return;
    if (count) {
        // Emptied only on success. After a failure the code and passwords stay, so that the user
        // need not type 24 words again.
        code_->clear();
        password_->clear();
        confirm_->clear();
        successMessage_ = QStringLiteral("Erfolg! ") + QString::number(*count) +
                          QStringLiteral(
                              " Tresor(e) wiederhergestellt. Du kannst dich jetzt mit dem neuen "
                              "Passwort einloggen.");
        // A vault without a recovery slot kept its old password: say so by name, or the user
        // finds out only when it no longer opens with the new one.
        const QStringList skipped = vaults ? vaults->vaultsWithoutRecovery() : QStringList();
        // With a count of 2 and a skipped vault "Archiv" the box shows the success line for 2
        // vaults and below it a second line naming "Archiv". Several names are joined with commas.
        if (!skipped.isEmpty())
            *successMessage_ += QStringLiteral(
                                    "\nNicht zurückgesetzt (ohne Recovery-Code): %1. Diese Tresore öffnen "
                                    "weiterhin nur mit ihrem bisherigen Passwort.")
                                    .arg(skipped.join(QStringLiteral(", ")));
    } else {
        errorMessage_ = error;
    }
    // Reached after success and failure alike, so the button becomes usable again in both cases
    // before the new message is shown.
    busy_ = false;
    reset_->setBusy(false);
    showMessages();
}

}  // namespace lockmere
