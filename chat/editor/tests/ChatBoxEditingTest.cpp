/*
 * Checks, without any widgets, the functions that the chat panel and its settings editor rely on
 * to change a box. The first group covers edits of the box itself: platforms, choice of look, look
 * values and reset. The second covers how single controls turn input into stored values and back,
 * where an empty optional means that the default applies and nothing needs storing.
 */
#include "chat/editor/ChatBoxEditing.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using V = std::vector<QString>;

// An empty list stands for every platform, so it is the result both of adding the fourth and of
// removing the last one. The order is fixed and not that of pressing: YouTube pressed after Kick
// still comes first. A press also cleans the list, which is how "tiktok" disappears when Twitch is
// added.
TEST(ChatBoxEditing, PlatformChipsToggleInAFixedOrderAndAllFourMeansEvery) {
  struct Case {
    const char* what;
    V before;
    Platform pressed;
    V after;
  };
  const Case cases[] = {
      {"first pick", {}, Platform::kick, {"kick"}},
      {"kept in order", {"kick"}, Platform::youtube, {"youtube", "kick"}},
      {"the fourth makes all", {"youtube", "twitch", "kick"}, Platform::x, {}},
      {"deselecting the only one", {"x"}, Platform::x, {}},
      {"unknown ids are dropped", {"tiktok", "kick"}, Platform::twitch, {"twitch", "kick"}},
  };
  for (const Case& c : cases) {
    ChatBox box;
    box.platforms = c.before;
    togglePlatform(box, c.pressed);
    EXPECT_EQ(box.platforms, c.after) << c.what;
  }
}

TEST(ChatBoxEditing, BuiltInTilesSetTheLookAndKitTilesThePack) {
  ChatBox box;
  box.pack = QStringLiteral("kit:neon");
  chooseLook(box, QStringLiteral("builtin:chat/balon"));
  EXPECT_EQ(box.look, ChatBox::Look::bubbles);
  EXPECT_FALSE(box.pack);
  chooseLook(box, QStringLiteral("kit:neon"));
  EXPECT_EQ(box.pack, "kit:neon");
  // Choosing a kit's look sets the pack and leaves the built-in look from the step before
  // untouched.
  EXPECT_EQ(box.look, ChatBox::Look::bubbles);
}

// Makes a look whose settings have nothing but an id; their type and defaults stay as
// ChatLookSetting initialises them.
ChatLookItem lookWith(std::initializer_list<const char*> ids) {
  ChatLookItem item;
  item.id = QStringLiteral("kit:x");
  for (const char* id : ids) {
    ChatLookSetting s;
    s.id = QString::fromLatin1(id);
    item.settings.push_back(s);
  }
  return item;
}

// A box can hold background and icons in fields of its own. lookValues() presents them as look
// values when they differ from 0.8 and true, and setLookValues() moves them into the map and puts
// the fields back to those defaults, so the same choice is not held twice.
TEST(ChatBoxEditing, OlderBackgroundAndIconsFoldIntoTheLookValuesOnTheFirstChange) {
  ChatBox box;
  box.background = 0.5;
  box.icons = false;
  const ChatLookItem look = lookWith({"background", "icons", "accent"});
  KitValues shown = lookValues(box, look);
  EXPECT_EQ(shown.value("background"), KitValue::number(0.5));
  EXPECT_EQ(shown.value("icons"), KitValue::flag(false));
  shown.insert("accent", KitValue::text("#FF0000"));
  setLookValues(box, shown);
  // Stops the test here if the map is missing, since the next line dereferences it.
  ASSERT_TRUE(box.values);
  // Background and icons from the old fields plus the new accent.
  EXPECT_EQ(box.values->size(), 3);
  EXPECT_EQ(box.background, 0.8);
  EXPECT_TRUE(box.icons);
  // Defaults add nothing.
  EXPECT_TRUE(lookValues(ChatBox{}, look).isEmpty());
}

// lookValues() filters out "old" because the look has no such setting. Reading leaves the box as
// it is; the entry goes when the filtered map is saved in place of the stored one.
TEST(ChatBoxEditing, ValuesTheLookDoesNotDeclareAreHiddenAndDroppedOnTheFirstChange) {
  ChatBox box;
  box.values = KitValues{{"old", KitValue::number(3)}, {"accent", KitValue::text("#00FF00")}};
  const ChatLookItem look = lookWith({"accent"});
  KitValues shown = lookValues(box, look);
  EXPECT_FALSE(shown.contains("old"));
  shown.insert("accent", KitValue::text("#0000FF"));
  setLookValues(box, shown);
  EXPECT_FALSE(box.values->contains("old"));
}

