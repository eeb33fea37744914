/*
 * Manages the recovery code in a dialog whose scrollable body is rebuilt from state instead of
 * being updated piece by piece. rebuild() picks the code view when shownCode_ is set and the
 * status view otherwise, then refit() adapts the size. A button starts runRecoveryAction(), which
 * asks for the password, calls the vault, stores the outcome in busy_, error_ or shownCode_ and
 * rebuilds. Vault changes lead to rebuild() as well, so whatever must survive a rebuild belongs in
 * these members and not in the widgets.
 */
#include "app/shell/unlock/RecoverySettingsDialog.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/unlock/MasterPasswordPrompt.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr char16_t kHighlightOff = 0xe888;         // crossed circle, outlined
constexpr char16_t kRemoveCircleOutline = 0xe15d;  // minus in a circle

// Draws the icon as a character of the icon font, so its colour comes from the text colour.
QLabel* iconLabel(char16_t glyph, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    label->setFont(AppFonts::icon(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    return label;
}

QPushButton* fullWidthButton(const QString& text, bool outlined, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (outlined)
        button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The theme's button height, also before the style sheet reached the button.
    button->setMinimumHeight(48);
    return button;
}

}  // namespace

RecoverySettingsDialog::RecoverySettingsDialog(VaultAccess* vault, QWidget* parent)
    : AppDialog(parent, QStringLiteral("Recovery-Code")), vault_(vault) {
    setObjectName(QStringLiteral("recoverySettingsDialog"));
    // The scroll area and the close action must exist before the first rebuild(), which uses both
    // without a check.
    scroll_ = newPageScrollArea(this);
    setBody(scroll_);
    actionClose_ = addAction(QStringLiteral("Schliessen"), QDialog::Rejected, ActionStyle::text);
    // Without a vault the dialog still opens and shows recovery as inactive.
    if (vault_)
        connect(vault_, &VaultAccess::changed, this, &RecoverySettingsDialog::rebuild);
    rebuild();
}

RecoverySettingsDialog::~RecoverySettingsDialog() = default;

// There are two close buttons: the code view brings its own in the body, and the one in the action
// row is hidden meanwhile.
QPushButton* RecoverySettingsDialog::closeButton() const { return shownCode_ ? bodyClose_ : actionClose_; }

void RecoverySettingsDialog::rebuild() {
    // The old content is about to be deleted along with these widgets, so the pointers are reset
    // first. The builder then sets those that its view contains, and the others stay null.
    enable_ = regenerate_ = disable_ = nullptr;
    bodyClose_ = nullptr;
    codeView_ = nullptr;
    status_ = nullptr;
    // QScrollArea takes ownership of the new widget and deletes the previous one. As shownCode_
    // stays set, a vault change while a code is on show rebuilds the code view with the same code.
    scroll_->setWidget(shownCode_ ? buildCodeView() : buildStatusView());
    actionClose_->setVisible(!shownCode_);
    refit();
}

QWidget* RecoverySettingsDialog::buildStatusView() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const bool active = vault_ && vault_->isRecoveryEnabled();
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(active ? iconLabel(icons::checkCircle, ThemeColors::of(this).primary, 24, content)
                                : iconLabel(kHighlightOff, secondaryTextColor(this), 24, content));
    status_ = new QLabel(active ? QStringLiteral("Recovery aktiv") : QStringLiteral("Recovery inaktiv"), content);
    status_->setFont(AppFonts::text(16, QFont::DemiBold));
    statusRow->addWidget(status_, 1);
    layout->addLayout(statusRow);

    auto* explanation = new QLabel(
        active ? QStringLiteral("Mit dem 24-Woerter Code kannst du dein Master-Passwort jederzeit zuruecksetzen. "
                                "Generiere ihn neu wenn du den Verdacht hast, dass der alte kompromittiert wurde.")
               : QStringLiteral("Aktiviere Recovery, um deinen Tresor auch dann oeffnen zu koennen, wenn du das "
                                "Master-Passwort vergisst."),
        content);
    explanation->setProperty("role", QStringLiteral("secondary"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    // buildCoverageLabel() uses vault_ without a check; active can be true only when vault_ is
    // set.
    if (active)
        layout->addWidget(buildCoverageLabel(content));

    // The message is kept in error_, so it survives rebuilds until the next action resets it.
    if (error_) {
        auto* error = new QLabel(*error_, content);
        error->setObjectName(QStringLiteral("recoverySettingsError"));
        error->setProperty("role", QStringLiteral("error"));
        error->setWordWrap(true);
        layout->addWidget(error);
    }

    addActionButtons(layout, active, content);
    // Buttons the current view lacks are null and skipped. Because busy_ is a member, buttons
    // built by a vault change in the middle of an action come up disabled too.
    for (QPushButton* button : {enable_, regenerate_, disable_}) {
        if (button)
            button->setEnabled(!busy_);
    }
    return content;
}

// Which vaults the code covers: a vault created after recovery was switched on has no slot.
QLabel* RecoverySettingsDialog::buildCoverageLabel(QWidget* content) {
    // An empty list gives the plain secondary text. With uncovered vaults A and B the text begins
    // "Nicht abgedeckt: A, B." and takes the error role.
    const QStringList uncovered = vault_->vaultsWithoutRecovery();
    auto* coverage = new QLabel(
        uncovered.isEmpty()
            ? QStringLiteral("Der Code gilt für alle Tresore auf diesem Gerät.")
            : QStringLiteral("Nicht abgedeckt: %1. Diese Tresore lassen sich mit dem Code nicht zurücksetzen; "
                             "„Neu generieren“ nimmt alle Tresore mit diesem Master-Passwort auf.")
                  .arg(uncovered.join(QStringLiteral(", "))),
        content);
    coverage->setObjectName(QStringLiteral("recoveryCoverage"));
    coverage->setProperty("role", uncovered.isEmpty() ? QStringLiteral("secondary") : QStringLiteral("error"));
    coverage->setWordWrap(true);
    return coverage;
}

// "Neu generieren" and "Deaktivieren" while recovery is on, "Aktivieren" while it is off.
void RecoverySettingsDialog::addActionButtons(QVBoxLayout* layout, bool active, QWidget* content) {
    // Each click handler stores its own copy of this lambda, so it remains usable after the
    // function returns. The coroutine is detached because a click handler cannot wait for it.
    auto start = [this](Action action) {
        runDetached(runRecoveryAction(action), QStringLiteral("RecoverySettingsDialog: action"));
    };
    if (active) {
        regenerate_ = fullWidthButton(QStringLiteral("Neu generieren"), true, content);
        regenerate_->setIcon(glyphIcon(icons::refresh, ThemeColors::of(this).primary));
        connect(regenerate_, &QPushButton::clicked, this, [start] { start(Action::regenerate); });
        layout->addWidget(regenerate_);
        disable_ = fullWidthButton(QStringLiteral("Deaktivieren"), true, content);
        // The theme's error colour, readable on both backgrounds.
        const QColor danger = ThemeColors::of(this).error;
        disable_->setIcon(glyphIcon(kRemoveCircleOutline, danger));
        disable_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(danger)));
        connect(disable_, &QPushButton::clicked, this, [start] { start(Action::disable); });
        layout->addWidget(disable_);
    } else {
        enable_ = fullWidthButton(QStringLiteral("Aktivieren"), false, content);
        enable_->setIcon(glyphIcon(icons::security, ThemeColors::of(this).onPrimary));
        connect(enable_, &QPushButton::clicked, this, [start] { start(Action::enable); });
        layout->addWidget(enable_);
    }
}

