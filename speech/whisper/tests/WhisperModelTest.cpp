// The speech model manager with a scripted engine and a fake media clock, and
// the studio's engine loading a tiny model.

#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "speech/whisper/tests/ModelFixture.h"


#include "platform/MediaClock.h"
#include "platform/StudioTasks.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/ChildRun.h"
#include "test/support/FinishTask.h"
#include "test/support/OversizedServer.h"
#include "test/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace pellavo {
namespace {
using hubtest::modelFolderWith;
using test::waitUntil;
using Phase = WhisperModel::Phase;

// Where a marker says the model is and on which compute choice, and that it
// records every model file.
std::optional<std::pair<QString, bool>> markerPlace(const std::optional<WhisperModel::Marker>& m) {
  // No marker gives no pair, so a test comparing with a folder and a choice fails on the
  // comparison rather than on a dereference.
  if (!m) return std::nullopt;
  // The file count is checked here in passing, so this helper suits markers written by a
  // preparation run. The ones the tests write by hand carry no file list and would fail it.
  EXPECT_EQ(m->files.size(), whisperModelFiles().size());
  return std::pair{m->folder, m->gpu};
}

// An engine with no hub to fetch from.
HubAccess nowhere() {
  // The endpoint is cleared explicitly, whatever a default HubAccess holds. The test that builds
  // the studio's engine on it relies on that engine then reporting itself unavailable.
  HubAccess a;
  a.endpoint.clear();
  return a;
}

// Builds the failure the scripted steps return. A Result is made from a Failure directly, so the
// lambdas can return this as it is, and its text is what the manager has to quote.
Failure engineError(const QString& text) {
  Failure f;
  f.message = text;
  f.code = QStringLiteral("scripted");
  return f;
}

// Creates the parent folders first, since markers lie in a support folder that may not exist yet.
// An existing file is truncated. A folder that could not be made shows up as a failed open, so
// false covers both. The file is closed on return, so the caller can read it back at once.
bool writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Drops whichever file whisperModelFiles() lists last, so the folder is exactly one file short. If
// that list's order changes, the missing file changes with it.
std::vector<QString> allButTheWeights() {
  std::vector<QString> files = whisperModelFiles();
  files.pop_back();
  return files;
}

// Stands in for the speech engine with three scripts, for downloads, loads and self-tests, and
// records what it was asked. The manager calls it from worker threads while the test looks on, so
// a script entry is picked under the lock and run after the lock is released. Empty loads or tests
// mean success, but downloads must have an entry before a download is asked for, or at() throws.
class ScriptedEngine final : public WhisperEngine {
 public:
  bool isAvailable = true;
  // Each call takes the next entry; the last one repeats.
  std::vector<std::function<Result<QString>(const std::function<void(int64_t, int64_t)>&, const CancelFlag&)>> downloads;
  // Consulted for verbose loads only, the ones by which preparation tries a compute choice.
  std::vector<std::function<Result<void>(const WhisperLoadConfig&)>> loads;
  // The argument tells an entry whether the latest verbose load used the alternate compute choice.
  std::vector<std::function<Result<void>(bool)>> tests;
  std::mutex lock;
  // Holds verbose loads only, in call order. Its size is also the position in loads, so recording
  // another kind of load here would shift the script.
  std::vector<WhisperLoadConfig> loadConfigs;
  std::vector<WhisperOptions> options;
  // Gets one entry for each transcribe call, and its size gives the position in tests.
  std::vector<bool> testAlternates;
  int downloadCalls = 0;

  bool available() const override { return isAvailable; }
  Result<QString> download(const QString&, const QString&, const std::function<void(int64_t, int64_t)>& progress,
                           const CancelFlag& cancel) override {
    // The entry is copied out and called after the lock is gone. A hanging download run under the
    // lock would block load, setLog and emitLog until it was given up on.
    std::function<Result<QString>(const std::function<void(int64_t, int64_t)>&, const CancelFlag&)> f;
    {
      std::lock_guard g(lock);
      // The position is clamped to the last entry: with two entries, calls 0, 1, 2 and 3 take
      // entries 0, 1, 1 and 1. The count goes up after the lookup, so the first call takes entry
      // 0.
      f = downloads.at(std::min<size_t>(size_t(downloadCalls), downloads.size() - 1));
      ++downloadCalls;
    }
    return f(progress, cancel);
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString&, const WhisperLoadConfig& config) override {
    std::function<Result<void>(const WhisperLoadConfig&)> f;
    {
      std::lock_guard g(lock);
      // Loads for the self-test and transcription (verbose off) always succeed here.
      if (!config.verbose) return std::make_shared<WhisperLoaded>();
      // loadConfigs is looked at before this load is added to it, so its size is the number of
      // earlier verbose loads. With two entries the first load takes entry 0 and the second entry
      // 1.
      f = loads.empty() ? nullptr : loads.at(std::min(loadConfigs.size(), loads.size() - 1));
      loadConfigs.push_back(config);
    }
    if (f) {
      auto r = f(config);
      // The configuration is already recorded by now, so a failed load still counts as a call and
      // the next one moves on in the script.
      if (!r) return r.failure();
    }
    return std::make_shared<WhisperLoaded>();
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& samples,
                                              const WhisperOptions& o,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    std::function<Result<void>(bool)> f;
    bool alternate = false;
    {
      std::lock_guard g(lock);
      options.push_back(o);
      // The self-test's own load is not verbose and so not recorded, which is why the compute
      // choice is read from the last verbose load before it.
      alternate = !loadConfigs.empty() && loadConfigs.back().alternate;
      testAlternates.push_back(alternate);
      // This call was added to testAlternates just above, so its position is the size less one:
      // the first call has size 1 and takes entry 0.
      if (!tests.empty()) f = tests.at(std::min(testAlternates.size() - 1, tests.size() - 1));
    }
    // The self-test is recognised by Turkish without word times, and 16000 samples are one second
    // at 16 kHz. The check comes before the script, so audio of another length fails the
    // preparation even where the script says the test passes.
    if (samples.size() != 16000 && o.language == QLatin1String("tr") && !o.wordTimestamps)
      return engineError(QStringLiteral("self-test audio is not one second"));
    if (f) {
      auto r = f(alternate);
      if (!r) return r.failure();
    }
    // An empty word list is a success: the preparation tests pass with it, so the self-test
    // depends on the call not failing and not on words being heard.
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)> log) override {
    std::lock_guard g(lock);
    logger = std::move(log);
  }
  // Plays a line of the engine's log to whoever set a sink. The sink is copied under the lock and
  // called outside it, because the mutex is not recursive and a sink that called back into this
  // engine would deadlock. Without a sink the line is dropped.
  void emitLog(const QString& line) {
    std::function<void(const QString&)> l;
    {
      std::lock_guard g(lock);
      l = logger;
    }
    if (l) l(line);
  }

 private:
  // Guarded by lock, since the manager may set it while a test emits a line.
  std::function<void(const QString&)> logger;
};

