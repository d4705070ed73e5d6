// The mixer page over the real engine: its rows and count, the header's
// prompt and pill, the exclusion list, the staged clap measurement, and the
// meters: a tone lights them, and showing the page adds no allocation on the
// audio threads.

#include "studio/widgets/MeterClock.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "test/support/SettleMotions.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/AppExclusionList.h"
#include "studio/mixer/AudioCenterView.h"
#include "studio/mixer/ChannelStrip.h"
#include "studio/mixer/ClapDemo.h"
#include "studio/mixer/ClapSyncPanel.h"
#include "support/Localized.h"
#include "studio/mixer/LEDMeter.h"
#include "studio/mixer/MasterStrip.h"
#include "studio/mixer/MixerText.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/PowerButton.h"
#include "studio/mixer/tests/MixerPulseFixture.h"
#include "audio/testing/TestSignals.h"

#include "platform/picture/PixelBuffer.h"
#include "engine/frames/FrameStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QTest>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Allocations made on the engine's audio threads while watched.
std::atomic<bool> gWatch{false};
// Atomic because the counted allocations may come from several audio threads while the test thread
// resets and reads the total.
std::atomic<int> gAudioAllocations{0};

// Tells the audio threads by the names they carry, so renaming one of them without changing this
// list would silently drop it from the count. Sixteen bytes hold the longest name Linux allows
// with its terminator. A failed lookup counts as some other thread.
bool onAudioThread() {
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return false;
  return std::strcmp(name, "audio-in") == 0 || std::strcmp(name, "audio-out") == 0 ||
         std::strcmp(name, "mix-clock") == 0;
}