QWidget* RecoverySettingsDialog::buildCodeView() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* warning =
        new QLabel(QStringLiteral("Dieser Code wird NUR jetzt angezeigt. Bewahre ihn sicher auf!"), content);
    warning->setObjectName(QStringLiteral("recoveryCodeWarning"));
    warning->setWordWrap(true);
    warning->setFont(AppFonts::text(14, QFont::DemiBold));
    warning->setStyleSheet(
        QStringLiteral("#recoveryCodeWarning { background: %1; color: %2; border-radius: 8px; padding: 12px; }")
            .arg(cssColor(withOpacity(ThemeColors::of(this).warning, 0.10)), cssColor(ThemeColors::of(this).warning)));
    layout->addWidget(warning);

    // Requires shownCode_ to be set, which rebuild() checks before it chooses this view. No
    // callback is passed, so a successful copy triggers nothing further in this dialog.
    codeView_ = new RecoveryCodeView(*shownCode_, {}, content);
    layout->addWidget(codeView_);

    bodyClose_ = fullWidthButton(QStringLiteral("Schliessen"), false, content);
    connect(bodyClose_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    layout->addWidget(bodyClose_);
    return content;
}

void RecoverySettingsDialog::showEvent(QShowEvent* event) {
    // Qt already reports the dialog as visible during its show event, so this call also sets width
    // and position, which the earlier call from the constructor skipped.
    refit();
    AppDialog::showEvent(event);
}

