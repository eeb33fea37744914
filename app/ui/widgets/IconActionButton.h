#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace lockmere {

// A glyph button with a tooltip and a rounded highlight. Without an action it does not react.
// Changing the glyph (copy -> check, for instance) cross-fades old and new over 200 ms;
// setting the same glyph again does nothing.
class IconActionButton : public QAbstractButton {
    Q_OBJECT
public:
    IconActionButton(char16_t icon, const QString& tooltip, std::function<void()> action = {},
                     std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    char16_t glyph() const { return icon_; }
    void setGlyph(char16_t icon);
    void setAction(std::function<void()> action);
    void setColor(std::optional<QColor> color);
    bool hasColor() const { return color_.has_value(); }
    // Without an explicit colour: the theme's primary colour instead of the on-surface one
    // (app bars), following theme changes.
    void setPrimaryColored(bool primary);

    bool isFading() const;

    QSize sizeHint() const override;

    static constexpr int kFadeMs = 200;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor iconColor() const;

    char16_t icon_;
    char16_t previousIcon_ = 0;
    std::function<void()> action_;
    std::optional<QColor> color_;
    QVariantAnimation* fade_;
    bool hovered_ = false;
    bool primary_ = false;
};

}  // namespace lockmere
