/*
 * Wraps one icon font character in an icon engine, so the glyph is drawn as text at the requested
 * size instead of being scaled from a bitmap. Both pixmap methods end in paint(), which holds the
 * colour and size rules. The QIcon takes ownership of the engine.
 */
#include "app/ui/widgets/GlyphIcon.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace lockmere {

namespace {

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(char16_t codePoint, QColor color) : codePoint_(codePoint), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // An unset colour is looked up while painting, not when the icon is created.
        QColor color = color_.isValid() ? color_ : ThemeColors::of(nullptr).onSurface;
        if (mode == QIcon::Disabled)
            color = withOpacity(color, 0.38);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(AppFonts::icon(qMin(rect.width(), rect.height())));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, QString(QChar(codePoint_)));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        // The ratio must be set before the painter opens. At scale 2 a 24 by 24 icon gets 48 by 48
        // pixels, while paint() still works in a 24 by 24 rectangle.
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(codePoint_, color_); }

private:
    char16_t codePoint_;
    QColor color_;
};

}  // namespace

QIcon glyphIcon(char16_t codePoint, QColor color) { return QIcon(new GlyphIconEngine(codePoint, color)); }

}  // namespace lockmere
