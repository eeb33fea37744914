#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QLabel;

namespace lockmere {

// One choice of an option sheet: optional icon, title, optional subtitle, and a check mark in
// `checkColor` on the current value.
class OptionSheetRow : public QAbstractButton {
    Q_OBJECT
public:
    OptionSheetRow(char16_t icon, const QString& title, const QString& subtitle, bool current,
                   std::optional<QColor> checkColor, QWidget* parent = nullptr);

    bool isCurrent() const { return current_; }
    QString title() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool current_;
    std::optional<QColor> checkColor_;  // none: the theme's primary colour
    QLabel* check_;
    QLabel* title_;
    bool hovered_ = false;
};

}  // namespace lockmere
