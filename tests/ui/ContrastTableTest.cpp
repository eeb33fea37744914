/*
 * Measures whether the app's colours can be read, as contrast ratios between a foreground and the
 * background it is painted on. A table lists the pairs as functions of ThemeColors, and the first
 * test evaluates each row for the dark and the light theme against the row's minimum. Fills that
 * are tinted, hovered, pressed or darkened are first computed by the small helpers, so the ratio
 * is taken from the colour that ends up on screen. The other tests cover the QPalette of both
 * themes and the choice of a label colour by textOn.
 */
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Text needs 4.5:1. Symbols without text (icons, frames) need 3:1 only, as large text would.
constexpr double kText = kReadableContrast;
// kText comes from the app's own constant and moves with it, while this limit is set here. A ratio
// of 3.6 is enough for an icon but fails for a label.
constexpr double kSymbol = 3.0;

using Pick = QColor (*)(const ThemeColors&);

// One row of the table. The colours are plain function pointers instead of values, so that one row
// serves both themes; the lambdas in the table must therefore stay without captures, or they no
// longer convert to Pick.
struct ContrastPair {
    // Appears only in the failure message, so it should tell a reader which spot on screen to look
    // at.
    const char* use;
    // The colour as it is seen, not as it is set. For half-transparent text or icons the row
    // blends the colour over the same base that `back` returns; with another base the ratio would
    // describe a pair that is never painted.
    Pick fore;
    Pick back;
    // Lowest ratio that passes, kText or kSymbol; reaching it exactly is enough.
    double minimum;
};

// What a box tinted with `role` at `alpha` shows over `base`.
QColor tinted(const QColor& role, double alpha, const QColor& base) {
    // A ratio needs two opaque colours, so the translucent tint is flattened onto its base first.
    // Black at 0.05 over white, for example, ends at about 242 per channel. Calls can be nested
    // for stacked layers: the sync banner row lays body text at 65 % over a box that is itself 8 %
    // error colour over the card.
    return blendOver(withOpacity(role, alpha), base);
}

// The app's own style sheet derives hover and pressed fills of the filled buttons like this.
QColor primaryHover(const ThemeColors& c) { return c.dark ? c.primary.lighter(112) : c.primary.darker(108); }
QColor primaryPressed(const ThemeColors& c) { return c.dark ? c.primary.darker(115) : c.primary.darker(120); }

// The drives' own colours under white labels on their connect buttons, as the panel darkens them.
QColor driveButton(const QColor& brandColor) { return readableOn(brandColor, Qt::white); }
// These colours are used in two ways: as they are for the symbols on their tiles, and through
// driveButton as fills under white text. driveButton passes white as the background although it is
// the label, which works because a contrast ratio is the same in both directions.
const QColor kDropbox(0x00, 0x61, 0xFF);
// The one of the three that needs the darkening: white on it reaches only about 3.6:1 by the WCAG
// formula, against roughly 5.1 for Dropbox and 4.5 for OneDrive.
const QColor kGoogleDrive(0x42, 0x85, 0xF4);
const QColor kOneDrive(0x00, 0x78, 0xD4);

