/*
 * Builds the offer of the browser extension and stores the user's answer. Two of the buttons set
 * the dismissed flag and one stores the current time, the two values that ExtensionPrompt::isDue()
 * reads to decide whether the offer comes again. The handlers write to the preferences directly,
 * so whoever opens the dialog does not have to look at its result to keep the answer.
 */
#include "app/integration/bridge/screen/ExtensionPromptDialog.h"

#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeConfig.h"
#include "app/integration/bridge/screen/ExtensionPrompt.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr char16_t kExtensionGlyph = 0xe87b;

}  // namespace

ExtensionPromptDialog::ExtensionPromptDialog(QWidget* parent)
    : AppDialog(parent, QStringLiteral("Browser-Erweiterung verfügbar")) {
    setObjectName(QStringLiteral("ExtensionPromptDialog"));
    const ThemeColors& colors = ThemeColors::of(parent);

    // The extension symbol above the title, as in the program's other offers.
    auto* icon = new QLabel(QString(QChar(kExtensionGlyph)), titleLabel()->parentWidget());
    icon->setObjectName(QStringLiteral("extensionIcon"));
    icon->setFont(AppFonts::icon(48));
    icon->setFixedHeight(56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.primary)));
    // The cast is not checked: the title label must sit in a widget whose layout is a QVBoxLayout.
    auto* surfaceLayout = static_cast<QVBoxLayout*>(titleLabel()->parentWidget()->layout());
    // The icon takes the title's index and pushes the title down by one, so it lands directly
    // above it whatever else the layout holds.
    surfaceLayout->insertWidget(surfaceLayout->indexOf(titleLabel()), icon);
    titleLabel()->setAlignment(Qt::AlignCenter);

    setMessage(QStringLiteral(
        "Mit der Lockmere Browser-Erweiterung kannst du Passwörter automatisch im Browser ausfüllen lassen."));

    never_ = new QPushButton(QStringLiteral("Nicht mehr anzeigen"));
    never_->setProperty("variant", QStringLiteral("text"));
    never_->setFont(AppFonts::text(12));
    never_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    later_ = new QPushButton(QStringLiteral("Später"));
    later_->setProperty("variant", QStringLiteral("text"));
    install_ = new QPushButton(QStringLiteral("Jetzt installieren"));
    // The buttons are handed over in this order: never, later, install.
    for (QPushButton* button : {never_, later_, install_}) {
        button->setCursor(Qt::PointingHandCursor);
        addActionButton(button);
    }

    // Each answer is written first; the dialog closes only if it is still open then.
    connect(never_, &QPushButton::clicked, this, [this] {
        // From here on isDue() answers false whatever time is stored under the other key.
        Platform::preferences().setValue(ExtensionPrompt::dismissedKey(), true);
        // done() is skipped when the dialog is already hidden, so a result that was set before is
        // not overwritten.
        if (isVisible())
            done(QDialog::Rejected);
    });
    connect(later_, &QPushButton::clicked, this, [this] {
        // The moment of the click is stored, not the end of the pause; isDue() adds the days, so a
        // changed kLaterDays also applies to answers already given.
        Platform::preferences().setValue(ExtensionPrompt::laterKey(), Clock::nowMs());
        if (isVisible())
            done(QDialog::Rejected);
    });
    connect(install_, &QPushButton::clicked, this, [this] {
        // The flag is set before the store page is opened and does not depend on whether the
        // extension gets installed in the end.
        Platform::preferences().setValue(ExtensionPrompt::dismissedKey(), true);
        UrlLauncher::instance().openExternal(QUrl(bridge_config::kExtensionStoreUrl));
        if (isVisible())
            done(QDialog::Accepted);
    });
}

}  // namespace lockmere
