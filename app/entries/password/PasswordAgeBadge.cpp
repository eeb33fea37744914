/*
 * Shows an icon and a text in the warning's colour when a password is old enough for one. The age
 * is worked out once, in the constructor, so a changed entry or a later day needs a new badge.
 */
#include "app/entries/password/PasswordAgeBadge.h"

#include "app/core/time/Clock.h"
#include "app/entries/password/PasswordAge.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lockmere {

PasswordAgeBadge::PasswordAgeBadge(const VaultEntry& entry, QWidget* parent) : QWidget(parent) {
    const auto warning = passwordAgeWarning(passwordAgeDays(entry, Clock::nowMs()));
    // Without a warning no layout or label is made, and text_ stays null, which text() turns into
    // an empty string. The ignored size policy keeps the empty widget's size hint from claiming
    // room.
    if (!warning) {
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    const QColor color =
        warning->level == PasswordAgeWarning::Level::old ? ThemeColors::of(this).warning : ThemeColors::of(this).error;
    const QString css = QStringLiteral("color: %1;").arg(cssColor(color));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(QString(QChar(icons::history)), this);
    icon->setFont(AppFonts::icon(16));
    icon->setStyleSheet(css);
    row->addWidget(icon);
    text_ = new QLabel(warning->text, this);
    text_->setFont(AppFonts::text(13, QFont::Medium));
    text_->setStyleSheet(css);
    text_->setWordWrap(true);
    // The stretch gives the text all the width the icon leaves, and word wrap breaks it there.
    row->addWidget(text_, 1);
}

QString PasswordAgeBadge::text() const { return text_ ? text_->text() : QString(); }

}  // namespace lockmere