// A download that waits until it is given up on.
Result<QString> hangingDownload(const std::function<void(int64_t, int64_t)>&, const CancelFlag& cancel) {
  while (!cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Reached only after the flag is set. No progress is ever reported, so in the tests using this
  // the progress comes from the test itself or not at all.
  return engineError(QStringLiteral("given up"));
}

// Adds the scripted engine to the shared fixture. The engine belongs to the fixture and not to the
// model, so its scripts and call counts carry on when make() is called again for a second model.
struct Fixture : whispertest::ModelFixture {
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  QString complete(const QString& name) { return modelFolderWith(dir.filePath(name), whisperModelFiles()); }
  WhisperModel& make() { return ModelFixture::make(engine); }
};

// Checks the state a new model begins with and the static usable(), which needs both a marker and
// the switch not turned off.
TEST(WhisperModel, StartsFromTheMarkerAndTheSwitch) {
  Fixture f;
  EXPECT_EQ(f.make().state().phase, Phase::missing);
  // On unless the user turned it off: a ready model is used everywhere.
  EXPECT_TRUE(f.model->enabled());
  EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support()));
  // The marker alone decides: nothing is put at /x, yet the model made next is ready. It is
  // written between the two make() calls so that the second model is the one that finds it.
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(*f.defaults, f.support()), R"({"folder":"/x","gpu":true})"));
  EXPECT_EQ(f.make().state().phase, Phase::ready);
  EXPECT_TRUE(f.model->enabled());
  EXPECT_TRUE(WhisperModel::usable(*f.defaults, f.support()));
  (void)f.defaults->set(QStringLiteral("transcribe.whisper"), false);
  // The marker is still there, so this false comes from the switch alone.
  EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support()));
}

// Covers the decoding of a marker's bytes first, then how the marker, the chosen variant and the
// chosen folder decide where the model is looked for.
TEST(WhisperModel, ReadsMarkers) {
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<WhisperModel::Marker> expected;
  };
  // Used twice: as a decoding case, and below as a marker whose text, taken whole as a path, names
  // no folder.
  const QByteArray noGpu = R"({"folder":"/m"})";
  const std::vector<Case> cases = {
      {"json", R"({"folder":"/m","gpu":true})", WhisperModel::Marker{QStringLiteral("/m"), true, {}, {}}},
      {"json with the weights' digest", R"({"digest":"ab12","folder":"/m","gpu":false})",
       WhisperModel::Marker{QStringLiteral("/m"), false, QStringLiteral("ab12"), {}}},
      {"plain path, kept as it is", " /models/x \n", WhisperModel::Marker{QStringLiteral(" /models/x \n"), false, {}, {}}},
      {"empty", "", std::nullopt},
      {"json without gpu reads as text", noGpu, WhisperModel::Marker{QString::fromUtf8(noGpu), false, {}, {}}},
      {"gpu of another kind", R"({"folder":"/m","gpu":"yes"})",
       WhisperModel::Marker{QStringLiteral(R"({"folder":"/m","gpu":"yes"})"), false, {}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(WhisperModel::decodeMarker(c.bytes), c.expected) << c.name;

  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  EXPECT_FALSE(WhisperModel::readMarker(defaults, dir.path()));
  // A marker naming no existing folder falls back to the download location.
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(defaults, dir.path()), noGpu));
  // Without gpu the JSON is read as a plain path, the literal text with its braces. No such folder
  // exists, so the download location is used.
  EXPECT_EQ(WhisperModel::modelFolder(defaults, dir.path()), WhisperModel::downloadFolder(defaults, dir.path()));
  // The slash of openai/whisper-base becomes an underscore, which keeps the variant one folder
  // deep under models.
  EXPECT_EQ(WhisperModel::downloadFolder(defaults, dir.path()), dir.filePath(QStringLiteral("models/openai_whisper-base")));
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(defaults, dir.path()),
                         QJsonDocument(QJsonObject{{"folder", dir.path()}, {"gpu", false}}).toJson()));
  // The marker now names a folder that exists, so it wins over the download location.
  EXPECT_EQ(WhisperModel::modelFolder(defaults, dir.path()), dir.path());

  // Each variant has its own marker and folder; a folder the user chose holds the files itself.
  (void)defaults.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("openai/whisper-tiny"));
  EXPECT_EQ(QFileInfo(WhisperModel::markerURL(defaults, dir.path())).fileName(), QStringLiteral("hazir-openai_whisper-tiny"));
  // The marker written above belongs to whisper-base, so after the change of variant there is none
  // to read.
  EXPECT_FALSE(WhisperModel::readMarker(defaults, dir.path()));
  (void)defaults.set(QStringLiteral("transcribe.whisper.folder"), dir.filePath(QStringLiteral("mine/")));
  // The trailing slash is dropped and no folder for the variant is added below the chosen one.
  EXPECT_EQ(WhisperModel::downloadFolder(defaults, dir.path()), dir.filePath(QStringLiteral("mine")));
  // A name that is no hub repository reads as the default.
  (void)defaults.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("../../etc"));
  EXPECT_EQ(WhisperModel::variant(defaults), WhisperModel::defaultVariant);
}

