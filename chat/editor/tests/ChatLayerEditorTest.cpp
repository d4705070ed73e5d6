/*
 * Drives the real panel against a box held by the fixture and checks both directions: clicks must
 * change the box, and changes to the box must reach the controls. Counters stand in for the sample
 * chat and test message services. Controls are found by their titles or object names, so renaming
 * one in the panel breaks these tests.
 */
#include "chat/editor/ChatLayerEditor.h"
#include "chat/editor/EditorChip.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "studio/widgets/SegmentedPicker.h"

#include <gtest/gtest.h>

#include <QTest>

#include "support/Localized.h"

#include <QLabel>

namespace pellavo {
namespace {

// The binding reads and writes `box` directly, so a test can inspect it right after a click.
// Changing it from a test does not notify the panel, which then needs a refresh().
struct EditorFixture : ::testing::Test {
  const ChatLibrary looks;
  ChatBox box;
  int starts = 0, stops = 0, tests = 0;
  ChatLayerEditor::Binding binding{[this] { return box; }, [this](const ChatBox& b) { box = b; }};
  ChatLayerEditor::Services hooks() {
    ChatLayerEditor::Services h;
    h.demoStart = [this] { ++starts; };
    h.demoStop = [this] { ++stops; };
    h.sendTestMessage = [this] { ++tests; };
    return h;
  }
  // The chip titled with the source text in the interface's language; the
  // test stops at a missing one.
  static EditorChip* chip(ChatLayerEditor& editor, const char* source) {
    const QString title = localized(source);
    // The search goes through all descendants, because the chips sit inside the section boxes and
    // not directly under the panel.
    for (auto* c : editor.findChildren<EditorChip*>())
      if (c->text() == title) return c;
    ADD_FAILURE() << "no chip " << source;
    // A spare chip is returned after the failure is recorded, so callers can use the result
    // without checking for null.
    static EditorChip none(QString{});
    return &none;
  }
};

TEST_F(EditorFixture, SampleChatRunsWhileThePanelIsShownInPairs) {
  {
    ChatLayerEditor editor(binding, hooks(), looks, nullptr);
    editor.show();
    editor.hide();
    editor.show();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(stops, 1);
  }
  // The panel was still shown when its scope ended, so the second stop comes from the destructor.
  EXPECT_EQ(stops, 2);
}

TEST_F(EditorFixture, ControlsWriteTheBoxBackAtOnce) {
  ChatLayerEditor editor(binding, hooks(), looks, nullptr);
  chip(editor, "Kick")->click();
  EXPECT_EQ(box.platforms, std::vector<QString>{"kick"});
  EXPECT_TRUE(chip(editor, "Kick")->selected());
  EXPECT_FALSE(chip(editor, "Hepsi")->selected());
  chip(editor, "Hepsi")->click();
  EXPECT_TRUE(box.platforms.empty());
  auto* life = editor.findChild<SegmentedPicker*>(QStringLiteral("life"));
  ASSERT_NE(life, nullptr);
  // Chips respond to click() without being shown, but the mouse clicks below aim at segment
  // positions, for which the panel should be laid out.
  editor.show();
  // Segment 2 is the third life choice, 30 seconds.
  QTest::mouseClick(life, Qt::LeftButton, {}, life->segmentRect(2).center().toPoint());
  EXPECT_EQ(box.life, 30);
  auto* align = editor.findChild<SegmentedPicker*>(QStringLiteral("alignment"));
  ASSERT_NE(align, nullptr);
  QTest::mouseClick(align, Qt::LeftButton, {}, align->segmentRect(1).center().toPoint());
  EXPECT_TRUE(box.alignRight);
  chip(editor, "Deneme mesajı gönder")->click();
  EXPECT_EQ(tests, 1);
}

TEST_F(EditorFixture, ResetAppearsOnlyWhileLookValuesAreStored) {
  // A style on its own must not bring up the reset button, although pressing the button later
  // clears the style as well.
  box.style = PartStyle{};
  ChatLayerEditor editor(binding, hooks(), looks, nullptr);
  // isVisible() is false for a child of a hidden window, so without this the first check would
  // pass whatever the button's state.
  editor.show();
  EXPECT_FALSE(chip(editor, "Varsayılana Dön")->isVisible());
  box.values = KitValues{{"background", KitValue::number(0.4)}};
  editor.refresh();
  EXPECT_TRUE(chip(editor, "Varsayılana Dön")->isVisible());
  chip(editor, "Varsayılana Dön")->click();
  EXPECT_FALSE(box.values);
  EXPECT_FALSE(box.style);
}

TEST_F(EditorFixture, AnUnusualLifeSelectsNoSegment) {
  // 20 seconds is not among the offered 0, 15, 30 and 60, so the selection is -1; 60 is the last
  // of them, index 3.
  box.life = 20;
  ChatLayerEditor editor(binding, hooks(), looks, nullptr);
  EXPECT_EQ(editor.findChild<SegmentedPicker*>(QStringLiteral("life"))->selection(), -1);
  box.life = 60;
  editor.refresh();
  EXPECT_EQ(editor.findChild<SegmentedPicker*>(QStringLiteral("life"))->selection(), 3);
}

}  // namespace
}  // namespace pellavo
