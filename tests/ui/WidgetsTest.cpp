/*
 * Checks the layout and input of small widgets by giving them a size, sending them mouse or key
 * events and reading back geometry, text and signals. Positions are exact where the test sets all
 * sizes itself; where the font decides, only relations are compared. Each test builds its own
 * widgets, and the clipboard is the one thing they share with the rest of the process.
 */
#include "app/ui/navigation/AppBar.h"
#include "app/ui/widgets/Chip.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/MaxWidthBody.h"
#include "app/ui/widgets/WrapAnywhereLabel.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(MaxWidthBodyTest, CentresAtMostSixHundredPixels) {
    struct Case {
        int windowWidth;
        QRect content;
    };
    // At 1200 the spare 600 pixels are split into 300 on each side. 500 is below the limit and is
    // filled completely, and 600 meets it exactly, with no margin.
    const Case cases[] = {{1200, QRect(300, 0, 600, 700)}, {500, QRect(0, 0, 500, 700)}, {600, QRect(0, 0, 600, 700)}};
    for (const Case& c : cases) {
        auto* content = new QWidget;
        MaxWidthBody body(content);
        body.resize(c.windowWidth, 700);
        body.show();
        EXPECT_EQ(content->geometry(), c.content) << c.windowWidth;
    }
}

// One unbroken word of 200 characters: it wraps between characters instead of widening the
// page, and a selection copies exactly the text, with nothing inserted at the line breaks.
// A title wider than the room its actions leave is cut with an ellipsis, never drawn under
// them; the bar still names the whole title.
TEST(AppBarTest, ATitleTooWideForItsActionsEndsInAnEllipsis) {
    AppBar bar(QStringLiteral("Eintrag bearbeiten"));
    bar.setBackVisible(true);
    auto* star = new IconActionButton(icons::starBorder, QString(), [] {});
    auto* save = new QPushButton(QStringLiteral("Speichern"));
    // Holds the button's share of the bar at 96 pixels or more, whatever the font.
    save->setMinimumWidth(96);
    bar.addAction(star);
    bar.addAction(save);
    auto* title = bar.findChild<ElidedLabel*>(QStringLiteral("appBarTitle"));
    ASSERT_NE(title, nullptr);
    for (const int width : {1500, 380, 300}) {  // the last too narrow for the whole title
        SCOPED_TRACE(width);
        bar.resize(width, AppBar::kHeight);
        bar.show();
        // Layouts may react to a resize through posted events, so these are handled before any
        // geometry is read.
        test::drainEvents();
        // bar.title() stays whole, while the label's text() below is what is drawn and may be cut.
        EXPECT_EQ(bar.title(), QStringLiteral("Eintrag bearbeiten"));
        EXPECT_LE(title->geometry().right(), star->geometry().left());
        const QString shown = title->text();
        // Whether the title fits depends on the font, so the test measures it with the label's own
        // metrics instead of tying the cut to a bar width.
        if (title->fontMetrics().horizontalAdvance(bar.title()) <= title->contentsRect().width())
            EXPECT_EQ(shown, bar.title()) << "cut only when needed";
        else
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
}

TEST(WrapAnywhereLabelTest, AnUnbrokenWordWrapsAndCopiesAsItIs) {
    const QString word = QString(200, QLatin1Char('x')) + QStringLiteral("Ä9");
    WrapAnywhereLabel label;
    label.setText(word);
    // Wide enough for all 202 characters, so this is the height of a single line.
    const int oneLine = label.heightForWidth(100'000);
    EXPECT_LT(label.minimumSizeHint().width(), 60);
    EXPECT_GT(label.heightForWidth(200), 3 * oneLine);
    label.resize(200, label.heightForWidth(200));
    label.show();

    // A double click selects a word. Getting all of it back shows that the wrapped lines still
    // count as one word, with no break characters in it.
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(label.selectedText(), word);
    // Emptied first, so that text left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    label.setFocus();
    QTest::keySequence(&label, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), word);

    // A selection marks positions in the old text, so new text has to drop it.
    label.setText(QStringLiteral("neu"));
    EXPECT_TRUE(label.selectedText().isEmpty());
}

TEST(IconActionButtonTest, ChangingTheIconCrossFadesOnceTheSameIconDoesNotAnimate) {
    int copies = 0;
    IconActionButton button(icons::contentCopy, QStringLiteral("Kopieren"), [&] { ++copies; });
    EXPECT_EQ(button.toolTip(), QStringLiteral("Kopieren"));
    button.setGlyph(icons::contentCopy);
    EXPECT_FALSE(button.isFading());

    button.setGlyph(icons::check);
    EXPECT_TRUE(button.isFading());
    // The fade runs in real time and must end without further calls.
    EXPECT_TRUE(test::waitUntil([&] { return !button.isFading(); }));
    button.setGlyph(icons::check);
    EXPECT_FALSE(button.isFading());

    // The button was never shown or laid out. It needs a real size because the click goes to its
    // centre.
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    // Exactly one: the glyph changes above must not have run the callback.
    EXPECT_EQ(copies, 1);
}

TEST(IconActionButtonTest, WithoutAnActionItDoesNotReact) {
    IconActionButton button(icons::visibility, QStringLiteral("Anzeigen"));
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // No callback was passed, so even the button's own clicked signal must stay silent.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(ChipTest, TheCloseGlyphDeletesTheRestOfTheChipClicks) {
    Chip chip(QStringLiteral("privat"), icons::label);
    chip.setDeletable(true);
    chip.resize(chip.sizeHint());
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);
    QSignalSpy deleted(&chip, &Chip::deleteRequested);

    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(14, chip.height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(deleted.count(), 0);
    // 18 pixels from the right edge lies on the close glyph. The click count stays at 1, so a
    // deletion is not reported as a click as well.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 18, chip.height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(deleted.count(), 1);
}

TEST(FlowLayoutTest, WrapsIntoRunsWhenTheWidthIsUsedUp) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 4);
    QList<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(100, 30);
        flow->addWidget(w);
        items << w;
    }
    // Five items and four gaps need 5 * 100 + 4 * 8 = 532 pixels, which fit into 540. At 330 three
    // items take 316, and a fourth would need 424.
    EXPECT_EQ(flow->heightForWidth(540), 30) << "five fit in one run";
    EXPECT_EQ(flow->heightForWidth(330), 30 + 4 + 30) << "three, then two";
    host.resize(330, 64);
    // The host is never shown, so the layout is run by hand.
    flow->setGeometry(host.rect());
    // The third item starts after two items and two gaps, 2 * (100 + 8) = 216. The fourth opens
    // the second run at 30 + 4 = 34.
    EXPECT_EQ(items[2]->geometry().topLeft(), QPoint(216, 0));
    EXPECT_EQ(items[3]->geometry().topLeft(), QPoint(0, 34));
}

}  // namespace
}  // namespace lockmere