// A file listing announced past its limit and never sent: refused without waiting for it.
// Each use's model and the reason shown for it, from the ready markers, the
// user's choices and the live measurement.
TEST(WhisperModel, EachUseGetsItsModelAndTheReasonForIt) {
  const QString tiny = QStringLiteral("openai/whisper-tiny"), base = QStringLiteral("openai/whisper-base"),
                small = QStringLiteral("openai/whisper-small");
  // A run is the model, its share of one core and its delay in seconds. Here small's 0.84 is what
  // rules it out, and the expected reason quotes it as 84 %.
  const WhisperLiveMeasure smallTooSlow{{{small, 0.84, 0.9}, {base, 0.35, 0.5}, {tiny, 0.2, 0.3}}};
  // Small's share of 0.5 would pass, as the 0.55 of smallFits does. Its delay of 2.3 s is what
  // rules it out, so the reason has to quote seconds and not a percentage.
  const WhisperLiveMeasure smallLate{{{small, 0.5, 2.3}, {base, 0.3, 0.6}}};
  const WhisperLiveMeasure smallFits{{{small, 0.55, 1.2}, {base, 0.3, 0.6}}};
  // Neither passes, so live falls to the smaller, tiny, while the reason names base and its 90 %:
  // the explanation concerns the better model that was given up.
  const WhisperLiveMeasure noneFits{{{base, 0.9, 2.0}, {tiny, 0.7, 1.6}}};
  const WhisperLiveMeasure baseAloneFits{{{base, 0.3, 0.6}}};
  // A share above one core is allowed and shown as it is: 1.35 reads as 135 %.
  const WhisperLiveMeasure smallAloneTooSlow{{{small, 1.35, 1.2}}};
  // Joins the chosen model's name to why a better one was not taken, in the two-part form the
  // interface uses.
  auto slow = [](const char* name, const QString& why) { return localized("%@ · %@", name, why); };
  const QString yours = localized("%@ · senin seçimin", "whisper-small");
  struct Case {
    const char* name;
    QStringList ready;
    // No value means never measured, which differs from a measurement in which nothing fits: the
    // first keeps live at base, the second sends it to the smallest model measured.
    std::optional<WhisperLiveMeasure> measure;
    // The shared setting applies to both uses, and a use's own setting goes before it. An empty
    // string leaves the choice to the studio.
    QString shared, fileOwn, liveOwn;  // the user's settings
    // A choice is written as the variant, the reason shown, whether the user made it, and whether
    // the model is ready. A user's choice stays even when it is not ready, as with small set by
    // the older setting and only base downloaded: true, then false.
    WhisperChoice file, live;
  };
  // The file model is the largest ready one, while live also depends on the measurement. In the
  // case of the deleted model, smallFits favours small but only tiny and base are ready, so live
  // returns to base as not yet measured, although the measurement has a run for base. The reasons
  // are compared as localized text, so the table holds in any running language.
  const std::vector<Case> cases = {
      {"nothing downloaded: the first download for both", {}, {}, {}, {}, {},
       {base, localized("%@ · indirilmedi", "whisper-base"), false, false}, {base, localized("%@ · indirilmedi", "whisper-base"), false, false}},
      {"tiny and base", {tiny, base}, {}, {}, {}, {},
       {base, localized("%@ · hazır olanların en iyisi", "whisper-base"), false, true}, {base, localized("%@ · henüz ölçülmedi", "whisper-base"), false, true}},
      {"small too, not measured: live stays at base", {tiny, base, small}, {}, {}, {}, {},
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true}, {base, localized("%@ · henüz ölçülmedi", "whisper-base"), false, true}},
      {"small measured too slow", {tiny, base, small}, smallTooSlow, {}, {}, {},
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true},
       {base, slow("whisper-base", localized("%@ burada fazla yavaş (çekirdek payı %%%lld)", "small", 84)), false, true}},
      {"small measured too late", {base, small}, smallLate, {}, {}, {},
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true},
       {base, slow("whisper-base", localized("%@ burada fazla yavaş (%.1f sn gecikme)", "small", 2.3)), false, true}},
      {"small measured to fit", {base, small}, smallFits, {}, {}, {},
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true}, {small, localized("%@ · bu bilgisayara uygun", "whisper-small"), false, true}},
      {"none fits: the smallest measured", {tiny, base}, noneFits, {}, {}, {},
       {base, localized("%@ · hazır olanların en iyisi", "whisper-base"), false, true},
       {tiny, slow("whisper-tiny", localized("%@ burada fazla yavaş (çekirdek payı %%%lld)", "base", 90)), false, true}},
      {"the measured model deleted since", {tiny, base}, smallFits, {}, {}, {},
       {base, localized("%@ · hazır olanların en iyisi", "whisper-base"), false, true}, {base, localized("%@ · henüz ölçülmedi", "whisper-base"), false, true}},
      {"one model here, measured to fit", {base}, baseAloneFits, {}, {}, {},
       {base, localized("%@ · hazır olanların en iyisi", "whisper-base"), false, true},
       {base, localized("%@ · bu bilgisayara uygun", "whisper-base"), false, true}},
      {"one model here, measured too slow: the figure without a second name", {small}, smallAloneTooSlow, {}, {}, {},
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true},
       {small, slow("whisper-small", localized("burada fazla yavaş (çekirdek payı %%%lld)", 135)), false, true}},
      {"the user's live model measured: the verdict beside the choice", {base, small}, smallAloneTooSlow, {}, {}, small,
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true},
       {small, localized("%@ · %@", yours, localized("burada fazla yavaş (çekirdek payı %%%lld)", 135)), true, true}},
      {"the user's live model measured to fit", {base, small}, smallFits, {}, {}, small,
       {small, localized("%@ · hazır olanların en iyisi", "whisper-small"), false, true},
       {small, localized("%@ · %@", yours, localized("bu bilgisayara uygun")), true, true}},
      {"the user's own choices stay", {tiny, base, small}, smallFits, {}, tiny, base,
       {tiny, localized("%@ · senin seçimin", "whisper-tiny"), true, true}, {base, localized("%@ · %@", localized("%@ · senin seçimin", "whisper-base"), localized("bu bilgisayara uygun")), true, true}},
      {"the one setting of older versions names both", {base}, smallFits, small, {}, {},
       {small, localized("%@ · senin seçimin", "whisper-small"), true, false},
       {small, localized("%@ · %@", yours, localized("bu bilgisayara uygun")), true, false}},
      {"a ready model's 8-bit form is ready with it", {base, small}, {}, {}, small + "+8bit", {},
       {small + "+8bit", localized("%@ · senin seçimin", localized("%@ · 8-bit", "whisper-small")), true, true},
       {base, localized("%@ · henüz ölçülmedi", "whisper-base"), false, true}},
      {"the 8-bit form of a model not downloaded", {base}, {}, {}, tiny + "+8bit", {},
       {tiny + "+8bit", localized("%@ · senin seçimin", localized("%@ · 8-bit", "whisper-tiny")), true, false},
       {base, localized("%@ · henüz ölçülmedi", "whisper-base"), false, true}},
  };
  // Fresh settings and a fresh support folder for each case, so that no marker or choice of one
  // case reaches the next.
  for (const Case& c : cases) {
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
    const QString support = dir.filePath(QStringLiteral("Whisper"));
    for (const QString& name : c.ready)
      ASSERT_TRUE(writeBytes(WhisperModel::markerURL(support, name), R"({"folder":"/m","gpu":false})"));
    // Stored only when the case has one, so that the reading below can also be checked to give
    // nothing.
    if (c.measure) WhisperModel::storeLiveMeasure(defaults, *c.measure);
    (void)defaults.set(QStringLiteral("transcribe.whisper.model"), c.shared);
    // An empty string is passed on for cases without a choice, and must read as none rather than
    // as a model without a name.
    WhisperModel::choose(defaults, WhisperUse::file, c.fileOwn);
    WhisperModel::choose(defaults, WhisperUse::live, c.liveOwn);
    EXPECT_EQ(WhisperModel::choice(defaults, support, WhisperUse::file), c.file) << c.name;
    EXPECT_EQ(WhisperModel::choice(defaults, support, WhisperUse::live), c.live) << c.name;
    // The measurement has to come back from the settings exactly as it was stored, fractions
    // included.
    EXPECT_EQ(WhisperModel::readLiveMeasure(defaults), c.measure) << c.name;
    // The switch was never turned off here, so usable comes down to whether the file model is
    // ready.
    EXPECT_EQ(WhisperModel::usable(defaults, support, WhisperUse::file), c.file.ready) << c.name;
  }
  // These sentences are spelt out in English, so they can hold only when the program runs in it.
  // They catch a wrong translation or number format, which the table cannot, as it builds its
  // expected text through localized() too.
  if (runningLanguage() == QLatin1String("en")) {
    EXPECT_EQ(WhisperModel::liveChoiceFrom(smallTooSlow).reason, "whisper-base · small is too slow here (84 % of a core)");
    EXPECT_EQ(WhisperModel::liveChoiceFrom(smallFits).reason, "whisper-small · fits this computer");
    EXPECT_EQ(WhisperModel::liveChoiceFrom(smallAloneTooSlow).reason, "whisper-small · too slow here (135 % of a core)");
  }
}

// A measurement kept from an older live path says nothing of what the live
// captions cost now: it reads as none, so that the models are measured again,
// and a small measured too slow before is not kept off for good.
TEST(WhisperModel, AMeasurementOfAnOlderLivePathIsMadeAgain) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  // The stored object below holds nothing besides these runs. The figures are complete and
  // readable, so reading none shows that the form of the object is refused and not its contents.
  const QJsonArray runs{QJsonObject{{QStringLiteral("model"), QStringLiteral("openai/whisper-small")},
                                    {QStringLiteral("cpu"), 1.35},
                                    {QStringLiteral("latency"), 1.2}}};
  ASSERT_TRUE(defaults.set(QStringLiteral("transcribe.whisper.liveMeasure"), QJsonObject{{QStringLiteral("runs"), runs}}));
  EXPECT_EQ(WhisperModel::readLiveMeasure(defaults), std::nullopt);
  // The same model with new figures: once storeLiveMeasure has written them they are read back, so
  // the refusal above is not tied to the model's name.
  const WhisperLiveMeasure now{{{QStringLiteral("openai/whisper-small"), 0.5, 1.7}}};
  WhisperModel::storeLiveMeasure(defaults, now);
  EXPECT_EQ(WhisperModel::readLiveMeasure(defaults), now);
}

