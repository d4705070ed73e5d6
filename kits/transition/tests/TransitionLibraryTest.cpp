// Installed transition kits: the lenient reader of installed documents, the
// styles they add after fade and cut, and a scene switch that plays one
// through the real frame engine.

#include "kits/transition/TransitionLibrary.h"

#include "engine/compositor/Compositor.h"
#include "engine/frames/SourceIds.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/KitLanguage.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Takes no video sampler, so a document that uses it installs without naming a video.
const char* const kMixShader =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
    "  return mix(FROM(uv), TO(uv), progress);\n}\n";
// Pure green while it runs, so a program frame shows whether the kit drew it.
const char* const kGreenShader =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
    "  return float4(0.0, 1.0, 0.0, 1.0);\n}\n";
// The zero factor leaves the same picture as the plain mix, yet the shader still samples a video.
// That makes it depend on one, which the documents here do not provide.
const char* const kVideoShader =
    "float4 transition(sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float time, "
    "float4 p) {\n  return mix(FROM(uv), TO(uv), progress) + 0.0 * VIDEO(uv);\n}\n";

// A package folder "local.demo" under a packages root, with its shaders.
class TransitionPackage {
 public:
  // All three shaders are written up front, so a document can pick one by asset name. The files
  // sit in the package folder even when no document uses them.
  TransitionPackage() {
    write("assets/mix.metal", kMixShader);
    write("assets/green.metal", kGreenShader);
    write("assets/tear.metal", kVideoShader);
  }
  QString root() const { return dir_.path(); }
  QString folder() const { return dir_.filePath("installed/local.demo/r1"); }
  // Creates the parent folders and replaces a file that already exists, which lets a test change a
  // document after it was installed. The fatal assertion needs a function returning void and ends
  // just this call, not the test.
  void write(const QString& path, const QByteArray& bytes) const {
    const QString full = QDir(folder()).filePath(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The document transitions/<stem>.json and its index entry.
  KitLibraryEntry transition(const QString& stem, const QJsonObject& document) const {
    // The same relative path serves as file name, origin and source of the id:
    // transitions/soft-wipe.json gives "kit:local.demo/soft-wipe". Nothing reaches a library until
    // the returned entry is passed to install() or add().
    const QString item = "transitions/" + stem + ".json";
    write(item, QJsonDocument(document).toJson());
    KitLibraryEntry e;
    e.id = TransitionLibrary::kitID("local.demo", item);
    e.origin = SceneOrigin{"local.demo", "1.0", item, "r1"};
    e.folder = folder();
    return e;
  }
  // The baseline that the tests vary one key at a time. Its 0.6 s differs from the 0.8 s used when
  // a document gives no duration, so the two cannot be confused.
  static QJsonObject document(const QString& shader = "mix.metal") {
    return QJsonObject{{"kit", 1},
                       {"type", "transition"},
                       {"name", "Perde"},
                       {"duration", 0.6},
                       {"shader", QJsonObject{{"asset", shader}}}};
  }

 private:
  // Deletes the whole tree when the package goes out of scope. Tests declare the package before
  // the library, so the files outlast the library that reads them.
  QTemporaryDir dir_;
};

// Works on a copy, so the base document stays unchanged from one table row to the next. Calls can
// be nested to change a key inside an inner object such as "shader".
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value) {
  o[key] = value;
  return o;
}

// Checks which faults in a document are repaired and which refuse it. Lengths, numbers, names and
// a missing sound fall back to something usable; a shader that is absent, does not compile or
// lacks its video stops the install.
TEST(TransitionLibrary, InstalledDocumentsAreReadWithDefaults) {
  TransitionPackage pkg;
  TransitionLibrary lib(pkg.root());
  const QJsonObject base = TransitionPackage::document();
  struct Case {
    const char* name;
    QJsonObject document;
    // When this is false the fields after it are not compared.
    bool installs;
    double seconds;
    std::array<float, 4> p;
    QString title;
  };
  const QJsonObject shader{{"asset", "mix.metal"}};
  // The length is held between 0.2 and 3.0 s, so 10 becomes 3.0 and 0.05 becomes 0.2. Of the
  // numbers in "p" the first four count and absent ones are 0: {1, 2} reads as {1, 2, 0, 0}. One
  // entry that is not a number discards the whole list, so {1, "x"} gives four zeros, not a
  // leading 1.
  const Case cases[] = {
      {"as written", base, true, 0.6, {0, 0, 0, 0}, "Perde"},
      {"too long", with(base, "duration", 10), true, 3.0, {0, 0, 0, 0}, "Perde"},
      {"too short", with(base, "duration", 0.05), true, 0.2, {0, 0, 0, 0}, "Perde"},
      {"no duration", [&] { QJsonObject o = base; o.remove("duration"); return o; }(), true, 0.8, {0, 0, 0, 0}, "Perde"},
      {"six numbers", with(base, "shader", with(shader, "p", QJsonArray{1, 2, 3, 4, 5, 6})), true, 0.6, {1, 2, 3, 4}, "Perde"},
      {"two numbers", with(base, "shader", with(shader, "p", QJsonArray{1, 2})), true, 0.6, {1, 2, 0, 0}, "Perde"},
      {"a word among the numbers", with(base, "shader", with(shader, "p", QJsonArray{1, "x"})), true, 0.6, {0, 0, 0, 0}, "Perde"},
      {"no name", [&] { QJsonObject o = base; o.remove("name"); return o; }(), true, 0.6, {0, 0, 0, 0}, localized("Geçiş")},
      {"two-language name", with(base, "name", QJsonObject{{"tr", "Perde"}, {"en", "Curtain"}}), true, 0.6, {0, 0, 0, 0},
       kitLanguage() == "en" ? "Curtain" : "Perde"},
      {"a shader that is not there", with(base, "shader", QJsonObject{{"asset", "none.metal"}}), false, 0, {}, ""},
      {"a shader that does not compile", [&] {
         // Runs while the table is being built, so the broken shader is on disk before the loop
         // installs anything.
         pkg.write("assets/bad.metal", "float4 transition(sampler from) { return 1; }\n");
         return with(base, "shader", QJsonObject{{"asset", "bad.metal"}});
       }(), false, 0, {}, ""},
      {"a video shader without its video", with(base, "shader", QJsonObject{{"asset", "tear.metal"}}), false, 0, {}, ""},
      {"sound that is not there", with(base, "sound", QJsonObject{{"asset", "none.wav"}}), true, 0.6, {0, 0, 0, 0}, "Perde"},
  };
  // Gives each case its own file and id (t0, t1 and so on), so no case replaces an earlier one in
  // the shared library.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitLibraryEntry entry = pkg.transition(QString("t%1").arg(n++), c.document);
    const auto item = lib.install(entry, true);
    ASSERT_EQ(bool(item), c.installs);
    if (!item) continue;
    EXPECT_EQ(item->id, entry.id);
    EXPECT_DOUBLE_EQ(item->seconds, c.seconds);
    EXPECT_EQ(item->p, c.p);
    EXPECT_EQ(item->title, c.title);
    // Holds for the missing sound too: the kit installs silently, without a clip.
    EXPECT_FALSE(item->clip);
    // Three places for past frames exist even though the mix shader asks for no history.
    EXPECT_EQ(item->past.size(), 3u);
  }
}

