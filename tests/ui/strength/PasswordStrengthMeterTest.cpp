/*
 * Checks the strength meter from the outside by rendering it into an image and comparing one pixel
 * per segment with the colour expected for the score. The first test builds a fresh meter per
 * score and reads it at once, together with its accessible name and the static label and colour
 * lookups. The second changes score and palette on a living meter, so it has to poll until the
 * painted colours have settled.
 */
#include "app/ui/strength/PasswordStrengthMeter.h"

#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Colour painted at the middle of segment i (4 equal segments, 4 px gaps, 6 px high).
QColor segmentPixel(PasswordStrengthMeter& meter, int i) {
    const QImage image = meter.grab().toImage();
    // Three gaps of 4 px make the 12. At width 200 a segment is 47 px wide, so segment 2 is read
    // at x = 125 (2 * 51 + 23.5, cut off).
    const double segmentWidth = (meter.width() - 12.0) / 4.0;
    const int x = static_cast<int>(i * (segmentWidth + 4) + segmentWidth / 2);
    return image.pixelColor(x, 3);
}

QPalette paletteWithWindow(QColor window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(PasswordStrengthMeter, LabelColourAndSegmentsPerScore) {
    struct Case {
        int score;
        int shown;
        QString label;
        QColor colour;
    };
    // Scores outside 0 to 4 are clamped: -1 is shown as 0 and 7 as 4.
    const Case cases[] = {
        {-1, 0, "Kein Passwort", QColor(0x666666)}, {0, 0, "Kein Passwort", QColor(0x666666)},
        {1, 1, "Schwach", QColor(0xFF4444)},        {2, 2, "Mittel", QColor(0xFF9900)},
        {3, 3, "Stark", QColor(0x44CC44)},          {4, 4, "Sehr stark", QColor(0x00FF00)},
        {7, 4, "Sehr stark", QColor(0x00FF00)},
    };
    const QColor darkNeutral(0x2A2A2A);
    for (const Case& c : cases) {
        PasswordStrengthMeter meter(c.score, true);
        meter.setPalette(paletteWithWindow(QColor(0x121212)));
        meter.resize(200, meter.sizeHint().height());
        EXPECT_EQ(meter.score(), c.shown);
        EXPECT_EQ(PasswordStrengthMeter::labelFor(c.score), c.label);
        EXPECT_EQ(PasswordStrengthMeter::colorFor(c.score), c.colour);
        EXPECT_EQ(meter.accessibleName(), QStringLiteral("Passwortstärke: %1, %2 von 4").arg(c.label).arg(c.shown));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(segmentPixel(meter, i), i < c.shown ? c.colour : darkNeutral) << c.score << " segment " << i;
    }
}

TEST(PasswordStrengthMeter, FadesToANewScoreAndFollowsTheTheme) {
    PasswordStrengthMeter meter(4, false);
    meter.setPalette(paletteWithWindow(QColor(0xFFFFFF)));
    meter.resize(200, meter.sizeHint().height());
    EXPECT_EQ(meter.sizeHint().height(), 6);  // no label line

    meter.setScore(1);
    EXPECT_EQ(meter.accessibleName(), QStringLiteral("Passwortstärke: Schwach, 1 von 4"));
    const QColor lightNeutral(0xE0E0E0);
    // The accessible name changes at once, but the colours arrive gradually, so both ends of the
    // bar are polled before segment 1 is read.
    EXPECT_TRUE(test::waitUntil(
        [&] { return segmentPixel(meter, 0) == QColor(0xFF4444) && segmentPixel(meter, 3) == lightNeutral; }));
    EXPECT_EQ(segmentPixel(meter, 1), lightNeutral);

    // A palette change alone must recolour the unfilled segments, without another setScore.
    meter.setPalette(paletteWithWindow(QColor(0x0A0A0A)));
    EXPECT_EQ(segmentPixel(meter, 3), QColor(0x2A2A2A));
}

}  // namespace
}  // namespace lockmere
