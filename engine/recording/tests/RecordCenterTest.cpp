// The recording control on real encoders and real take folders; only the
// broadcast, the clock of folder names and the engine hooks are the test's.

#include "engine/recording/RecordCenter.h"

#include "engine/frames/FrameStore.h"
#include "engine/compositor/Compositor.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/testing/Peers.h"
#include "platform/MediaClock.h"
#include "output/takes/TakeFormat.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/livedata/testing/DataStandIn.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellavo {
namespace {

using test::waitUntil;

class RecordCenterTest : public ::testing::Test {
 protected:
  RecordCenterTest() {
    n.output = &output;
    n.defaultFolder = [this] { return dir.filePath("Videolar/Pellavo"); };
    n.now = [] { return QDateTime(QDate(2026, 11, 26), QTime(16, 40)); };
    n.attachTake = [this](const std::shared_ptr<Take>&) {
      ++attached;
      return std::function<void()>([this] { ++detached; });
    };
  }
  void waitSaved(RecordCenter& center) {
    ASSERT_TRUE(waitUntil([&] { return !center.busy(); }));
  }

  // A broadcast's encoder: started, with no destination.
  static std::shared_ptr<LiveEncoder> broadcast() {
    auto encoder = LiveEncoder::create({{1280, 720, 30, 2500, 160}});
    EXPECT_TRUE(encoder->start({{}}, nullptr));
    return encoder;
  }

  QTemporaryDir dir;
  LiveOutput output;  // where the engine would find a take's own encoder
  RecordServices n;
  int attached = 0, detached = 0;
};

TEST_F(RecordCenterTest, OwnEncoderRecordsUntilStoppedAndKeepsTheLastTake) {
  RecordCenter center(n, Defaults::shared());
  QSignalSpy changes(&center, &RecordCenter::changed);
  center.startRecording();
  ASSERT_TRUE(center.isRecording()) << center.notice().value_or("").toStdString();
  EXPECT_FALSE(center.sharesLive());
  EXPECT_TRUE(center.startedAt());
  const QString folder = center.folder().value_or("");
  const QString name = localized("Kayıt") + " 2026-11-26 16.40";
  EXPECT_EQ(QFileInfo(folder).fileName(), name);
  EXPECT_EQ(QFileInfo(folder).dir().path(), dir.filePath("Videolar/Pellavo"));
  ASSERT_TRUE(output.recording());  // the engine feeds it from the next frame
  EXPECT_EQ(attached, 1);
  EXPECT_GE(changes.count(), 1);

  center.startRecording();  // already recording: nothing
  EXPECT_EQ(center.folder(), folder);

  center.stop();
  EXPECT_FALSE(center.isRecording());
  EXPECT_FALSE(output.recording());
  EXPECT_EQ(detached, 1);
  if (center.busy()) {
    center.startRecording();  // saving: nothing starts
    EXPECT_FALSE(center.isRecording());
  }
  waitSaved(center);
  // Stopped before any picture reached the program file: the take is kept
  // and says it is empty, but never offered as a finished recording (a take
  // with pictures is, in the end-to-end test).
  EXPECT_FALSE(center.lastTake());
  EXPECT_EQ(center.notice(), localized("Kayıt boş kaldı."));
  EXPECT_FALSE(center.folder());
  EXPECT_FALSE(Defaults::shared().string("record.last"));
  const auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(folder + "/take.json"));
  ASSERT_TRUE(manifest.ok());
  EXPECT_TRUE(manifest->finished);
  EXPECT_TRUE(manifest->empty);
  EXPECT_FALSE(manifest->program);
  // Nor after a restart, should the setting still name it.
  ASSERT_TRUE(writeSetting(Defaults::shared(), keys::recordLast, folder).ok());
  EXPECT_FALSE(RecordCenter(n, Defaults::shared()).lastTake());

  // Saved: the next start makes a new folder in the same minute.
  center.startRecording();
  ASSERT_TRUE(center.isRecording());
  EXPECT_EQ(QFileInfo(*center.folder()).fileName(), name + " (2)");
  center.stop();
  waitSaved(center);
}

