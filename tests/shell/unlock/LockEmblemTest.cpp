/*
 * Drives the lock emblem's pulse on a manual clock and checks when it runs, how its opacity moves
 * and what it paints. The fixture shows the emblem on the current page of a small window, so it is
 * visible and pulsing when a test begins. Tests advance the timers frame by frame, drain events
 * after changing visibility or theme, and compare opacities or grabbed images.
 */
#include "app/shell/unlock/LockEmblem.h"

#include "app/platform/fakes/ManualTimers.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lockmere::test {
namespace {

using namespace std::chrono_literals;

// The length of one frame in whole milliseconds; the division drops any remainder, so the pulse
// length has to be a multiple of the frame count for the sums below to come out.
constexpr auto kFrame = std::chrono::milliseconds(LockEmblem::kPulseMs / LockEmblem::kPulseFrames);

// A window whose current page carries a pulsing emblem, next to another page.
class LockEmblemTest : public ::testing::Test {
protected:
    void SetUp() override {
        applyAppTheme(buildDarkTheme());
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        auto* layout = new QVBoxLayout(window.get());
        pages = new QStackedWidget(window.get());
        layout->addWidget(pages);
        emblemPage = new QWidget;
        emblem = new LockEmblem(true, emblemPage, timers);
        // The first page added to a stacked widget becomes the current one, so the emblem is in
        // sight once the window is shown.
        pages->addWidget(emblemPage);
        otherPage = new QWidget;
        pages->addWidget(otherPage);
        window->show();
        drainEvents();
    }

    void TearDown() override {
        window.reset();
        // One test leaves the light theme on, so the dark one is restored for whatever runs next
        // in the process.
        applyAppTheme(buildDarkTheme());
        drainEvents();
    }

public:
    QImage shot() { return emblem->grab().toImage(); }

    // These members are public because the case table below reaches them through a LockEmblemTest
    // reference, which protected access from the derived test class would not allow.
    ManualTimers timers;
    std::unique_ptr<QWidget> window;
    QStackedWidget* pages = nullptr;
    QWidget* emblemPage = nullptr;
    QWidget* otherPage = nullptr;
    LockEmblem* emblem = nullptr;
};

// A locked window left open must not keep a core busy: the pulse steps only while the emblem
// can be seen, whichever way it goes out of sight, and resumes when it is back.
TEST_F(LockEmblemTest, ThePulseRunsOnlyWhileTheEmblemCanBeSeen) {
    struct Case {
        const char* name;
        std::function<void(LockEmblemTest&)> hide;
        std::function<void(LockEmblemTest&)> show;
    };
    const Case cases[] = {
        {"window hidden", [](auto& t) { t.window->hide(); }, [](auto& t) { t.window->show(); }},
        {"window minimised", [](auto& t) { t.window->showMinimized(); }, [](auto& t) { t.window->showNormal(); }},
        {"another page current", [](auto& t) { t.pages->setCurrentWidget(t.otherPage); },
         [](auto& t) { t.pages->setCurrentWidget(t.emblemPage); }},
        {"emblem hidden", [](auto& t) { t.emblem->hide(); }, [](auto& t) { t.emblem->show(); }},
    };
    ASSERT_TRUE(emblem->isPulsing());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide(*this);
        drainEvents();
        EXPECT_FALSE(emblem->isPulsing());
        // Checks the timers as well as the flag, since a timer that kept firing without effect
        // would still wake the process.
        EXPECT_EQ(timers.activeCount(), 0);
        const double still = emblem->opacity();
        // A full second spans many frames, so a pulse that was still running would have changed
        // the opacity.
        timers.advance(1s);
        EXPECT_EQ(emblem->opacity(), still);

        c.show(*this);
        drainEvents();
        EXPECT_TRUE(emblem->isPulsing());
        timers.advance(kFrame);
        EXPECT_NE(emblem->opacity(), still);
    }
}

TEST_F(LockEmblemTest, AnEmblemThatDoesNotPulseNeverRunsATimer) {
    auto* still = new LockEmblem(false, emblemPage, timers);
    still->show();
    drainEvents();
    EXPECT_FALSE(still->isPulsing());
    EXPECT_EQ(still->opacity(), 1.0);
    // The fixture's own emblem pulses on the same timers; hiding it leaves the new emblem as the
    // only one that could hold a timer.
    emblem->hide();
    drainEvents();
    EXPECT_EQ(timers.activeCount(), 0);
}

// One pulse: 0.6, eased up to 1.0 halfway, back down to 0.6, and then over again.
TEST_F(LockEmblemTest, APulseBreathesFromDimToFullAndBackInTwoSeconds) {
    EXPECT_DOUBLE_EQ(emblem->opacity(), 0.6);
    double last = emblem->opacity();
    for (int frame = 1; frame <= LockEmblem::kPulseFrames; ++frame) {
        timers.advance(kFrame);
        const double now = emblem->opacity();
        // The halfway frame still belongs to the rising part and must reach exactly 1.0; each
        // later frame must be dimmer than the one before.
        if (frame <= LockEmblem::kPulseFrames / 2) {
            EXPECT_GT(now, last) << frame;
        } else {
            EXPECT_LT(now, last) << frame;
        }
        if (frame == LockEmblem::kPulseFrames / 2) {
            EXPECT_DOUBLE_EQ(now, 1.0);
        }
        last = now;
    }
    EXPECT_DOUBLE_EQ(emblem->opacity(), 0.6);
}

// The frames are painted once and reused; what they show follows the theme and the glyph.
TEST_F(LockEmblemTest, CachedFramesFollowTheFrameTheThemeAndTheGlyph) {
    const QImage dim = shot();
    // Half a pulse leads from the dimmest frame to the brightest, and the second half below leads
    // back to the first frame, whose pixels must match exactly.
    timers.advance(kFrame * (LockEmblem::kPulseFrames / 2));
    const QImage full = shot();
    EXPECT_NE(full, dim);
    timers.advance(kFrame * (LockEmblem::kPulseFrames / 2));
    EXPECT_EQ(shot(), dim);

    applyAppTheme(buildLightTheme());
    drainEvents();
    const QImage light = shot();
    EXPECT_NE(light, dim);
    // Both emblems are at their first frame, so equal pixels show that the older one did not keep
    // images painted under the dark theme.
    auto* fresh = new LockEmblem(true, emblemPage, timers);
    fresh->show();
    EXPECT_EQ(fresh->grab().toImage(), light);

    // The clock does not move here, so a different image can only come from the glyph.
    emblem->setGlyph(icons::lockOpen);
    EXPECT_NE(shot(), light);
}

}  // namespace
}  // namespace lockmere::test
