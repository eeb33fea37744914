#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QLabel;

namespace lockmere {

class ToggleSwitch;

// One row of the settings list: leading icon, title (in its own colour when given), subtitle
// and a trailing chevron; the whole row is the button.
class SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingsTile(char16_t icon, const QString& title, const QString& subtitle,
                 std::optional<QColor> titleColor = std::nullopt, QWidget* parent = nullptr);

    void setIcon(char16_t icon);
    char16_t icon() const { return icon_; }
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;
    // Wrapped subtitles make the row taller on narrow windows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    char16_t icon_;
    std::optional<QColor> titleColor_;
    QLabel* iconLabel_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* chevron_;
    bool hovered_ = false;
};

// A settings row with a switch in place of the chevron; the switch alone reacts.
class SettingsSwitchTile : public QWidget {
    Q_OBJECT
public:
    SettingsSwitchTile(char16_t icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return switch_; }
    QString title() const;
    QString subtitle() const;

    // Shows `value` without reporting a change.
    void setValue(bool value);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The user flipped the switch.
    void toggled(bool value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLabel* iconLabel_;
    QLabel* title_;
    QLabel* subtitle_;
    ToggleSwitch* switch_;
};

}  // namespace lockmere