// A take cut short (the studio killed) is repaired at the next start; when it
// is newer than the recording offered so far, it becomes the last recording,
// is said once, and is offered again after a restart.
TEST_F(RecordCenterTest, ATakeCutShortAndRepairedIsTheLastRecording) {
  if (!testing::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  QTemporaryDir media;
  // Fragments as a recording writes them, with no index at the end, as a kill leaves them.
  const QString fragments = media.filePath("program.mp4");
  const auto made = testing::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-c:v",
                 "libx264", "-pix_fmt", "yuv420p", "-g", "30", "-movflags", "frag_keyframe+empty_moov", fragments});
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  const auto writeTake = [&](const QString& folder, const QDateTime& created, bool finished, bool picture) {
    QDir().mkpath(folder);
    TakeFormat::Manifest m;
    m.app = QStringLiteral("Pellavo 1 (1)");
    m.title = QStringLiteral("Kayıt");
    m.created = m.wallStart = created;
    m.clockStart = 100;
    m.finished = finished;
    if (finished) {
      m.program = TakeFormat::Manifest::Program{};
      m.frames = 90;
    }
    ASSERT_TRUE(writeJsonFile(QDir(folder).filePath("take.json"), m.toJson()));
    QFile log(QDir(folder).filePath("log.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("{\"k\":\"frame\",\"s\":0,\"t\":100.5}\n{\"k\":\"frame\",\"s\":0,\"t\":100.53}\n{\"k\":\"fr");
    if (picture) ASSERT_TRUE(QFile::copy(fragments, QDir(folder).filePath("program.mp4")));
  };
  const QDateTime evening(QDate(2027, 1, 3), QTime(17, 51), Qt::UTC);
  const struct {
    const char* name;
    int lastMinutes;  // when the recording offered so far was made, from the cut one
    bool picture;     // the cut take's file reached the disk
    bool offered;
  } cases[] = {{"cut after the last recording", -30, true, true},
               {"cut before the last recording", 30, true, false},
               {"cut before its first picture", -30, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir base;
    n.defaultFolder = [&base] { return base.path(); };
    const QString last = base.filePath("Kayıt 2027-01-03 17.21");
    const QString cut = base.filePath("Kayıt 2027-01-03 17.51");
    writeTake(last, evening.addSecs(c.lastMinutes * 60), true, true);
    writeTake(cut, evening, false, c.picture);
    ASSERT_TRUE(writeSetting(Defaults::shared(), keys::recordLast, last).ok());

    RecordCenter center(n, Defaults::shared());
    ASSERT_EQ(center.lastTake(), last);
    center.repairInterrupted();
    ASSERT_TRUE(waitUntil([&] { return !center.repairing(); }));
    const auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(cut + "/take.json"));
    ASSERT_TRUE(manifest.ok());
    EXPECT_TRUE(manifest->repaired);
    EXPECT_EQ(center.lastTake(), c.offered ? cut : last);
    EXPECT_EQ(center.notice(), c.offered ? std::optional(localized("Son kayıt yarıda kesildi; onarıldı."))
                                         : std::nullopt);
    // After a restart, Edit Last Recording opens the same one, and nothing is said again.
    RecordCenter restarted(n, Defaults::shared());
    EXPECT_EQ(restarted.lastTake(), c.offered ? cut : last);
    restarted.repairInterrupted();
    EXPECT_FALSE(restarted.repairing());
    EXPECT_FALSE(restarted.notice());
  }
}

TEST_F(RecordCenterTest, SharesALiveBroadcastsEncoderAndLeavesItRunning) {
  auto live = broadcast();
  n.liveEncoder = [live] { return live; };
  n.liveTitle = [] { return QStringLiteral("Akşam yayını"); };
  RecordCenter center(n, Defaults::shared());
  center.startRecording();
  ASSERT_TRUE(center.isRecording());
  EXPECT_TRUE(center.sharesLive());
  EXPECT_TRUE(QFileInfo(*center.folder()).fileName().startsWith("Akşam yayını "));
  EXPECT_FALSE(output.recording());  // nothing encoded twice
  center.stop();
  waitSaved(center);
  EXPECT_FALSE(center.lastTake());  // nothing was encoded into it
  // The broadcast goes on: its encoder still encodes what comes.
  const int64_t before = live->encodedFrames();
  for (int i = 0; i < 3; ++i) live->pushVideo(PixelBuffer::make(1280, 720, PixelFormat::bgra), MediaClock::now() + i / 30.0);
  EXPECT_TRUE(waitUntil([&] { return live->encodedFrames() > before; }));
  live->close();
}

// A JSON source answering while a take records: the take's log holds a data
// line with the source's values.
TEST_F(RecordCenterTest, TakeLogsTheLiveValuesOfAnsweringSources) {
  testing::DataStandIn server;
  server.reply("/skor", {200, R"({"ev": 2, "takim": "Kartal"})"});
  DataSources store(dir.filePath(QStringLiteral("datasources.json")));
  store.init();
  store.add(DataSource{QUuid::createUuid(), QStringLiteral("mac"), server.url("/skor"), 5});
  ASSERT_TRUE(waitUntil([&store] { return store.live()->value(QStringLiteral("mac.takim")).has_value(); }));
  n.takeFeeds = [values = store.live()] { return liveDataTakeFeeds(values); };

  std::shared_ptr<Take> recorded;
  n.attachTake = [&recorded](const std::shared_ptr<Take>& take) {
    recorded = take;
    return std::function<void()>([] {});
  };
  RecordCenter center(n, Defaults::shared());
  center.startRecording();
  ASSERT_TRUE(recorded);
  recorded->handleProgramFrame(TakeProgramFrame{});
  const QString folder = *center.folder();
  center.stop();
  waitSaved(center);
  QFile log(folder + QStringLiteral("/log.jsonl"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  bool found = false;
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.value(QLatin1String("k")).toString() != QLatin1String("data")) continue;
    const QJsonObject data = o.value(QLatin1String("data")).toObject();
    found = data.value(QLatin1String("mac.ev")) == QJsonValue(2.0) &&
            data.value(QLatin1String("mac.takim")) == QJsonValue(QStringLiteral("Kartal"));
  }
  EXPECT_TRUE(found);
}

TEST_F(RecordCenterTest, StartForLive) {
  auto live = broadcast();
  {
    RecordCenter center(n, Defaults::shared());
    EXPECT_FALSE(center.startForLive(live, "Yayın", false));
    EXPECT_FALSE(center.isRecording());
    const auto folder = center.startForLive(live, "Yayın", true);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(center.sharesLive());
    EXPECT_EQ(center.folder(), folder);
    center.stop();
    waitSaved(center);
  }
  {
    // A recording with its own encoder carries on as it is.
    RecordCenter center(n, Defaults::shared());
    center.startRecording();
    ASSERT_TRUE(center.isRecording());
    EXPECT_EQ(center.startForLive(live, "Yayın", true), center.folder());
    EXPECT_FALSE(center.sharesLive());
    center.stop();
    waitSaved(center);
  }
  live->close();
}

TEST_F(RecordCenterTest, FailuresAreSaidAndLeaveItIdle) {
  {
    n.makeEncoder = [](std::vector<LiveEncoderSettings>) { return std::shared_ptr<LiveEncoder>(); };
    RecordCenter center(n, Defaults::shared());
    center.startRecording();
    EXPECT_FALSE(center.isRecording());
    EXPECT_FALSE(center.busy());
    EXPECT_EQ(center.notice(), localized("Kayıt başlatılamadı: kodlayıcı açılmadı."));
    EXPECT_EQ(attached, detached);  // no hook stays behind
    // The folder stays; the stopped take finishes it in the background.
    const QString manifest = dir.filePath("Videolar/Pellavo/" + localized("Kayıt") + " 2026-11-26 16.40/take.json");
    EXPECT_TRUE(waitUntil([&] {
      QFile file(manifest);
      return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"finished\": true");
    }));
  }
  {
    // The default folder is a file: the take folder cannot be made.
    RecordServices blocked = n;
    blocked.makeEncoder = nullptr;
    QFile file(dir.filePath("dosya"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    blocked.defaultFolder = [this] { return dir.filePath("dosya"); };
    RecordCenter center(blocked, Defaults::shared());
    center.startRecording();
    EXPECT_FALSE(center.isRecording());
    EXPECT_EQ(center.notice(), localized("Kayıt klasörü açılamadı."));
  }
}

TEST_F(RecordCenterTest, ChosenFolderThatCannotBeWrittenFallsBackWithANotice) {
  const QString chosen = dir.filePath("Yayınlar");
  n.chosenFolder = [chosen] { return chosen; };
  RecordCenter center(n, Defaults::shared());
  // Missing: the default folder, and the notice names the chosen one.
  EXPECT_EQ(QFileInfo(center.takeFolder("x")).dir().path(), dir.filePath("Videolar/Pellavo"));
  EXPECT_EQ(center.notice(), localized("\"%@\" klasörüne yazılamadı; kayıt Videolar › Pellavo'ya yapılıyor.", "Yayınlar"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  EXPECT_EQ(QFileInfo(center.takeFolder("x")).dir().path(), chosen);
  // The notice survives into the take that fell back, and a start clears an old one.
  ASSERT_TRUE(QDir().rmdir(chosen));
  center.startRecording();
  ASSERT_TRUE(center.isRecording());
  EXPECT_TRUE(center.notice());
  center.stop();
  waitSaved(center);
  ASSERT_TRUE(QDir().mkpath(chosen));
  center.startRecording();
  EXPECT_FALSE(center.notice());
  center.stop();
  waitSaved(center);
}

TEST(RecordCenterValues, EncoderSettingsAndEstimate) {
  struct Case {
    OutputResolution resolution;
    int fps;
    LiveEncoderSettings settings;
  };
  for (const Case& c : std::vector<Case>{{OutputResolution::hd, 30, {1920, 1080, 30, 16000, 160}},
                                         {OutputResolution::qhd, 30, {2560, 1440, 30, 24000, 160}},
                                         {OutputResolution::hd, 60, {1920, 1080, 60, 24000, 160}},
                                         {OutputResolution::qhd, 60, {2560, 1440, 60, 36000, 160}},
                                         {OutputResolution::uhd, 60, {3840, 2160, 60, 67500, 160}}})
    EXPECT_EQ(recordingEncoderSettings(c.resolution, c.fps), c.settings) << c.fps;

  RecordServices n;
  RecordCenter center(n, Defaults::shared());
  center.setKeepSources(false);
  EXPECT_EQ(Defaults::shared().boolean("record.sources"), false);
  EXPECT_EQ(center.estimatedBytesPerHour(), 7'286'400'000);
}

TEST(RecordCenterValues, ProbeWritable) {
  QTemporaryDir dir;
  EXPECT_TRUE(probeWritable(dir.path()));
  EXPECT_FALSE(probeWritable(dir.filePath("yok")));
  QFile file(dir.filePath("f"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_FALSE(probeWritable(file.fileName()));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"f"});
}

// The stop comes while a frame is on its way: the take has logged it and the
// engine has not yet handed it to the encoder. Every frame of the log is in
// the program file all the same, with the recording's own encoder and with a
// broadcast's. The engine is ticked by hand, each frame once the one before
// it is encoded, so that no frame is skipped for a busy machine.
TEST(RecordCenterStop, EveryFrameTheTakeLoggedReachesItsFile) {
  if (!testing::haveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "broadcast's encoder" : "own encoder");
    QTemporaryDir dir;
    // The encoders the engine feeds, which the broadcast and the recording set.
    LiveOutput output;
    FrameStore store;
    Compositor::Options options;
    options.output = &output;
    options.store = &store;
    Compositor engine(std::move(options));
    CompositorState state;
    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = QStringLiteral("durdurma");
    scene.layers = {Layer::make(QStringLiteral("kutu"), LayerKind::Shape{ShapeStyle{RGBA{0.9, 0.3, 0.1, 1}, std::nullopt}},
                                NRect{0.2, 0.2, 0.4, 0.4})};
    state.program = scene;
    state.renderPreview = false;
    engine.setState(state);

    // Sorted after the take's own key, so the take has logged the frame it holds.
    std::mutex lock;
    std::condition_variable changed;
    bool hold = false, holding = false, released = false;
    engine.subscribe(QStringLiteral("~hold"), [&](const ProgramFrame&) {
      std::unique_lock guard(lock);
      if (!hold) return;
      holding = true;
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    });
    // The take is let go where the stop detaches it: before the engine hands
    // the held frame on, or after, as the stop's order has it.
    RecordServices n;
    n.output = &output;
    n.defaultFolder = [&dir] { return dir.filePath("Pellavo"); };
    n.attachTake = [&](const std::shared_ptr<Take>& take) {
      auto detach = attachTakeToStudio(take, [&engine] { return &engine; }, &store);
      return std::function<void()>([&, detach] {
        {
          std::lock_guard guard(lock);
          released = true;
        }
        changed.notify_all();
        detach();
      });
    };
    std::shared_ptr<LiveEncoder> broadcast;
    if (live) {
      broadcast = LiveEncoder::create({{1280, 720, 30, 2500, 160}});
      ASSERT_TRUE(broadcast->start({{}}, nullptr));
      output.setEncoder(broadcast);
      n.liveEncoder = [broadcast] { return broadcast; };
    }
    RecordCenter center(n, Defaults::shared());
    center.setKeepSources(false);
    center.startRecording();
    ASSERT_TRUE(center.isRecording()) << center.notice().value_or("").toStdString();
    const QString folder = *center.folder();
    const std::shared_ptr<LiveEncoder> encoder = live ? broadcast : output.recording();
    ASSERT_TRUE(encoder);

    constexpr int kFrames = 12;
    std::atomic<bool> encodedEach{true};
    std::thread ticks([&] {
      for (int i = 0; i < kFrames; ++i) {
        engine.tickOnce();
        if (!waitUntil([&] { return encoder->encodedFrames() > i; }, 30)) encodedEach = false;
      }
      {
        std::lock_guard guard(lock);
        hold = true;
      }
      engine.tickOnce();  // held until the stop lets the take go
    });
    {
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return holding; });
    }
    center.stop();
    ticks.join();
    engine.unsubscribe(QStringLiteral("~hold"));
    ASSERT_TRUE(waitUntil([&] { return !center.busy(); }));
    output.setEncoder(nullptr);
    if (broadcast) broadcast->close();
    EXPECT_TRUE(encodedEach.load());

    QFile log(folder + "/log.jsonl");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int64_t logged = 0;
    for (const QByteArray& line : log.readAll().split('\n'))
      if (QJsonDocument::fromJson(line).object().value("k").toString() == QLatin1String("frame")) ++logged;
    const auto counted = testing::runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                                       folder + "/program.mp4"});
    ASSERT_EQ(counted.exitCode, 0) << counted.err.constData();
    const auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(folder + "/take.json"));
    ASSERT_TRUE(manifest.ok());
    EXPECT_EQ(logged, kFrames + 1);
    EXPECT_EQ(counted.out.trimmed().toLongLong(), logged);
    EXPECT_EQ(manifest->frames, logged);
  }
}

class RecordCenterSources : public test::SwitcherTest {};

// Each source is named by the first layer that shows it, across scenes in order.
TEST_F(RecordCenterSources, NamesComeFromTheFirstLayerOfEachSource) {
  Layer a = test::sourceLayer("cam-a");
  a.name = "Yüz";
  Layer a2 = test::sourceLayer("cam-a");
  a2.name = "Yakın";
  Layer b = test::sourceLayer("screen:1");
  b.name = "Ekranım";
  writeScenes({test::makeScene("Bir", {a, test::textLayer("merhaba")}), test::makeScene("İki", {a2, b})});
  Switcher& sw = start();
  RecordServices n;
  RecordCenter center(n, Defaults::shared());
  EXPECT_TRUE(center.sourceNames().empty());
  center.setSwitcher(&sw);
  EXPECT_EQ(center.sourceNames(), (std::map<QString, QString>{{"cam-a", "Yüz"}, {"screen:1", "Ekranım"}}));
}

}  // namespace
}  // namespace pellavo
