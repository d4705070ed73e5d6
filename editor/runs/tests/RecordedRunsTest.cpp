// A take's logged runs replayed offline: the run lines become lives, a 3D
// run and an overlay run draw the state their recorded inputs gave them at a
// logged time, and a seek back rebuilds that state instead of keeping a
// later one.

#include "editor/runs/RecordedRuns.h"

#include "onair/three/ThreeHost.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/picture/PictureRenderer.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace pellavo {
namespace {

using interaction::InteractionItem;

// Red until a chat message arrives, then green.
const char* const kCube = R"JS(
  var mat = new THREE.MeshBasicMaterial({ color: 0xd02020 });
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2.5, 2.5, 2.5), mat);
  S.scene.add(cube);
  function message(m) { mat.color.set(0x20d020); }
  function frame(t) { cube.rotation.y = t; }
)JS";

// Green when its recorded store says so, or its recorded settings do.
const char* const kStored = R"JS(
  var mat = new THREE.MeshBasicMaterial({ color: 0xd02020 });
  S.scene.add(new THREE.Mesh(new THREE.BoxGeometry(2.5, 2.5, 2.5), mat));
  function start(s) { if (S.load('k') === 'yes' || s.green === true) mat.color.set(0x20d020); }
)JS";

// Fills its whole box with one colour, red until a message arrives and green afterwards, so the
// middle pixel of the canvas tells whether a replay has been fed its input.
const char* const kPanel = R"JS(
  var hit = false;
  function message(m) { hit = true; }
  function tick(dt) {}
  function view(box) {
    return {nodes: [{id: 'b', type: 'rect', x: 0, y: 0, w: box.w, h: box.h, fill: hit ? '#20d020' : '#d02020'}]};
  }
)JS";

// The argument list as JSON text, the form in which a run line records it: an array with one
// message object, which becomes the single parameter of message(m).
const QString kMessage = QStringLiteral(R"([{"text":"evet","user":{"id":"u1","name":"a"}}])");

// The base of the helpers below: it sets just the op and the key, so each of them adds only what
// its own kind of line carries. It also serves alone for "stop" and for an op that should have no
// effect.
TakeFormat::Run line(const QString& op, const QString& key) {
  TakeFormat::Run r;
  r.op = op;
  r.key = key;
  return r;
}

TakeFormat::Run start(const QString& key, const QString& item, bool scene) {
  TakeFormat::Run r = line(QStringLiteral("start"), key);
  r.item = item;
  r.scene = scene;
  r.seed = 7;
  return r;
}

// Pass nullopt as `fn` to record an input that names no function. The arguments are filled in even
// then, so the absent name is the one reason such a line can be dropped for.
TakeFormat::Run input(const QString& key, std::optional<QString> fn) {
  TakeFormat::Run r = line(QStringLiteral("in"), key);
  r.fn = std::move(fn);
  r.args = kMessage;
  return r;
}

TakeFormat::Run place(const QString& key) {
  TakeFormat::Run r = line(QStringLiteral("place"), key);
  r.place = QJsonObject{{"at", "left"}, {"w", 0.5}, {"h", 0.5}, {"margin", 0}};
  return r;
}

// Samples the middle of the rendered image, whatever its size, so the same check works for a 3D
// frame at double scale and for an overlay on the canvas. What is tested must therefore cover the
// centre.
QRgb centre(const Picture& picture, const RectF& canvas) {
  const PictureRenderer renderer(WorkingSpace::srgb, 0);
  const QImage image = renderer.renderImage(picture, canvas);
  return image.pixel(image.width() / 2, image.height() / 2);
}

// The scripts' green is 0x20d020, so green 208 against red 32 clears the margin of 60 with room
// for shading or colour conversion. Black passes neither this nor reddish(), so a missing drawing
// can't be taken for either state.
bool greenish(QRgb c) { return qGreen(c) > qRed(c) + 60; }
bool reddish(QRgb c) { return qRed(c) > qGreen(c) + 60; }

