// Pictures of the desk's views over a test engine, in both appearances.

#include "audio/engine/AudioCenter.h"
#include "live/desk/LiveControls.h"
#include "live/desk/LiveDesk.h"
#include "live/desk/LiveDestinationsButton.h"
#include "live/desk/LiveHeaderStats.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/MutedTalkCallout.h"
#include "live/desk/tests/DeskSnapshots.h"
#include "live/desk/tests/WidgetFixture.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveWindowLinks.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// A panel in the window colour around a view, with some room.
class Ground : public QWidget {
 public:
  // The layout makes `content` a child of this panel, so the panel owns it, and freeing the
  // unique_ptr a maker returns frees both.
  Ground(QWidget* content, int margin) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::window.of(this));
  }
};

class DeskSnapshots : public test::SwitcherTest {
 protected:
  test::WidgetWorld w;

  void liveWithTwoFailures() {
    // The desk leaves a failed platform out when its account is disabled, so without this step the
    // two failures below would paint no banner.
    for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) w.lc.destinations().account(p).setEnabled(true);
    w.lc.broadcast().setPhase(LivePhase::live());
    // The first flag means on air and the second failed: YouTube and Kick have stopped, Twitch
    // runs with 62 viewers, and X, with neither flag, is still connecting.
    w.lc.broadcast().setStatus({{Platform::youtube, test::WidgetWorld::status("Sunucu bağlantıyı kapattı (RTMP 1935)", false, true)},
                    {Platform::twitch, test::WidgetWorld::status("Yayında", true, false, 62)},
                    {Platform::kick, test::WidgetWorld::status("Yayın anahtarı reddedildi", false, true)},
                    {Platform::x, test::WidgetWorld::status("Bağlanıyor…", false, false)}});
  }
};

TEST_F(DeskSnapshots, DeskControlsCalloutHeaderAndDestinations) {
  Switcher& sw = start();
  liveWithTwoFailures();
  // snapshotBoth runs the lambda twice, once per appearance, so it has to build a new desk each
  // time; the switcher and `w.lc` are shared by both pictures.
  const auto desk = test::snapshotBoth("masa-iki-hata", [&] {
    auto* d = new LiveDesk(sw, w.lc, 160, [](Platform) {});
    d->setFixedWidth(900);
    return std::make_unique<Ground>(d, 0);
  });
  // A picture that could not be written comes back as a null image; index 0 is the dark one.
  EXPECT_FALSE(desk[0].isNull());

  AudioCenter ac{Defaults::shared()};
  for (bool compact : {false, true}) {
    for (bool alarm : {false, true}) {
      // The states stay set while the picture is taken.
      ac.setMasterMuted(alarm);
      sw.cameraList().setCamerasOff(alarm);
      // The four rounds need four names, or a later picture would overwrite an earlier one:
      // compact in alarm gives kontroller-dar-alarm-koyu.png and its light twin ending in
      // -acik.png.
      const QString name = QString(compact ? "kontroller-dar" : "kontroller-genis") + (alarm ? "-alarm" : "");
      test::snapshotBoth(name, [&] { return std::make_unique<Ground>(new LiveControls(sw, ac, compact), 16); });
    }
  }
  // With the sound back on, the callout below shows its card because its second argument forces
  // it, not because of the mute.
  ac.setMasterMuted(false);
  sw.cameraList().setCamerasOff(false);

  test::snapshotBoth("sessizdesin", [&] {
    return std::make_unique<Ground>(new MutedTalkCallout(ac, true), 16);
  });

  QTemporaryDir dir;
  LiveMeter meter(dir.filePath("Reports"));
  meter.start("Yayın", QDateTime::currentDateTimeUtc());
  ChatMessage m;
  m.platform = Platform::twitch;
  m.time = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < 1234; ++i) meter.record(m);
  // The same message goes in again with another kind, so the meter is handed 1234 chat messages
  // and then 17 follows.
  m.kind = ChatMessage::Follow{};
  for (int i = 0; i < 17; ++i) meter.record(m);
  test::snapshotBoth("baslik-rakamlari", [&] {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(16);
    row->addWidget(new LiveHeaderStats(w.lc, meter));
    // Nothing is clicked while the picture is taken, so the empty open callback is not needed.
    row->addWidget(new LiveDestinationsButton(w.lc, {}));
    return std::make_unique<Ground>(box, 14);
  });
  // The popover's content: the go-live window's destination strip, 520 wide.
  test::snapshotBoth("hedefler-acilir", [&] {
    auto* strip = new DestinationStrip(w.lc, LiveWindowServices{}, [](std::optional<Platform>) {});
    strip->setFixedWidth(520);
    return std::make_unique<Ground>(strip, 16);
  });
}

}  // namespace
}  // namespace pellavo
