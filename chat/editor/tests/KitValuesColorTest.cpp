/*
 * Drives a KitValuesEditor holding one colour setting through real mouse and key events, then
 * renders the same row to PNG files. The editor owns no data here: it reads and writes through two
 * lambdas over a local KitValues, so the tests check that map directly. In the first test the
 * steps build on one another, because each expected value follows from the edit before it and the
 * recent colours are read after the panel closes.
 */
#include "chat/editor/KitValuesEditor.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/ColorPanelParts.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/widgets/Popover.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

// A look's colour setting is a colour field: the chip opens the panel, typed
// hex goes to the look's values as six digits, and the colour becomes the
// first recent one once the panel closes.
TEST(KitValuesColor, ChipOpensThePanelAndWritesTheSetting) {
  QTemporaryDir folder;
  Defaults store(folder.filePath(QStringLiteral("defaults.json")), {});
  ChatLookSetting accent;
  accent.id = QStringLiteral("accent");
  accent.name = QStringLiteral("Vurgu");
  accent.type = ChatLookSetting::Type::color;
  accent.color = QStringLiteral("#9146FF");
  KitValues values;
  int writes = 0;
  // Declared after the store, the values and the counter, so it is destroyed before them. The
  // editor and RecentColors are its children and go with it while everything they refer to is
  // still alive.
  QWidget window;
  new RecentColors(store, &window);  // the window's
  window.resize(420, 520);
  auto* editor = new KitValuesEditor({accent}, {[&] { return values; },
                                                [&](const KitValues& v) {
                                                  values = v;
                                                  ++writes;
                                                }},
                                     nullptr, &window);
  editor->setGeometry(120, 20, 280, 40);
  window.show();
  auto* field = editor->findChild<ColorField*>();
  ASSERT_NE(field, nullptr);
  // The values are still empty, so the field shows the look's own default.
  EXPECT_EQ(hex6(field->color()), "9146FF");
  QTest::mouseClick(field->chip(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(field->isOpen());
  ColorPanel* panel = field->panel();
  EXPECT_EQ(panel->alphaSlider(), nullptr);  // stored as six digits: no opacity
  // One pixel outside the top left is expected to count as that corner, which is white.
  QTest::mouseClick(panel->square(), Qt::LeftButton, {}, QPoint(-1, -1));  // (0, 0) is QTest's middle
  EXPECT_EQ(values.value(QStringLiteral("accent")), KitValue::text(QStringLiteral("#FFFFFF")));
  panel->hexField()->setText(QStringLiteral("ff7b2c"));
  QTest::keyClick(panel->hexField(), Qt::Key_Return);
  EXPECT_EQ(values.value(QStringLiteral("accent")), KitValue::text(QStringLiteral("#FF7B2C")));
  field->setOpen(false);
  const auto recents = loadRecents(store);
  ASSERT_FALSE(recents.empty());
  // Eight digits carry the opacity last: FF7B2C followed by FF for fully opaque.
  EXPECT_EQ(hex8(recents.front()), QStringLiteral("FF7B2CFF"));
  // Back to the look's default removes the entry.
  field->setOpen(true);
  // Lower case on purpose: 9146ff has to match the default #9146FF for the entry to go. The panel
  // is fetched again so the step does not rely on the earlier pointer outliving the close.
  field->panel()->hexField()->setText(QStringLiteral("9146ff"));
  field->panel()->commitHex();
  EXPECT_FALSE(values.contains(QStringLiteral("accent")));
  // White, orange and the removal make three. More is accepted, since one gesture may write more
  // than once.
  EXPECT_GE(writes, 3);
  field->setOpen(false);
}

// The look's colour row closed and open, in both appearances, for checking by eye.
TEST(KitValuesColor, WritesTheRowWithItsPanel) {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath();
  ChatLookSetting accent;
  accent.id = QStringLiteral("accent");
  accent.name = QStringLiteral("Vurgu rengi");
  accent.type = ChatLookSetting::Type::color;
  accent.color = QStringLiteral("#9146FF");
  KitValues values;
  for (const Appearance a : {Appearance::dark, Appearance::light}) {
    QWidget window;
    setWindowAppearance(&window, a);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::window.in(a));
    window.setPalette(palette);
    window.resize(560, 500);
    auto* editor = new KitValuesEditor({accent}, {[&] { return values; }, [&](const KitValues& v) { values = v; }}, nullptr,
                                       &window);
    editor->setGeometry(260, 20, 280, 30);
    window.show();
    auto* field = editor->findChild<ColorField*>();
    field->setOpen(true);
    // Lets pending layout and paint events run, so the picture shows the opened panel.
    QApplication::processEvents();
    // One name per appearance, so the light picture does not overwrite the dark one.
    const QString file = dir + (a == Appearance::dark ? QStringLiteral("/sohbet-renk-koyu.png") : QStringLiteral("/sohbet-renk-acik.png"));
    const auto written = gfx::writeWidgetPng(&window, file);
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
    field->setOpen(false);
  }
}

}  // namespace
}  // namespace pellavo