TEST(TransitionLibrary, AddingWritesTheIndexOnlyWhenAskedAndNeverForAMissingDocument) {
  TransitionPackage pkg;
  TransitionLibrary lib(pkg.root());
  int changes = 0;
  lib.setOnChange([&] { ++changes; });
  KitLibraryEntry missing = pkg.transition("gone", TransitionPackage::document());
  // transition() has just written the document, so it is removed again to leave an entry that
  // points at nothing.
  QFile::remove(QDir(missing.folder).filePath(missing.origin.item));
  EXPECT_FALSE(lib.add(missing, true));
  EXPECT_TRUE(lib.entries().empty());
  EXPECT_TRUE(lib.items().empty());
  EXPECT_FALSE(QFileInfo::exists(lib.indexPath()));
  // A failed add leaves no trace: no entry, no item, no index file and no call to the listener.
  EXPECT_EQ(changes, 0);

  const KitLibraryEntry entry = pkg.transition("perde", TransitionPackage::document());
  // With false the entry is usable in memory and the listener is told, but no index file appears.
  const auto unsaved = lib.add(entry, false);
  ASSERT_TRUE(unsaved);
  EXPECT_EQ(lib.entry(entry.id), entry);
  EXPECT_FALSE(QFileInfo::exists(lib.indexPath()));  // kept out of the index, so not written
  EXPECT_EQ(changes, 1);
  // Adding the same entry again with true is accepted; it writes the index and counts as a second
  // change.
  ASSERT_TRUE(lib.add(entry, true));
  EXPECT_TRUE(QFileInfo::exists(lib.indexPath()));
  EXPECT_EQ(changes, 2);
}

