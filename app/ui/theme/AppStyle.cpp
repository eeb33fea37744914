#include "app/ui/theme/AppStyle.h"

#include "app/ui/theme/AppFonts.h"

#include <QPushButton>
#include <QStyleFactory>

namespace lockmere {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        const bool text = button->property("variant").toString() == QLatin1String("text");
        button->setFont(AppFonts::text(text ? 14 : 16, text ? QFont::DemiBold : QFont::Bold, 0.5));
    }
}

}  // namespace lockmere
