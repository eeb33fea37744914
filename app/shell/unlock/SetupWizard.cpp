/*
 * Guides first-time setup through a stack of pages and creates the vault only at the end. Until
 * then the password stays in the two form fields, and the recovery and biometric choices are plain
 * members that finishSetup reads in one go. Each page change goes through showPage; the recovery
 * step is one stack slot whose content is rebuilt from state whenever that state changes. Prompts,
 * dialogs and creation run as detached coroutines, so code after a suspension checks that the
 * wizard still exists before touching it. The restore page joins the stack only when a sync
 * service is supplied.
 */
#include "app/shell/unlock/SetupWizard.h"

#include <QScrollArea>
#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/unlock/AccessColumn.h"
#include "app/shell/unlock/AccessHeader.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/shell/unlock/ScreenPresence.h"
#include "app/shell/unlock/SetupRestorePage.h"
#include "app/shell/unlock/VaultAccess.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ToggleSwitch.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr char16_t kWizardWarningIcon = 0xe002;  // warning (triangle)

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::text(20, QFont::DemiBold));
    label->setWordWrap(true);
    return label;
}

QLabel* bodyText(const QString& text, QWidget* parent, bool secondary = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(AppFonts::text(14));
    if (secondary)
        label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

// Starts hidden, so the form shows no empty gap until validatePasswordForm has something to
// report.
QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("role", QStringLiteral("error"));
    label->setFont(AppFonts::text(12));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The variant is a dynamic property for style sheet selectors. Qt evaluates such selectors when it
// polishes the widget, so the property is set at creation; changing it later would need a
// re-polish to become visible.
QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A tinted box with an icon at the left and a text: the warning and recommendation boxes.
QFrame* noticeBox(const QString& name, char16_t icon, const QColor& color, const QString& text, QWidget* parent) {
    // The name serves twice, as the object name and as the id selector in the style sheet, so it
    // must be a valid identifier without spaces. The id limits the fill and border to the box
    // itself; with a plain declaration the two labels inside would draw them as well.
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(name, cssColor(withOpacity(color, 0.10)), cssColor(withOpacity(color, 0.40))));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* glyph = new QLabel(QString(QChar(icon)), box);
    // The icon is a single code point that has its picture only in the icon font. In the text font
    // it would show as a placeholder or nothing.
    glyph->setFont(AppFonts::icon(22));
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* label = new QLabel(text, box);
    label->setWordWrap(true);
    label->setFont(AppFonts::text(13));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color)));
    row->addWidget(label, 1);
    return box;
}

// The layout has no parent yet; the caller's addLayout hands it to the page. The stretch between
// the buttons pushes them to opposite edges at any width.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

// Returns a page without a parent and hands its layout back through the reference. The page gets
// its owner when the caller adds it to the stack or to the recovery host's layout, so a page that
// is built but not added would leak.
QWidget* pageWidget(QVBoxLayout*& layout) {
    auto* page = new QWidget;
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return page;
}

}  // namespace

// For the case where the vault exists but its recovery slot could not be written. Running the
// wizard again would not help then, so the text sends the user to the settings.
QString SetupWizard::recoveryFailedText() {
    return QStringLiteral(
        "Recovery-Code konnte nicht gespeichert werden. Bitte in den Einstellungen unter \"Recovery-Code\" neu "
        "aktivieren.");
}

SetupWizard::SetupWizard(VaultAccess* vault, BiometricKeyService* biometric, QWidget* parent)
    : Page(QString(), parent), vault_(vault), biometric_(biometric) {
    setObjectName(QStringLiteral("setupWizard"));
    setAppBarVisible(false);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    layout->addWidget(new AccessHeader(false, QStringLiteral("Sicherer Passwort-Manager"), column));
    pages_ = new QStackedWidget(column);
    layout->addWidget(pages_);
    layout->addStretch(1);
    setBody(centredScrollColumn(column));

    // showPage casts a SetupPage value straight to a stack index, so the pages must be added in
    // the order of the enum: welcome, password, recovery, biometrics, and later restore from
    // enableRestore. A page inserted in between without changing the enum would make every later
    // step open the wrong page.
    pages_->addWidget(buildWelcomePage());
    pages_->addWidget(buildPasswordPage());
    // An empty host holds the recovery slot in the stack. Its content is replaced many times, and
    // swapping pages in the stack itself would shift the indexes behind it.
    recoveryHost_ = new QWidget;
    auto* recoveryLayout = new QVBoxLayout(recoveryHost_);
    recoveryLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(recoveryHost_);
    pages_->addWidget(buildBiometricPage());
    // Must come after buildBiometricPage: the rebuild ends in updateBusyState, which uses the
    // switch, the fingerprint and the create button without a null check.
    rebuildRecoveryPage();
    showPage(SetupPage::welcome);

    // Runs beside the wizard so that a slow platform query does not delay the first page. The
    // answer is read when the recovery step ends, or later through the restore page's hook.
    runDetached(probeBiometricForSetup(), QStringLiteral("SetupWizard: biometric probe"));
}

