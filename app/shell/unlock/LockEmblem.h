#pragma once

#include "app/platform/time/Timers.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>

namespace lockmere {

// The round emblem at the top of the access screens: a lock in the accent colour inside a
// tinted circle with a glowing border. With pulsing on, border, glow and icon breathe in
// opacity between 0.6 and 1.0 (2 s, ease in and out, forth and back).
//
// The pulse steps through a few frames a second, each painted once into a cached pixmap, and
// runs only while someone can see the emblem: a locked window left open must cost next to no
// CPU, and a hidden or minimised one none.
class LockEmblem : public QWidget {
    Q_OBJECT
public:
    // Frames per 2 s pulse; the frame rate follows from it.
    static constexpr int kPulseFrames = 16;
    static constexpr int kPulseMs = 2000;

    explicit LockEmblem(bool pulsing, QWidget* parent = nullptr, Timers& timers = Timers::system());
    ~LockEmblem() override;

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return glyph_; }
    // Whether the pulse is stepping now (false while nobody can see the emblem).
    bool isPulsing() const;
    double opacity() const { return pulsing_ ? opacityOf(frame_) : 1.0; }
    static double opacityOf(int frame);

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Frames k and kPulseFrames - k look alike: half a pulse plus one is cached.
    static constexpr int kDistinctFrames = kPulseFrames / 2 + 1;

    void updatePulse();
    void step();
    void paintFrame(QPainter& p, double opacity) const;
    const QPixmap& cachedFrame();

    char16_t glyph_;
    bool pulsing_;
    int frame_ = 0;
    std::unique_ptr<Timer> timer_;
    std::array<QPixmap, kDistinctFrames> frames_;
    // What the cached frames were painted with.
    QColor framesColor_;
    char16_t framesGlyph_ = 0;
    qreal framesRatio_ = 0;
};

}  // namespace lockmere