// Every text role on every background it is painted on, and the colours screens fix themselves.
const ContrastPair kPairs[] = {
    // Text roles on the plain backgrounds.
    {"body text on cards", [](const ThemeColors& c) { return c.onSurface; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"body text on the page", [](const ThemeColors& c) { return c.onSurface; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},
    {"text on sheets", [](const ThemeColors& c) { return c.onBackground; },
     [](const ThemeColors& c) { return c.background; }, kText},
    {"secondary text on cards", [](const ThemeColors& c) { return c.secondaryText; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"secondary text on the page", [](const ThemeColors& c) { return c.secondaryText; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},
    {"secondary text in a box tinted 5 % with the body text over the page (feedback note)",
     [](const ThemeColors& c) { return c.secondaryText; },
     [](const ThemeColors& c) { return tinted(c.onSurface, 0.05, c.pageBackground); }, kText},
    {"hints and placeholders in fields", [](const ThemeColors& c) { return c.hint; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"hints and idle navigation items on the page", [](const ThemeColors& c) { return c.hint; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},
    {"accent text and text buttons on cards", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"accent text on the page", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},
    {"app bar title", [](const ThemeColors& c) { return c.primary; }, [](const ThemeColors& c) { return c.appBar; },
     kText},
    {"error text on cards", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"error text on the page", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},
    {"warning text on cards", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"warning text on the page", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return c.pageBackground; }, kText},

    // Notice boxes, banners and badges: the role's text on its own tint (error boxes up to 12 %).
    {"accent text in an accent box (8 %, page)", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.08, c.pageBackground); }, kText},
    {"accent text in an accent box (10 %, card)", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.10, c.surface); }, kText},
    {"accent text in an accent box (10 %, page)", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.10, c.pageBackground); }, kText},
    {"category badge and accent boxes (15 %, card)", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.15, c.surface); }, kText},
    {"accent badge (15 %, page)", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.15, c.pageBackground); }, kText},
    {"error box (8 %, card)", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return tinted(c.error, 0.08, c.surface); }, kText},
    {"error box (10 %, card)", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return tinted(c.error, 0.10, c.surface); }, kText},
    {"error box (10 %, page)", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return tinted(c.error, 0.10, c.pageBackground); }, kText},
    {"error box (12 %, card)", [](const ThemeColors& c) { return c.error; },
     [](const ThemeColors& c) { return tinted(c.error, 0.12, c.surface); }, kText},
    {"warning box (10 %, card)", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return tinted(c.warning, 0.10, c.surface); }, kText},
    {"warning box (10 %, page)", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return tinted(c.warning, 0.10, c.pageBackground); }, kText},
    {"warning banner (15 %, page)", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return tinted(c.warning, 0.15, c.pageBackground); }, kText},
    {"warning banner (15 %, card)", [](const ThemeColors& c) { return c.warning; },
     [](const ThemeColors& c) { return tinted(c.warning, 0.15, c.surface); }, kText},
    {"menu item under the pointer", [](const ThemeColors& c) { return c.onSurface; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.10, c.surface); }, kText},
    {"text button under the pointer", [](const ThemeColors& c) { return c.primary; },
     [](const ThemeColors& c) { return tinted(c.primary, 0.10, c.surface); }, kText},
    {"sync banner details",
     [](const ThemeColors& c) { return tinted(c.onSurface, 0.65, tinted(c.error, 0.08, c.surface)); },
     [](const ThemeColors& c) { return tinted(c.error, 0.08, c.surface); }, kText},
    {"sort rows and field types (70 %)", [](const ThemeColors& c) { return tinted(c.onSurface, 0.7, c.surface); },
     [](const ThemeColors& c) { return c.surface; }, kText},
    {"tag chips in the entry list", [](const ThemeColors& c) { return readableOn(c.secondaryText, c.outline); },
     [](const ThemeColors& c) { return c.outline; }, kText},

    // Labels on fills.
    {"filled buttons", [](const ThemeColors& c) { return c.onPrimary; }, [](const ThemeColors& c) { return c.primary; },
     kText},
    {"filled buttons, pointer over", [](const ThemeColors& c) { return c.onPrimary; }, primaryHover, kText},
    {"filled buttons, pressed", [](const ThemeColors& c) { return c.onPrimary; }, primaryPressed, kText},
    {"destructive buttons, delete pane", [](const ThemeColors& c) { return c.onError; },
     [](const ThemeColors& c) { return c.error; }, kText},
    {"favourite pane of a swiped row", [](const ThemeColors& c) { return c.onWarning; },
     [](const ThemeColors& c) { return c.warning; }, kText},
    {"snack bar text", [](const ThemeColors& c) { return c.onSnackbar; },
     [](const ThemeColors& c) { return c.snackbar; }, kText},
    {"snack bar action", [](const ThemeColors& c) { return c.dark ? c.primary : brand::accent; },
     [](const ThemeColors& c) { return c.snackbar; }, kText},
    {"red snack bar", [](const ThemeColors&) { return textOn(brand::danger); },
     [](const ThemeColors&) { return brand::danger; }, kText},
    {"green snack bar", [](const ThemeColors&) { return textOn(brand::accent); },
     [](const ThemeColors&) { return brand::accent; }, kText},
    {"Dropbox connect button", [](const ThemeColors&) { return QColor(Qt::white); },
     [](const ThemeColors&) { return driveButton(kDropbox); }, kText},
    {"Google Drive connect button", [](const ThemeColors&) { return QColor(Qt::white); },
     [](const ThemeColors&) { return driveButton(kGoogleDrive); }, kText},
    {"OneDrive connect button", [](const ThemeColors&) { return QColor(Qt::white); },
     [](const ThemeColors&) { return driveButton(kOneDrive); }, kText},
    {"own cloud connect button", [](const ThemeColors&) { return QColor(Qt::white); },
     [](const ThemeColors& c) { return driveButton(c.primary); }, kText},

    // The QR scanner stays black in both themes and takes the dark theme's colours.
    {"scanner title on black", [](const ThemeColors&) { return ThemeColors::darkColors().primary; },
     [](const ThemeColors&) { return QColor(Qt::black); }, kText},
    {"scanner text on black", [](const ThemeColors&) { return ThemeColors::darkColors().onBackground; },
     [](const ThemeColors&) { return QColor(Qt::black); }, kText},
    {"scanner hint on black", [](const ThemeColors&) { return ThemeColors::darkColors().onSurface; },
     [](const ThemeColors&) { return QColor(Qt::black); }, kText},
    {"scanner symbol on black", [](const ThemeColors&) { return ThemeColors::darkColors().secondaryText; },
     [](const ThemeColors&) { return QColor(Qt::black); }, kSymbol},

    // Symbols without text: 3:1.
    {"icon buttons on cards", [](const ThemeColors& c) { return tinted(c.onSurface, 0.6, c.surface); },
     [](const ThemeColors& c) { return c.surface; }, kSymbol},
    {"icon buttons on the page", [](const ThemeColors& c) { return tinted(c.onSurface, 0.6, c.pageBackground); },
     [](const ThemeColors& c) { return c.pageBackground; }, kSymbol},
    {"Dropbox symbol on its tile", [](const ThemeColors&) { return kDropbox; },
     [](const ThemeColors& c) { return tinted(kDropbox, 0.15, c.surface); }, kSymbol},
    {"Google Drive symbol on its tile", [](const ThemeColors&) { return kGoogleDrive; },
     [](const ThemeColors& c) { return tinted(kGoogleDrive, 0.15, c.surface); }, kSymbol},
    {"OneDrive symbol on its tile", [](const ThemeColors&) { return kOneDrive; },
     [](const ThemeColors& c) { return tinted(kOneDrive, 0.15, c.surface); }, kSymbol},
    {"scanner aiming frame", [](const ThemeColors&) { return brand::accent; },
     [](const ThemeColors&) { return QColor(Qt::black); }, kSymbol},
};