TEST(RecordedRunLives, RunLinesBecomeLives) {
  const QString a = QStringLiteral("A"), b = QStringLiteral("B");
  // Two keys overlap here, and every kind of line also turns up where it must not count: before
  // its key's start, after its stop, or without a function. Each stray line would change a count
  // or a stop in the table below.
  const EditorRuns::Lines lines{
      {5, input(b, QStringLiteral("message"))},  // B not open yet: dropped
      {10, start(a, "x", false)},
      {12, input(a, QStringLiteral("message"))},
      {13, input(a, std::nullopt)},  // no function: dropped
      {15, place(a)},
      {16, line(QStringLiteral("stop"), b)},  // not open: ignored
      {20, line(QStringLiteral("stop"), a)},
      {21, input(a, QStringLiteral("message"))},  // closed again: dropped
      {25, start(a, "x", false)},
      {26, start(b, "y", true)},
      {30, start(b, "y", true)},  // a restart ends the first run of B
      {31, line(QStringLiteral("wave"), b)},
  };
  const auto lives = RecordedRuns::lives(lines);
  struct Want {
    QString key;
    double start;
    std::optional<double> stop;
    size_t inputs, places;
  };
  // In order of start, not grouped by the order in which keys first appear in the log. The first
  // life of A keeps one input, since of those at 12, 13 and 21 s only the one at 12 names a
  // function while A is open. The first life of B ends at 30, where its second begins.
  const std::vector<Want> want{{a, 10, 20, 1, 1}, {a, 25, std::nullopt, 0, 0}, {b, 26, 30, 0, 0},
                               {b, 30, std::nullopt, 0, 0}};
  // An assertion rather than an expectation, because the loop and the checks after it index into
  // `lives`.
  ASSERT_EQ(lives.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lives[i].key, want[i].key);
    EXPECT_EQ(lives[i].start, want[i].start);
    EXPECT_EQ(lives[i].stop, want[i].stop);
    EXPECT_EQ(lives[i].inputs.size(), want[i].inputs);
    EXPECT_EQ(lives[i].places.size(), want[i].places);
  }
  // Input times stay on the take's clock: 12, not the 2 seconds since the life began. Only
  // replayTime() is relative to the life.
  EXPECT_EQ(lives[0].inputs[0].t, 12);
  EXPECT_EQ(lives[0].places[0].second.at, QStringLiteral("left"));
  // The start belongs to the life and the stop does not, so a restart at 30 leaves exactly one
  // life of that key active at 30.
  EXPECT_TRUE(lives[0].activeAt(10));
  EXPECT_FALSE(lives[0].activeAt(20)) << "a life ends at its stop";
  EXPECT_TRUE(lives[1].activeAt(1e6)) << "a life without a stop runs to the end";
}

// Registers the scripts above directly with a host whose library looks at an empty temporary
// folder, so the tests depend on no installed kit. The 3D tests also need the Three scripts and
// skip themselves without them; the panel tests run either way.
class RecordedRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same folder that `library_` is given, so the environment and the library agree on where
    // kits live.
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    InteractionItem cube;
    cube.id = QStringLiteral("test:runs-cube");
    cube.three = true;
    host_.registerDirect(cube, QString::fromUtf8(kCube));
    InteractionItem panel;
    panel.id = QStringLiteral("test:runs-panel");
    // Centred at full width and height with no margin, so the panel covers the canvas and its
    // colour is what centre() reads.
    panel.place = InteractionPlace{QStringLiteral("center"), 1, 1, 0};
    host_.registerDirect(panel, QString::fromUtf8(kPanel));
    spec_.item = cube.id;
    // Copied from the cube to keep `three` set; only the id and the script differ.
    InteractionItem stored = cube;
    stored.id = QStringLiteral("test:runs-stored");
    host_.registerDirect(stored, QString::fromUtf8(kStored));
  }
  // The environment outlives the fixture, so the variable is removed before another test in the
  // same process can see it.
  void TearDown() override { qunsetenv("PELLAVO_KIT_ROOT"); }

  // A cube run from 10 s with a chat message at 12 s.
  EditorRuns::Lines cubeLines() const {
    return {{10, start(QStringLiteral("K"), spec_.item, true)}, {12, input(QStringLiteral("K"), "message")}};
  }
  // Asks for one frame and gives its middle colour, or nullopt when there is no frame yet. With an
  // exact object the replay is stepped within the call; with a viewer the call only posts the time
  // and returns the last finished state, so a test has to wait and ask again.
  static std::optional<QRgb> cubeAt(RecordedRuns& runs, double t, const QString& key = QStringLiteral("K")) {
    const auto f = runs.threeFrame(key, ThreeBox{QStringLiteral("test:runs-cube"), {}, {}}, nullptr, 160, 90, 2, t,
                                   false);
    if (!f) return std::nullopt;
    return centre(f->picture, f->picture.extent());
  }

  // Declared before the library and the host, which makes it exist before their paths are built
  // from it and removes it only after both are gone.
  QTemporaryDir root_;
  interaction::InteractionLibrary library_{root_.path() + "/Packages"};  // nothing installed
  three::ThreeHost host_{library_};  // where the runs find the test's items
  ThreeBox spec_;
};

