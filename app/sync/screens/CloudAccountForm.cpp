/*
 * Shows one form for both signing in and registering with the cloud account, and runs the request
 * as a coroutine. The handlers change the state members (mode, busy, visibility, error) and then
 * call apply(), which rewrites the widgets from them. A submit passes through checking the input,
 * marking the form busy, waiting for the sync service and showing the outcome. The form can be
 * destroyed during that wait or by the onLoggedIn callback, and the order of steps in the submit
 * follows from this.
 */
#include "app/sync/screens/CloudAccountForm.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/SyncScreenFailureText.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kFormMessageMs = 4000;

}  // namespace

// The title, the buttons and the error box are created without text; the apply() at the end fills
// them in, so it must come after every widget exists. An empty generatePassword is allowed and
// hides the dice.
CloudAccountForm::CloudAccountForm(SyncService* sync, std::function<void()> onLoggedIn,
                                   std::function<QString()> generatePassword, QWidget* parent)
    : QWidget(parent), sync_(sync), onLoggedIn_(std::move(onLoggedIn)), generatePassword_(std::move(generatePassword)) {
    setObjectName(QStringLiteral("CloudAccountForm"));
    const ThemeColors& c = ThemeColors::of(nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* head = new QHBoxLayout;
    title_ = plainLabel(QString(), 18, this, QFont::Bold);
    title_->setObjectName(QStringLiteral("cloudFormTitle"));
    head->addWidget(title_, 1);
    modeButton_ = syncTextButton(QString(), this);
    modeButton_->setObjectName(QStringLiteral("cloudFormModeButton"));
    connect(modeButton_, &QPushButton::clicked, this, &CloudAccountForm::switchMode);
    head->addWidget(modeButton_);
    layout->addLayout(head);

    email_ = new QLineEdit(this);
    email_->setPlaceholderText(QStringLiteral("E-Mail"));
    email_->setAccessibleName(QStringLiteral("E-Mail"));
    email_->addAction(glyphIcon(syncicons::email), QLineEdit::LeadingPosition);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    layout->addWidget(email_);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("cloudFormPassword"));
    SecretSelection::protect(password_);
    password_->setPlaceholderText(QStringLiteral("Passwort"));
    password_->setAccessibleName(QStringLiteral("Passwort"));
    password_->addAction(glyphIcon(icons::lock), QLineEdit::LeadingPosition);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // Trailing actions line up from the right edge inwards: the dice stands after the eye.
    dice_ = password_->addAction(glyphIcon(syncicons::casino), QLineEdit::TrailingPosition);
    dice_->setObjectName(QStringLiteral("cloudFormDiceAction"));
    dice_->setToolTip(QStringLiteral("Sicheres Passwort generieren"));
    dice_->setText(QStringLiteral("Sicheres Passwort generieren"));
    connect(dice_, &QAction::triggered, this, &CloudAccountForm::fillGeneratedPassword);
    eye_ = password_->addAction(glyphIcon(icons::visibility), QLineEdit::TrailingPosition);
    eye_->setObjectName(QStringLiteral("cloudFormEyeAction"));
    connect(eye_, &QAction::triggered, this, &CloudAccountForm::toggleObscured);
    layout->addWidget(password_);
    connect(email_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(Qt::TabFocusReason); });
    // Enter and the submit button both start the same coroutine; its busy check keeps them from
    // running two requests at once.
    connect(password_, &QLineEdit::returnPressed, this,
            [this] { runDetached(submitCloudAccountForm(), QStringLiteral("submitCloudAccountForm")); });

    errorBox_ = messageBox(QStringLiteral("cloudFormError"), icons::error, c.error, QString(), this);
    // The label is found by name inside the box. The name must stay in step with what messageBox()
    // derives from "cloudFormError", since apply() uses the pointer unchecked.
    errorLabel_ = errorBox_->findChild<QLabel*>(QStringLiteral("cloudFormErrorText"));
    errorBox_->hide();
    layout->addWidget(errorBox_);

    submit_ = new ProgressButton(QString(), 0, this);
    submit_->setObjectName(QStringLiteral("cloudFormSubmit"));
    connect(submit_, &QPushButton::clicked, this,
            [this] { runDetached(submitCloudAccountForm(), QStringLiteral("submitCloudAccountForm")); });
    layout->addWidget(submit_);

    QLabel* note = plainLabel(QStringLiteral("Das Passwort hier ist NICHT dein Tresor-Passwort. Es dient nur zur "
                                             "Anmeldung bei Tandrel Cloud."),
                              12, this);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setProperty("role", QStringLiteral("muted"));
    layout->addWidget(note);
    apply();
}