SetupWizard::~SetupWizard() {
    // Emptied before they go (their own destructors clear them too).
    password_->clear();
    // The child widgets still exist in this destructor body; Qt deletes them later, in the base
    // class destructor.
    confirmation_->clear();
}

QWidget* SetupWizard::buildWelcomePage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    auto* card = new QFrame(page);
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 24, 20, 24);
    cardLayout->setSpacing(12);
    auto* shield = new QLabel(QString(QChar(icons::shield)), card);
    shield->setFont(AppFonts::icon(48));
    shield->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(cssColor(ThemeColors::of(this).primary)));
    shield->setAlignment(Qt::AlignHCenter);
    cardLayout->addWidget(shield);
    auto* title = new QLabel(QStringLiteral("Willkommen bei Lockmere"), card);
    title->setFont(AppFonts::text(20, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(QStringLiteral("border: none;"));
    cardLayout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Dein persönlicher Tresor für Passwörter, TOTP-Codes und sensible Daten. "
                                           "Alles wird lokal mit AES-256-GCM verschlüsselt."),
                            card);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setStyleSheet(QStringLiteral("border: none;"));
    cardLayout->addWidget(text);
    layout->addWidget(card);

    createNew_ = new QPushButton(QStringLiteral("Neuen Tresor erstellen"), page);
    createNew_->setObjectName(QStringLiteral("setupCreateNewButton"));
    createNew_->setCursor(Qt::PointingHandCursor);
    // Only the page changes here. Nothing is written to storage before finishSetup, so leaving the
    // wizard earlier leaves no half-made vault.
    connect(createNew_, &QPushButton::clicked, this, [this] { showPage(SetupPage::masterPassword); });
    layout->addWidget(createNew_);
    restoreFromCloud_ = outlinedButton(QStringLiteral("Tresor aus Cloud wiederherstellen"), page);
    restoreFromCloud_->setObjectName(QStringLiteral("setupRestoreButton"));
    restoreFromCloud_->setIcon(glyphIcon(icons::cloudDownload, ThemeColors::of(this).primary));
    connect(restoreFromCloud_, &QPushButton::clicked, this, [this] { showPage(SetupPage::restore); });
    restoreFromCloud_->hide();  // until a sync service is given
    layout->addWidget(restoreFromCloud_);
    layout->addStretch(1);
    return page;
}

