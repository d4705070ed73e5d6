// The selection box and dimension marks, the in-place text editor and the
// inspector blocks on their own.

#include "studio/sceneeditor/canvas/InlineTextEditor.h"
#include "studio/sceneeditor/canvas/SelectionBox.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/StudioMotion.h"
#include "platform/MediaClock.h"
#include "test/support/SettleMotions.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace pellavo;

// Checks the small pieces of the editor one at a time: the numbers behind the selection box,
// dimension marks and text geometry as plain values, then the in-place text editor and the
// inspector blocks as live Qt widgets. The value tests build an object, set its fields and compare
// results, so they need no window. The editor tests share a fixture that opens a real window,
// binds the editor to a string and counts how often editing ends. The block tests drive widgets by
// clicks and keys, and either switch animation off or step it by hand.
TEST(SelectionBoxTest, HandlesArmAndInfoTag) {
  struct Case {
    bool locked, proportional, widthHandles;
    // Expected handle counts: a lock removes them all, a proportional box has 4 or, with width
    // handles, 6, and a free box has 8 whatever widthHandles says.
    size_t handles;
  } cases[] = {{false, true, false, 4}, {false, true, true, 6}, {false, false, true, 8}, {false, false, false, 8},
               {true, false, false, 0}};
  for (const Case& c : cases) {
    SelectionBox box;
    box.frame = {0.1, 0.1, 0.5, 0.5};
    box.size = {1000, 500};
    box.locked = c.locked;
    box.proportional = c.proportional;
    box.widthHandles = c.widthHandles;
    EXPECT_EQ(box.handles().size(), c.handles);
  }
  // The three results fit 0.28 of the shorter side held between 6 and 16: a side of 30 gives 8.4,
  // a side of 10 gives 2.8 and is raised to 6, and a side of 100 gives 28 and is cut to 16.
  auto armOf = [](double w, double h) {
    SelectionBox box;
    box.size = {1000, 1000};
    box.frame = {0, 0, w / 1000, h / 1000};
    return box.arm();
  };
  EXPECT_DOUBLE_EQ(armOf(10, 10), 6);
  EXPECT_DOUBLE_EQ(armOf(200, 100), 16);
  EXPECT_NEAR(armOf(40, 30), 8.4, 1e-9);
  SelectionBox box;
  box.size = {1000, 500};
  box.frame = {0.2, 0.2, 0.2, 0.2};  // bottom at 200: room below
  // The box spans x 200 to 400, so a tag 160 wide centred on 300 starts at 220, and its top lies
  // 10 below the box's bottom edge.
  EXPECT_EQ(box.infoFrame(), QRectF(300 - 80, 210, 160, 24));
  box.frame = {0.2, 0.8, 0.2, 0.14};  // bottom at 470: within 34 of 500
  // 470 + 34 = 504 passes the canvas height of 500, so the tag moves above the box: top at 366,
  // bottom at 390, again 10 away from the edge.
  EXPECT_EQ(box.infoFrame(), QRectF(300 - 80, 400 - 34, 160, 24));
  // The last handle whose square holds the point, in the box's coordinates.
  box.frame = {0.1, 0.1, 0.5, 0.5};
  // The corner itself is at (600, 300). A point 12 away on both axes still hits and one 14 away on
  // x misses, so the grab area is a square, not a circle: 12 by 12 is about 17 along the diagonal.
  EXPECT_EQ(box.handleAt(box.handlePoint({1, 1}) + QPointF(12, -12)), (SelectionBox::H{1, 1}));
  EXPECT_FALSE(box.handleAt(box.handlePoint({1, 1}) + QPointF(14, 0)));
  const QPainterPath bracket = CornerBracket{6}.path(QRectF(10, 10, 6, 6));
  // The bracket is one open stroke of three points: up the left side to the corner, then along the
  // top.
  EXPECT_EQ(bracket.elementAt(0), QPointF(10, 16));
  EXPECT_EQ(bracket.elementAt(1), QPointF(10, 10));
  EXPECT_EQ(bracket.elementAt(2), QPointF(16, 10));
}