// The settings' removal saves only what the index file listed: an entry kept
// out of it goes without a write, a listed one is written away; the listener
// hears both, and an unknown id changes nothing.
TEST(TransitionLibrary, RemovingRewritesTheIndexOnlyWhenItListedTheEntry) {
  TransitionPackage pkg;
  TransitionLibrary lib(pkg.root());
  int changes = 0;
  lib.setOnChange([&] { ++changes; });
  const KitLibraryEntry listed = pkg.transition("perde", TransitionPackage::document());
  const KitLibraryEntry unlisted = pkg.transition("sis", TransitionPackage::document());
  ASSERT_TRUE(lib.add(listed, true));
  ASSERT_TRUE(lib.add(unlisted, false));
  QFile index(lib.indexPath());
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QByteArray before = index.readAll();
  index.close();
  // With the file gone, its mere existence tells whether a removal wrote the index. Its old
  // contents are kept in `before` for the comparison at the end.
  ASSERT_TRUE(QFile::remove(lib.indexPath()));  // a write would bring it back
  const int heard = changes;

  // The result hands back the removed entry and whether the index had listed it.
  const auto gone = lib.remove(unlisted.id);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->entry, unlisted);
  EXPECT_FALSE(gone->persisted);
  EXPECT_FALSE(QFileInfo::exists(lib.indexPath()));
  EXPECT_EQ(changes, heard + 1);

  EXPECT_FALSE(lib.remove("kit:local.demo/yok"));
  EXPECT_EQ(changes, heard + 1);

  // Removing the listed entry writes the index again, so the file opened next is a new one. It
  // must exist even though the library is now empty.
  ASSERT_TRUE(lib.remove(listed.id));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QByteArray after = index.readAll();
  EXPECT_TRUE(before.contains(listed.id.toUtf8()));
  EXPECT_FALSE(after.contains(listed.id.toUtf8()));
  EXPECT_EQ(changes, heard + 2);
  EXPECT_TRUE(lib.entries().empty());
}