QWidget* SetupWizard::buildPasswordPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Master-Passwort festlegen"), page));
    layout->addWidget(bodyText(
        QStringLiteral("Dieses Passwort schützt deinen gesamten Tresor. Wähle ein starkes, einzigartiges Passwort."),
        page, true));

    password_ = new PasswordField(QStringLiteral("Master-Passwort"), true, page);
    password_->setObjectName(QStringLiteral("setupPassword"));
    connect(password_, &QLineEdit::textChanged, this, &SetupWizard::onPasswordChanged);
    layout->addWidget(password_);
    passwordError_ = errorLine(page);
    passwordError_->setObjectName(QStringLiteral("setupPasswordError"));
    layout->addWidget(passwordError_);
    meter_ = new PasswordStrengthMeter(0, true, page);
    meter_->setObjectName(QStringLiteral("setupStrengthMeter"));
    layout->addWidget(meter_);

    confirmation_ = new PasswordField(QStringLiteral("Passwort bestätigen"), true, page);
    confirmation_->setObjectName(QStringLiteral("setupConfirmation"));
    // Enter in the second field does the same as the next button, including the check, so the
    // keyboard cannot skip validation.
    connect(confirmation_, &QLineEdit::returnPressed, this, [this] {
        if (validatePasswordForm())
            showPage(SetupPage::recoveryCode);
    });
    layout->addWidget(confirmation_);
    confirmationError_ = errorLine(page);
    confirmationError_->setObjectName(QStringLiteral("setupConfirmationError"));
    layout->addWidget(confirmationError_);

    layout->addWidget(noticeBox(
        QStringLiteral("setupPasswordWarning"), kWizardWarningIcon, ThemeColors::of(this).warning,
        QStringLiteral("Es gibt keine Möglichkeit, das Master-Passwort wiederherzustellen. Merke es dir gut!"), page));

    passwordBack_ = textButton(QStringLiteral("Zurück"), page);
    passwordBack_->setObjectName(QStringLiteral("setupPasswordBack"));
    connect(passwordBack_, &QPushButton::clicked, this, [this] { showPage(SetupPage::welcome); });
    passwordNext_ = new QPushButton(QStringLiteral("Weiter"), page);
    passwordNext_->setObjectName(QStringLiteral("setupPasswordNext"));
    passwordNext_->setCursor(Qt::PointingHandCursor);
    connect(passwordNext_, &QPushButton::clicked, this, [this] {
        if (validatePasswordForm())
            showPage(SetupPage::recoveryCode);
    });
    layout->addLayout(buttonRow(passwordBack_, passwordNext_));
    layout->addStretch(1);
    return page;
}

QWidget* SetupWizard::buildBiometricPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    layout->addWidget(heading(QStringLiteral("Biometrie einrichten"), page));
    layout->addWidget(bodyText(
        QStringLiteral("Entsperre deinen Tresor schnell mit Fingerabdruck oder Gesichtserkennung."), page, true));

    auto* card = new QFrame(page);
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 24, 16, 16);
    cardLayout->setSpacing(16);
    fingerprint_ = new QLabel(QString(QChar(icons::fingerprint)), card);
    fingerprint_->setFont(AppFonts::icon(72));
    fingerprint_->setAlignment(Qt::AlignHCenter);
    cardLayout->addWidget(fingerprint_);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Biometrie aktivieren"), card);
    title->setFont(AppFonts::text(16, QFont::Medium));
    title->setStyleSheet(QStringLiteral("border: none;"));
    texts->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("Fingerabdruck oder Gesichtserkennung"), card);
    subtitle->setProperty("role", QStringLiteral("secondary"));
    subtitle->setStyleSheet(QStringLiteral("border: none;"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    biometricSwitch_ = new ToggleSwitch(card);
    biometricSwitch_->setObjectName(QStringLiteral("setupBiometricSwitch"));
    biometricSwitch_->setAccessibleName(QStringLiteral("Biometrie aktivieren"));
    // Connected to clicked, not toggled: updateBusyState and toggleBiometricChoice set the switch
    // from code, which emits toggled. With that signal, each correction of the switch would start
    // the biometric choice again.
    connect(biometricSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        runDetached(toggleBiometricChoice(on), QStringLiteral("SetupWizard: biometric switch"));
    });
    row->addWidget(biometricSwitch_);
    cardLayout->addLayout(row);
    layout->addWidget(card);

    biometricBack_ = textButton(QStringLiteral("Zurueck"), page);
    connect(biometricBack_, &QPushButton::clicked, this, [this] { showPage(SetupPage::recoveryCode); });
    createVault_ = new BusyButton(QStringLiteral("Tresor erstellen"), page);
    createVault_->setObjectName(QStringLiteral("setupCreateVaultButton"));
    connect(createVault_, &QPushButton::clicked, this,
            [this] { runDetached(finishSetup(), QStringLiteral("SetupWizard: create")); });
    layout->addLayout(buttonRow(biometricBack_, createVault_));
    layout->addStretch(1);
    return page;
}