TEST(SelectionBoxTest, MarksBreakForTheirLabelsOnlyWhenThereIsRoom) {
  DimensionMarks wide{{100, 100}, {400, 225}, 3840, 2160};
  // Two segments and two ticks on each side.
  EXPECT_EQ(wide.path().elementCount(), 16);
  DimensionMarks narrow{{100, 100}, {50, 40}, 1920, 1080};
  // Narrower and lower than 56 points: ticks only.
  EXPECT_EQ(narrow.path().elementCount(), 8);
}

TEST(InlineTextTest, Geometry) {
  TextStyle style;
  style.size = 48;
  style.color = {1, 0, 0, 0};
  const NRect frame{0.1, 0.2, 0.4, 0.1};
  const QSizeF canvas(960, 540);
  InlineTextGeometry g = InlineTextGeometry::of(style, frame, canvas);
  // A canvas of 960 × 540 gives a scale of one half, which turns the style's size of 48 into a
  // font size of 24.
  EXPECT_DOUBLE_EQ(g.k, 0.5);
  EXPECT_NEAR(g.pad, 1.44, 1e-12);
  EXPECT_EQ(g.fontSize, 24);
  // The frame is 0.4 × 960 = 384 wide. The padding comes off both sides, and text without a fixed
  // width gets extra room to grow while typing, here 40 + 30.
  EXPECT_NEAR(g.rect.width(), 384 - 2 * 1.44 + 80 * 0.5 + 30, 1e-9);
  EXPECT_NEAR(g.rect.left(), 96 + 1.44, 1e-9);
  EXPECT_NEAR(g.rect.height(), 54 + 24, 1e-9);
  // The style's colour is fully transparent, yet the editor keeps an alpha of about 0.35 so the
  // text being typed stays visible. An alpha of 0.8 passes through unchanged further down.
  EXPECT_NEAR(g.color.alphaF(), 0.35, 0.01);
  style.fixedWidth = true;
  style.color.a = 0.8;
  style.align = TextStyle::Align::trailing;
  g = InlineTextGeometry::of(style, frame, canvas);
  // With a fixed width the extra room is gone, and trailing text is placed from the frame's right
  // edge, 0.5 × 960 = 480, less the padding.
  EXPECT_NEAR(g.rect.width(), 384 - 2 * 1.44, 1e-9);
  EXPECT_NEAR(g.rect.right(), 480 - 1.44, 1e-9);
  EXPECT_NEAR(g.color.alphaF(), 0.8, 0.01);
  EXPECT_EQ(g.alignment, Qt::AlignRight);
  g = InlineTextGeometry::of(style, {0.1, 0.2, 2.0 / 960, 0.1}, canvas);
  // A frame 2 points wide would come out negative once the padding of 1.44 is taken off twice, so
  // the width has a floor of 10.
  EXPECT_EQ(g.rect.width(), 10);
}

namespace {

// A window with the text editor and a second field that can take the focus from it. The editor's
// callbacks write to text and done, so these are declared before the window: members are destroyed
// in reverse order, and the window and its children go first.
struct InlineEditing : ::testing::Test {
  FakeMediaClock clock{500};
  QString text = QStringLiteral("Başlık");
  int done = 0;
  QWidget window;
  QLineEdit* other = nullptr;
  InlineTextEditor* editor = nullptr;

  void SetUp() override {
    window.resize(600, 400);
    other = new QLineEdit(&window);
    other->setGeometry(400, 300, 100, 24);
    editor = new InlineTextEditor({[this] { return text; }, [this](const QString& t) { text = t; }}, [this] { ++done; },
                                  &window);
    TextStyle style;
    style.uppercase = true;
    editor->update(style, {0.1, 0.1, 0.4, 0.2}, {600, 337.5}, {0, 0});
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus needs an active window. A fatal failure here makes the test framework skip
    // the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();  // the next turn focuses and selects all
  }
};

}  // namespace

