#pragma once

#include <QWidget>

class QVariantAnimation;

namespace lockmere {

// The round emblem at the top of the access screens: a lock in the accent colour inside a
// tinted circle with a glowing border. With pulsing on, border, glow and icon breathe in
// opacity between 0.6 and 1.0 (2 s, ease in and out, forth and back).
class LockEmblem : public QWidget {
    Q_OBJECT
public:
    explicit LockEmblem(bool pulsing, QWidget* parent = nullptr);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return glyph_; }
    bool isPulsing() const;
    double opacity() const { return opacity_; }

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t glyph_;
    double opacity_ = 1.0;
    QVariantAnimation* pulse_ = nullptr;
};

}  // namespace lockmere