// First view of the recovery step, shown while there is no code. It also comes back after a skip,
// because skipping drops the code, so a user who returns from the biometric page can still change
// their mind.
QWidget* SetupWizard::buildRecoveryOffer() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Recovery-Code"), page));
    layout->addWidget(bodyText(
        QStringLiteral("Ein 24-Woerter Recovery-Code ermoeglicht dir den Zugriff auf deinen Tresor, falls du dein "
                       "Master-Passwort vergisst. Der Code wird NUR auf deinem Geraet erzeugt und nie an einen Server "
                       "gesendet."),
        page));
    layout->addWidget(noticeBox(QStringLiteral("setupRecoveryHint"), icons::shield, ThemeColors::of(this).primary,
                                QStringLiteral("Empfohlen: Recovery-Code aktivieren. Drucke ihn aus oder schreibe ihn "
                                               "auf Papier und bewahre ihn sicher auf."),
                                page));
    activate_ = new QPushButton(glyphIcon(icons::check, ThemeColors::of(this).onPrimary),
                                QStringLiteral("Recovery-Code aktivieren (empfohlen)"), page);
    activate_->setCursor(Qt::PointingHandCursor);
    connect(activate_, &QPushButton::clicked, this, &SetupWizard::activateRecovery);
    layout->addWidget(activate_);
    skip_ = outlinedButton(QStringLiteral("Skip (Experten-Mode)"), page);
    connect(skip_, &QPushButton::clicked, this,
            [this] { runDetached(skipRecovery(), QStringLiteral("SetupWizard: skip recovery")); });
    layout->addWidget(skip_);
    recoveryBack_ = textButton(QStringLiteral("Zurueck"), page);
    connect(recoveryBack_, &QPushButton::clicked, this, [this] { showPage(SetupPage::masterPassword); });
    layout->addWidget(recoveryBack_, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QWidget* SetupWizard::buildRecoveryCodeView() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Dein Recovery-Code"), page));
    layout->addWidget(bodyText(QStringLiteral("Notiere oder drucke diese 24 Woerter in der korrekten Reihenfolge. Wer "
                                              "den Code hat, kann deinen Tresor oeffnen!"),
                               page, true));
    // The copy callback holds a guarded pointer instead of this, so a call that arrives after the
    // wizard is gone or off screen shows no snackbar and touches no freed object.
    QPointer<SetupWizard> self(this);
    codeView_ = new RecoveryCodeView(
        *recoveryCode_,
        [self] {
            if (isScreenStillShown(self))
                showSnackbar(self, QStringLiteral("In Zwischenablage kopiert (temporaer!)"), 2000);
        },
        page);
    layout->addWidget(codeView_);
    codeSavedBox_ = new QCheckBox(QStringLiteral("Ich habe den Code sicher gespeichert."), page);
    codeSavedBox_->setChecked(codeSaved_);
    // Ticking the box moves on by itself: rebuildRecoveryPage picks the view from codeSaved_, so a
    // tick replaces this view with the confirmation at once. The checkbox that sent the signal is
    // then already on its way to deletion, so nothing may use it after the rebuild.
    connect(codeSavedBox_, &QCheckBox::toggled, this, [this](bool checked) {
        codeSaved_ = checked;
        rebuildRecoveryPage();
    });
    layout->addWidget(codeSavedBox_);
    recoveryBack_ = textButton(QStringLiteral("Zurueck"), page);
    // Going back discards the code and returns to the offer. Activating again generates a
    // different code, so words already written down from this one are no longer valid.
    connect(recoveryBack_, &QPushButton::clicked, this, [this] {
        recoveryCode_.reset();
        codeSaved_ = false;
        rebuildRecoveryPage();
    });
    recoveryNext_ = new QPushButton(QStringLiteral("Weiter"), page);
    recoveryNext_->setCursor(Qt::PointingHandCursor);
    recoveryNext_->setEnabled(codeSaved_);
    connect(recoveryNext_, &QPushButton::clicked, this, &SetupWizard::rebuildRecoveryPage);
    layout->addLayout(buttonRow(recoveryBack_, recoveryNext_));
    layout->addStretch(1);
    return page;
}

// The recovery step is finished and a confirmed code waits for the vault: the ways on are the
// biometric page or the creation itself.
QWidget* SetupWizard::buildRecoveryDone() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = pageWidget(layout);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Recovery-Code"), page));
    layout->addWidget(noticeBox(QStringLiteral("setupRecoveryDone"), icons::checkCircle, ThemeColors::of(this).primary,
                                QStringLiteral("Recovery-Code bestätigt. Er wird mit dem Tresor gespeichert."), page));
    recoveryBack_ = textButton(QStringLiteral("Zurueck"), page);
    connect(recoveryBack_, &QPushButton::clicked, this, [this] { showPage(SetupPage::masterPassword); });
    // A busy button, because without biometrics this click starts the creation directly and the
    // user waits on this view. doneNext_ keeps the derived type for setBusy, while recoveryNext_
    // points to the same widget.
    doneNext_ = new BusyButton(QStringLiteral("Weiter"), page);
    recoveryNext_ = doneNext_;
    connect(doneNext_, &QPushButton::clicked, this, &SetupWizard::proceedAfterRecovery);
    layout->addLayout(buttonRow(recoveryBack_, doneNext_));
    layout->addStretch(1);
    return page;
}