TEST_F(InlineEditing, TypingReplacesTheSelectionAndEscapeKeepsIt) {
  ASSERT_TRUE(editor->hasFocus());
  EXPECT_EQ(editor->toPlainText(), "Başlık");  // stored case, not upper-cased
  // The whole text is selected on opening, so the first key replaces it. Each change goes straight
  // to the bound string, which is why Escape has nothing left to save and only ends the editing.
  QTest::keyClicks(editor, QStringLiteral("Yeni"));
  EXPECT_EQ(text, "Yeni");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(text, "Yeni");
  EXPECT_EQ(done, 1);
  // Editing ends once: finishing after Escape must not run the callback again.
  editor->finish();
  EXPECT_EQ(done, 1);
  // Text changed elsewhere replaces the editor's on the next update.
  text = QStringLiteral("Başka");
  editor->update(TextStyle{}, {0.1, 0.1, 0.4, 0.2}, {600, 337.5}, {0, 0});
  EXPECT_EQ(editor->toPlainText(), "Başka");
}

TEST_F(InlineEditing, StreamKeysShowTheirNamesAndAreStoredUnchanged) {
  const QString chat = QStringLiteral("{{yayin.sohbet.yazar}}: {{ yayin.sohbet.mesaj }}");
  text = chat;
  editor->update(TextStyle{}, {0.1, 0.1, 0.4, 0.2}, {600, 337.5}, {0, 0});
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("{{") + localized("Sohbet › Yazar") + QStringLiteral("}}: {{ ") +
                                       localized("Sohbet › Mesaj") + QStringLiteral(" }}"));
  // Going to the end drops any selection, so the keys add to the text instead of replacing it.
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, QStringLiteral(" {{yayin.sure}}"));
  // The shown names are turned back into the original keys on writing, down to the spaces inside
  // the second pair of braces.
  EXPECT_EQ(text, chat + QStringLiteral(" {{yayin.sure}}"));
  // The typed key stays as typed while the layer's text is the editor's own.
  editor->update(TextStyle{}, {0.1, 0.1, 0.4, 0.2}, {600, 337.5}, {0, 0});
  EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral(" {{yayin.sure}}")));
}

TEST_F(InlineEditing, AFocusLossWithinHalfASecondIsUndoneLaterItEnds) {
  // The clock is moved by hand, so the half second never depends on how fast the test runs. 0.3 is
  // inside it; the second step makes 0.6 since opening, which is past it even though the focus was
  // restored in between.
  clock.advance(0.3);
  other->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(editor->hasFocus());
  // Getting the focus back also leaves the whole text selected, as on opening.
  EXPECT_EQ(editor->textCursor().selectedText(), "Başlık");
  EXPECT_EQ(done, 0);
  clock.advance(0.3);
  other->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(editor->hasFocus());
  EXPECT_EQ(done, 1);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(done, 1);
}

TEST(InspectorBlocksTest, HeaderTitleOrViewAndTheTrailingGap) {
  auto* view = new QLineEdit;
  InspectorHeader titled(QStringLiteral("textformat"), QStringLiteral("Başlık"), view, nullptr);
  titled.resize(300, InspectorHeader::kHeight);
  EXPECT_EQ(titled.shownTitle(), "Başlık");
  // The header was never shown, so isVisible() would be false for any child. isVisibleTo() asks
  // whether the view would appear if the header did.
  EXPECT_FALSE(view->isVisibleTo(&titled));
  auto* other = new QLineEdit;
  InspectorHeader untitled(QStringLiteral("textformat"), std::nullopt, other, nullptr);
  untitled.resize(300, InspectorHeader::kHeight);
  untitled.show();
  EXPECT_TRUE(other->isVisible());
  EXPECT_TRUE(untitled.shownTitle().isEmpty());
  InspectorHeader longOne(QStringLiteral("textformat"), QString(80, QLatin1Char('A')), nullptr,
                          new DeleteButton([] {}));
  longOne.resize(300, InspectorHeader::kHeight);
  // Eighty letters can't fit in 300 points beside the button, so the title is cut and ends in an
  // ellipsis.
  EXPECT_TRUE(longOne.shownTitle().endsWith(QChar(0x2026)));
}