// A file's language is told by the largest ready model up to whisper-small,
// whichever the user chose for the words; a larger chosen one tells it itself.
TEST(WhisperModel, TheLanguageIsToldByTheBestReadyModel) {
  const QString tiny = QStringLiteral("openai/whisper-tiny"), base = QStringLiteral("openai/whisper-base"),
                small = QStringLiteral("openai/whisper-small"), turbo = QStringLiteral("openai/whisper-large-v3-turbo");
  struct Case {
    const char* name;
    QStringList ready;
    QString fileOwn;
    QString detects;
  };
  // The chosen model is outdone by a larger ready one only up to small. With base chosen and small
  // ready, small tells the language; with turbo chosen, turbo keeps the task although small is
  // ready. Small's 8-bit form counts as small and is kept in that form. With nothing ready the
  // default, base, is named.
  const Case cases[] = {
      {"base chosen, small ready", {base, small}, base, small},
      {"base chosen, only tiny beside it", {tiny, base}, base, base},
      {"turbo chosen and ready", {base, small, turbo}, turbo, turbo},
      {"small's 8-bit form chosen", {small}, small + "+8bit", small + "+8bit"},
      {"nothing ready", {}, {}, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
    const QString support = dir.filePath(QStringLiteral("Whisper"));
    for (const QString& name : c.ready)
      ASSERT_TRUE(writeBytes(WhisperModel::markerURL(support, name), R"({"folder":"/m","gpu":false})"));
    WhisperModel::choose(defaults, WhisperUse::file, c.fileOwn);
    EXPECT_EQ(WhisperModel::detectionVariant(defaults, support), c.detects);
  }
}

// The key of a file's words follows the file model, its weights and the language.
TEST(WhisperModel, TheTextKeyNamesTheFileModelItsWeightsAndTheLanguage) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  const QString support = dir.filePath(QStringLiteral("Whisper"));
  // No model is ready yet, so there is no key to keep words under.
  EXPECT_EQ(WhisperModel::textKey(defaults, support, QStringLiteral("tr_TR")), std::nullopt);
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(support, QStringLiteral("openai/whisper-base")),
                         R"({"digest":"0123456789abcdef0123","folder":"/m","gpu":false})"));
  const auto baseKey = WhisperModel::textKey(defaults, support, QStringLiteral("tr_TR"));
  // The digest of 20 characters is cut to its first 16, the locale tr_TR to its language tr. The
  // engine version closes the key, so raising kWhisperEngineVersion changes it and words kept
  // under the old key no longer match.
  EXPECT_EQ(baseKey, QStringLiteral("whisper:openai/whisper-base@0123456789abcdef:tr:e%1").arg(kWhisperEngineVersion));
  EXPECT_NE(WhisperModel::textKey(defaults, support, QStringLiteral("en_US")), baseKey);
  EXPECT_EQ(whisperTextKeyLanguage(*baseKey), QStringLiteral("tr"));
  // A larger model downloaded becomes the file model, with its own key.
  const QString weights = dir.filePath(QStringLiteral("small"));
  // The marker written next has no digest, so the key has to come from the weights on disk. Their
  // content is seven bytes long, which goes with the s7 in the keys expected below; change the
  // text and those expectations change too.
  ASSERT_TRUE(writeBytes(QDir(weights).filePath(QStringLiteral("model.safetensors")), "weights"));
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(support, QStringLiteral("openai/whisper-small")),
                         QJsonDocument(QJsonObject{{"folder", weights}, {"gpu", false}}).toJson()));
  // The studio hears Turkish with its 8-bit form.
  const auto smallKey = WhisperModel::textKey(defaults, support, QStringLiteral("tr_TR"));
  ASSERT_TRUE(smallKey);
  EXPECT_TRUE(smallKey->startsWith(QStringLiteral("whisper:openai/whisper-small+8bit@s7t"))) << smallKey->toStdString();
  // The +8bit ending belongs to the key and not to the folder: both forms are read from the same
  // files.
  EXPECT_EQ(WhisperModel::modelFolder(defaults, support, WhisperUse::file), weights);
  // Its float form, the user's choice, reads the same folder; its words have
  // a key of their own that still tells their language.
  WhisperModel::choose(defaults, WhisperUse::file, QStringLiteral("openai/whisper-small"));
  const auto floatKey = WhisperModel::textKey(defaults, support, QStringLiteral("tr_TR"));
  ASSERT_TRUE(floatKey);
  // The two forms may hear different words, so words heard by one must not be taken for the
  // other's although the weights are the same.
  EXPECT_NE(*floatKey, *smallKey);
  EXPECT_TRUE(floatKey->startsWith(QStringLiteral("whisper:openai/whisper-small@s7t"))) << floatKey->toStdString();
  EXPECT_EQ(whisperTextKeyLanguage(*floatKey), QStringLiteral("tr"));
  EXPECT_EQ(WhisperModel::modelFolder(defaults, support, WhisperUse::file), weights);
  // Clears the user's choice, so the next check depends on the switch and not on a model picked
  // above.
  WhisperModel::choose(defaults, WhisperUse::file, QString());
  // Turned off by the user: no key, so nothing counts as Whisper's words.
  (void)defaults.set(QStringLiteral("transcribe.whisper"), false);
  EXPECT_EQ(WhisperModel::textKey(defaults, support, QStringLiteral("tr_TR")), std::nullopt);
}

// The studio's own file model runs in 8 bits only for the models and
// languages whose 8-bit form hears as well as the float one; the user's
// choice of a form is kept whatever the language.
TEST(WhisperModel, TheFileModelsFormFollowsTheLanguageUnlessTheUserChoseOne) {
  // The rows vary the model, the language and the user's choice. Turkish is heard in 8 bits with
  // small but in float with base, and German in float even with small. Without a locale the float
  // form is used. The last two rows show that a form the user picked is kept where the studio
  // would have taken the other.
  struct Case {
    const char* ready;   // the one model downloaded
    const char* chosen;  // the user's file model, "" for the studio's choice
    const char* locale;
    const char* heardWith;
  } cases[] = {
      {"openai/whisper-small", "", "en_US", "openai/whisper-small+8bit"},
      {"openai/whisper-small", "", "tr_TR", "openai/whisper-small+8bit"},
      {"openai/whisper-small", "", "de_DE", "openai/whisper-small"},
      {"openai/whisper-base", "", "en_GB", "openai/whisper-base+8bit"},
      {"openai/whisper-base", "", "tr_TR", "openai/whisper-base"},
      {"openai/whisper-tiny", "", "en_US", "openai/whisper-tiny"},
      {"openai/whisper-small", "", "", "openai/whisper-small"},
      {"openai/whisper-small", "openai/whisper-small", "en_US", "openai/whisper-small"},
      {"openai/whisper-base", "openai/whisper-base+8bit", "tr_TR", "openai/whisper-base+8bit"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
    const QString support = dir.filePath(QStringLiteral("Whisper"));
    ASSERT_TRUE(writeBytes(WhisperModel::markerURL(support, QString::fromLatin1(c.ready)),
                           R"({"digest":"0123456789abcdef0123","folder":"/m","gpu":false})"));
    // An empty string leaves the choice to the studio, and only then may the language change the
    // form.
    WhisperModel::choose(defaults, WhisperUse::file, QString::fromLatin1(c.chosen));
    const QString locale = QString::fromLatin1(c.locale);
    EXPECT_EQ(WhisperModel::fileVariantFor(defaults, support, locale), QString::fromLatin1(c.heardWith))
        << c.ready << " " << c.chosen << " " << c.locale;
    // The words are kept under the key of the form that heard them.
    const auto key = WhisperModel::textKey(defaults, support, locale);
    ASSERT_TRUE(key);
    // The @ after the name matters: without it the prefix for whisper-small would also match a key
    // of whisper-small+8bit.
    EXPECT_TRUE(key->startsWith(QStringLiteral("whisper:%1@").arg(QString::fromLatin1(c.heardWith))))
        << key->toStdString();
  }
}

TEST(WhisperModel, ADownloadAnnouncedPastItsLimitIsRefusedBeforeItIsRead) {
  // Announces 64 MiB, which is 64 shifted left by 20 bits, or 67108864 bytes.
  test::OversizedServer held(int64_t(64) << 20);
  HubAccess hub;
  hub.endpoint = held.url(QString());
  OnnxWhisperEngine engine(hub);
  QTemporaryDir dir;
  // Neither a progress callback nor a cancel flag is passed, so the refusal has to come from the
  // engine itself and not from someone giving up on the download.
  const Result<QString> got = engine.download(QStringLiteral("openai/whisper-tiny"), dir.path(), {}, {});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure().message, localized("Sunucunun yanıtı beklenenden büyük"));
  // One request: the refusal is final, and the engine neither asks again nor goes on to the
  // model's files.
  EXPECT_EQ(held.requests(), 1);
}

