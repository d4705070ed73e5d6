// Pictures of the side panel in both appearances, written with writeWindowPng
// into $PELLAVO_BENCH when it is set (to look at), else into a temporary
// folder: tall and low, the sound section muted with five sources, the quick
// popover with two microphones, and the chat with the sample lines, one on air.

#include "platform/gfx/WindowPng.h"
#include "studio/widgets/MeterClock.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/sidepanel/AudioSection.h"
#include "studio/sidepanel/ChatColumn.h"
#include "studio/sidepanel/ChatSection.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "studio/sidepanel/tests/SidePanelFixture.h"

#include <QImage>
#include <QTest>

namespace pellavo {
namespace {

using sidetest::SidePanelTest;

// Writes widgets to PNG files and reads them back, so a test can check pixels of the very picture
// it saved. Each test fills the engine and the chat once, then goes through both appearances with
// newly built widgets. Peaks are stored in the processors by hand and the meter clock is ticked
// just before pictures that show meters. What a turn of the loop changes in the shared engine,
// such as the master mute, it must undo for the next turn.
class Pictures {
 public:
  QImage write(QWidget* w, const QString& name) {
    const QByteArray bench = qgetenv("PELLAVO_BENCH");
    const QString file = (bench.isEmpty() ? dir_.path() : QString::fromLocal8Bit(bench)) + QLatin1Char('/') + name +
                         QStringLiteral(".png");
    // A failed write is reported but does not stop the test, so the returned image may then be
    // null.
    EXPECT_TRUE(gfx::writeWindowPng(w, file).ok()) << name.toStdString();
    return QImage(file);
  }

 private:
  // Removed together with this object, so pictures written here last no longer than the test.
  QTemporaryDir dir_;
};

// The word ends each file name; without it the second appearance would overwrite the first one's
// pictures.
const std::pair<Appearance, const char*> kAppearances[] = {{Appearance::dark, "koyu"}, {Appearance::light, "acik"}};

TEST_F(SidePanelTest, PanelPictures) {
  Pictures pictures;
  const char* names[] = {"Yaka Mikrofonu", "USB Mikrofon", "Kamera Sesi", "Masa Mikrofonu", "Konuk Hattı"};
  // Peaks in dB, matched to the names by index.
  const float levels[] = {-8, -20, -35, -3, -50};
  for (int i = 0; i < 5; ++i) {
    AudioChannel* ch = addMic(QString::fromUtf8(names[i]));
    ch->input->processor.peakDb.store(levels[i]);
  }
  ac->channel(QStringLiteral("Kamera Sesi"))->setSettings([&] {
    ChannelSettings s = ac->channel(QStringLiteral("Kamera Sesi"))->settings();
    s.muted = true;
    return s;
  }());
  sidetest::postDemoLines(chat);
  for (const auto& [appearance, word] : kAppearances) {
    StageSidePanel panel(*switcher, *ac, chat, services);
    setWindowAppearance(&panel, appearance);
    panel.resize(300, 860);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    MeterClock::shared().tick();
    EXPECT_TRUE(panel.chatShown());
    const QImage tall = pictures.write(&panel, QStringLiteral("yanpanel-uzun-") + word);
    // Four pixels in from the bottom right corner the panel's own colour must show, which proves
    // that the appearance reached the panel.
    EXPECT_EQ(tall.pixelColor(tall.width() - 4, tall.height() - 4).rgb(), Palette::panel.in(appearance).rgb());

    // 60 points are left below the sections, fewer than the 132 the chat needs, so it goes.
    panel.resize(300, panel.sectionsHeight() + 60);
    EXPECT_FALSE(panel.chatShown());
    pictures.write(&panel, QStringLiteral("yanpanel-alcak-") + word);

    ac->setMasterMuted(true);
    // The height is asked for again after muting, so the window fits the sections as they are now.
    panel.resize(300, panel.sectionsHeight() + 8);
    MeterClock::shared().tick();
    pictures.write(&panel, QStringLiteral("yanpanel-ses-sessiz-") + word);
    ac->setMasterMuted(false);
  }
}

TEST_F(SidePanelTest, PopoverAndChatPictures) {
  Pictures pictures;
  // One microphone on with a level and one off, so the popover's picture has both kinds of card.
  AudioChannel* first = addMic(QStringLiteral("Yaka Mikrofonu"));
  first->input->processor.peakDb.store(-14);
  addMic(QStringLiteral("USB Mikrofon"), false);
  sidetest::postDemoLines(chat);
  for (const auto& [appearance, word] : kAppearances) {
    QWidget window;
    setWindowAppearance(&window, appearance);
    QPalette palette = window.palette();
    // The panel covers x from 420 to 720; the stage colour fills the rest, where the panel does
    // not paint.
    palette.setColor(QPalette::Window, Palette::stage.in(appearance));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(720, 640);
    // Owned by the window and deleted with it at the end of the turn.
    auto* panel = new StageSidePanel(*switcher, *ac, chat, services, &window);
    panel->setGeometry(420, 0, 300, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(panel->sound()->sourceBox(), Qt::LeftButton);
    ASSERT_TRUE(panel->sound()->quick());
    MeterClock::shared().tick();
    pictures.write(&window, QStringLiteral("yanpanel-hizli-ses-") + word);
    // Closed before the second picture, which is about the chat.
    panel->sound()->popover()->dismiss();

    ChatSection* section = panel->chat();
    // Nine demo lines, with d2 at index 1 on air. Kick is only connecting and YouTube is
    // connected, so Twitch alone makes a problem row.
    EXPECT_EQ(section->column()->lineCount(), 9);
    EXPECT_TRUE(section->column()->onAir(1));
    EXPECT_EQ(section->problemRows(), QStringList{QStringLiteral("Twitch: Bağlantı koptu")});
    pictures.write(&window, QStringLiteral("yanpanel-sohbet-") + word);
  }
}

}  // namespace
}  // namespace pellavo
