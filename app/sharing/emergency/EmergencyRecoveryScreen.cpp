/*
 * Builds a static introduction with a start button and a hidden message label. A press goes to
 * _startRecovery(), which looks for a session token and writes its result to info_; the label's
 * text and visibility are then set from that field. The client is created with the widget and
 * closed in the destructor, and the button does not use it.
 */
#include "app/sharing/emergency/EmergencyRecoveryScreen.h"

#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/PageColumn.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

EmergencyRecoveryScreen::EmergencyRecoveryScreen(EmergencyClientFactory clients, QWidget* parent)
    : QWidget(parent), client_(makeEmergencyClient(clients)) {
    setObjectName(QStringLiteral("EmergencyRecoveryScreen"));
    const PageColumn column = PageColumn::fill(this, QMargins(16, 24, 16, 24), 16);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;

    auto* title = new QLabel(QStringLiteral("Emergency Recovery"), content);
    title->setFont(AppFonts::text(22, QFont::DemiBold));
    layout->addWidget(title);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("emergencyRecoveryIntro"));
    // The object name limits the tint and the rounded corners to this frame, so child widgets do
    // not inherit them. The labels are made transparent to let the tint show through evenly.
    card->setStyleSheet(QStringLiteral("#emergencyRecoveryIntro { background: %1; border-radius: 10px; }"
                                       "#emergencyRecoveryIntro QLabel { background: transparent; }")
                            .arg(cssColor(withOpacity(ThemeColors::of(this).primary, 0.08))));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Emergency Recovery"), card);
    heading->setFont(AppFonts::text(16, QFont::Bold));
    cardLayout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("Mit diesem Flow fragst du deine Emergency-Kontakte um Freigabe. Nach "
                                           "Threshold-Erreichen kannst du ein neues Master-Passwort setzen — ohne "
                                           "Konto-Loeschung."),
                            card);
    text->setWordWrap(true);
    cardLayout->addWidget(text);
    layout->addWidget(card);

    infoLabel_ = new QLabel(content);
    infoLabel_->setWordWrap(true);
    infoLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).error)));
    infoLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until a press produces a message, so the layout keeps no gap for it.
    infoLabel_->hide();
    layout->addWidget(infoLabel_);

    start_ = new QPushButton(QStringLiteral("Recovery starten"), content);
    connect(start_, &QPushButton::clicked, this, &EmergencyRecoveryScreen::_startRecovery);
    layout->addWidget(start_);
    layout->addStretch(1);
}

EmergencyRecoveryScreen::~EmergencyRecoveryScreen() { client_->close(); }

void EmergencyRecoveryScreen::_startRecovery() {
    // Cleared first, so that the label reflects this press and not an earlier one.
    info_.reset();
    // In this class the token function returns nullopt in every case, so each press leads to the
    // message below.
    const std::optional<QString> token = _recoverySessionToken();
    if (!token) {
        info_ = QStringLiteral(
            "Bitte zuerst auf einem Zweit-Geraet einloggen, dort /api/emergency/recovery/request "
            "ausloesen und hier nur den Status pruefen. Selbst-Service aus Sperr-State wird in "
            "Phase 3 nachgezogen.");
    }
    // An empty info_ both clears and hides the label, which keeps the two in step.
    infoLabel_->setText(info_.value_or(QString()));
    infoLabel_->setVisible(info_.has_value());
}

}  // namespace lockmere