// Every row runs in both themes. Rows whose functions ignore their argument, such as those of the
// scanner, simply give the same result twice.
TEST(ContrastTableTest, EveryPairReachesItsMinimumInBothThemes) {
    for (const ThemeColors* colors : {&ThemeColors::darkColors(), &ThemeColors::lightColors()}) {
        for (const ContrastPair& pair : kPairs) {
            const QColor fore = pair.fore(*colors);
            const QColor back = pair.back(*colors);
            // EXPECT instead of ASSERT, so that one run lists all pairs a colour change has
            // broken. name() prints #rrggbb without alpha, which is enough because the blended
            // colours are already opaque.
            EXPECT_GE(contrastRatio(fore, back), pair.minimum)
                << (colors->dark ? "dark: " : "light: ") << pair.use << ", " << fore.name().toStdString() << " on "
                << back.name().toStdString();
        }
    }
}

// The palette that plain widgets (fields, menus, tool tips, links) paint with.
TEST(ContrastTableTest, PaletteTextRolesAreReadableOnTheirBackgrounds) {
    // Text role and the background role it is painted on. The palette is filled separately from
    // the table above, so a theme can pass there and still give plain widgets unreadable text.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Base},
        {QPalette::LinkVisited, QPalette::Base},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::BrightText, QPalette::AlternateBase},
    };
    // The braces build a temporary list holding both themes; it lives until the loop ends, so the
    // reference stays valid.
    for (const AppTheme& theme : {buildDarkTheme(), buildLightTheme()}) {
        for (const auto& [text, background] : pairs) {
            // Only the Active group is measured. A colour set for the Disabled or Inactive group
            // alone does not show up here.
            const QColor fore = theme.palette.color(QPalette::Active, text);
            const QColor back = theme.palette.color(QPalette::Active, background);
            // The roles are plain enums and print as numbers, to be looked up in
            // QPalette::ColorRole.
            EXPECT_GE(contrastRatio(fore, back), kText)
                << (theme.colors.dark ? "dark: " : "light: ") << text << " on " << background << ", "
                << fore.name().toStdString() << " on " << back.name().toStdString();
        }
    }
}

// Where the source of a fill is not the theme (snack bars in a caller's colour), the label picks
// whichever of white and black reads better; it never picks the worse one.
TEST(ContrastTableTest, TextOnPicksTheBetterOfWhiteAndBlack) {
    // The fills range from dark grey to white. 0x767676 is the tight one, where both labels are
    // almost equally good: white reaches about 4.54:1 and the near-black 0x0A0A0A about 4.36:1, so
    // a slightly wrong threshold in textOn would show.
    for (const QColor& fill : {brand::danger, brand::accent, brand::warning, QColor(0x32, 0x32, 0x32), kDropbox,
                               QColor(Qt::white), QColor(0x76, 0x76, 0x76)}) {
        const QColor label = textOn(fill);
        // The rival of a white label is near-black, not pure black, and that matters: on 0x767676
        // pure black would reach about 4.62:1 and beat white's 4.54.
        const QColor other = label == QColor(Qt::white) ? QColor(0x0A, 0x0A, 0x0A) : QColor(Qt::white);
        EXPECT_GE(contrastRatio(label, fill), contrastRatio(other, fill)) << fill.name().toStdString();
        // Does not follow from the line above. White and 0x0A0A0A can meet at about 4.45:1, so
        // being the better of the two is no proof of being readable.
        EXPECT_GE(contrastRatio(label, fill), kText) << fill.name().toStdString();
    }
}

}  // namespace
}  // namespace lockmere
