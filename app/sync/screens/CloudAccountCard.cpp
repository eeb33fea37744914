/*
 * Lays out a framed card with a check mark, a status line, an address line and a logout button.
 * The card performs no logout itself: it passes the click on as logoutRequested() and leaves the
 * rest to its owner.
 */
#include "app/sync/screens/CloudAccountCard.h"

#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

CloudAccountCard::CloudAccountCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("CloudAccountCard"));
    const ThemeColors& c = ThemeColors::of(nullptr);
    // The selector names this one object, so the border and background do not spread to the labels
    // and the button inside. It has to match the object name set above.
    setStyleSheet(QStringLiteral("#CloudAccountCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(c.surface), cssColor(c.primary)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(glyphLabel(icons::checkCircle, 28, c.primary, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    status_ = plainLabel(QStringLiteral("Verbunden"), 16, this, QFont::Bold);
    setLabelColor(status_, c.primary);
    texts->addWidget(status_);
    // Holds the same text that setEmail() uses for an empty address, so the card is complete
    // before the first call.
    email_ = plainLabel(QStringLiteral("Verbunden"), 13, this);
    setLabelColor(email_, c.secondaryText);
    texts->addWidget(email_);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    logout_ = outlinedColorButton(QStringLiteral("Abmelden"), icons::logout, c.error, this);
    connect(logout_, &QPushButton::clicked, this, &CloudAccountCard::logoutRequested);
    layout->addWidget(logout_);
}

void CloudAccountCard::setEmail(const QString& email) {
    email_->setText(email.isEmpty() ? QStringLiteral("Verbunden") : email);
}

}  // namespace lockmere
