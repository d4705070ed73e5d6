/*
 * Feeds interaction documents to InteractionItem::parse and compares the item and the reported
 * errors word for word. The fixture gives each test its own temporary folder as the package's
 * assets, with a working a.js already in it; document() builds a valid document that a test then
 * changes in one place. parse() returns the item and its script text, while messages() keeps the
 * errors alone. The later tests replace a.js to see how scripts are run, and the last one covers
 * data keys and settings values without a folder.
 */
#include "kits/interactions/InteractionItem.h"
#include "kits/scripthost/three/ThreeLayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo::interaction {
namespace {

// The smallest useful script: a view that returns one white rectangle.
const char* const kScript = "function view(box) { return {nodes: [{id: 'a', type: 'rect', w: 10, h: 10, fill: '#fff'}]}; }";

struct ItemFixture : ::testing::Test {
  QTemporaryDir dir;
  // Stands in for the package lookup. A name with a slash or without a file gives none, which
  // parse reports as not being in the assets. It captures this fixture, so it must not outlive it.
  InteractionItem::AssetPath assets = [this](const QString& name) -> std::optional<QString> {
    const QString path = dir.filePath(name);
    if (name.contains('/') || !QFile::exists(path)) return std::nullopt;
    return path;
  };

  void write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    // A failed ASSERT leaves this helper but not the test that called it, so the test would go on
    // without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QJsonObject document(const QJsonObject& extra = {}) {
    QJsonObject d{{"kit", 1}, {"type", "interaction"}, {"name", "Anket"}, {"script", QJsonObject{{"asset", "a.js"}}}};
    // insert replaces a key that is already there, so extra can both add keys and override the
    // valid ones.
    for (auto it = extra.begin(); it != extra.end(); ++it) d.insert(it.key(), it.value());
    return d;
  }

  std::optional<std::pair<InteractionItem, QString>> parse(const QJsonValue& json, KitReport& report, bool fullTest = false) {
    return InteractionItem::parse(json, "kit:local.test/anket", &assets, report, fullTest);
  }

  QStringList messages(const QJsonValue& json, bool fullTest = false) {
    KitReport report;
    (void)parse(json, report, fullTest);
    QStringList out;
    // Joins path and message as "place.w: must be ...", the form the expected lists use.
    for (const KitIssue& i : report.errors()) out << i.path + ": " + i.message;
    return out;
  }

  void SetUp() override { write("a.js", kScript); }
};

TEST_F(ItemFixture, ReadsAValidDocumentWithDefaults) {
  KitReport report;
  auto parsed = parse(document(), report);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(report.errors().empty()) << report.summary().toStdString();
  const InteractionItem& item = parsed->first;
  EXPECT_EQ(item.title, QStringLiteral("Anket"));
  // The document gives no note, so the name serves for both title and note. Place and sim take
  // their defaults in the same way.
  EXPECT_EQ(item.note, QStringLiteral("Anket"));
  EXPECT_EQ(item.place, (InteractionPlace{"right", 0.32, 0.5, 0.035}));
  EXPECT_EQ(item.sim, SimulatorPlan{});
  EXPECT_EQ(item.source, QStringLiteral("kit"));
  EXPECT_FALSE(item.three);
  EXPECT_EQ(parsed->second, QString::fromLatin1(kScript));
}