TEST_F(RecordedRunsTest, ExportDrawsTheCubeAsItsInputsLeftItAndSeeksBackRebuild) {
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  RecordedRuns runs(host_, cubeLines(), true, 0);
  // One second into the life and one before the message, so the cube must still be red.
  const auto before = cubeAt(runs, 11);
  ASSERT_TRUE(before);
  EXPECT_TRUE(reddish(*before)) << std::hex << *before;
  const auto f = runs.threeFrame(QStringLiteral("K"), spec_, nullptr, 160, 90, 2, 13, false);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->picture.extent().width(), 320, 8) << "points times scale";
  EXPECT_NEAR(f->picture.extent().height(), 180, 8);
  EXPECT_TRUE(greenish(centre(f->picture, f->picture.extent()))) << "the message at 12 s reached the replay";
  // 1.5 s behind the frame just drawn, far more than kBehind, so the replay can't simply carry on.
  // A replay that kept its later state would show green here.
  const auto back = cubeAt(runs, 11.5);
  ASSERT_TRUE(back);
  EXPECT_TRUE(reddish(*back)) << "a seek back starts over, before the message";
  ASSERT_TRUE(runs.replayTime(0));
  // The life began at 10, so 11.5 on the take's clock is 1.5 in the replay. The tolerance leaves
  // room for the replay's own step size.
  EXPECT_NEAR(*runs.replayTime(0), 1.5, 0.1) << "life-relative time";
}

// A store or settings text that can't be used must leave the run drawing as if none had been
// recorded, not stop it from drawing. That is why each case demands a frame before it looks at the
// colour.
TEST_F(RecordedRunsTest, ARunStartsWithItsRecordedStoreAndSettings) {
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  struct Case {
    std::optional<QString> store, settings;
    bool green;
  };
  // The store is an object whose values are themselves JSON texts: the value "\"yes\"" decodes
  // once to the text "yes" with its quotes, and again to the plain yes that the script compares
  // with.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, false},
      {QStringLiteral(R"({"k":"\"yes\""})"), std::nullopt, true},  // values are JSON texts
      {QStringLiteral(R"({"k":1})"), std::nullopt, false},  // not text to text: no store
      {QStringLiteral("{broken"), std::nullopt, false},
      {std::nullopt, QStringLiteral(R"({"green":true})"), true},
      {std::nullopt, QStringLiteral("[1]"), false},  // not an object: the item's own settings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store.value_or("-").toStdString() + " " + c.settings.value_or("-").toStdString());
    TakeFormat::Run run = start(QStringLiteral("S"), QStringLiteral("test:runs-stored"), true);
    run.store = c.store;
    run.settings = c.settings;
    // A new object for each case, since the key and times are the same throughout and a replay
    // kept from the case before would show that case's store.
    RecordedRuns runs(host_, {{0, run}}, true, 0);
    const auto f = runs.threeFrame(QStringLiteral("S"), ThreeBox{run.item.value(), {}, {}}, nullptr, 160, 90, 1, 1,
                                   false);
    ASSERT_TRUE(f);
    EXPECT_EQ(greenish(centre(f->picture, f->picture.extent())), c.green);
  }
}