// Derives the view from three members instead of storing it, so the view cannot drift from the
// state. Example: with a code present, codeSaved_ true and recoveryStepDone_ false, the result is
// the confirmation; once confirmed, it is done. A missing code wins over the rest: after a skip
// recoveryStepDone_ is true, yet the result is the offer.
SetupWizard::RecoveryView SetupWizard::recoveryView() const {
    if (!recoveryCode_)
        return RecoveryView::offer;
    if (!codeSaved_)
        return RecoveryView::code;
    return recoveryStepDone_ ? RecoveryView::done : RecoveryView::confirmation;
}

// Replaces the content of the recovery slot with the view that fits the current state. Callers
// must set recoveryCode_, codeSaved_ and recoveryStepDone_ first. The pointers are cleared up
// front because each view creates only some of these widgets; a stale one would let
// updateBusyState reach into a deleted view.
void SetupWizard::rebuildRecoveryPage() {
    activate_ = skip_ = recoveryBack_ = recoveryNext_ = nullptr;
    codeSavedBox_ = nullptr;
    codeView_ = nullptr;
    confirmationView_ = nullptr;
    doneNext_ = nullptr;
    if (recoveryContent_) {
        // Often called from a button of the view being replaced.
        recoveryContent_->hide();
        // Deletion waits for the event loop, so the signal handler or callback that led here can
        // finish inside a live object. Until then the old view still sits in the layout, which is
        // why it is hidden first.
        recoveryContent_->deleteLater();
    }
    switch (recoveryView()) {
        case RecoveryView::offer:
            recoveryContent_ = buildRecoveryOffer();
            break;
        case RecoveryView::code:
            recoveryContent_ = buildRecoveryCodeView();
            break;
        case RecoveryView::confirmation: {
            QPointer<SetupWizard> self(this);
            confirmationView_ = new RecoveryCodeConfirmation(
                *recoveryCode_,
                [self] {
                    if (!self)
                        return;
                    // The order matters. The flag makes the rebuild choose the done view, and that
                    // view must exist before proceeding: if creation starts right away,
                    // updateBusyState needs doneNext_ to show progress. A user who comes back
                    // later also finds the done view and need not confirm the code again.
                    self->recoveryStepDone_ = true;
                    self->rebuildRecoveryPage();
                    self->proceedAfterRecovery();
                },
                [self] {
                    if (!self)
                        return;
                    // Clears only the tick. The code itself stays, so the user sees the same words
                    // again and can check what they wrote down.
                    self->codeSaved_ = false;
                    self->rebuildRecoveryPage();
                });
            recoveryContent_ = confirmationView_;
            break;
        }
        case RecoveryView::done:
            recoveryContent_ = buildRecoveryDone();
            break;
    }
    recoveryHost_->layout()->addWidget(recoveryContent_);
    updateBusyState();
}

// Adds the restore page once; a second call or a null service changes nothing. Call it after the
// constructor, since the page must land behind the four fixed pages to get the index that showPage
// expects.
void SetupWizard::enableRestore(SyncService* sync, std::function<void(SyncProvider)> connectDrive) {
    if (restorePage_ || !sync)
        return;
    SetupRestorePage::Hooks hooks;
    // Read at the time of the call, because the probe may still be running when the hooks are
    // made. Capturing this is enough here: the stack owns the restore page, so the page goes
    // together with the wizard.
    hooks.biometricAvailable = [this] { return biometricAvailable_; };
    hooks.back = [this] { showPage(SetupPage::welcome); };
    hooks.connectDrive = std::move(connectDrive);
    restorePage_ = new SetupRestorePage(vault_, biometric_, sync, std::move(hooks));
    pages_->addWidget(restorePage_);
    restoreFromCloud_->show();
    // Shows the current page again to refresh the size policies. The new page would otherwise keep
    // its own policy and could stretch the stack although it is hidden.
    showPage(page_);
}