TEST(InspectorBlocksTest, MoreSectionStartsClosedAndTogglesWithItsChevron) {
  // The switch is global, so it is turned back at the end. The checks in between don't return
  // early on failure, so that line is still reached.
  StudioMotion::setInstant(true);
  auto* content = new QLineEdit;
  MoreSection more(QStringLiteral("Daha fazla"), content);
  more.show();
  EXPECT_FALSE(more.isOpen());
  EXPECT_FALSE(content->isVisible());
  more.button()->click();
  EXPECT_TRUE(more.isOpen());
  EXPECT_TRUE(content->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(more.chevronAngle(), 90);
  more.button()->click();
  QApplication::processEvents();
  EXPECT_FALSE(more.isOpen());
  EXPECT_EQ(more.chevronAngle(), 0);
  StudioMotion::setInstant(false);
}

TEST(InspectorBlocksTest, MoreSectionSlidesItsContentWithTheSpring) {
  auto* content = new QLineEdit;
  content->setFixedHeight(40);
  MoreSection more(QStringLiteral("Daha fazla"), content);
  more.resize(240, more.sizeHint().height());
  more.show();
  const int closed = more.sizeHint().height();
  more.button()->click();
  EXPECT_TRUE(content->isVisible());
  // Opening makes the content visible at once but with none of it revealed; the spring then raises
  // the share from 0 to 1.
  EXPECT_EQ(more.contentShown(), 0);
  test::halfwayMotions(&more, 0.1);
  EXPECT_GT(more.contentShown(), 0.2);
  EXPECT_LT(more.contentShown(), 0.95);
  const int between = more.sizeHint().height();
  EXPECT_GT(between, closed);
  // The widget has no parent layout to follow its size hint, so it is resized by hand before the
  // picture is taken.
  more.resize(240, between);
  test::keepForEye(more.grab().toImage(), "more-section-halfway");
  test::settleMotions(&more);
  EXPECT_EQ(more.contentShown(), 1);
  const int open = more.sizeHint().height();
  // At least 52 more than closed, 40 of it the content's fixed height.
  EXPECT_GE(open, closed + 10 + 2 + 40);
  EXPECT_GT(open, between);
  // Closing slides it shut and only then takes it out of the layout.
  more.button()->click();
  EXPECT_TRUE(content->isVisible());
  test::settleMotions(&more);
  EXPECT_EQ(more.contentShown(), 0);
  EXPECT_FALSE(content->isVisible());
  EXPECT_EQ(more.sizeHint().height(), closed);
}

TEST(InspectorBlocksTest, DeleteButtonAndNameField) {
  int deletes = 0;
  // The callbacks here and in the title below hold references to local variables, which are
  // declared first so that they outlive the widgets.
  DeleteButton trash([&] { ++deletes; });
  EXPECT_EQ(trash.size(), QSize(28, 28));
  // The running language decides the words (English unless the user chose Turkish).
  EXPECT_EQ(trash.toolTip(), localized("Sil (%@)", "Backspace"));
  QTest::mouseClick(&trash, Qt::LeftButton);
  EXPECT_EQ(deletes, 1);
  QString name = QStringLiteral("Kamera");
  int writes = 0;
  LayerTitle title([&] { return name; }, [&](const QString& n) {
    name = n;
    ++writes;
  });
  EXPECT_EQ(title.text(), "Kamera");
  QTest::keyClicks(&title, QStringLiteral("ya"));
  EXPECT_EQ(name, "Kameraya");
  // Two keys make two writes: the name is stored on each change, not when the field loses focus.
  EXPECT_EQ(writes, 2);
}