TEST(TransitionLibrary, FeaturesAndAnotherLength) {
  auto shader = std::make_shared<KitTransition>();
  shader->needsPast = true;
  KitTransitionItem item;
  item.title = "Perde";
  item.shader = shader;
  // The set is derived from what the item holds: having a shader gives "shader", and its needsPast
  // flag gives "history".
  EXPECT_EQ(item.features(), (std::set<QString>{"shader", "history"}));
  EXPECT_FALSE(shader->needsTracking());
  // The item shares this shader object, so flags set here show in item.features() without
  // assigning the shader again.
  shader->needsHands = true;
  shader->feedback = true;
  KitSetting text;
  text.kind = KitSetting::Text{};
  // A default setting accounts for "settings"; the one of kind Text adds "text".
  item.settings = {KitSetting{}, text};
  EXPECT_EQ(item.features(), (std::set<QString>{"shader", "history", "tracking", "feedback", "settings", "text"}));
  EXPECT_TRUE(shader->needsTracking());

  const KitTransitionItem longer = KitTransitionItem::withSeconds(item, 2.5);
  EXPECT_DOUBLE_EQ(longer.seconds, 2.5);
  EXPECT_EQ(longer.shader, item.shader);  // shared, not copied
  EXPECT_EQ(longer.title, item.title);
  EXPECT_EQ(longer.settings.size(), 2u);
  // withSeconds() returns a changed copy, and the original keeps its default length.
  EXPECT_DOUBLE_EQ(item.seconds, 0.8);
}

TEST(TransitionLibrary, KitStylesFollowFadeAndCutAndStaleIdsGiveTheFade) {
  TransitionPackage pkg;
  TransitionLibrary lib(pkg.root());
  EXPECT_TRUE(lib.styles().empty());
  const auto plain = pkg.transition("soft-wipe", TransitionPackage::document());
  const auto noted = pkg.transition("iris", with(TransitionPackage::document(), "note", "Daire açılır."));
  ASSERT_TRUE(lib.install(plain, true));
  ASSERT_TRUE(lib.install(noted, true));

  // A snapshot: later removals do not alter it, which is why the check after remove() asks the
  // library again. The order is that of installing, since by name "iris" would come before
  // "soft-wipe".
  const std::vector<TransitionStyle> kits = lib.styles();
  ASSERT_EQ(kits.size(), 2u);
  EXPECT_EQ(kits[0].id, "kit:local.demo/soft-wipe");
  EXPECT_EQ(kits[0].note, localized("Paketten eklenen geçiş."));
  EXPECT_EQ(kits[1].note, "Daire açılır.");
  EXPECT_DOUBLE_EQ(kits[0].seconds, 0.6);
  ASSERT_TRUE(kits[0].item);
  EXPECT_TRUE(kits[0].item->shader);
  EXPECT_FALSE(kits[0].item->hasClip);

  struct Case {
    QString asked;
    QString found;
    double seconds;
  };
  // An empty id and an unknown one both resolve to the fade with its own 0.5 s, so a saved choice
  // whose kit is gone still gives a working style.
  for (const Case& c : {Case{"kit:local.demo/iris", "kit:local.demo/iris", 0.6}, Case{"cut", "cut", 0},
                        Case{"fade", "fade", 0.5}, Case{"", "fade", 0.5}, Case{"kit:gone/x", "fade", 0.5}}) {
    const TransitionStyle style = namedTransitionStyle(c.asked, kits);
    EXPECT_EQ(style.id, c.found) << c.asked.toStdString();
    EXPECT_DOUBLE_EQ(style.seconds, c.seconds) << c.asked.toStdString();
  }

  // A removed kit is no longer offered.
  ASSERT_TRUE(lib.remove(noted.id));
  EXPECT_EQ(namedTransitionStyle(noted.id, lib.styles()).id, "fade");

  // At the next start the index brings the rest back; a video shader whose
  // video went missing is skipped with its line.
  const auto tear = pkg.transition("tear", TransitionPackage::document());
  ASSERT_TRUE(lib.install(tear, true));
  // The document was valid when installed and is rewritten on disk afterwards. The running library
  // is not asked again; the new one below reads the changed file and has to skip it.
  pkg.write(tear.origin.item, QJsonDocument(TransitionPackage::document("tear.metal")).toJson());
  // Must exist before the second library, whose constructor reads the index and logs the skipped
  // kit.
  test::LogCapture log;
  TransitionLibrary again(pkg.root());
  EXPECT_TRUE(log.contains("[paket] geçiş okunamadı, atlandı: kit:local.demo/tear"));
  // Three kits were installed: one was removed, one is skipped, and the plain one remains.
  ASSERT_EQ(again.styles().size(), 1u);
  EXPECT_EQ(again.styles()[0].id, plain.id);
}