// Single entry for page changes; it keeps page_, the size policies and the stack index in step. A
// request for the restore page before enableRestore is ignored, since the stack has no widget at
// that index.
void SetupWizard::showPage(SetupPage page) {
    if (page == SetupPage::restore && !restorePage_)
        return;
    page_ = page;
    const int index = static_cast<int>(page);
    // A stacked widget is as large as its largest page; the scroll area should follow the page shown,
    // in width too (a hidden page wider than a narrow window would push the shown one off its edge).
    for (int i = 0; i < pages_->count(); ++i) {
        const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        pages_->widget(i)->setSizePolicy(policy, policy);
    }
    pages_->setCurrentIndex(index);
    pages_->updateGeometry();
    if (page == SetupPage::masterPassword)
        password_->setFocus(Qt::OtherFocusReason);
}

// Also runs when finishSetup empties the field, so the meter falls back to the score of an empty
// password.
void SetupWizard::onPasswordChanged() { meter_->setScore(passwordStrength(password_->text())); }

// Checks both fields on each call and writes both results, so an error that no longer applies
// disappears. The two checks are independent: a short password with a different confirmation shows
// two messages, while two empty fields show only the first, because they match. The length is
// counted in UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
bool SetupWizard::validatePasswordForm() {
    const QString password = password_->text();
    std::optional<QString> passwordIssue;
    if (password.isEmpty())
        passwordIssue = QStringLiteral("Bitte ein Passwort eingeben");
    else if (password.size() < kMinimumPasswordLength)
        passwordIssue = QStringLiteral("Mindestens 12 Zeichen erforderlich");
    std::optional<QString> confirmationIssue;
    if (confirmation_->text() != password)
        confirmationIssue = QStringLiteral("Passwörter stimmen nicht überein");

    passwordError_->setText(passwordIssue.value_or(QString()));
    passwordError_->setVisible(passwordIssue.has_value());
    password_->setErrorState(passwordIssue.has_value());
    confirmationError_->setText(confirmationIssue.value_or(QString()));
    confirmationError_->setVisible(confirmationIssue.has_value());
    confirmation_->setErrorState(confirmationIssue.has_value());
    return !passwordIssue && !confirmationIssue;
}

void SetupWizard::activateRecovery() {
    recoveryWanted_ = true;
    recoveryCode_.reset();
    recoveryCode_ = generateRecoveryCode();
    codeSaved_ = false;
    // A new code is finished only once it has been confirmed.
    recoveryStepDone_ = false;
    rebuildRecoveryPage();
}

// Asks twice and returns true only if both dialogs are accepted; cancelling the first ends it
// without the second. The dialogs delete themselves on close, so after each wait only the returned
// answer may be used, not the dialog pointer. The second dialog needs the wizard as its parent,
// hence the check between the two.
QCoro::Task<bool> SetupWizard::confirmSkipRecovery() {
    QPointer<SetupWizard> self(this);
    auto* first = new AppDialog(this, QStringLiteral("Recovery-Code ueberspringen?"));
    first->setObjectName(QStringLiteral("skipRecoveryDialog"));
    first->setMessage(
        QStringLiteral("Ohne Recovery-Code gibt es KEINE Moeglichkeit, deinen Tresor wiederherzustellen, falls du dein "
                       "Master-Passwort vergisst. Willst du wirklich fortfahren?"));
    first->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    first->addAction(QStringLiteral("Weiter ohne Recovery"), QDialog::Accepted, AppDialog::ActionStyle::text);
    first->setAttribute(Qt::WA_DeleteOnClose);
    const int firstAnswer = co_await openDialog(first);
    if (firstAnswer != QDialog::Accepted || !isScreenStillShown(self))
        co_return false;

    auto* second = new AppDialog(this, QStringLiteral("Bestaetigung"));
    second->setObjectName(QStringLiteral("skipRecoveryConfirmDialog"));
    second->setMessage(QStringLiteral("Master-Passwort vergessen = alle Daten verloren. Verstanden und akzeptiert?"));
    second->addAction(QStringLiteral("Zurueck"), QDialog::Rejected, AppDialog::ActionStyle::text);
    second->addAction(QStringLiteral("Ja, Skip"), QDialog::Accepted, AppDialog::ActionStyle::destructiveText);
    second->setAttribute(Qt::WA_DeleteOnClose);
    const int secondAnswer = co_await openDialog(second);
    co_return secondAnswer == QDialog::Accepted;
}