TEST(WhisperModel, ChecksModelFolders) {
  QTemporaryDir dir;
  // The two folders differ in a single file, so one missing file is enough to make a folder
  // incomplete.
  EXPECT_TRUE(WhisperModel::modelFolderComplete(modelFolderWith(dir.filePath("a"), whisperModelFiles())));
  EXPECT_FALSE(WhisperModel::modelFolderComplete(modelFolderWith(dir.filePath("b"), allButTheWeights())));
}

TEST(WhisperModel, WithoutAnAddressSaysUnavailableAndOffersTheRecognisersWords) {
  Fixture f;
  // Set before prepare(), which has to notice it before starting any work.
  f.engine->isAvailable = false;
  f.make().prepare();
  // Read without waiting, because prepare() must fail here at once. No download is scripted, so an
  // attempt to start one would throw.
  EXPECT_EQ(f.model->state(), WhisperModel::State::failed(whisperUnavailableText()));
  EXPECT_FALSE(f.model->running());
  EXPECT_EQ(f.model->detail().notes, QStringList{whisperUnavailableText()});
  EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support()));

  SilenceCut::Analysis a;
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-base"), QStringLiteral("ab"), QStringLiteral("tr"));
  // The analysis holds two sets of words, told apart by their capital letter: the recogniser's in
  // words, and Whisper's in textWords with the key that made them in textBy.
  a.words = {{0, 1, QStringLiteral("bir"), {}, {}}};
  a.textWords = std::vector<SilenceCut::Span>{{0, 1, QStringLiteral("Bir"), {}, {}}};
  a.textBy = key;
  // Without a key, as when Whisper is turned off, the recogniser's words are used although
  // Whisper's are there.
  EXPECT_EQ(transcriptWords(a, std::nullopt), a.words);
  EXPECT_EQ(transcriptWords(a, key), *a.textWords);
  a.textBy = QStringLiteral("whisper:large-v3-turbo-632:2");
  // Words kept under another model's key are passed over, even though they are present.
  EXPECT_EQ(transcriptWords(a, key), a.words);
  a.textBy = key;
  a.textWords = std::vector<SilenceCut::Span>{};
  // The key matches but the list is empty, so the recogniser's words are used rather than showing
  // no text.
  EXPECT_EQ(transcriptWords(a, key), a.words);

  // The studio's engine fails a transcription with a model it did not load.
  OnnxWhisperEngine studio{nowhere()};
  EXPECT_FALSE(studio.available());
  WhisperLoaded none;
  // The model is default-made and holds nothing this engine loaded. The call must return a failure
  // and not reach into it.
  auto words = studio.transcribe(none, {}, {}, {});
  ASSERT_FALSE(words);
  EXPECT_EQ(words.failure().message, localized("Konuşma modeli yüklenmedi"));
}

TEST(WhisperModel, SwitchWritesEvenWhenUnchangedAndNotifiesOnlyOnChange) {
  Fixture f;
  int changes = 0;
  QObject::connect(&f.make(), &WhisperModel::enabledChanged, [&] { ++changes; });
  // The switch is on by default with nothing stored. Setting it to true stores the choice
  // explicitly, so a later change of the default would not alter it, but no signal goes out
  // because the value seen is the same.
  f.model->setEnabled(true);
  EXPECT_EQ(f.defaults->boolean(QStringLiteral("transcribe.whisper")), true);
  EXPECT_EQ(changes, 0);
  f.model->setEnabled(false);
  EXPECT_EQ(changes, 1);
}

TEST(WhisperModel, DownloadProgressKeepsFractionSmoothsSpeedAndHoldsEta) {
  Fixture f;
  // The scripted download reports nothing, so the phase stays at downloading and the calls below
  // are the only source of progress.
  f.engine->downloads = {hangingDownload};
  f.make().prepare();
  ASSERT_TRUE(waitUntil([&] { return f.model->state().phase == Phase::downloading; }));
  WhisperModel& m = *f.model;
  m.downloadProgress(0.1, 626);  // first sample, with the listing's size
  EXPECT_EQ(m.state(), WhisperModel::State::downloading(0.1));
  EXPECT_FALSE(m.detail().speed);
  f.clock.advance(0.5);
  m.downloadProgress(0.05);  // lower: the shown fraction stays; too soon for a speed
  EXPECT_EQ(m.state(), WhisperModel::State::downloading(0.1));
  // The amount follows the fraction that is kept, 0.1 of 626 MB, and not the lower one just
  // reported.
  EXPECT_DOUBLE_EQ(m.detail().mb, 0.1 * 626);
  EXPECT_FALSE(m.detail().speed);
  f.clock.advance(0.5);
  m.downloadProgress(0.2);  // 62.6 MB in 1 s: not smoothed
  ASSERT_TRUE(m.detail().speed);
  // The sample half a second ago was too early to count, so the speed is measured from the first
  // one: 0.1 of 626 MB in one second. There is no earlier speed to blend it with.
  EXPECT_NEAR(*m.detail().speed, 62.6, 1e-9);
  // The 500.8 MB still to come at 62.6 MB a second give 8 seconds.
  EXPECT_NEAR(*m.detail().eta, (626 - 0.2 * 626) / 62.6, 1e-9);
  f.clock.advance(2);
  m.downloadProgress(0.2 + 0.0001);  // almost nothing: 0.3 of the new, 0.7 of the old
  // The new speed is 0.0626 MB in 2 s, or 0.0313. Blended, 0.3 of that and 0.7 of 62.6 give about
  // 43.83 MB a second, so one slow sample does not make the figure collapse.
  const double slowed = 0.3 * (0.0001 * 626 / 2) + 0.7 * 62.6;
  EXPECT_NEAR(*m.detail().speed, slowed, 1e-9);
  const double eta = *m.detail().eta;
  // Creeping below the activity step leaves lastActive where it was.
  const double active = m.detail().lastActive;
  // With no new data each second leaves 0.7 of the speed, so after 25 of them 43.83 falls to about
  // 0.006, well under the 0.05 at which the remaining time is no longer worked out.
  for (int i = 0; i < 25; ++i) {
    f.clock.advance(1);
    m.downloadProgress(0.2001);
  }
  EXPECT_EQ(m.detail().lastActive, active);
  ASSERT_LE(*m.detail().speed, 0.05);
  EXPECT_NE(*m.detail().eta, eta);  // recomputed while the speed was above 0.05
  // From here on the speed is too low to divide by: recomputing would make the remaining time
  // soar, so the last value has to stand.
  const double held = *m.detail().eta;
  f.clock.advance(1);
  m.downloadProgress(0.2001);
  EXPECT_EQ(*m.detail().eta, held);
  // The hanging download ends only when its flag is set.
  m.cancel();
}

