#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace lockmere {

// A rounded chip: optional leading glyph, label, optional close glyph. Selected chips are
// tinted with the accent colour (the theme's primary colour unless one is given) and bordered
// in it; unselected ones sit on the surface colour with the outline border. A compact chip is
// the small grey label used in list rows. Clicking the chip emits clicked(); clicking its
// close glyph emits deleteRequested() instead.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString& text, char16_t icon = 0, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setGlyph(char16_t icon);
    void setDeletable(bool deletable);
    bool isDeletable() const { return deletable_; }
    void setAccent(std::optional<QColor> accent);
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect closeRect() const;
    QColor accent() const;
    int chipHeight() const { return compact_ ? 20 : 32; }

    char16_t icon_;
    bool selected_ = false;
    bool deletable_ = false;
    bool compact_ = false;
    bool hovered_ = false;
    std::optional<QColor> accent_;
};

}  // namespace lockmere