// Sizes the scroll area to its content within a limit set by the host window, then sizes and
// centres the dialog once it is visible. It needs a content widget in the scroll area, so
// rebuild() calls it after setWidget().
void RecoverySettingsDialog::refit() {
    QWidget* content = scroll_->widget();
    content->ensurePolished();  // the style sheet's paddings count for the height
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    // A host 400 wide allows at most 352 for the dialog, and the content is then measured for 352
    // - 48 - 12 = 292.
    const int width = host ? qMin(kMaxWidth, host->width() - 48) : kMaxWidth;
    // The dialog's inner width, less room for a scroll bar, so wrapped texts are never cut.
    const int contentWidth = width - 48 - 12;
    // Wrapped labels grow taller as they get narrower, so the height is asked for the real content
    // width where the layout supports it.
    const int wanted =
        (content->hasHeightForWidth() ? content->heightForWidth(contentWidth) : content->sizeHint().height()) + 4;
    // A host 800 high limits the scroll area to 560; one 350 high would leave 110, so the floor of
    // 160 applies. Content above the limit scrolls. Without a host the wanted height is used
    // unchanged.
    const int limit = host ? qMax(160, host->height() - 240) : wanted;
    scroll_->setFixedHeight(qMin(wanted, limit));
    if (!isVisible() || !host)
        return;
    setFixedWidth(width);
    // Asked after the scroll area got its fixed height, because the dialog's total height includes
    // it.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    resize(width, height);
    const QPoint center = host->mapToGlobal(host->rect().center());
    move(center.x() - width / 2, center.y() - height / 2);
}

QCoro::Task<void> RecoverySettingsDialog::runRecoveryAction(Action action) {
    QPointer<RecoverySettingsDialog> self(this);
    const std::optional<QString> password = co_await MasterPasswordPrompt::ask(this);
    // A dismissed prompt ends the action before any state has changed. The dialog may also have
    // been closed or deleted during the wait, so self is tested before it is used.
    if (!password || !self || !self->isVisible())
        co_return;
    QPointer<VaultAccess> vault = vault_;
    // Set before the rebuild so the new buttons are disabled while the vault works, and a message
    // from an earlier attempt disappears.
    busy_ = true;
    error_.reset();
    rebuild();

    std::optional<QString> code;
    std::optional<QString> failure;
    bool closeAfter = false;
    try {
        // A vault that is gone is raised as an exception so that it takes the same path to the
        // error line as a failed call.
        if (!vault)
            throw vaultMustBeUnlockedError();
        switch (action) {
            case Action::enable:
                code = co_await vault->enableRecovery(*password, std::nullopt);
                break;
            case Action::regenerate:
                code = co_await vault->regenerateRecoveryCode(*password);
                break;
            case Action::disable:
                co_await vault->disableRecovery(*password);
                closeAfter = true;
                break;
        }
    } catch (const std::exception& e) {
        failure = shellFailureText(ShellAction::recoverySettings, e);
    }
    // The vault call has finished by now, but a closed or deleted dialog must not be touched or
    // rebuilt.
    if (!self || !self->isVisible())
        co_return;
    // Switching recovery off leaves no code to show, so success closes the dialog with Accepted
    // instead of rebuilding it.
    if (closeAfter) {
        done(QDialog::Accepted);
        co_return;
    }
    busy_ = false;
    error_ = failure;
    // Only enabling and regenerating yield a code. After a failure shownCode_ stays empty, so the
    // rebuild returns to the status view with the error line and enabled buttons.
    if (code)
        shownCode_ = code;
    rebuild();
}

RecoverySettingsDialog* createRecoverySettingsDialog(ServiceScope& scope, QWidget* parent) {
    auto* access = new VaultServiceAccess(&scope.vaultService());
    // The dialog's constructor needs the access object, so the object is created first and given
    // its parent afterwards; from then on the dialog owns and deletes it.
    auto* dialog = new RecoverySettingsDialog(access, parent);
    access->setParent(dialog);
    return dialog;
}

}  // namespace lockmere