TEST_F(ItemFixture, Findings) {
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::red);
  ASSERT_TRUE(big.save(dir.filePath("big.png")));
  big.scaled(10, 10).save(dir.filePath("small.gif"), "PNG");  // read by its content
  // Four bytes are enough here: the test expects the model to be listed, not to be a working one.
  write("model.glb", "glTF");
  write("bad.png", "not an image");
  write("empty.js", "");
  struct Case {
    const char* name;
    QJsonObject extra;
    QStringList errors;
  } cases[] = {
      {"kit 2", {{"kit", 2}}, {"kit: this app reads kit version 1"}},
      {"blank name", {{"name", "   "}}, {"name: 1 to 24 characters"}},
      {"place out of range", {{"place", QJsonObject{{"w", 0.05}}}}, {"place.w: must be between 0.1 and 1 (is 0.05)"}},
      {"two ids", {{"actions", QJsonArray{QJsonObject{{"id", "a"}, {"name", "A"}}, QJsonObject{{"id", "a"}, {"name", "B"}}}}},
       {"actions[1].id: used twice"}},
      {"bad id", {{"actions", QJsonArray{QJsonObject{{"id", "Bir"}, {"name", "A"}}}}},
       {"actions[0].id: lowercase letters, digits and _ (starting with a letter)"}},
      {"sim not an object", {{"sim", 3}}, {"sim: must be an object: {say, join, rate, support, viewers}"}},
      {"files without 3d", {{"files", QJsonArray{"model.glb"}}}, {"files: files are for 3D interactions (\"render\": \"3d\")"}},
      {"file name", {{"files", QJsonArray{"model.exe"}}, {"render", "3d"}},
       {"files[0]: a file name in assets/ (bin, glb, gltf, hdr, heic, jpeg, jpg, json, mtl, obj, otf, png, ttf, webp)"}},
      {"image name", {{"images", QJsonArray{"../x.png"}}}, {"images[0]: an image file name in assets/ (.png, .jpg, .heic, .webp)"}},
      {"missing image", {{"images", QJsonArray{"gone.png"}}}, {"images[0]: gone.png is not in the package's assets/"}},
      {"unreadable image", {{"images", QJsonArray{"bad.png"}}}, {"images[0]: bad.png could not be read as an image"}},
      {"sound name", {{"sounds", QJsonArray{"a.ogg"}}}, {"sounds[0]: a sound file name in assets/ (wav, m4a, mp3, aiff, aif, caf)"}},
      {"script name", {{"script", QJsonObject{{"asset", "a.py"}}}}, {"script.asset: a .js file name in assets/ (letters, digits, . _ -)"}},
      {"script missing", {{"script", QJsonObject{{"asset", "b.js"}}}}, {"script.asset: b.js is not in the package's assets/"}},
      {"script empty", {{"script", QJsonObject{{"asset", "empty.js"}}}}, {"script.asset: empty.js is empty or not UTF-8 text"}},
  };
  // Each document has a single fault, and comparing whole lists also shows that the fault causes
  // no further errors.
  for (const Case& c : cases) EXPECT_EQ(messages(document(c.extra)), c.errors) << c.name;
  // The root has an empty path, which is why the message starts with a colon. The checks on single
  // keys add nothing for a value that is not an object.
  EXPECT_EQ(messages(QJsonArray{1, 2}), QStringList{": the interaction must be a JSON object"});
  KitReport report;
  EXPECT_FALSE(parse(QJsonValue(5), report));
  EXPECT_EQ(messages(document({{"kit", 0}})).size(), 1);

  KitReport images;
  auto read = parse(document({{"images", QJsonArray{"big.png", "small.gif"}}}), images);
  EXPECT_TRUE(images.errors().empty()) << images.summary().toStdString();
  // Images are reduced to a longer side of 1024: 4000 by 3000 becomes 1024 by 768.
  EXPECT_EQ(read->first.assets.value("big.png").size(), QSize(1024, 768));
  EXPECT_TRUE(read->first.assets.contains("small.gif"));
  KitReport actions;
  // Errors do not stop parse from returning an item. Both actions are kept in spite of the shared
  // id, and the one with an empty name shows its id as the title.
  auto twice = parse(document({{"actions", QJsonArray{QJsonObject{{"id", "a"}, {"name", ""}}, QJsonObject{{"id", "a"}, {"name", "B"}}}}}), actions);
  EXPECT_EQ(twice->first.actions.size(), 2u);
  EXPECT_EQ(twice->first.actions[0].title, QStringLiteral("a"));
  KitReport files;
  auto withFile = parse(document({{"files", QJsonArray{"model.glb"}}}), files);
  // The file is still taken in, although the same document is reported above for listing files
  // without 3D.
  EXPECT_TRUE(withFile->first.files.contains("model.glb"));
}

