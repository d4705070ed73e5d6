// The 3D picker: a row per given item hands that item back; no items show the
// empty text; the store button opens the store. Pictures in both appearances.
#include "onair/three/views/ThreePicker.h"

#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

namespace pellavo::three {
namespace {

// Symbol and the 3D flag are the same for all test items; an empty note gives a row without a
// second text to draw.
interaction::InteractionItem item(const QString& id, const QString& title, const QString& note) {
  interaction::InteractionItem i;
  i.id = id;
  i.title = title;
  i.note = note;
  i.symbol = "cube";
  i.three = true;
  return i;
}

TEST(ThreePicker, RowsHandBackTheirItemAndTheStoreButtonOpensTheStore) {
  QString picked;
  int opened = 0;
  ThreeStoreLink store{[&] { ++opened; }};
  ThreePicker picker({item("kit:a/kup", "Dönen küp", "Her sohbet satırında renk değiştirir."), item("kit:a/zar", "Zar", "")},
                     [&](const interaction::InteractionItem& i) { picked = i.id; }, store);
  ASSERT_EQ(picker.rows().size(), 2);
  // The second row is clicked, so a picker that handed back its first item regardless would fail
  // here.
  picker.rows().at(1)->click();
  EXPECT_EQ(picked, "kit:a/zar");
  // With rows present the empty text isn't just hidden, the label doesn't exist.
  EXPECT_FALSE(picker.findChild<QLabel*>("threePickerEmpty"));
  picker.findChild<ThreeStoreButton*>()->click();
  EXPECT_EQ(opened, 1);

  // No pick function is needed, as there is no row that could call it.
  ThreePicker empty({}, nullptr, store);
  EXPECT_TRUE(empty.rows().isEmpty());
  ASSERT_TRUE(empty.findChild<QLabel*>("threePickerEmpty"));
}

TEST(ThreePicker, Pictures) {
  QDir().mkpath(PELLAVO_SNAPSHOT_DIR);
  // Its `open` stays empty, which does no harm because the pictures never press the button. It
  // lives outside the loops and so outlasts each picker that refers to it.
  const ThreeStoreLink noStore;
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    for (const bool none : {false, true}) {
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, Palette::elevated.in(look));
      window.setPalette(palette);
      setWindowAppearance(&window, look);
      std::vector<interaction::InteractionItem> items;
      if (!none) items = {item("kit:a/kup", "Dönen küp", "Her sohbet satırında renk değiştirir."), item("kit:a/zar", "Zar", "")};
      auto* picker = new ThreePicker(items, nullptr, noStore, &window);
      // The picker takes its natural size first and the window then adopts it, so the picture has
      // no margin.
      picker->adjustSize();
      window.resize(picker->size());
      window.show();
      QCoreApplication::processEvents();
      // Gives for example three-picker-bos-koyu.png for the empty picker in the dark appearance.
      const QString name = QStringLiteral(PELLAVO_SNAPSHOT_DIR "/three-picker-") + (none ? "bos-" : "") +
                           (look == Appearance::dark ? "koyu" : "aydinlik") + ".png";
      EXPECT_TRUE(window.grab().save(name));
    }
  }
}

}  // namespace
}  // namespace pellavo::three
