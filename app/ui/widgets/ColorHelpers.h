#pragma once

#include <QColor>

class QWidget;

namespace lockmere {

// Secondary text and icons: #999999 in a dark theme, #666666 in a light one. Decided by the
// theme active at `context` (its palette), so the mode `system` follows the operating system.
QColor secondaryTextColor(const QWidget* context);

// Muted text (hints, counts): #8A8A8A dark, #6B6B6B light.
QColor mutedTextColor(const QWidget* context);

// The contrast ratio of two opaque colours (1 to 21), as the accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);

// Text and control colours are readable at this ratio.
inline constexpr double kReadableContrast = 4.5;

// `color`, lightened on a dark background or darkened on a light one just enough that it reaches
// `ratio` against `background`; unchanged when it already does. The hue stays.
QColor readableOn(const QColor& color, const QColor& background, double ratio = kReadableContrast);

// The opaque colour seen where `over` (with its alpha) is painted on the opaque `under`: what a
// tinted box really shows behind its text.
QColor blendOver(const QColor& over, const QColor& under);

// White or near-black, whichever reads better on the opaque `background` (labels on fills whose
// colour comes from elsewhere: snack bars, provider buttons).
QColor textOn(const QColor& background);

}  // namespace lockmere