// Backs the replaced operator new forms below. The flag is tested first, so outside a watched
// stretch an allocation costs one relaxed load and no thread name lookup. The count goes up before
// the memory is requested.
void* allocate(std::size_t n, std::size_t align = alignof(std::max_align_t)) {
  if (gWatch.load(std::memory_order_relaxed) && onAudioThread()) ++gAudioAllocations;
  // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at alignment 64
  // become 163 / 64 * 64 = 128. In the plain branch a request for zero bytes asks for one, because
  // malloc(0) may return null and that would be thrown as a failure.
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

// These replacements hold for the whole test program, so library code that uses new on an audio
// thread is counted too. Memory taken straight from malloc is not seen.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
// The deletes must be replaced together with the news: the memory comes from malloc or
// aligned_alloc, and free is the matching release for both. That is why the size and alignment
// arguments can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace pellavo {
namespace {

using mixertest::MixerPulse;

// Returns null when the engine lists no system channel, so the caller has to assert the result
// before using it.
AudioChannel* systemChannel() {
  for (AudioChannel* ch : MixerPulse::ac().channels())
    if (ch->isSystem) return ch;
  return nullptr;
}

TEST_F(MixerPulse, RowsAndCountWithAndWithoutDemoRows) {
  FrameStore store;
  AudioChannel* cam = addSource(QStringLiteral("av:panel-rows"));
  AudioCenterView view(ac(), sync(), timers_, apps_);
  // Copied into a vector so the comparison covers the order of the rows as well as their
  // membership.
  std::vector<AudioChannel*> engine(ac().channels().begin(), ac().channels().end());
  EXPECT_EQ(view.rows(), engine);
  ASSERT_TRUE(view.strip(cam->id));
  ChannelSettings off = cam->settings();
  off.enabled = false;
  // The engine is shared by the whole suite and other channels may be open, so the count is
  // compared with its own earlier value instead of a fixed number.
  const int before = view.openCount();
  ac().changeSettings(cam, off);
  EXPECT_EQ(view.openCount(), before - 1);
  // Unplugged first and switched on afterwards, so the count can stay at before - 1 only if being
  // open needs both the switch and the device.
  cam->setAvailable(false);
  off.enabled = true;
  ac().changeSettings(cam, off);
  EXPECT_EQ(view.openCount(), before - 1);  // switched on but unplugged: not counted
  cam->setAvailable(true);

  // The demo rows belong to the caller: the view is only lent them, and this test deletes them
  // further down.
  const std::vector<AudioChannel*> demo = AudioCenterView::makeDemoRows();
  QSignalSpy subtitle(&view, &AudioCenterView::subtitleChanged);
  view.setDemoRows(demo);
  const std::vector<AudioChannel*> rows = view.rows();
  // The system row and three demo rows. The demo rows take the place of the engine's source
  // channels, which is why the strip of cam is gone below, while the system row stays first.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0]->isSystem);
  EXPECT_EQ(std::vector<AudioChannel*>(rows.begin() + 1, rows.end()), demo);
  EXPECT_FALSE(view.strip(cam->id));
  AudioChannel* system = rows[0];
  // The state of the system channel depends on the shared engine, so it is forced off to give the
  // count a known start. The two that remain are the first and third demo rows; the third is
  // muted, so muting does not close a row.
  if (system->settings().enabled) {
    ChannelSettings s = system->settings();
    s.enabled = false;
    ac().changeSettings(system, s);
  }
  EXPECT_EQ(view.subtitle(), QStringLiteral("2 kaynak açık"));
  // Emptied so that the count of 1 below belongs to this one switch and not to the changes before
  // it.
  subtitle.clear();
  ChannelSettings s = system->settings();
  s.enabled = true;
  ac().changeSettings(system, s);
  EXPECT_EQ(view.subtitle(), QStringLiteral("3 kaynak açık"));  // the system sound counts like any other
  EXPECT_EQ(subtitle.count(), 1);
  s.enabled = false;
  ac().changeSettings(system, s);
  // The demo rows carry their table.
  EXPECT_EQ(demo[0]->liveLevelDb(), -14);
  EXPECT_TRUE(demo[0]->settings().gate && demo[0]->settings().comp);
  EXPECT_EQ(demo[0]->settings().delayMs, 120);
  // Reads the processor and not the settings, which shows that the table's values were also
  // carried into the audio side of a demo row.
  EXPECT_TRUE(demo[0]->input->processor.gate.load());
  EXPECT_FALSE(demo[1]->settings().enabled);
  EXPECT_EQ(demo[2]->inputCount(), 2);
  EXPECT_TRUE(demo[2]->settings().muted);
  EXPECT_FLOAT_EQ(demo[2]->input->processor.gainDb.load(), -6);
  // The view has to let go of the demo rows before they are deleted, since it lists them by
  // pointer.
  view.setDemoRows({});
  for (AudioChannel* ch : demo) delete ch;

  // Without any channel the count reads none and the master strip stays.
  AudioCenter empty{Defaults::shared()};
  AVSyncCenter emptySync(empty, Defaults::shared(), store);
  AudioCenterView bare(empty, emptySync, timers_, apps_);
  EXPECT_TRUE(bare.rows().empty());
  EXPECT_EQ(bare.subtitle(), QStringLiteral("Açık kaynak yok"));
  EXPECT_TRUE(bare.master());
}

// The room right of the strips says where a microphone will open while there
// is none, keeps its hint once there is one, and stays one room across rebuilds.
TEST_F(MixerPulse, TheRoomBesideTheStripsSaysWhereAMicrophoneOpens) {
  FrameStore store;
  AudioCenter empty{Defaults::shared()};
  AVSyncCenter emptySync(empty, Defaults::shared(), store);
  AudioCenterView view(empty, emptySync, timers_, apps_);
  view.resize(1300, 800);
  view.show();
  // Pending events run first so that layout and rebuild work has taken effect. Labels are matched
  // by their exact text and counted, not merely found, so a second copy left behind by a rebuild
  // would read 2 and fail.
  const auto shown = [&](const QString& text) {
    QApplication::processEvents();
    int n = 0;
    for (const MixerText* t : view.findChildren<MixerText*>())
      n += t->text() == text && t->isVisibleTo(&view);
    return n;
  };
  const QString title = localized("Mikrofon bağlı değil");
  const QString hint = localized("Bir mikrofon ya da ses kartı takınca burada kendi kanalıyla açılır.");
  EXPECT_EQ(shown(title), 1);
  EXPECT_EQ(shown(hint), 1);
  const std::vector<AudioChannel*> demo = AudioCenterView::makeDemoRows();
  view.setDemoRows(demo);
  EXPECT_EQ(shown(title), 0) << "a microphone is listed";
  EXPECT_EQ(shown(hint), 1);
  // Back to no microphone after a rebuild: the title has to return exactly once.
  view.setDemoRows({});
  EXPECT_EQ(shown(title), 1);
  // Too narrow a room for the words: none of them, rather than a cut line.
  view.resize(view.master()->width() + 200, 800);
  EXPECT_EQ(shown(hint), 0);
  EXPECT_EQ(shown(title), 0);
  // Hiding the words is not enough if they still claim their width: the content must fit the
  // viewport, or the row would scroll sideways.
  EXPECT_LE(view.scrollArea()->widget()->width(), view.scrollArea()->viewport()->width()) << "the words widened the row";
  for (AudioChannel* ch : demo) delete ch;
}

TEST_F(MixerPulse, PromptOnlyWhileTheVirtualMicIsMissingAndOneMuteForPillAndPad) {
  AudioCenterView view(ac(), sync(), timers_, apps_);
  // The private server starts without the virtual microphone. Tests that load its sink have to
  // unload it again, or this precondition fails for whichever runs next.
  ASSERT_FALSE(ac().virtualMicReady());
  EXPECT_TRUE(view.micPrompt()->isVisibleTo(view.headerTrailing()));
  // A null sink under this name is what makes the engine report the virtual microphone as ready.
  const int module = daemon()->loadModule(QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2"));
  ASSERT_GE(module, 0);
  // The engine learns of the new sink some time after loadModule returns, so the state is waited
  // for before the prompt is looked at.
  ASSERT_TRUE(test::waitUntil([&] { return ac().virtualMicReady(); }));
  EXPECT_FALSE(view.micPrompt()->isVisibleTo(view.headerTrailing()));
  ASSERT_TRUE(daemon()->unloadModule(module));
  ASSERT_TRUE(test::waitUntil([&] { return !ac().virtualMicReady(); }));
  EXPECT_TRUE(view.micPrompt()->isVisibleTo(view.headerTrailing()));

  ASSERT_FALSE(ac().masterMuted());
  EXPECT_TRUE(view.mutePill()->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+M)")));
  EXPECT_EQ(view.master()->mutePad()->toolTip(), view.mutePill()->toolTip());
  // Each click is made on one control and read back from the engine and the other control, which
  // shows that pill and pad share one flag. The second click also leaves the shared engine unmuted
  // for the tests that assert it.
  QTest::mouseClick(view.mutePill(), Qt::LeftButton);
  EXPECT_TRUE(ac().masterMuted());
  EXPECT_TRUE(view.master()->mutePad()->isOn());
  QTest::mouseClick(view.master()->mutePad(), Qt::LeftButton);
  EXPECT_FALSE(ac().masterMuted());
  EXPECT_FALSE(view.master()->mutePad()->isOn());
}

TEST_F(MixerPulse, ThePillTurnsRedOnTheSpringAndRestsAsABuiltOne) {
  ASSERT_FALSE(ac().masterMuted());
  AudioCenterView view(ac(), sync(), timers_, apps_);
  QWidget* header = view.headerTrailing();
  header->show();
  // The fixture switches motions to instant for each test; this one needs them to run. The request
  // can still be overruled, hence the check on the next line, because without motions there would
  // be no animation to find.
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  PressButton* pill = view.mutePill();
  const auto look = [&] { return pill->grab().toImage(); };
  const QImage onAir = look();
  ac().toggleMasterMute();
  // The animations are looked up by object name, so renaming a motion in the widget breaks this
  // lookup.
  auto* turn = pill->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_muted"));
  ASSERT_TRUE(turn);
  ASSERT_TRUE(pill->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_symbol"))) << "the symbol swaps";
  // The animation is moved to an eighth of its length by hand, so the halfway look does not depend
  // on how fast the machine runs. Were the turn 800 ms long, this would be the look at 100 ms. The
  // symbol is set to the same moment.
  turn->setCurrentTime(turn->duration() / 8);
  pill->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_symbol"))->setCurrentTime(turn->duration() / 8);
  test::keepForEye(look(), "mixer-pill-turning");
  const QColor between = look().pixelColor(pill->width() - 6, pill->height() / 2);
  // A result above zero shows that motions were still under way and that the look sampled before
  // was a passing one.
  EXPECT_GT(test::settleMotions(pill), 0);
  const QImage muted = look();
  const QColor red = muted.pixelColor(pill->width() - 6, pill->height() / 2);
  EXPECT_NE(between, red);
  EXPECT_NE(between, onAir.pixelColor(pill->width() - 6, pill->height() / 2));
  {
    // A view built while the engine is already muted has nothing to animate, so its pill is the
    // reference for the resting look. The scope ends before the mute is lifted.
    AudioCenterView built(ac(), sync(), timers_, apps_);
    built.headerTrailing()->show();
    EXPECT_EQ(built.mutePill()->grab().toImage(), muted);
  }
  ac().toggleMasterMute();
  test::settleMotions(pill);
  // Compares the whole image, so a trace of the red or of the swapped symbol left after the way
  // back would fail.
  EXPECT_EQ(look(), onAir);
}

TEST_F(MixerPulse, ExclusionListOrderEditsAndReopenWhileRunning) {
  AudioChannel* system = systemChannel();
  ASSERT_TRUE(system);
  // Five streams give three rows: the repeated "b" is folded into one and the stream with this
  // process's own id is left out. "B" and "b" stay separate because the ids are case sensitive,
  // and the stream without id or name keeps its row.
  apps_.list = {
      {QStringLiteral("b"), QStringLiteral("beta"), {}, 11},
      {QStringLiteral("B"), QStringLiteral("Beta"), {}, 12},
      {QString(), QString(), {}, 13},
      {QStringLiteral("b"), QStringLiteral("beta"), {}, 14},  // a second stream of the same program
      {QStringLiteral("self"), QStringLiteral("Pellavo"), {}, qint64(::getpid())},
  };
  // An excluded program that is not running now. It gets no row, but edits to the list must not
  // drop it from the settings.
  ac().setExcludedApps(system, {QStringLiteral("gone")});
  AppExclusionList list(ac(), *system, apps_);
  QStringList order;
  for (const ListedApp& app : list.rows()) order << app.name;
  // The nameless row comes first and "Beta" goes before "beta", although the source lists them the
  // other way round.
  EXPECT_EQ(order, (QStringList{QString(), QStringLiteral("Beta"), QStringLiteral("beta")}));

  list.setExcluded(QStringLiteral("B"), true);
  list.setExcluded(QString(), true);
  // New exclusions are appended and the empty id is an entry like the others.
  EXPECT_EQ(system->settings().excludedApps, (QStringList{QStringLiteral("gone"), QStringLiteral("B"), QString()}));
  EXPECT_TRUE(list.isExcluded(QString()));
  // Removing takes out each copy: x, y, x without x leaves y.
  EXPECT_EQ(AppExclusionList::withExcluded({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")},
                                           QStringLiteral("x"), false),
            QStringList{QStringLiteral("y")});
  // Off and on again moves "B" to the end: gone, B, empty becomes gone, empty and then gone,
  // empty, B. The saved list must show the same order.
  list.setExcluded(QStringLiteral("B"), false);
  list.setExcluded(QStringLiteral("B"), true);
  EXPECT_EQ(saved(system->id)->excludedApps, (QStringList{QStringLiteral("gone"), QString(), QStringLiteral("B")}));

  // While the system sound runs, a change rebuilds its capture at once.
  ChannelSettings on = system->settings();
  on.enabled = true;
  ac().changeSettings(system, on);
  ASSERT_TRUE(system->running());
  QSignalSpy running(system, &AudioChannel::runningChanged);
  list.setExcluded(QStringLiteral("b"), true);
  EXPECT_GE(running.count(), 2);  // closed, then opened again
  EXPECT_TRUE(system->running());
  EXPECT_TRUE(system->settings().excludedApps.endsWith(QStringLiteral("b")));
  // Read afresh, since the copy taken earlier lacks the exclusion added since. The system channel
  // is then switched off and its exclusions emptied, because later tests use the same engine.
  on = system->settings();
  on.enabled = false;
  on.excludedApps.clear();
  ac().changeSettings(system, on);
}

TEST_F(MixerPulse, TheStagedClapMeasurementOpensOnTheFakeClock) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  // Scaling 90 rows to 720 is a factor of 8, which makes the picture 2560 wide; 640 are cut on
  // each side. That is 80 source columns, so the 40 blue ones fall away and column 2 of the result
  // comes from source column 80.
  QImage picture(320, 90, QImage::Format_RGB32);  // wider than 16:9: filled by height, centred
  picture.fill(Qt::red);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 90; ++y) picture.setPixelColor(x, y, Qt::blue);
  const QString path = dir.filePath(QStringLiteral("cam.png"));
  ASSERT_TRUE(picture.save(path));
  const auto buffer = demoCameraPicture(path);
  ASSERT_TRUE(buffer);
  // This image only wraps the memory of the buffer, which therefore has to outlive it. The
  // buffer's own row length is passed because rows may be padded.
  const QImage drawn(buffer->row(0), 1280, 720, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(drawn.pixelColor(640, 360), QColor(Qt::red));
  EXPECT_EQ(drawn.pixelColor(2, 360), QColor(Qt::red));  // the blue edge is cut off by the centring
  EXPECT_FALSE(demoCameraPicture(dir.filePath(QStringLiteral("missing.png"))));

  AudioChannel* demo = AudioCenterView::makeDemoRows().front();
  QWidget window;
  window.resize(400, 900);
  auto* strip = new ChannelStrip(ac(), sync(), *demo, timers_, apps_, &window);
  strip->resize(ChannelStrip::kWidth, 900);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  struct Case {
    const char* value;
    QString text;
  } cases[] = {{"failed", QStringLiteral("Alkışlar görüntüde seçilemedi. Ellerin kamerada görünsün, yeniden dene.")},
               {"listening", localized("%lld / 3 alkış duyuldu", 2LL)},
               {"done", localized("Ses %lld ms geciktirildi", 130LL)},
               {"late", localized("Ses görüntüden %lld ms geç geliyor", 70LL)}};
  bool first = true;
  for (const Case& c : cases) {
    // The camera picture is handed over in the first round only; the later rounds pass an empty
    // path.
    strip->startClapDemo(QString::fromLatin1(c.value), first ? path : QString());
    // The popover opens 1.5 s after the start: not yet at 1.4 s, there after another 0.1 s.
    // Advancing the clock runs nothing by itself; runDue fires the timers that have come due.
    clock.advance(1.4);
    timers_.runDue();
    EXPECT_FALSE(strip->measurePopover()) << c.value;
    clock.advance(0.1);
    timers_.runDue();
    ASSERT_TRUE(strip->measurePopover()) << c.value;
    auto* panel = qobject_cast<ClapSyncPanel*>(strip->measurePopover()->content());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->shownText(), c.text) << c.value;
    // The next round begins by expecting no popover, so this one has to be closed first.
    strip->measurePopover()->dismiss();
    first = false;
  }
  EXPECT_EQ(sync().cameraID(), QStringLiteral("democam"));
  const double stamped = frames().latest(QStringLiteral("democam"))->time;
  clock.advance(0.3);
  timers_.runDue();
  EXPECT_GT(frames().latest(QStringLiteral("democam"))->time, stamped);  // fed every 0.3 s
  // The measurement centre lives as long as the process, so the run is ended here and not left to
  // the next test.
  sync().cancel();
  // The strip refers to the demo channel and must go first. Left to its parent window, it would be
  // destroyed at the end of the scope, after the channel.
  delete strip;
  delete demo;
}

TEST_F(MixerPulse, AToneLightsTheMetersAndTheAudioThreadsDoNotAllocate) {
  // The monitor of this null sink plays the part of a microphone: what is played into micsink
  // comes out of micsink.monitor.
  const int mic = daemon()->loadModule(QStringLiteral("module-null-sink"),
                                       QStringLiteral("sink_name=micsink rate=48000 channels=2"));
  const int vmic = daemon()->loadModule(QStringLiteral("module-null-sink"),
                                        QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2"));
  ASSERT_GE(mic, 0);
  ASSERT_GE(vmic, 0);
  ASSERT_TRUE(test::waitUntil([&] { return ac().channel(QStringLiteral("micsink.monitor")) && ac().virtualMicReady(); }));
  AudioChannel* ch = ac().channel(QStringLiteral("micsink.monitor"));
  AudioCenterView view(ac(), sync(), timers_, apps_);
  view.resize(1200, 860);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ChannelStrip* strip = view.strip(ch->id);
  ASSERT_TRUE(strip);
  QTest::mouseClick(strip->power(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return ch->running() && ac().program().state().running; }));

  // The clock reaches the meters only while the page shows.
  view.hide();
  // The tick is given by hand, so the number of meters reached is known at once and no timer has
  // to be waited for.
  MeterClock::shared().tick();
  EXPECT_EQ(MeterClock::shared().lastReached(), 0);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  MeterClock::shared().tick();
  EXPECT_GT(MeterClock::shared().lastReached(), 0);

  auto tone = daemon()->launch(QStringLiteral("pacat"),
                               {QStringLiteral("--device=micsink"), QStringLiteral("--raw"),
                                QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
  // One second of stereo at 48 kHz: 96000 floats, or 384000 bytes. Four of them are written up
  // front, so the player has about four seconds of sound to work through.
  std::vector<float> block(2 * 48000);
  testsignals::sine(block.data(), 48000, 1000, 0.5, 0);
  const QByteArray bytes(reinterpret_cast<const char*>(block.data()), qsizetype(block.size() * sizeof(float)));
  for (int i = 0; i < 4; ++i) tone->write(bytes);
  // The tone is first awaited in the channel's processor; if this passes and the next wait fails,
  // the trouble lies between the processor and the meters.
  ASSERT_TRUE(test::waitUntil([&] { return ch->input->processor.peakDb.load() > -30; }));
  // How soon the meters follow the sound is a speed figure (bench/mixer); here
  // only that they do: a loaded machine may delay the mix by a few ticks.
  ASSERT_TRUE(test::waitUntil(
      [&] { return strip->meter()->leds()->lit() > 0 && view.master()->meter()->leds()->lit() > 0; }));

  // Shown and running for twenty ticks: no allocation on an audio thread.
  QSignalSpy ticks(&ac(), &AudioCenter::metersTicked);
  // Zeroed before the watch begins and read after it ends. The watch starts once the meters are
  // lit, so allocations made while the channel opens are not held against the audio threads.
  gAudioAllocations = 0;
  gWatch = true;
  ASSERT_TRUE(test::waitUntil([&] { return ticks.count() >= 20; }));
  gWatch = false;
  EXPECT_EQ(gAudioAllocations.load(), 0);

  QTest::mouseClick(strip->power(), Qt::LeftButton);
  EXPECT_FALSE(ch->running());
  // Checked without waiting: switching the channel off has to clear the meter at once, not let it
  // fall.
  EXPECT_EQ(strip->meter()->leds()->lit(), 0);
  tone->kill();
  tone->waitForFinished(2000);
  view.hide();
  // The server is shared by the suite, so both sinks are removed, and the test waits until the
  // engine has noticed that the virtual microphone is gone.
  daemon()->unloadModule(vmic);
  daemon()->unloadModule(mic);
  ASSERT_TRUE(test::waitUntil([&] { return !ac().virtualMicReady(); }));
}

}  // namespace
}  // namespace pellavo