TEST(WhisperModel, ThreeStalledAttemptsRetryThenFail) {
  Fixture f;
  f.engine->downloads = {hangingDownload};
  f.make().prepare();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(waitUntil([&] {
      // Waits for the download call as well as for the attempt number, so the clock is moved only
      // once this attempt's download is really running.
      return f.model->state().phase == Phase::downloading && f.model->detail().attempt == attempt &&
             f.engine->downloadCalls == attempt;
    })) << attempt;
    f.clock.advance(39);  // within the limit
    // The clock is fake but the watch runs in real time. This gives it a chance to look at 39 s
    // and find nothing wrong.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(f.model->detail().notes.size(), attempt - 1);
    // Brings the silence to 41 s, past the limit of 40.
    f.clock.advance(2);
  }
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  EXPECT_EQ(f.model->detail().notes,
            (QStringList{localized("İndirme 40 sn ilerlemedi; yeniden deneniyor (%lld/3)", 2),
                         localized("İndirme 40 sn ilerlemedi; yeniden deneniyor (%lld/3)", 3),
                         localized("İndirme 40 sn ilerlemedi; bu son denemeydi")}));
  // A pause lies between two attempts and grows, 3 and then 6. The third failure is the last and
  // is followed by none.
  EXPECT_EQ(f.pauses, (std::vector<double>{3, 6}));
  // A stall is no matter of the connection: the sentence says what happened.
  EXPECT_EQ(f.model->state(),
            WhisperModel::State::failed(localized("Model indirilemedi: %@.", localized("indirme 40 sn ilerlemedi"))));
}

TEST(WhisperModel, IncompleteDownloadIsDeletedAndRetried) {
  Fixture f;
  const QString partial = modelFolderWith(f.dir.filePath("partial"), allButTheWeights());
  // A file that is not part of the model, to show that the clean-up goes by the list of model
  // files and does not delete the folder.
  writeBytes(QDir(partial).filePath(QStringLiteral("mine.txt")), "the user's");
  const QString whole = f.complete("whole");
  // The first attempt returns the folder that is one file short and the second the whole one. Both
  // report success, so the manager has to check the files itself.
  f.engine->downloads = {[&](auto&, auto&) -> Result<QString> { return partial; },
                         [&](auto&, auto&) -> Result<QString> { return whole; }};
  f.make().prepare();
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  // Only the model's files go: the folder may be one the user chose.
  EXPECT_EQ(QDir(partial).entryList(QDir::Files), QStringList{QStringLiteral("mine.txt")});
  EXPECT_EQ(f.pauses, std::vector<double>{3});
  EXPECT_EQ(f.model->detail().notes, QStringList{localized("İnen dosyalar eksik; silinip yeniden indiriliyor")});
  EXPECT_EQ(f.model->state().phase, Phase::ready);
  // The marker names the folder of the second attempt, not that of the incomplete first one.
  EXPECT_EQ(markerPlace(WhisperModel::readMarker(*f.defaults, f.support())), (std::pair{whole, false}));
  EXPECT_TRUE(f.model->detail().downloadTook);
}

TEST(WhisperModel, PreparationFallsBackAndMarksTheChoice) {
  struct Case {
    const char* name;
    // Read by verbose loads only; the load made for the self-test succeeds without using up an
    // entry.
    std::vector<bool> loadsOk;  // in call order
    std::vector<bool> testsOk;
    Phase end;
    QString failedPrefix;
    // Compared only when the case ends ready; a failed case leaves no marker to read it from.
    bool gpu;
    std::vector<bool> loadAlternates;
    QStringList notes;
  };
  const QString fallback = localized("Sinir motoru için hazırlanamadı; grafik işlemciyle hazırlanıyor");
  const QString retest = localized("Deneme geçmedi; grafik işlemciyle yeniden hazırlanıyor");
  // There is one fallback, whether the load or the test asked for it. In the case where the test
  // fails after the fallback load, the loads are default then alternate, and the failed test ends
  // the run instead of causing a third load. The two notes tell which step asked for the fallback.
  const std::vector<Case> cases = {
      {"default works", {true}, {true}, Phase::ready, {}, false, {false}, {}},
      {"default load fails", {false, true}, {true}, Phase::ready, {}, true, {false, true}, {fallback}},
      {"test fails after default", {true, true}, {false, true}, Phase::ready, {}, true, {false, true}, {retest}},
      {"both loads fail", {false, false}, {true}, Phase::failed, localized("Whisper bu bilgisayarda hazırlanamadı: %@", QString()),
       false, {false, true}, {fallback}},
      {"test fails after the fallback load", {false, true}, {false}, Phase::failed,
       localized("Whisper denemesi geçmedi: %@", QString()), false, {false, true}, {fallback}},
      {"second test fails too", {true, true}, {false, false}, Phase::failed,
       localized("Whisper denemesi geçmedi: %@", QString()), false, {false, true}, {retest}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const QString folder = f.complete("m");
    f.engine->downloads = {[&](auto&, auto&) -> Result<QString> { return folder; }};
    for (bool ok : c.loadsOk)
      f.engine->loads.push_back([ok](const WhisperLoadConfig&) -> Result<void> {
        if (ok) return {};
        return engineError(QStringLiteral("no load"));
      });
    for (bool ok : c.testsOk)
      f.engine->tests.push_back([ok](bool) -> Result<void> {
        if (ok) return {};
        return engineError(QStringLiteral("no words"));
      });
    // Asks for the switch to be turned on when the model is ready. The flag is used up by that, as
    // the checks below show.
    f.make().setEnableWhenReady(true);
    f.model->prepare();
    ASSERT_TRUE(waitUntil([&] { return f.settled(); })) << c.name;
    EXPECT_EQ(f.model->state().phase, c.end) << c.name;
    std::vector<bool> alternates;
    // The recorded loads show which compute choices were tried and in what order, which the final
    // state alone would not tell.
    for (const auto& l : f.engine->loadConfigs) alternates.push_back(l.alternate);
    EXPECT_EQ(alternates, c.loadAlternates) << c.name;
    EXPECT_EQ(f.model->detail().notes, c.notes) << c.name;
    if (c.end == Phase::ready) {
      EXPECT_EQ(markerPlace(WhisperModel::readMarker(*f.defaults, f.support())), (std::pair{folder, c.gpu})) << c.name;
      EXPECT_EQ(f.model->detail().gpu, c.gpu) << c.name;
      EXPECT_TRUE(f.model->enabled()) << c.name;
      EXPECT_FALSE(f.model->enableWhenReady()) << c.name;
      EXPECT_EQ(f.defaults->boolean(QStringLiteral("transcribe.whisper")), true) << c.name;
      EXPECT_EQ(f.model->detail().step, 3) << c.name;
    } else {
      // The sentence is built with an empty argument, so it matches up to the place where the
      // engine's own text follows.
      EXPECT_TRUE(f.model->state().text.startsWith(c.failedPrefix)) << c.name << f.model->state().text.toStdString();
      // A marker left by a failed run would make the next start report the model as ready.
      EXPECT_FALSE(QFileInfo::exists(WhisperModel::markerURL(*f.defaults, f.support()))) << c.name;
      EXPECT_FALSE(WhisperModel::usable(*f.defaults, f.support())) << c.name;
    }
    // The self-test asks for Turkish, timestamps but no word times.
    const bool tested = c.loadsOk.front() || c.loadsOk.back();
    ASSERT_EQ(f.engine->options.empty(), !tested) << c.name;
    if (tested) {
      EXPECT_EQ(f.engine->options.front(), WhisperOptions::forSelfTest()) << c.name;
    }
    // The self-test must leave no audio file behind in the shared temporary folder, whatever the
    // outcome.
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("whisper-deneme.wav")))) << c.name;
  }
}

