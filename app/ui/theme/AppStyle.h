#pragma once

#include <QProxyStyle>

namespace lockmere {

// Fusion with the program's button fonts: filled and outlined buttons 16 px bold, text buttons
// 14 px semi-bold, both with a letter spacing of 0.5 (which style sheets cannot set), and the
// program's check boxes (a tick on the accent colour). The rest of the look comes from the
// palette and the style sheet.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    static void drawCheckBox(const QStyleOption* option, QPainter* painter);
};

}  // namespace lockmere