QCoro::Task<void> SetupWizard::skipRecovery() {
    QPointer<SetupWizard> self(this);
    const bool skip = co_await confirmSkipRecovery();
    if (!skip || !isScreenStillShown(self))
        co_return;
    // The state is complete before the rebuild reads it. With no code left, finishSetup creates
    // the vault without a recovery slot, whatever the user had activated before.
    recoveryWanted_ = false;
    recoveryCode_.reset();
    recoveryStepDone_ = true;
    rebuildRecoveryPage();
    proceedAfterRecovery();
}

// Common exit of the recovery step for a confirmed code and for a skip. With biometrics available,
// creation waits for the button on the biometric page; otherwise it starts here, while the
// recovery page stays visible.
void SetupWizard::proceedAfterRecovery() {
    if (biometricAvailable_) {
        showPage(SetupPage::biometrics);
        return;
    }
    runDetached(finishSetup(), QStringLiteral("SetupWizard: create"));
}

QCoro::Task<void> SetupWizard::probeBiometricForSetup() {
    QPointer<SetupWizard> self(this);
    bool available = false;
    // A failed probe counts as not available: setup goes on without the biometric page instead of
    // stopping.
    try {
        available = co_await BiometricKeyService::isBiometricAvailable();
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("SetupWizard: biometric probe"), e);
    }
    if (isScreenStillShown(self))
        biometricAvailable_ = available;
}

// Turning off needs no prompt and takes effect at once. Turning on first puts the switch back to
// the stored choice, since Qt has already flipped it when clicked arrives, and then asks for
// authentication. A refused prompt leaves biometricChosen_ as it was. No key is stored here;
// finishSetup does that once a vault exists.
QCoro::Task<void> SetupWizard::toggleBiometricChoice(bool on) {
    QPointer<SetupWizard> self(this);
    if (!on) {
        biometricChosen_ = false;
        updateBusyState();
        co_return;
    }
    // The switch turns on only once the prompt was passed.
    biometricSwitch_->setChecked(biometricChosen_);
    if (!biometric_)
        co_return;
    try {
        const bool passed = co_await biometric_->authenticate(QStringLiteral("Biometrie für Lockmere aktivieren"));
        if (passed && isScreenStillShown(self))
            biometricChosen_ = true;
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("SetupWizard: biometric prompt"), e);
        if (isScreenStillShown(self))
            showSnackbar(self, QStringLiteral("Biometrie-Aktivierung fehlgeschlagen."), 4000,
                         {.background = brand::danger});
    }
    // Redraws the switch and the fingerprint from biometricChosen_ after success, refusal and
    // error alike. Being alive is enough here; the wizard need not be on screen.
    if (self)
        updateBusyState();
}