TEST_F(RecordedRunsTest, KeysWithoutARunAreMadeUpInExportOnly) {
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  // The clock starts at 100 here, while the recorded run of "K" starts at 10; the key asked for
  // below has no run at all.
  RecordedRuns viewer(host_, cubeLines(), false, 100);
  // The viewer returns no frame for such a key and makes up no life either, so asking again later
  // would not find one.
  EXPECT_FALSE(cubeAt(viewer, 111, QStringLiteral("other")));
  EXPECT_EQ(viewer.madeUp(), 0u);
  RecordedRuns exact(host_, cubeLines(), true, 100);
  const auto made = cubeAt(exact, 103, QStringLiteral("other"));
  ASSERT_TRUE(made) << "export replays the layer as if it started with the take";
  // A made-up life has no recorded inputs, so the cube stays in the colour it was created with.
  EXPECT_TRUE(reddish(*made));
  EXPECT_EQ(exact.madeUp(), 1u);
  // A tall request is a key of its own.
  (void)exact.threeFrame(QStringLiteral("other"), spec_, nullptr, 90, 160, 1, 103, false);
  // The 160 by 90 request and the 90 by 160 one share a key and a time, yet count as two lives, so
  // the shape of the request is part of what tells made-up lives apart.
  EXPECT_EQ(exact.madeUp(), 2u);
  (void)cubeAt(exact, 104, QStringLiteral("other"));
  EXPECT_EQ(exact.madeUp(), 2u) << "one made-up life per key";
  EXPECT_FALSE(exact.threeFrame(QStringLiteral("other"), spec_, nullptr, 1, 160, 1, 103, false)) << "too thin";
}

TEST_F(RecordedRunsTest, TheViewerNeverWaitsAndSaysWhenASeekCaughtUp) {
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  auto runs = std::make_shared<RecordedRuns>(host_, cubeLines(), false, 0);
  // Atomic because the players work on queues of their own, and the count may be raised while the
  // test thread is polling it.
  std::atomic<int> ready{0};
  runs->onReady = [&ready] { ready += 1; };
  EXPECT_FALSE(cubeAt(*runs, 13)) << "the first request only starts the replay";
  // Asking again before this report could still give no frame, because the second request returns
  // only what has already been finished.
  ASSERT_TRUE(test::waitUntil([&] { return ready > 0; }));
  const auto caught = cubeAt(*runs, 13);
  ASSERT_TRUE(caught);
  EXPECT_TRUE(greenish(*caught));
  // Idle, the queue builds a fresh stage for a seek back, which takes it.
  ASSERT_TRUE(test::waitUntil([&] { return runs->spareReady(0); }));
  // The first jump has already been counted, so the wait below compares with this value; waiting
  // for a count above zero would pass at once and read the old green frame.
  const int before = ready;
  (void)cubeAt(*runs, 11);
  ASSERT_TRUE(test::waitUntil([&] { return ready > before; }));
  // The seek used up the spare, so a second one turning up shows that the queue refills it after
  // each use and not just once.
  EXPECT_TRUE(test::waitUntil([&] { return runs->spareReady(0); })) << "and builds the next one";
  const auto rebuilt = cubeAt(*runs, 11);
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(reddish(*rebuilt));
}

