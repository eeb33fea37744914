#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace lockmere {

// One row of the sharing screen: leading icon, title, muted subtitle, and at the end either a
// chevron (a row that is itself the button) or the row's own buttons.
class SharingRow : public QAbstractButton {
    Q_OBJECT
public:
    SharingRow(char16_t icon, const QString& title, const QString& subtitle,
               std::optional<QColor> iconColor = std::nullopt, QWidget* parent = nullptr);

    void setChevron(bool visible);
    // Adds a widget at the end of the row (buttons); the row itself stays inert.
    void addTrailing(QWidget* widget);

    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    std::optional<QColor> iconColor_;
    QHBoxLayout* layout_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* chevron_;
    bool hovered_ = false;
};

// A flat round icon button with a tooltip (remove, revoke, reject).
QAbstractButton* makeRowIconButton(char16_t icon, const QColor& color, const QString& tooltip, QWidget* parent);

}  // namespace lockmere
