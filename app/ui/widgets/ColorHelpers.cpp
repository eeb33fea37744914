/*
 * Makes colour decisions from measured contrast. Luminance feeds the contrast ratio, and the ratio
 * decides whether a colour may stay, has to shift in lightness, or which of two text colours wins.
 * The two theme lookups stand apart and just read the palette for a widget.
 */
#include "app/ui/widgets/ColorHelpers.h"

#include "app/ui/theme/ThemeColors.h"

#include <algorithm>
#include <cmath>

namespace lockmere {

namespace {

// Undoes the sRGB curve for a channel from 0 to 1, because luminance has to be summed from linear
// light.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

QColor secondaryTextColor(const QWidget* context) { return ThemeColors::of(context).secondaryText; }

QColor mutedTextColor(const QWidget* context) { return ThemeColors::of(context).hint; }

}  // namespace lockmere

namespace lockmere {

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // White on black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background, double ratio) {
    if (contrastRatio(color, background) >= ratio)
        return color;
    // Black and white contrast equally with a background of luminance 0.179, so this cut picks the
    // direction that offers more contrast.
    const bool darkBackground = luminance(background) < 0.18;
    float h = 0, s = 0, l = 0, a = 0;
    color.toHsl().getHslF(&h, &s, &l, &a);
    // Lightness moves towards white or black in small steps; black and white always reach 4.5.
    for (int step = 0; step < 100; ++step) {
        l = std::clamp(l + (darkBackground ? 0.01f : -0.01f), 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(h, s, l, a);
        // The search also ends at pure black or white, so a high requested ratio may not be
        // reached.
        if (contrastRatio(candidate, background) >= ratio || l <= 0.0f || l >= 1.0f)
            return candidate.toRgb();
    }
    return darkBackground ? QColor(Qt::white) : QColor(Qt::black);
}

QColor blendOver(const QColor& over, const QColor& under) {
    const QColor o = over.toRgb();
    const QColor u = under.toRgb();
    const double a = o.alphaF();
    // White at 20 % alpha over black gives 255 * 0.2 = 51 per channel.
    const auto mix = [a](int top, int bottom) { return static_cast<int>(std::lround(top * a + bottom * (1.0 - a))); };
    return QColor(mix(o.red(), u.red()), mix(o.green(), u.green()), mix(o.blue(), u.blue()));
}

QColor textOn(const QColor& background) {
    const QColor light(0xFF, 0xFF, 0xFF);
    const QColor dark(0x0A, 0x0A, 0x0A);
    return contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark;
}

}  // namespace lockmere