QCoro::Task<void> SetupWizard::finishSetup() {
    // Blocks a second start while one creation is suspended, for example from a repeated click;
    // two runs would each try to create the first vault.
    if (creating_)
        co_return;
    if (page_ == SetupPage::masterPassword && !validatePasswordForm())
        co_return;
    // Pages 2 and 3 do not show the form. After a failed creation its fields are empty: a vault
    // must never be created with a password that was not set on page 1.
    if (password_->text().size() < kMinimumPasswordLength || confirmation_->text() != password_->text()) {
        // Example: after a failed creation both fields are empty. They match, but a length of 0 is
        // below the minimum, so the user lands on page 1 with the request to enter a password. The
        // page is switched first so that the messages appear on the visible form.
        showPage(SetupPage::masterPassword);
        validatePasswordForm();
        co_return;
    }

    // Everything needed after the first suspension is copied into locals, because the wizard may
    // be destroyed while the coroutine waits and its members must not be read then. The window is
    // kept as a second place to show a message.
    QPointer<SetupWizard> self(this);
    QPointer<VaultAccess> vault = vault_;
    QPointer<QWidget> window = this->window();
    BiometricKeyService* biometric = biometric_;
    creating_ = true;
    updateBusyState();
    // The start gate keeps the wizard through the whole creation: a failure comes back here,
    // and the new vault's home screen comes only once everything below has run.
    StartGate::Hold hold = StartGate::holdFor(this);

    QString password = password_->text();
    // Copied before the first wait, so the code written to the vault is the one in force when
    // creation started. A skipped recovery gives no code, and the recovery block below is passed
    // over.
    const std::optional<QString> code = recoveryWanted_ ? recoveryCode_ : std::nullopt;
    bool created = false;
    bool failed = false;
    bool recoveryFailed = false;
    try {
        if (!vault)
            throw VaultServiceException(vaultNotCreatedText(), ErrorKind::storage);
        co_await vault->createFirstVault(password);
        created = true;
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("SetupWizard: vault creation"), e);
        failed = true;
    }

    if (created && code) {
        // Has its own try block because the vault already exists at this point: a failure here
        // must not count as a failed creation. The vault pointer is checked again since the object
        // may have gone during the wait before.
        try {
            if (!vault)
                throw vaultMustBeUnlockedError();
            QString inForce = co_await vault->enableRecovery(password, *code);
            Q_UNUSED(inForce);
        } catch (const std::exception& e) {
            // Never silent: without a slot the confirmed code would open nothing.
            logFailure(lcShell(), QStringLiteral("SetupWizard: recovery slot not written"), e);
            recoveryFailed = true;
        }
    }

    // The password is not needed beyond this point, as the biometric step works with a copy of the
    // vault's key. Fields and local copy are emptied after success and failure alike, so a retry
    // means typing the password again.
    if (self) {
        self->password_->clear();
        self->confirmation_->clear();
    }
    password.fill(QChar(0));
    password.clear();

    // If the wizard has gone, the choice can no longer be read and counts as not made; the vault
    // then stays without biometric unlock.
    const bool chosen = self && self->biometricChosen_;
    if (created && chosen && biometric && vault) {
        // Needs the open vault for the key and the earlier prompt for the proof, so this can only
        // follow createFirstVault. Either one missing skips the step without an error.
        std::optional<SecureBytes> key = vault->masterKeyCopy();
        std::optional<BiometricAuthProof> proof = biometric->recentAuthProof();
        // Without a proof (more than 30 s since the prompt) the vault simply has no biometric unlock.
        if (key && proof) {
            try {
                co_await biometric->storeLegacyKeyWithProof(std::move(*key), *proof);
            } catch (const std::exception& e) {
                logFailure(lcShell(), QStringLiteral("SetupWizard: biometric key not stored"), e);
                failed = true;
            }
        }
    }

    // Messages go to the wizard if it is alive, otherwise to its former window; with both gone
    // there is nowhere to show them and the log entry remains. Only one message appears, and the
    // recovery failure comes first because the user has to act on it.
    QWidget* context = self ? static_cast<QWidget*>(self) : window.data();
    if (context) {
        if (recoveryFailed)
            showSnackbar(context, recoveryFailedText(), 8000, {.background = brand::danger});
        else if (failed)
            showSnackbar(context, QStringLiteral("Fehler beim Erstellen des Tresors."), 5000,
                         {.background = brand::danger});
    }
    if (self) {
        self->creating_ = false;
        // Only a missing vault leads back to page 1. When just the recovery slot failed, the vault
        // stays and the page does not change.
        if (!created)
            self->showPage(SetupPage::masterPassword);
        self->updateBusyState();
    }
}

// Brings the buttons and the biometric switch in line with creating_ and biometricChosen_; call it
// after changing either. The biometric page's widgets exist for the wizard's whole life, while
// doneNext_ and recoveryBack_ belong to the current recovery view and may be null.
void SetupWizard::updateBusyState() {
    createVault_->setBusy(creating_);
    biometricBack_->setEnabled(!creating_);
    if (doneNext_)
        doneNext_->setBusy(creating_);
    if (recoveryBack_)
        recoveryBack_->setEnabled(!creating_);
    biometricSwitch_->setChecked(biometricChosen_);
    biometricSwitch_->setEnabled(!creating_);
    fingerprint_->setStyleSheet(
        QStringLiteral("color: %1; border: none;")
            .arg(cssColor(biometricChosen_ ? ThemeColors::of(this).primary
                                           : withOpacity(ThemeColors::of(this).secondaryText, 0.5))));
}

}  // namespace lockmere
