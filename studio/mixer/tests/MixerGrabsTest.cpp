// Pictures of the master strip's states and of the two popovers, written with
// writeWindowPng into $PELLAVO_BENCH when it is set (to look at), else into a
// temporary folder, and probed where a drawing rule matters.

#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/mixer/AmountPopover.h"
#include "studio/mixer/ChannelStrip.h"
#include "studio/mixer/LampRow.h"
#include "studio/mixer/MasterStrip.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/StatusDisplay.h"
#include "studio/mixer/tests/MixerPulseFixture.h"
#include "support/Defaults.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

using mixertest::MixerPulse;

// A window filled with the page colour of the appearance, as the page is.
void paintAsPage(QWidget& w, Appearance a) {
  setWindowAppearance(&w, a);
  QPalette p = w.palette();
  p.setColor(QPalette::Window, Palette::window.in(a));
  w.setPalette(p);
  w.setAutoFillBackground(true);
}

class Grabs {
 public:
  QString path(const QString& name) {
    const QByteArray bench = qgetenv("PELLAVO_BENCH");
    return (bench.isEmpty() ? dir_.path() : QString::fromLocal8Bit(bench)) + QLatin1Char('/') + name + QStringLiteral(".png");
  }
  QImage write(QWidget* w, const QString& name) {
    const QString file = path(name);
    EXPECT_TRUE(gfx::writeWindowPng(w, file).ok()) << name.toStdString();
    return QImage(file);
  }

 private:
  QTemporaryDir dir_;
};

TEST_F(MixerPulse, MasterStripStatesAndThePopoversAsPictures) {
  Grabs grabs;
  for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
    const QString suffix = appearance == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik");
    // The master strip of an engine without sources, muted, then limiting.
    AudioCenter bare{Defaults::shared()};
    QWidget frame;
    paintAsPage(frame, appearance);
    frame.resize(MasterStrip::kWidth, 820);
    auto* master = new MasterStrip(bare, timers_, &frame);
    master->resize(MasterStrip::kWidth, 820);
    EXPECT_EQ(master->status()->status().label, QStringLiteral("KAYNAK YOK"));
    grabs.write(&frame, QStringLiteral("master-kaynak-yok") + suffix);
    bare.setMasterMuted(true);
    const QImage muted = grabs.write(&frame, QStringLiteral("master-sessiz") + suffix);
    ASSERT_FALSE(muted.isNull());
    // The lit mute pad: red at its left edge, 2x.
    const QPoint pad = master->mutePad()->mapTo(&frame, QPoint(4, 13)) * 2;
    EXPECT_EQ(muted.pixelColor(pad).red(), Palette::liveFill().red());
    bare.setMasterMuted(false);
    bare.master().reductionDb.store(-4.2f);
    bare.tickMeters();
    EXPECT_EQ(master->limiterDetail(), QStringLiteral("\u22124"));
    grabs.write(&frame, QStringLiteral("master-sinirliyor") + suffix);

    // The exclusion list and an amount popover over a window of strips.
    apps_.list = {{QStringLiteral("firefox"), QStringLiteral("Firefox"), {}, 21},
                  {QStringLiteral("zoom"), QStringLiteral("Zoom"), {}, 22},
                  {QStringLiteral("spotify"), QStringLiteral("Spotify"), {}, 23}};
    AudioChannel* system = nullptr;
    for (AudioChannel* ch : ac().channels())
      if (ch->isSystem) system = ch;
    ASSERT_TRUE(system);
    ac().setExcludedApps(system, {QStringLiteral("zoom")});
    AudioChannel* mic = addSource(QStringLiteral("av:grab") + suffix);
    QWidget window;
    paintAsPage(window, appearance);
    window.resize(700, 820);
    auto* systemStrip = new ChannelStrip(ac(), sync(), *system, timers_, apps_, &window);
    systemStrip->setGeometry(0, 0, ChannelStrip::kWidth, 820);
    auto* micStrip = new ChannelStrip(ac(), sync(), *mic, timers_, apps_, &window);
    micStrip->setGeometry(ChannelStrip::kWidth + 1, 0, ChannelStrip::kWidth, 820);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    systemStrip->openApps();
    ASSERT_TRUE(systemStrip->appsPopover());
    grabs.write(&window, QStringLiteral("haric-uygulamalar") + suffix);
    systemStrip->appsPopover()->dismiss();
    micStrip->lamp(1)->clickToggle();
    micStrip->lamp(1)->openAmount();
    ASSERT_TRUE(micStrip->lamp(1)->popover());
    grabs.write(&window, QStringLiteral("ne-kadar") + suffix);
    micStrip->lamp(1)->popover()->dismiss();
    ac().setExcludedApps(system, {});
  }
}

}  // namespace
}  // namespace pellavo