// The real frame engine behind the switcher, with the styles of a library
// that a package installed into.
class KitTransitionEngineTest : public test::SwitcherTest {
 protected:
  // The engine is built first because the link refers to it; the fixture then gets a plain pointer
  // to the link, which this class keeps owning.
  KitTransitionEngineTest() {
    engine = std::make_unique<Compositor>(test::steppedEngineOptions(frames, 160, 90));
    link = std::make_unique<test::SteppedEngine>(*engine);
    compositorLink = link.get();
  }
  // The switcher belongs to the base class, whose members are destroyed after this class's own.
  // Without the reset it would outlive the link and the engine it works through.
  ~KitTransitionEngineTest() override { switcher.reset(); }

  // Moves time on by one frame, draws it and reads pixel 80 of row 45, the centre of the 160 × 90
  // program picture. The bytes come in the order blue, green, red, alpha. Four times -1 means no
  // frame was stored and equals none of the expected colours.
  std::array<int, 4> nextCentre() {
    advance(1.0 / 30);
    engine->tickOnce();
    const auto stored = frames.latest(sourceid::program);
    if (!stored || !stored->buffer) return {-1, -1, -1, -1};
    const uint8_t* p = stored->buffer->row(45) + 4 * 80;
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<Compositor> engine;
  // Declared after the engine so that it is destroyed before it.
  std::unique_ptr<test::SteppedEngine> link;
};

TEST_F(KitTransitionEngineTest, ASceneSwitchWithAChosenKitPlaysIt) {
  TransitionPackage pkg;
  TransitionLibrary lib(pkg.root());
  const auto entry = pkg.transition("green", with(TransitionPackage::document("green.metal"), "duration", 0.4));
  ASSERT_TRUE(lib.install(entry, true));
  // The styles are handed over before start(), so the switcher has the kit from the beginning.
  services.kits = lib.styles();

  StudioScene red = test::makeScene("Kırmızı"), blue = test::makeScene("Mavi");
  red.background.kind = blue.background.kind = Background::Kind::color;
  red.background.color = RGBA{1, 0, 0, 1};
  blue.background.color = RGBA{0, 0, 1, 1};
  writeScenes({red, blue});
  Switcher& s = start();
  s.program().setStudioMode(true);

  // The picker lists it after the built-ins; choosing it takes its length.
  const std::vector<TransitionStyle> styles = s.program().transitionStyles();
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[0].id, "fade");
  EXPECT_EQ(styles[1].id, "cut");
  EXPECT_EQ(styles[2].id, entry.id);
  s.program().setTransitionStyle(entry.id);
  // The length comes from the kit's document, not from the fade's 0.5 s.
  EXPECT_DOUBLE_EQ(s.program().duration(), 0.4);

  const std::array<int, 4> kRed{0, 0, 255, 255}, kBlue{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
  EXPECT_EQ(nextCentre(), kRed);
  s.program().take(false);
  int green = 0;
  // Twenty frames last about 0.67 s, longer than the 0.4 s transition, so the run also covers the
  // scene after it. Each frame must be the kit's green or the new scene's blue; a red or missing
  // one fails.
  for (int i = 0; i < 20; ++i) {
    const auto centre = nextCentre();
    if (centre == kGreen) {
      ++green;
    } else {
      EXPECT_EQ(centre, kBlue) << i;
    }
  }
  // 0.4 s at 30 frames a second, the frame at its very end either side.
  EXPECT_GE(green, 11);
  EXPECT_LE(green, 12);
  // The engine still names the kit after the transition has run out.
  EXPECT_EQ(engine->state().transitionID, std::optional<QString>(entry.id));
}

}  // namespace
}  // namespace pellavo