TEST(WhisperModel, PrepareIsIgnoredWhileRunningOrReady) {
  Fixture f;
  f.engine->downloads = {hangingDownload};
  f.make().prepare();
  ASSERT_TRUE(waitUntil([&] { return f.engine->downloadCalls == 1; }));
  const WhisperModel::Detail before = f.model->detail();
  // Moves the clock, so that a time taken afresh by the second prepare() would make the details
  // differ.
  f.clock.advance(1);
  f.model->prepare();
  EXPECT_EQ(f.model->detail(), before);
  f.model->cancel();
  // A marker in the plain form, the bare path, is enough for the model made next to be ready.
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(*f.defaults, f.support()), "/m"));
  f.make();
  ASSERT_EQ(f.model->state().phase, Phase::ready);
  f.model->prepare();
  EXPECT_FALSE(f.model->running());
  // The engine is shared by both models, so the one call is the first model's: neither ignored
  // prepare() started a download.
  EXPECT_EQ(f.engine->downloadCalls, 1);
}

TEST(WhisperModel, CancelDuringDownloadRestoresTheStateAndARunKeepsOnlyItsOwnHandle) {
  for (bool marked : {false, true}) {
    Fixture f;
    f.engine->downloads = {hangingDownload};
    f.make();
    f.model->setEnableWhenReady(true);
    f.model->prepare();
    ASSERT_TRUE(waitUntil([&] { return f.engine->downloadCalls == 1; }));
    // An earlier model marked ready while this run downloads.
    if (marked) {
      ASSERT_TRUE(writeBytes(WhisperModel::markerURL(*f.defaults, f.support()), "/old"));
    }
    f.model->cancel();
    // Cancelling goes by the marker as it is now and not by the state before the run: the marker
    // was written after the run began, and still counts.
    EXPECT_EQ(f.model->state().phase, marked ? Phase::ready : Phase::missing);
    EXPECT_FALSE(f.model->enableWhenReady());
    EXPECT_FALSE(f.model->running());
    // The cancelled run ends later; the newer run keeps its handle.
    if (!marked) {
      // Started at once, while the worker of the cancelled run may still be on its way out.
      f.model->prepare();
      ASSERT_TRUE(waitUntil([&] { return f.engine->downloadCalls == 2; }));
      // Gives the cancelled worker time to end and its result time to reach the main thread. Its
      // late failure must neither clear the new run's handle nor leave a note.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      QCoreApplication::processEvents();
      EXPECT_TRUE(f.model->running());
      EXPECT_TRUE(f.model->detail().notes.isEmpty());
      f.model->cancel();
    }
  }
}

TEST(WhisperModel, RemoveLeavesMissingAndOffEvenWhenDeletingFails) {
  Fixture f;
  // The support folder is a plain file here, so removing it as a folder fails.
  ASSERT_TRUE(writeBytes(f.support(), "not a folder"));
  (void)f.defaults->set(QStringLiteral("transcribe.whisper"), true);
  // The file in the folder's place cannot be removed as a folder, yet the state and the stored
  // switch must still change, or the user could not get rid of the model.
  f.make().remove();
  EXPECT_EQ(f.model->state().phase, Phase::missing);
  EXPECT_FALSE(f.model->enabled());
  EXPECT_EQ(f.defaults->boolean(QStringLiteral("transcribe.whisper")), false);

  Fixture g;
  ASSERT_TRUE(writeBytes(WhisperModel::markerURL(*g.defaults, g.support()), "/m"));
  g.make().remove();
  // In the ordinary case the whole support folder goes, and the marker with it.
  EXPECT_FALSE(QFileInfo::exists(g.support()));
  EXPECT_EQ(g.model->state().phase, Phase::missing);
}

TEST(WhisperModel, LogLinesAdvanceTheStepOnlyForwardAndOnlyWhilePreparing) {
  Fixture f;
  const QString folder = f.complete("m");
  // Holds the scripted load open, so the phase stays at preparing while the log lines are played.
  std::atomic<bool> release{false};
  f.engine->downloads = {[&](auto&, auto&) -> Result<QString> { return folder; }};
  f.engine->loads = {[&](const WhisperLoadConfig&) -> Result<void> {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
  }};
  f.make().prepare();
  ASSERT_TRUE(waitUntil([&] { return f.model->state().phase == Phase::preparing; }));
  f.clock.advance(4);
  f.engine->emitLog(QStringLiteral("[x] Loading audio encoder ..."));
  // The line is found although other text stands before it, and the step goes from 0 to 2
  // directly.
  ASSERT_TRUE(waitUntil([&] { return f.model->detail().step == 2; }));
  // Step 0 lasted the 4 s by which the clock was moved. Step 1 was passed over and has no entry.
  EXPECT_EQ(f.model->detail().stepTimes, (std::map<int, double>{{0, 4.0}}));
  f.engine->emitLog(QStringLiteral("Loading text decoder"));
  f.clock.advance(1);
  f.engine->emitLog(QStringLiteral("Loaded audio encoder"));
  ASSERT_TRUE(waitUntil([&] { return f.model->detail().step == 3; }));
  // Step 2 began at 4 s and ended at 5 s, so its time is 1.0 and the time of step 0 is left alone.
  EXPECT_EQ(f.model->detail().stepTimes, (std::map<int, double>{{0, 4.0}, {2, 1.0}}));
  // A line of an earlier step, sent while the load is still held. The step checked after the run
  // must still be 3.
  f.engine->emitLog(QStringLiteral("Loading audio encoder"));
  release = true;
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  EXPECT_EQ(f.model->detail().step, 3);
  const WhisperModel::Detail done = f.model->detail();
  f.model->observeLog(QStringLiteral("Loading text decoder"));  // ready: ignored
  EXPECT_EQ(f.model->detail(), done);
}

TEST(WhisperModel, SilentLoadStallsAndABusyProcessKeepsItAlive) {
  for (bool busy : {false, true}) {
    Fixture f;
    const QString folder = f.complete("m");
    std::atomic<bool> release{false};
    f.engine->downloads = {[&](auto&, auto&) -> Result<QString> { return folder; }};
    // The first load hangs until it is released, deaf to being given up on, and the second returns
    // at once. In the silent run the second is the fallback; in the busy run it is not reached.
    f.engine->loads = {[&](const WhisperLoadConfig&) -> Result<void> {
                         while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         return {};
                       },
                       [](const WhisperLoadConfig&) -> Result<void> { return {}; }};
    f.make();
    // The own process shows 40 % CPU when busy.
    WhisperModel::Options opts;
    opts.engine = f.engine;
    opts.supportFolder = f.support();
    opts.defaults = f.defaults.get();
    // Replaces the fixture's model with one whose watch looks every 5 ms of real time, so it sees
    // each jump of the fake clock made below.
    opts.watchInterval = 0.005;
    opts.pause = [](double) -> QCoro::Task<> { co_return; };
    // Reports a single process, the studio's own, so its CPU share is the only sign of life the
    // watch can find while the load stays silent.
    opts.sample = [busy](int32_t own) {
      return std::vector<WhisperModel::Row>{{own, busy ? 40.0 : 1.0, 1024, QStringLiteral("pellavo")}};
    };
    f.model = std::make_unique<WhisperModel>(std::move(opts));
    f.model->prepare();
    ASSERT_TRUE(waitUntil([&] { return f.model->state().phase == Phase::preparing; }));
    // Thirteen steps of 10 s make 130 s, past the two minutes of silence allowed. The clock moves
    // in small steps and the watch gets 15 ms after each, so a busy sample can renew the activity
    // before the limit; one jump of 130 s would give it no chance to.
    for (int i = 0; i < 13; ++i) {
      f.clock.advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      QCoreApplication::processEvents();
    }
    if (busy) {
      EXPECT_EQ(f.model->state().phase, Phase::preparing);
      EXPECT_TRUE(f.model->detail().notes.isEmpty());
      EXPECT_EQ(f.model->detail().appCPU, 40.0);
    } else {
      ASSERT_TRUE(waitUntil([&] { return !f.model->detail().notes.isEmpty(); }));
      EXPECT_EQ(f.model->detail().notes.front(),
                localized("Sinir motoru derlemesi 2 dk yanıt vermedi; grafik işlemciyle hazırlanıyor"));
    }
    // Lets the first load end in both runs. In the busy run the preparation goes on from it; in
    // the silent one its worker has already been given up on and would otherwise loop on.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
    EXPECT_EQ(f.model->state().phase, Phase::ready);
    // The marker records the choice that worked: the default when the process was busy, the
    // fallback when it was silent.
    EXPECT_EQ(WhisperModel::readMarker(*f.defaults, f.support())->gpu, !busy);
  }
}