// Look values, style, background and icons go back to their defaults, while text size and
// platforms, which do not belong to the look, keep what the user set.
TEST(ChatBoxEditing, ResetReturnsTheLookToItsOwnValuesOnly) {
  ChatBox box;
  box.values = KitValues{{"accent", KitValue::text("#00FF00")}};
  box.style = PartStyle{};
  box.background = 0.3;
  box.icons = false;
  box.size = 44;
  box.platforms = {"kick"};
  resetLookValues(box);
  EXPECT_FALSE(box.values);
  EXPECT_FALSE(box.style);
  EXPECT_EQ(box.background, 0.8);
  EXPECT_TRUE(box.icons);
  EXPECT_EQ(box.size, 44);
  EXPECT_EQ(box.platforms, V{"kick"});
}

TEST(KitControls, SlidersStoreOnlyWhatDiffersFromTheDefault) {
  ChatLookSetting s;
  s.number = 10;
  s.min = 0;
  s.max = 20;
  // A tiny deviation from 10 counts as the default, so dragging back to it leaves no entry behind.
  EXPECT_FALSE(kitcontrol::sliderWrite(10.000001, s));
  EXPECT_EQ(kitcontrol::sliderWrite(12, s), KitValue::number(12));
  // Reading copes with odd stored values: 50 is limited to the maximum of 20, a text falls back to
  // the default of 10, and a true flag counts as 1.
  EXPECT_EQ(kitcontrol::sliderValue(KitValue::number(50), s), 20);
  EXPECT_EQ(kitcontrol::sliderValue(KitValue::text("x"), s), 10);
  EXPECT_EQ(kitcontrol::sliderValue(KitValue::flag(true), s), 1);
}

TEST(KitControls, ChoicesRoundHalvesAwayAndSelectNothingBeyondTheOptions) {
  ChatLookSetting s;
  s.type = ChatLookSetting::Type::choice;
  s.options = {"a", "b", "c"};
  s.number = 0;
  // 1.5 rounds to position 2, the last of three options; 3 lies past the end and selects nothing
  // instead of being pulled back to 2.
  EXPECT_EQ(kitcontrol::choicePosition(KitValue::number(1.5), s), 2);
  EXPECT_FALSE(kitcontrol::choicePosition(KitValue::number(3), s));
  // Position 0 is the default here, so choosing it stores nothing.
  EXPECT_FALSE(kitcontrol::choiceWrite(0, s));
  EXPECT_EQ(kitcontrol::choiceWrite(1, s), KitValue::number(1));
}

TEST(KitControls, TextColourAndSwitchWrites) {
  ChatLookSetting text;
  text.string = "Merhaba";
  text.max = 5;
  // The text is cut to the maximum of 5 characters before it is stored.
  EXPECT_EQ(kitcontrol::textWrite("Selamlar", text), KitValue::text("Selam"));
  text.max = 10;
  EXPECT_FALSE(kitcontrol::textWrite("Merhaba", text));

  ChatLookSetting colour;
  colour.color = "#ff8800";
  // The same colour picked again is stored: the texts differ in letter case.
  EXPECT_EQ(kitcontrol::colorWrite(QColor(0xFF, 0x88, 0x00), colour), KitValue::text("#FF8800"));
  // Alpha is left out.
  colour.color = "#FF8800";
  EXPECT_EQ(kitcontrol::colorWrite(QColor(0xFF, 0x88, 0x00, 128), colour), std::nullopt);
  // An unreadable stored colour is shown as white, not as the setting's own default.
  EXPECT_EQ(kitcontrol::colorValue(KitValue::text("not a colour"), colour), QColor(Qt::white));

  ChatLookSetting toggle;
  // A numeric default of 0.7 reads as on, so false is the state that has to be stored and true the
  // one that is left out.
  toggle.number = 0.7;
  EXPECT_TRUE(kitcontrol::toggleValue(std::nullopt, toggle));
  EXPECT_EQ(kitcontrol::toggleWrite(false, toggle), KitValue::flag(false));
  EXPECT_FALSE(kitcontrol::toggleWrite(true, toggle));
}

}  // namespace
}  // namespace pellavo
