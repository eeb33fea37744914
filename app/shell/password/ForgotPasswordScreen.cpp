/*
 * Builds a page with a tab bar above a stack of three pages and keeps the two in step by index.
 * The first page is the recovery reset, which gets the vault operations; the other two come from
 * the caller's factories or, where a factory is empty, from the placeholder notices built here.
 * Control runs one way, from the tab bar to the stack, so tabs and pages must be added in the same
 * order.
 */
#include "app/shell/password/ForgotPasswordScreen.h"

#include "app/shell/password/RecoveryResetScreen.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/MaxWidthBody.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Code points in the icon font, turned into label text by notice().
constexpr char16_t kGroupAdd = 0xe7f0;
constexpr char16_t kCloudOff = 0xe2c1;

// Centred column of icon, heading and text. The content starts without a parent and is handed to
// the wrapper; the returned widget has no parent either until the caller puts it somewhere, as the
// stack does in addWidget().
QWidget* notice(char16_t icon, const QString& title, const QString& text) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 32, 24, 24);
    layout->setSpacing(12);
    auto* glyph = new QLabel(glyphText(icon), content);
    glyph->setFont(AppFonts::icon(56));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setProperty("role", QStringLiteral("accent"));
    layout->addWidget(glyph);
    auto* heading = new QLabel(title, content);
    heading->setFont(AppFonts::text(18, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* body = new QLabel(text, content);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(body);
    layout->addStretch(1);
    return new MaxWidthBody(content);
}

}  // namespace

QWidget* emergencyRecoveryPlaceholder() {
    auto* page = notice(kGroupAdd, QStringLiteral("Emergency Recovery"),
                        QStringLiteral("Die Wiederherstellung über vertraute Kontakte ist in dieser Version noch "
                                       "nicht verfügbar."));
    page->setObjectName(QStringLiteral("EmergencyRecoveryScreen"));
    return page;
}

QWidget* cloudResetRequestPlaceholder() {
    auto* page = notice(kCloudOff, QStringLiteral("Tresor in der Cloud löschen"),
                        QStringLiteral("Die Löschung des Cloud-Tresors per E-Mail-Anfrage ist in dieser Version noch "
                                       "nicht verfügbar."));
    page->setObjectName(QStringLiteral("CloudResetRequestScreen"));
    return page;
}

// `tabs` holds the caller's page factories, while `tabs_` is the tab bar. The factories are used
// only during construction and are not stored.
ForgotPasswordScreen::ForgotPasswordScreen(VaultOperations& vaults, OtherTabs tabs, QWidget* parent)
    : Page(QStringLiteral("Passwort vergessen?"), parent) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs_ = new QTabBar(body);
    tabs_->setObjectName(QStringLiteral("forgotTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setDocumentMode(true);
    tabs_->setFont(AppFonts::text(14, QFont::DemiBold));
    for (const char* label : {"Recovery-Code", "Emergency", "Tresor loeschen"})
        tabs_->addTab(QString::fromUtf8(label));
    // The colours are written into the style sheet as text at construction. The selector has to
    // match the object name set above. Unselected tabs carry a transparent border as thick as the
    // coloured one of the selected tab, so the labels do not move when the selection changes.
    const ThemeColors& c = ThemeColors::of(nullptr);
    tabs_->setStyleSheet(QStringLiteral("#forgotTabs { background: %1; }"
                                        "#forgotTabs::tab { background: transparent; color: %2; padding: 12px 8px;"
                                        " border: none; border-bottom: 2px solid transparent; }"
                                        "#forgotTabs::tab:selected { color: %3; border-bottom: 2px solid %3; }")
                             .arg(cssColor(c.appBar), cssColor(c.secondaryText), cssColor(c.primary)));
    layout->addWidget(tabs_);
    auto* divider = new QFrame(body);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    // The order of the three addWidget() calls is that of the tab labels: index 1, for example, is
    // "Emergency" in the bar and the emergency page in the stack.
    stack_ = new QStackedWidget(body);
    recovery_ = new RecoveryResetScreen(vaults, stack_);
    stack_->addWidget(recovery_);
    stack_->addWidget(tabs.emergencyRecovery ? tabs.emergencyRecovery() : emergencyRecoveryPlaceholder());
    stack_->addWidget(tabs.cloudResetRequest ? tabs.cloudResetRequest() : cloudResetRequestPlaceholder());
    layout->addWidget(stack_, 1);
    // Connected after the tabs and pages are in place. Both sides already stand at index 0 by
    // then, since a tab bar and a stack each select their first entry by themselves, so no initial
    // synchronisation is needed.
    connect(tabs_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);

    setBody(body);
}

}  // namespace lockmere