// Only a jump is reported: the viewer redraws when a seek has caught up, not
// on every frame of playback.
TEST_F(RecordedRunsTest, TheViewerReportsJumpsOnly) {
  const EditorRuns::Lines lines{{10, start(QStringLiteral("P"), QStringLiteral("test:runs-panel"), false)}};
  auto runs = std::make_shared<RecordedRuns>(host_, lines, false, 0);
  std::atomic<int> ready{0};
  runs->onReady = [&ready] { ready += 1; };
  // An opaque black backdrop of the canvas size, which composite() draws the runs over.
  const Picture black = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 320, 180));
  struct Step {
    double t;
    int reports;  // after the queue settled
    double at;    // the replay's time then
  };
  // The life starts at 10, so 15 is 5 in the replay. Going to 15.3 is ordinary playback, while
  // 16.0 is 0.7 further, beyond kJump, and is reported. 15.96 is 0.04 behind, within kBehind, so
  // the replay stays at 6. 15.9 is 0.1 behind and is rebuilt to 5.9, but too near to be reported.
  // 14 is 1.9 back, which is both rebuilt and reported.
  const std::vector<Step> steps{{15, 1, 5}, {15.3, 1, 5.3}, {16.0, 2, 6}, {15.96, 2, 6}, {15.9, 2, 5.9}, {14, 3, 4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    (void)runs->composite(black, 320, 180, s.t);
    // Lets the queue finish before the next step is asked. Otherwise the player would chase only
    // the newest time, and the steps in between would run together.
    ASSERT_TRUE(test::waitUntil([&] { return !runs->catchingUp(0); }));
    EXPECT_EQ(ready, s.reports);
    ASSERT_TRUE(runs->replayTime(0));
    EXPECT_NEAR(*runs->replayTime(0), s.at, 1e-6);
  }
}

TEST_F(RecordedRunsTest, OverlayRunsDrawInTheirPlaceAndMissingItemsLogOnce) {
  const QString panel = QStringLiteral("test:runs-panel");
  // The run of the item that isn't registered has no stop, so it is active at every time asked
  // below and each composite() meets it again.
  const EditorRuns::Lines lines{
      {10, start(QStringLiteral("P"), panel, false)},
      {12, input(QStringLiteral("P"), "message")},
      {14, line(QStringLiteral("stop"), QStringLiteral("P"))},
      {10, start(QStringLiteral("gone"), QStringLiteral("test:not-installed"), false)},
  };
  // Created before the runs, so a line logged while they are being constructed is counted too.
  test::LogCapture log;
  RecordedRuns runs(host_, lines, true, 0);
  const RectF canvas(0, 0, 320, 180);
  const Picture black = Picture::color({0, 0, 0, 1}).cropped(canvas);
  struct Case {
    double t;
    bool drawn, green;
  };
  // The order matters: 11.5 comes after 13 and so needs a replay that starts over, and 15 lies
  // past the stop at 14.
  for (const Case c : {Case{11, true, false}, Case{13, true, true}, Case{11.5, true, false}, Case{15, false, false}}) {
    SCOPED_TRACE(c.t);
    const QRgb p = centre(runs.composite(black, 320, 180, c.t), canvas);
    if (!c.drawn) {
      // With the run over, only the black backdrop is left. The sum of red and green would be
      // about 240 if the panel were still drawn in either colour.
      EXPECT_LT(qRed(p) + qGreen(p), 30) << "a stopped run draws nothing";
      continue;
    }
    EXPECT_EQ(greenish(p), c.green) << std::hex << p;
    EXPECT_EQ(reddish(p), !c.green) << std::hex << p;
  }
  EXPECT_EQ(log.count(QStringLiteral("kayıttaki etkileşim bulunamadı: test:not-installed")), 1);
  // A replay only moves forward: a little behind it carries on, further starts over.
  for (const auto& [t, at] : std::vector<std::pair<double, double>>{{13, 3}, {12.96, 3}, {12.9, 2.9}, {13.5, 3.5}}) {
    SCOPED_TRACE(t);
    (void)runs.composite(black, 320, 180, t);
    ASSERT_TRUE(runs.replayTime(0));
    // 12.96 leaves the replay at 3, being 0.04 behind it, while 12.9 exceeds kBehind and is
    // rebuilt to 2.9. From there 13.5 is reached by stepping forward.
    EXPECT_NEAR(*runs.replayTime(0), at, 1e-6);
  }
}

}  // namespace
}  // namespace pellavo