TEST_F(ItemFixture, TheScriptIsTestRun) {
  struct Case {
    const char* name;
    const char* script;
    QStringList errors;
  } cases[] = {
      {"view returns nothing", "function view(b) {}", {"script: view(box) must return an object: {nodes: [...], data: {...}}"}},
      {"start throws", "function view(b) { return {}; } function start(s) { throw new Error('olmadı'); }",
       {"script: start(): line 1: Error: olmadı"}},
      {"no view", "var x = 1;", {"script: the script must define function view(box)"}},
      {"view throws", "function view(b) { throw new Error('çizemedim'); }", {"script: view(): line 1: Error: çizemedim"}},
  };
  // An empty object from view is enough, so the case with the failing start has no second error.
  // Script errors carry the function and the line.
  for (const Case& c : cases) {
    write("a.js", QByteArray(c.script));
    EXPECT_EQ(messages(document()), c.errors) << c.name;
  }
  write("a.js", "function view(b) {} function start() { throw new Error('x'); }");
  // This script would fail in view as well as in start, but the bad image name is the one error: a
  // document with errors of its own does not get its script run.
  EXPECT_EQ(messages(document({{"images", QJsonArray{"../x.png"}}})).size(), 1);  // never started
  // start receives the settings at their defaults. The strict comparisons fail if the toggle
  // arrives as the number 1 and not as true.
  write("a.js", "function view(b) { return {}; } function start(s) { if (s.n !== 3 || s.on !== true) throw new Error('bad'); }");
  const QJsonArray settings{QJsonObject{{"id", "n"}, {"name", "N"}, {"type", "slider"}, {"min", 0}, {"max", 5}, {"default", 3}},
                            QJsonObject{{"id", "on"}, {"name", "On"}, {"type", "toggle"}, {"default", true}}};
  EXPECT_EQ(messages(document({{"settings", settings}})), QStringList());
  write("a.js", "var x = 1;");
  // Without the full test a 3D script is not asked for a view function, so the same text that
  // fails in a flat document passes here.
  EXPECT_EQ(messages(document({{"render", "3d"}})), QStringList());
  // The full check runs a 3D script over a real 3D layer when three.js is set
  // up (an empty scene is still a finished picture).
  const QStringList full = messages(document({{"render", "3d"}}), true);
  if (three::loadThreeScripts()) {
    // The outcome depends on the computer, so an empty list, a stage that drew nothing and a 3D
    // layer that would not start are all accepted.
    EXPECT_TRUE(full.isEmpty() || full == QStringList{"script: nothing was drawn in 3 frames: add objects to S.scene, or render with your "
                                    "own renderer"} ||
                full == QStringList{"script: 3D could not be started on this computer"})
        << full.join('|').toStdString();
    // A stage whose frame throws is reported with the frame's number.
    write("a.js", "function frame(t, dt) { throw new Error('kare'); }");
    const QStringList thrown = messages(document({{"render", "3d"}}), true);
    // Having the three.js scripts does not mean that 3D can start here; where it cannot, there is
    // no frame to check.
    if (thrown != QStringList{"script: 3D could not be started on this computer"}) {
      ASSERT_EQ(thrown.size(), 1);
      EXPECT_TRUE(thrown.front().startsWith("script: frame 0: ")) << thrown.join('|').toStdString();
    }
  } else {
    EXPECT_EQ(full, QStringList{"script: 3D could not be started on this computer"});
  }
}

TEST(InteractionItem, DataKeysAndSettingsValues) {
  struct Case {
    const char* id;
    const char* key;
  } cases[] = {
      {"kit:local.quiz/Bilgi Yarışması", "etkilesim.bilgi_yar__mas_"},
      {"kit:local.quiz/anket/", "etkilesim.anket"},
      {"kit:x/ğüş", "etkilesim.___"},
      {"", "etkilesim.etkilesim"},
  };
  // The key comes from the last part of the id, lower-cased, with one underscore for each
  // character outside plain letters and digits: "Yarışması" gives "yar__mas_". A slash at the end
  // is ignored, and an empty id falls back to the prefix word.
  for (const Case& c : cases) EXPECT_EQ(InteractionItem::dataKey(QString::fromUtf8(c.id)), QString::fromUtf8(c.key)) << c.id;
  KitSetting toggle;
  toggle.id = "t";
  toggle.kind = KitSetting::Toggle{};
  toggle.number = 1;
  KitSetting slider;
  slider.id = "s";
  slider.number = 0.7;
  // A stored value wins over the setting's own number: the toggle is on by default, but 0.4 is
  // stored and reads as false. The slider has nothing stored and keeps 0.7.
  const QVariantMap values = InteractionItem::settingsValues({toggle, slider}, QJsonObject{{"t", 0.4}});
  EXPECT_EQ(values.value("t"), QVariant(false));
  EXPECT_EQ(values.value("s"), QVariant(0.7));
}

}  // namespace
}  // namespace pellavo::interaction
