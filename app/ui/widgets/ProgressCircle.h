#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace lockmere {

// An indeterminate progress circle in the theme's primary colour (or the given one) on an
// outline-coloured track. It only animates while visible.
class ProgressCircle : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCircle(int diameter = 36, QWidget* parent = nullptr);

    void setColor(std::optional<QColor> color);
    void setTrackVisible(bool visible);
    QColor color() const;

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    std::optional<QColor> color_;
    bool track_ = true;
    QVariantAnimation* spin_;
};

}  // namespace lockmere