// Empties the password field before the child widgets are destroyed.
CloudAccountForm::~CloudAccountForm() { password_->clear(); }

// Brings all state-dependent widgets in line with the members. It only reads the state, so it can
// be called at any time after construction, also repeatedly.
void CloudAccountForm::apply() {
    title_->setText(loginMode_ ? QStringLiteral("Anmelden") : QStringLiteral("Konto erstellen"));
    modeButton_->setText(loginMode_ ? QStringLiteral("Neu registrieren") : QStringLiteral("Bereits registriert"));
    submit_->setLabel(loginMode_ ? QStringLiteral("Anmelden") : QStringLiteral("Registrieren"));
    submit_->setBusy(busy_);
    password_->setEchoMode(obscurePassword_ ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setIcon(glyphIcon(obscurePassword_ ? icons::visibility : icons::visibilityOff));
    const QString tip = obscurePassword_ ? QStringLiteral("Passwort anzeigen") : QStringLiteral("Passwort verbergen");
    eye_->setToolTip(tip);
    eye_->setText(tip);
    // A generated password makes sense for a new account only, and needs a generator.
    dice_->setVisible(!loginMode_ && generatePassword_);
    errorLabel_->setText(errorText_.value_or(QString()));
    errorBox_->setVisible(errorText_.has_value());
}

void CloudAccountForm::setError(std::optional<QString> text) {
    errorText_ = std::move(text);
    apply();
}

// An error belongs to the attempt in the previous mode, so it goes away; the typed e-mail and
// password stay.
void CloudAccountForm::switchMode() {
    loginMode_ = !loginMode_;
    errorText_.reset();
    apply();
}

void CloudAccountForm::toggleObscured() {
    obscurePassword_ = !obscurePassword_;
    apply();
}

void CloudAccountForm::fillGeneratedPassword() {
    // The same condition as for showing the dice, so a trigger that arrives while it is hidden
    // changes nothing.
    if (loginMode_ || !generatePassword_)
        return;
    password_->setText(generatePassword_());
    // The user has not seen this password yet, so it is shown in clear text.
    obscurePassword_ = false;
    apply();
}

// Runs one login or registration. Exceptions from the service end up as error text in the form and
// do not leave this coroutine.
QCoro::Task<void> CloudAccountForm::submitCloudAccountForm() {
    if (busy_)
        co_return;
    // Only the e-mail is trimmed: "  " counts as empty, while spaces in a password are part of it.
    const QString email = email_->text().trimmed();
    QString password = password_->text();
    if (email.isEmpty() || password.isEmpty()) {
        setError(QStringLiteral("Bitte E-Mail und Passwort eingeben."));
        co_return;
    }
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return;
    // Set before the first co_await, so a second Enter or click during the request returns at the
    // top.
    busy_ = true;
    errorText_.reset();
    apply();

    QPointer<CloudAccountForm> self(this);
    // Remembered now because the mode can be switched during the wait, and the success message
    // must fit the request that was sent.
    const bool registration = !loginMode_;
    std::optional<QString> failure;
    try {
        if (registration)
            co_await sync->registerCloudAccount(email, password);
        else
            co_await sync->loginCloudAccount(email, password);
    } catch (...) {
        failure = syncScreenFailureText(SyncScreenAction::cloudSignIn, std::current_exception());
    }
    // Comes before the check for a destroyed form, so success, failure and a vanished form all
    // pass through it.
    password.fill(QChar(0));
    // From here on the members are used again, which is allowed only if the form survived the
    // wait.
    if (!self)
        co_return;
    if (failure) {
        // The e-mail stays for another try. The error text is kept only if the form is still on
        // screen; otherwise it would greet the user on a later visit.
        password_->clear();
        if (isStillShown(this))
            errorText_ = failure;
    } else {
        // A copy, because the callback may delete this form and with it the member function object
        // that would be running.
        std::function<void()> onLoggedIn = onLoggedIn_;
        if (isStillShown(this)) {
            showSnackbar(this,
                         registration ? QStringLiteral("Konto erstellt und angemeldet!")
                                      : QStringLiteral("Erfolgreich angemeldet!"),
                         kFormMessageMs, {.background = brand::accent});
            email_->clear();
            password_->clear();
            // The form is put back in order before the callback, since no member may be touched
            // after it; hence also the return right behind the call.
            busy_ = false;
            apply();
            // The host usually replaces this form with the account card here.
            if (onLoggedIn)
                onLoggedIn();
            co_return;
        }
    }
    // Reached after a failure, and after a success whose form is no longer shown; the latter gets
    // neither message nor callback.
    busy_ = false;
    apply();
}

}  // namespace lockmere