TEST(WhisperModel, RaceHasExactlyOneOutcome) {
  Fixture f;
  WhisperModel& m = f.make();
  // Quick: the value.
  auto quick = test::finish(m.race(40, [](const CancelFlag&) -> Result<QString> { return QStringLiteral("v"); }));
  // The value has to arrive without the fake clock being moved at all.
  ASSERT_TRUE(quick);
  EXPECT_EQ(*quick, QStringLiteral("v"));

  // Silent: stalled, and the worker is told to stop.
  std::atomic<bool> workerStopped{false};
  auto silent = m.race(40, [&](const CancelFlag& c) -> Result<QString> {
    while (!c->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    workerStopped = true;
    // Returned after the race was already lost, so the caller must see the stall and not this
    // value.
    return QStringLiteral("late");
  });
  // One second past the limit of 40 given to the race.
  f.clock.advance(41);
  auto stalled = test::finish(std::move(silent));
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.failure().code, QLatin1String(WhisperModel::stalledCode));
  // The flag lives on this test's stack and the worker writes to it, so the test waits for the
  // worker before going on.
  EXPECT_TRUE(waitUntil([&] { return workerStopped.load(); }));

  // Cancelled: the caller gets the cancellation at once, the step is told to stop.
  std::atomic<bool> cancelledSeen{false};
  auto cancelled = m.race(40, [&](const CancelFlag& c) -> Result<QString> {
    while (!c->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancelledSeen = true;
    return QStringLiteral("dropped");
  });
  m.cancel();
  auto out = test::finish(std::move(cancelled));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.failure().code, QLatin1String(WhisperModel::cancelledCode));
  // The cancellation reaches the caller without waiting for the worker, so the worker is waited
  // for here; it still refers to the local flag.
  EXPECT_TRUE(waitUntil([&] { return cancelledSeen.load(); }));
}

// A step still running when the studio quits is told to stop and the quit
// waits for it: left running past the exit, a preparation read tables the
// exit had already destroyed. In a child process, since the quit ends the
// tasks of the whole process for good.
TEST(WhisperModel, AStepRunningAtTheQuitIsStoppedAndWaitedFor) {
  // The parent only starts this same test again in a child with the variable set and judges it by
  // its exit code. What follows runs in the child.
  if (!qEnvironmentVariableIsSet("PELLAVO_RACE_QUIT_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("WhisperModel.AStepRunningAtTheQuitIsStoppedAndWaitedFor",
                                                     QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_RACE_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  Fixture f;
  WhisperModel& m = f.make();
  std::atomic<bool> started{false}, ended{false};
  auto running = m.race(40, [&](const CancelFlag& c) -> Result<QString> {
    started = true;
    while (!c->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The step goes on for a while after being told to stop. A quit that set the flag without
    // waiting would return before ended is true.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ended = true;
    return QStringLiteral("stopped");
  });
  // The quit has to meet a step that is already running, not one still waiting to start.
  ASSERT_TRUE(waitUntil([&] { return started.load(); }));
  EXPECT_TRUE(StudioTasks::shared().quit(10));
  // Checked directly and not with waitUntil, since the step must have ended by the time quit
  // returns.
  EXPECT_TRUE(ended.load());
  // The step's own value still reaches the caller: being stopped by the quit does not turn it into
  // a stall or a cancellation.
  EXPECT_TRUE(test::finish(std::move(running)));
}

// A download the quit stops ends the run: tried again, it started a new
// download after the quit's wait and ran on past the exit.
TEST(WhisperModel, ADownloadTheQuitStopsIsNotTriedAgain) {
  if (!qEnvironmentVariableIsSet("PELLAVO_DOWNLOAD_QUIT_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("WhisperModel.ADownloadTheQuitStopsIsNotTriedAgain",
                                                     QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_DOWNLOAD_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  Fixture f;
  std::atomic<bool> started{false};
  // Stopped, the hub's fetch returns a failure of its own, not the race's cancel.
  f.engine->downloads = {[&](const std::function<void(int64_t, int64_t)>&, const CancelFlag& c) -> Result<QString> {
    started = true;
    while (!c->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An ordinary failure, such as would be tried again at any other time. The run has to tell
    // from the quit, and not from this failure, that it must stop.
    return engineError(QStringLiteral("stopped"));
  }};
  f.make();
  f.model->prepare();
  ASSERT_TRUE(waitUntil([&] { return started.load(); }));
  EXPECT_TRUE(StudioTasks::shared().quit(10));
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  // One download, no pause and no note together show that the run did not even begin to try again.
  EXPECT_EQ(f.engine->downloadCalls, 1);
  EXPECT_TRUE(f.pauses.empty());
  EXPECT_TRUE(f.model->detail().notes.isEmpty()) << f.model->detail().notes.join(QLatin1Char('\n')).toStdString();
}

TEST(WhisperModel, ADownloadThatKeepsReportingIsNeverStalled) {
  Fixture f;
  const QString folder = f.complete("m");
  std::atomic<int> reported{0};
  f.engine->downloads = {[&](const std::function<void(int64_t, int64_t)>& progress, const CancelFlag& c) -> Result<QString> {
    for (int i = 1; i <= 8 && !c->load(); ++i) {
      // Read before the report is made. Read after it, the count might already include this
      // report, and the wait below would never end.
      const int before = reported.load();
      // Reports from 1 to 8 of 10. The worker then waits until the main thread has handled the
      // report, so two reports cannot merge into one.
      progress(i, 10);
      while (reported.load() == before && !c->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (c->load()) return engineError(QStringLiteral("stopped"));
    return folder;
  }};
  f.make();
  QObject::connect(f.model.get(), &WhisperModel::detailChanged, [&] {
    // Changes of the detail before any data has arrived must not move the clock, or a gap could
    // grow beyond the 30 s meant between two reports.
    if (f.model->state().phase == Phase::downloading && f.model->detail().mb > 0) {
      f.clock.advance(30);  // each report comes 30 s after the one before: 240 s in all
      ++reported;
    }
  });
  f.model->prepare();
  ASSERT_TRUE(waitUntil([&] { return f.settled(); }));
  EXPECT_EQ(f.model->state().phase, Phase::ready);
  // The 240 s in all are six times the limit of 40, but no single gap is over 30, so the limit has
  // to count from the last report and not from the start.
  EXPECT_TRUE(f.model->detail().notes.isEmpty());
  EXPECT_EQ(f.engine->downloadCalls, 1);
}

}  // namespace
}  // namespace pellavo
