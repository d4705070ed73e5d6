// The interactions section and pane drawn to PNG in both appearances, for
// looking at: the section with a running and a failing run, the pane with
// one item block.
#include "app/settings/InteractionSettings.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "onair/interactions/views/InteractionsSection.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/DefaultsFrozen.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using interaction::testing::TestCenter;
using interaction::testing::TestLibrary;

// Draws one picture per appearance. `make` runs once in each pass and has to return a new widget
// each time: the frame's layout takes it over, and it is deleted with the frame when the pass
// ends.
void writeBoth(const QString& name, QSize size, const std::function<QWidget*()>& make) {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    // The shared appearance is switched before `make` runs, so the widget is built as well as
    // painted under the look being drawn.
    StudioAppearance::shared().setAppearance(a);
    QWidget frame;
    frame.setAutoFillBackground(true);
    frame.setPalette(qtPalette(a));
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(make());
    layout->addStretch(1);
    frame.resize(size);
    frame.show();
    // Showing only queues work; the pending layout and paint events have to be handled before the
    // frame is written out.
    QApplication::processEvents();
    const auto written = gfx::writeWidgetPng(
        &frame, dir + QStringLiteral("/etkilesim-%1-%2.png").arg(name, a == Appearance::dark ? "koyu" : "acik"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  }
  // The appearance is shared by the whole process, so it goes back to dark for whatever runs next.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

TEST(InteractionSnapshots, SectionWithARunningAndAFailingRunAndPaneWithOneBlock) {
  defaultsFrozen = true;
  TestCenter t;
  TestLibrary lib(3, QJsonArray{QJsonObject{{"id", "bitir"}, {"name", "Bitir"}, {"symbol", "flag.checkered"}}});
  lib.serve(t.center);
  const auto items = lib.library->items();
  auto* running = t.center.start(items[0], std::nullopt, false);
  auto* failing = t.center.start(items[1], std::nullopt, true);
  ASSERT_TRUE(running && failing);
  // The Turkish tail says that the text is padded on purpose to run past three lines, so the
  // picture shows how the section treats a long error.
  failing->setError(QStringLiteral("TypeError: undefined is not an object (evaluating 'oylar[secim].sayi') "
                                   "at message (anket.js:42) — betik her mesajda aynı hatayı veriyor, "
                                   "bu satır üç satırdan uzun olsun diye biraz daha uzatıldı ve yine uzatıldı."));
  writeBoth(QStringLiteral("bolum"), {320, 420}, [&] {
    return new interaction::InteractionsSection(t.center, nullptr, *lib.library, {});
  });
  // Both runs end before a second library serves the same centre, so the pane is drawn with one
  // item and nothing running.
  for (auto* run : t.center.runs()) t.center.end(run);
  TestLibrary one(1);
  one.serve(t.center);
  writeBoth(QStringLiteral("ayarlar"), {704, 460}, [&] {
    InteractionSettingsServices links;
    links.streaming = [] { return false; };
    return new InteractionSettings(t.center, nullptr, *one.library, links, nullptr);
  });
  for (auto* run : t.center.runs()) t.center.end(run);
  defaultsFrozen = false;
}

}  // namespace
}  // namespace pellavo
