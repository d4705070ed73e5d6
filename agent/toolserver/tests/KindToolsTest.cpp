// The background, page, interaction, chat look and alert tools driven through
// request lines as an agent sends them, over a kit root of their own. The
// chat area's sheets are not part of this binary, so these kinds' drawing
// paths end in the "could not be drawn" refusal here; the studio binary's run
// draws them (app/tests/ToolServerRunTest.cpp).

#include "agent/toolserver/Server.h"
#include "kits/library/KitLibraryServices.h"
#include "agent/toolserver/kinds/InteractionTools.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/library/KitManifest.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/previews/KitPreview.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/KitLanguage.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;

namespace {

// A default Reply is an error without text or pictures, so a call that got no usable answer fails
// a check that expects success. `pictures` counts the content items after the leading text.
struct Reply {
  QString text;
  bool isError = true;
  int pictures = 0;
};

// The same refusal is expected from the validate, preview and save tools of the five kinds tested
// here.
const QString kNoDraft = "draft_id is required. Create one with create_draft, or find it with list_drafts.";

// The horizontal offset is scaled by width over height, so the rings stay round on a frame of any
// shape. r * 6.0 puts six rings in one frame height, and subtracting the time term moves them
// outward, so frames at different moments differ.
const char* const kRingsShader = R"(float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float2 d = (uv - 0.5) * float2(size.x / size.y, 1.0);
  float r = length(d);
  float ring = fract(r * 6.0 - k.phase * 0.5 - time * 0.2);
  float line = smoothstep(0.2, 0.0, abs(ring - 0.5) - 0.1);
  float3 c = mix(k.base, k.accent, line * smoothstep(0.9, 0.1, r));
  return float4(c, 1.0);
}
)";

// layout() derives the height from the aspect, height over width: 0.5625 gives a page of 1920 by
// 1080. The other functions draw into the rectangles it returns, so a changed name there has to be
// changed in them too.
const char* const kPageScript = R"(function layout(d, aspect) {
  var W = 1920, H = Math.round(W * aspect);
  return {size: {width: W, height: H}, player: rect(40, 40, 1280, 720), sub: rect(40, 800, 200, 48),
          like: rect(300, 800, 120, 48), list: rect(1360, 40, 520, 800), inputBar: rect(1360, 860, 520, 60),
          pill: rect(1370, 866, 420, 48), send: rect(1800, 866, 70, 48), joinedRow: true};
}
function base(c, d, L) { c.setFillColor([0.1, 0.1, 0.12]); c.fill(rect(0, 0, L.size.width, L.size.height)); }
function sub(c, L, s, d) { c.setFillColor([0.3, 0.3, 0.3]); c.fill(L.sub); }
function list(rows, width) { return {height: rows.length * 40, draw: function (c) {}}; }
function input(c, L, s, d) { c.setFillColor([0.5, 0.5, 0.5]); c.fill(L.pill); }
)";

// Says one line, publishes what it counted and ends itself after the first message.
const char* const kPollScript = R"(var count = 0;
function start(s) { S.say(S.t("evet ya da hayır yazın", "type yes or no")); }
function message(e) { count++; if (count === 1) S.end(); }
function view(box) { return {nodes: [], data: {oy: count}}; }
)";

// A lit cube turning in the middle of its place.
const char* const kCubeScript = R"(var cube = new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2),
    new THREE.MeshStandardMaterial({color: 0xd03030, roughness: 0.4}));
S.scene.add(cube);
S.scene.add(new THREE.AmbientLight(0xffffff, 0.5));
var sun = new THREE.DirectionalLight(0xffffff, 2.2);
sun.position.set(3, 4, 5);
S.scene.add(sun);
var speed = 1;
function start(settings) { if (settings.hiz !== undefined) speed = Number(settings.hiz); }
function frame(t, dt) { cube.rotation.x += dt * 0.7 * speed; cube.rotation.y += dt * 1.1 * speed; }
)";

// Returning `card` leaves the movement to the app: draw() gets no time. The validate tool
// describes this alert as a card the app moves.
const char* const kCardAlert =
    "function alert(e, W, H, s) { return {card: {width: 200, height: 60, draw: function (c) {"
    " c.setFillColor([0, 0, 0, 1]); c.fill(rect(0, 0, 200, 60)); }}}; }";
// Returning `box` with a draw() that takes the time means that the script draws each frame itself,
// so the validate tool times it and reports milliseconds per frame.
const char* const kFreeAlert =
    "function alert(e, W, H, s) { return {box: {width: 200, height: 60}, draw: function (c, t) {"
    " c.setFillColor([0, 0, 0, 1]); c.fill(rect(0, 0, 200, 60)); }}; }";

// It gives a fixed height and draws nothing whatever the message is, so the card test has nothing
// to complain about.
const char* const kChatRows = "function row(m, W, s) { return {height: 20, draw: function (c) {}}; }";
// Draws plain messages only: every event card fails.
const char* const kChatMessagesOnly =
    "function row(m, W, s) { if (m.kind !== 'message') throw new Error('no card for ' + m.kind);"
    " return {height: 20, draw: function (c) {}}; }";

// Builds the smallest document the script kinds share. `script` is a path relative to the draft's
// assets folder, where write() puts its files; a test passes a path that leaves that folder to
// provoke a refusal.
QJsonObject named(const char* type, const char* tr, const char* en, const char* script) {
  return QJsonObject{{"kit", 1},
                     {"type", type},
                     {"name", QJsonObject{{"tr", tr}, {"en", en}}},
                     {"script", QJsonObject{{"asset", script}}}};
}

// Each test gets its own temporary kit root, a fresh draft and a server. Tests send a request
// through call() and then look at the reply, at the files under folder(), or at previews_, which
// the server was given at construction.
class KindToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // server_ is a member and so already exists when SetUp runs. The variable must still be set
    // before the first request, which makeDraft() sends, or the draft would not land under root_.
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    // The replies name items by their Turkish names, such as "Halkalar", because of this language.
    // Tests that draw in English check afterwards that it is "tr" again.
    setKitLanguage("tr");
    // The draft has to exist before the files are written, because write() builds its path from
    // draft_.
    draft_ = makeDraft();
    write("rings.metal", kRingsShader);
    write("page.js", kPageScript);
    write("poll.js", kPollScript);
    write("card.js", kCardAlert);
    write("free.js", kFreeAlert);
    write("chat.js", kChatRows);
    write("events.js", kChatMessagesOnly);
  }
  // The environment outlives the test, while root_ is removed with the fixture; leaving the
  // variable set would point later tests at a deleted folder.
  void TearDown() override { qunsetenv("PELLAVO_KIT_ROOT"); }

  // Sends one request through the server as JSON text and reads the answer that the server's
  // output callback put into lines_. The answer is expected by the time handle() returns. lines_
  // is cleared at the start and not at the end, so a test can still read the raw answer, such as
  // the picture data, after the call.
  Reply call(const QString& name, const QJsonObject& arguments) {
    lines_.clear();
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    server_.handle(QJsonDocument(request).toJson(QJsonDocument::Compact));
    EXPECT_EQ(lines_.size(), 1u) << name.toStdString();
    // front() on an empty vector is undefined behaviour, so a missing answer ends here with the
    // default Reply, which is an error.
    if (lines_.size() != 1) return {};
    const QJsonObject result = QJsonDocument::fromJson(lines_.front())["result"].toObject();
    const QJsonArray content = result["content"].toArray();
    // The first content item is the text and the rest are counted as pictures: a content array of
    // three gives 2. A missing isError flag is read as an error.
    return {content.first()["text"].toString(), result["isError"].toBool(true), int(content.size()) - 1};
  }

  QString makeDraft() {
    const Reply made = call("create_draft", QJsonObject{{"title", QJsonObject{{"tr", "Paket"}, {"en", "Package"}}},
                                                        {"summary", QJsonObject{{"tr", "Özet."}, {"en", "Summary."}}},
                                                        {"tags", QJsonObject{{"tr", QJsonArray{"a"}}, {"en", QJsonArray{"a"}}}}});
    EXPECT_FALSE(made.isError) << made.text.toStdString();
    // The id stands on the second line of the answer. section() picks that line and mid() cuts the
    // label, so "draft_id: abc" gives "abc". If the answer's layout changes, draft_ is wrong and
    // the tests of this fixture fail with it.
    return made.text.section('\n', 1, 1).mid(QString("draft_id: ").size());
  }
  QString folder() const { return root_.path() + "/Packages/drafts/" + draft_; }
  // The documents saved in one of the draft's item folders.
  QStringList stored(const QString& itemFolder) const {
    // A folder that does not exist gives an empty list, so comparing with an empty QStringList
    // means that nothing was saved, whether or not the tool created the folder.
    return QDir(folder() + "/" + itemFolder).entryList({"*.json"}, QDir::Files);
  }
  // Can replace a file or add one in the middle of a test, since the folder is created on demand.
  // A failed ASSERT returns from this helper alone.
  void write(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder() + "/assets");
    QFile file(folder() + "/assets/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // `contains` is a part of the reply, which lets a row leave out figures that vary from run to
  // run. `pictures` defaults to 0, so refusals and plain checks need not mention it.
  struct Case {
    const char* label;
    QString tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures = 0;
  };
  // The checks are EXPECTs, so one failing row does not hide the rows after it; the label and the
  // reply text show which row it was.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const Reply reply = call(c.tool, c.arguments);
      EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
      EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
      EXPECT_EQ(reply.pictures, c.pictures) << c.label;
    }
  }

  // Declaration order is construction order: server_ comes last because it is built from previews_
  // and checks_, and its callback appends to lines_. root_ comes first, so the folder is removed
  // after the members declared below it are gone.
  QTemporaryDir root_;
  QString draft_;
  std::vector<QByteArray> lines_;
  KitPreviews previews_;
  const KitLibraryServices checks_ = test::kitServicesOfAllKinds();
  // The callback stands in for the transport: each message the server sends becomes one element of
  // lines_, which is how call() can count the answers.
  Server server_{[this](const QByteArray& bytes) { lines_.push_back(bytes); }, previews_, checks_, Defaults::shared(),
                 test::everyKindTools()};
};

}  // namespace

// The titles a save writes into the draft's locales are its own document's name.
TEST(KindToolsTitles, ComeFromTheSavedDocumentsName) {
  using Titles = QMap<QString, QString>;
  // A name in English alone also fills the Turkish title, and a plain string fills both. A name of
  // another type, a document without a name and a text that is no JSON give an empty map, not an
  // error.
  const struct {
    const char* document;
    Titles titles;
  } cases[] = {
      {R"({"name": {"tr": "Kış", "en": "Winter"}})", {{"tr", QString::fromUtf8("Kış")}, {"en", "Winter"}}},
      {R"({"name": {"en": "Winter"}})", {{"tr", "Winter"}, {"en", "Winter"}}},
      {R"({"name": "Sade"})", {{"tr", "Sade"}, {"en", "Sade"}}},
      {R"({"name": 3})", {}},
      {R"({"title": "Sade"})", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(itemTitles(c.document), c.titles) << c.document;
}

// What every one of the five kinds refuses before it reads its document: a
// missing or unreadable document, a missing or unknown draft, and a document
// whose files lie outside the draft.
TEST_F(KindToolsTest, EveryKindRefusesMissingPartsAndOutsideFiles) {
  struct Kind {
    // Serves both as the end of the tool's name and as the key of the document in the arguments:
    // "page" gives validate_page with an argument `page`.
    const char* argument;
    const char* word;
    // Complete except for its asset path, so the path is the one thing left to refuse once the
    // draft is known.
    QJsonObject valid;
    QString outsidePath;  // where a file outside the draft is named
  };
  // The asset paths leave the assets folder in different ways: by one or more steps up, by an
  // absolute path, and by a step up hidden behind a subfolder. A check that looked at the start of
  // the path alone would miss the last one.
  const std::vector<Kind> kinds{
      {"background", "background",
       QJsonObject{{"kit", 1}, {"type", "background"}, {"name", QJsonObject{{"tr", "Halka"}, {"en", "Rings"}}},
                   {"shader", QJsonObject{{"asset", "../../rings.metal"}}}},
       "shader"},
      {"page", "page", named("page", "Sayfa", "Page", "../page.js"), "script"},
      {"interaction", "interaction", named("interaction", "Anket", "Poll", "/etc/passwd"), "script"},
      {"chat", "chat look", named("chat", "Neon", "Neon", "../../../chat.js"), "script"},
      {"alert", "alert", named("alert", "Kart", "Card", "sub/../../card.js"), "script"},
  };
  for (const Kind& kind : kinds) {
    const QString argument = kind.argument;
    const QString missing = "`" + argument + "` must be the " + argument + " document, a JSON object.";
    for (const char* verb : {"validate_", "preview_", "save_"}) {
      const QString tool = verb + argument;
      // The document named in the two draft rows already has an outside path, yet they expect the
      // refusal about the draft. The draft is therefore looked up before the files are checked,
      // and swapping those steps would break these rows.
      run({
          {"no document", tool, {{"draft_id", draft_}}, true, missing},
          {"a text that is no JSON", tool, {{argument, "{not json"}, {"draft_id", draft_}}, true, missing},
          {"no draft", tool, {{argument, kind.valid}}, true, kNoDraft},
          {"unknown draft", tool, {{argument, kind.valid}, {"draft_id", "local.nope"}}, true,
           "No draft with id \"local.nope\"."},
          {"a file outside the draft", tool, {{argument, kind.valid}, {"draft_id", draft_}}, true, kind.outsidePath},
      });
    }
    // The save tool puts "Not saved." on a line of its own in front of the reason, so the agent
    // cannot mistake the list of problems for remarks on a finished save.
    const Reply saved = call(QString("save_") + kind.argument, {{kind.argument, kind.valid}, {"draft_id", draft_}});
    EXPECT_TRUE(saved.text.startsWith("Not saved.\n")) << saved.text.toStdString();
  }
  EXPECT_EQ(stored("backgrounds"), QStringList());
  EXPECT_EQ(stored("pages"), QStringList());
}

TEST_F(KindToolsTest, BackgroundIsCheckedDrawnAndSavedUnderItsName) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  QJsonObject rings{{"kit", 1},
                    {"type", "background"},
                    {"name", QJsonObject{{"tr", "Halkalar"}, {"en", "Rings"}}},
                    {"shader", QJsonObject{{"asset", "rings.metal"}}},
                    {"resolution", 360}};
  // QJsonObject copies by value, so the wrong resolution stays in `flat` and `rings` is still
  // valid for the rows and saves below.
  QJsonObject flat = rings;
  flat["resolution"] = "tall";
  // The expected validate text stops right before the measured cost, whose value is not part of
  // the contract. The preview row passes an empty settings object, which has to work like passing
  // none.
  run({
      {"validate", "validate_background", {{"background", rings}, {"draft_id", draft_}}, false,
       "Background \"Halkalar\": a pixel shader, computed 360 px tall · follows the sound · one 1080p frame costs "
       "about "},
      {"a wrong value", "validate_background", {{"background", flat}, {"draft_id", draft_}}, true, "resolution"},
      {"a wrong value on save", "save_background", {{"background", flat}, {"draft_id", draft_}}, true,
       "Not saved.\n"},
      {"preview", "preview_background", {{"background", rings}, {"draft_id", draft_}, {"settings", QJsonObject()}},
       false, "The sheet: 1-3 three moments with sound playing", 1},
  });
  // The second round saves the same name again. It must replace the first item: the answer still
  // says 1 item, and the manifest below still has one entry.
  for (int round = 0; round < 2; ++round) {
    const Reply saved = call("save_background", {{"draft_id", draft_}, {"background", rings}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved background \"Halkalar\" into draft " + draft_ +
                                      " (1 item(s) in the package).\n"))
        << saved.text.toStdString();
    // The hint refers to the item by its Turkish name, the name a scene document in this draft
    // would have to give.
    EXPECT_TRUE(saved.text.contains("A scene in this draft can use it: \"background\": {\"type\": \"animated\", "
                                    "\"item\": \"Halkalar\"}."))
        << saved.text.toStdString();
    EXPECT_EQ(saved.pictures, 1);
  }
  const QDir draft(folder());
  // The file name comes from the Turkish name in lower case, "Halkalar" to halkalar.json; the
  // English "Rings" plays no part in it.
  EXPECT_TRUE(draft.exists("backgrounds/halkalar.json"));
  // QImage is null for a missing file and for one it cannot decode, so this checks both that the
  // preview was written and that it is a real picture.
  EXPECT_FALSE(QImage(draft.filePath("previews/background-halkalar.jpg")).isNull());
  const auto manifest = KitManifest::read(folder());
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->contents.size(), 1u);
  const QStringList features = manifest->requirements.features;
  EXPECT_TRUE(features.contains("background") && features.contains("shader")) << features.join(' ').toStdString();
  // Two saves must still leave a single load tag. Which one it is depends on the measured cost, so
  // the test checks the count and not the tag.
  EXPECT_EQ(features.filter("load-").size(), 1) << features.join(' ').toStdString();
}

// The values tried in preview_background reach the sheet; validate and save
// draw the defaults again.
TEST_F(KindToolsTest, BackgroundSettingsAreTriedInThePreviewOnly) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  // s.v[0] is the value of the one setting the document declares below. It multiplies the colour,
  // so 0.2 draws the rings at a fifth of the brightness that the default of 1 gives, and the two
  // sheets are bound to differ.
  write("glow.metal", "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k, KitSet s) {\n"
                      "  float r = fract(length(uv - 0.5) * 4.0 - time * 0.3);\n"
                      "  return float4(mix(k.base, k.accent, r) * s.v[0], 1.0);\n}\n");
  const QJsonObject glow{{"kit", 1},
                         {"type", "background"},
                         {"name", QJsonObject{{"tr", "Işıltı"}, {"en", "Glow"}}},
                         {"shader", QJsonObject{{"asset", "glow.metal"}}},
                         {"settings", QJsonArray{QJsonObject{{"id", "glow"},
                                                             {"name", QJsonObject{{"tr", "Işık"}, {"en", "Light"}}},
                                                             {"type", "slider"},
                                                             {"min", 0.2},
                                                             {"max", 1},
                                                             {"default", 1}}}}};
  // Returns the sheet as the encoded text found in the raw answer, which call() leaves in lines_.
  // Without a picture it returns an empty string, so the test must check that one sheet is not
  // empty before comparing.
  auto sheet = [&](const QJsonObject& arguments) {
    lines_.clear();
    const Reply reply = call("preview_background", arguments);
    EXPECT_FALSE(reply.isError) << reply.text.toStdString();
    const QJsonArray content = QJsonDocument::fromJson(lines_.front())["result"]["content"].toArray();
    return content.size() > 1 ? content[1]["data"].toString() : QString();
  };
  const QString plain = sheet({{"background", glow}, {"draft_id", draft_}});
  const QString dim = sheet({{"background", glow}, {"draft_id", draft_}, {"settings", QJsonObject{{"glow", 0.2}}}});
  ASSERT_FALSE(plain.isEmpty());
  EXPECT_NE(plain, dim);
  EXPECT_FALSE(call("validate_background", {{"background", glow}, {"draft_id", draft_}}).isError);
  // The same request must give the very same bytes as before the dimmed preview. That shows two
  // things: the tried value did not stay behind, and drawing is repeatable, without which the
  // comparison of `plain` and `dim` would prove nothing.
  EXPECT_EQ(sheet({{"background", glow}, {"draft_id", draft_}}), plain);
  // previews_ outlives the requests, so settings left in it could colour the next drawing.
  EXPECT_TRUE(previews_.settings.isEmpty());
}

TEST_F(KindToolsTest, SavingABackgroundDropsTheCopyScenesReadBefore) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  const QString path = folder() + "/backgrounds/halkalar.json";
  QJsonObject rings{{"kit", 1},
                    {"type", "background"},
                    {"name", QJsonObject{{"tr", "Halkalar"}, {"en", "Rings"}}},
                    {"shader", QJsonObject{{"asset", "rings.metal"}}}};
  ASSERT_FALSE(call("save_background", {{"draft_id", draft_}, {"background", rings}}).isError);
  // Loads the item once between the two saves, so that a copy from before the second save can
  // exist. Without this step the last load would be the first one, and it would read the new speed
  // from disk in any case.
  ASSERT_TRUE(KitBackgroundItem::loadPath(path));
  rings["speed"] = 2;
  ASSERT_FALSE(call("save_background", {{"draft_id", draft_}, {"background", rings}}).isError);
  const auto reread = KitBackgroundItem::loadPath(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->speed, 2);
}

// 3D items are replayed through the 3D layer by every tool: timed, drawn on
// their sheets, and saved with the 3D feature and a load tag.
TEST_F(KindToolsTest, ThreeDimensionalItemsAreReplayedTimedAndSaved) {
  // These items cannot run without the Three scripts, so a machine that lacks them reports a skip
  // and not a failure.
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  write("kup3d.js", kCubeScript);
  // This script parses and has a frame(), but throws in start(), so the error appears when the
  // script is run and not when it is read.
  write("bozuk3d.js", "function start(s) { throw new Error('sahne kurulamadı'); }\nfunction frame(t, dt) {}\n");
  // The document has `three` where the other backgrounds have `shader`. The name stays the same
  // for each script, so both backgrounds built with it would be saved under the same file name.
  auto background = [](const char* script) {
    return QJsonObject{{"kit", 1},
                       {"type", "background"},
                       {"name", QJsonObject{{"tr", "Küp"}, {"en", "Cube"}}},
                       {"three", QJsonObject{{"asset", script}}}};
  };
  QJsonObject interaction = named("interaction", "Küp", "Cube", "kup3d.js");
  // The interaction uses the same cube script as the background; this field is what makes the
  // tools treat it as 3D.
  interaction["render"] = "3d";
  const QJsonObject cubeBackground = background("kup3d.js");
  run({
      {"3D background facts", "validate_background", {{"background", cubeBackground}, {"draft_id", draft_}}, false,
       "3D background \"Küp\" (three.js): per frame on this computer script "},
      {"3D background sheet", "preview_background", {{"background", cubeBackground}, {"draft_id", draft_}}, false,
       "The sheet, left to right, top row first: 1 1 s, music playing · 2 3 s · 3 6 s · 4 8 s, silence · 5 portrait "
       "(9:16) at 8 s · 6 a light base color picked by the user, 3 s. Music is simulated until 7 s.",
       1},
      {"3D interaction line", "validate_interaction", {{"interaction", interaction}, {"draft_id", draft_}}, false,
       "Interaction \"Küp\" (3D): 0 setting(s), actions: none, permissions: none."},
      {"3D interaction sheets", "preview_interaction", {{"interaction", interaction}, {"draft_id", draft_}}, false,
       " 3D cost per frame on this computer: script ", 2},
  });
  for (const char* verb : {"validate_", "preview_", "save_"}) {
    const Reply broken = call(QString(verb) + "background", {{"background", background("bozuk3d.js")}, {"draft_id", draft_}});
    EXPECT_TRUE(broken.isError) << verb;
    // The dot does not match a line break here, so "three" and the script's own message have to
    // stand on one line, which keeps the field and its error together.
    EXPECT_TRUE(broken.text.contains(QRegularExpression("three.*sahne kurulamadı"))) << broken.text.toStdString();
  }
  // Checked before the working background is saved: both are called "Küp", so afterwards a wrongly
  // saved broken one could not be told from the good one by its file name.
  EXPECT_EQ(stored("backgrounds"), QStringList());

  const Reply savedBackground = call("save_background", {{"background", cubeBackground}, {"draft_id", draft_}});
  ASSERT_FALSE(savedBackground.isError) << savedBackground.text.toStdString();
  EXPECT_TRUE(savedBackground.text.startsWith("Saved 3D background \"Küp\" into draft ")) << savedBackground.text.toStdString();
  EXPECT_FALSE(savedBackground.text.contains("If the sheet shows a problem"));
  EXPECT_TRUE(savedBackground.text.contains("Arka Plan › Hareketli"));
  EXPECT_EQ(savedBackground.pictures, 1);
  const Reply savedInteraction = call("save_interaction", {{"interaction", interaction}, {"draft_id", draft_}});
  ASSERT_FALSE(savedInteraction.isError) << savedInteraction.text.toStdString();
  // "Küp" becomes kup.json, with the ü turned into a plain u. The background and the interaction
  // share that file name without clashing because each kind has its own folder.
  EXPECT_EQ(stored("backgrounds"), QStringList({"kup.json"}));
  EXPECT_EQ(stored("interactions"), QStringList({"kup.json"}));
  const auto manifest = KitManifest::read(folder());
  ASSERT_TRUE(manifest);
  const QStringList features = manifest->requirements.features;
  // The manifest describes the package, so its features join what the two items need. "shader"
  // must be absent, since the background is drawn by a script and no pixel shader was saved.
  for (const char* feature : {"background", "3d", "interaction", "script"})
    EXPECT_TRUE(features.contains(feature)) << feature << ": " << features.join(' ').toStdString();
  EXPECT_FALSE(features.contains("shader")) << features.join(' ').toStdString();
  EXPECT_GE(features.filter("load-").size(), 1) << features.join(' ').toStdString();
  EXPECT_TRUE(QFile::exists(folder() + "/previews/interaction-kup.jpg"));

  // The settings tried in a preview reach the 3D script; the other tools leave them out.
  QJsonObject withSpeed = cubeBackground;
  // The id "hiz" is the key that the cube script's start() reads. Both rotations are multiplied by
  // it, so 0 keeps the cube still and the default of 1 turns it.
  withSpeed["settings"] = QJsonArray{QJsonObject{{"id", "hiz"},
                                                 {"name", QJsonObject{{"tr", "Hız"}, {"en", "Speed"}}},
                                                 {"type", "slider"},
                                                 {"min", 0},
                                                 {"max", 5},
                                                 {"default", 1}}};
  auto sheet = [&](const QJsonObject& arguments) {
    const Reply reply = call("preview_background", arguments);
    EXPECT_FALSE(reply.isError) << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(" User settings: ")) << reply.text.toStdString();
    const QJsonArray content = QJsonDocument::fromJson(lines_.front())["result"]["content"].toArray();
    return content.size() > 1 ? content[1]["data"].toString() : QString();
  };
  const QString turning = sheet({{"background", withSpeed}, {"draft_id", draft_}});
  // The same document with the speed at 0. If the tried value did not reach start(), the cube
  // would turn as before and the two sheets would match.
  const QString still = sheet({{"background", withSpeed}, {"draft_id", draft_}, {"settings", QJsonObject{{"hiz", 0}}}});
  ASSERT_FALSE(turning.isEmpty());
  EXPECT_NE(turning, still);
  EXPECT_FALSE(call("validate_background", {{"background", withSpeed}, {"draft_id", draft_}}).isError);
  EXPECT_TRUE(previews_.settings.isEmpty());
}

// The limits themselves are still fine: 9.0 ms of script with 6.0 ms of GPU is not heavy, while
// 6.1 or 9.1 is. Either figure is enough alone, as the row with 0.0 ms of GPU shows.
TEST(InteractionThreeCost, HeavyOnlyAboveSixMillisecondsOfGPUOrNineOfScript) {
  const struct {
    double script, gpu;
    bool heavy;
    const char* numbers;
  } cases[] = {
      {9.0, 6.0, false, "script 9.0 ms, GPU 6.0 ms"},
      {9.0, 6.1, true, "script 9.0 ms, GPU 6.1 ms"},
      {9.1, 0.0, true, "script 9.1 ms, GPU 0.0 ms"},
  };
  for (const auto& c : cases) {
    const QString text = interactionThreeCost(c.script, c.gpu);
    EXPECT_TRUE(text.startsWith(" 3D cost per frame on this computer: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.numbers)) << text.toStdString();
    EXPECT_EQ(text.contains("This is heavy"), c.heavy) << text.toStdString();
  }
  EXPECT_DOUBLE_EQ(interactionPackageCost(10, 2), 5);
}

// A page that passes validation can still be refused by preview and save, because both have to
// draw it. The messages differ, so the agent learns that its document is not at fault.
TEST_F(KindToolsTest, PageIsMeasuredAndRefusedWhenNoSheetCanBeDrawn) {
  QJsonObject page = named("page", "Yayın Sayfası", "Stream Page", "page.js");
  page["source"] = "all";
  // The answer must list like before comment. QJsonObject sorts its keys, which would put comment
  // first, so the tool has to apply an order of its own.
  page["labels"] = QJsonObject{{"comment", "Yorum"}, {"like", "Beğen"}};
  QJsonObject youtube = page;
  youtube["source"] = "youtube";
  youtube.remove("labels");
  run({
      {"every platform, labels in their order", "validate_page", {{"page", page}, {"draft_id", draft_}}, false,
       "Page \"Yayın Sayfası\": filled from every connected platform · demonstrations: like (\"Beğen\"), comment "
       "(\"Yorum\")"},
      {"one platform", "validate_page", {{"page", youtube}, {"draft_id", draft_}}, false, "filled from youtube"},
      {"the page scene is not in this binary", "preview_page", {{"page", page}, {"draft_id", draft_}}, true,
       "The page is valid but could not be drawn."},
      {"nor on save", "save_page", {{"page", page}, {"draft_id", draft_}}, true,
       "The page is valid but could not be drawn."},
  });
  // The failed drawing comes before anything is stored: a page that cannot be shown leaves no
  // document in the draft.
  EXPECT_EQ(stored("pages"), QStringList());
  EXPECT_EQ(kitLanguage(), "tr");
}

TEST_F(KindToolsTest, InteractionIsPlayedWithSimulatedChatThenDrawnAndSaved) {
  QJsonObject poll = named("interaction", "Anket", "Poll", "poll.js");
  // Supplies the chat the script is played with. The script ends itself after its first message,
  // so the simulated chat must deliver at least one for the "it ended itself" part of the reply to
  // appear.
  poll["sim"] = QJsonObject{{"say", QJsonArray{"evet"}}, {"rate", 6}, {"viewers", 20}};
  QJsonObject noName = poll;
  noName.remove("name");
  const Reply checked = call("validate_interaction", {{"interaction", poll}, {"draft_id", draft_}});
  ASSERT_FALSE(checked.isError) << checked.text.toStdString();
  EXPECT_TRUE(checked.text.contains("Interaction \"Anket\": 0 setting(s), actions: none, permissions: none. In 14 s "
                                    "of simulated chat "))
      << checked.text.toStdString();
  // The expected text stops after the key, because how many messages are counted into `oy` is left
  // to the simulation.
  EXPECT_TRUE(checked.text.contains("; it asked to write in chat: \"evet ya da hayır yazın\"; it ended itself "
                                    "(S.end). Published data (scenes read it as {{etkilesim.<name>.<field>}}): "
                                    "{\"oy\":"))
      << checked.text.toStdString();
  const Reply preview = call("preview_interaction", {{"interaction", poll}, {"draft_id", draft_}});
  ASSERT_FALSE(preview.isError) << preview.text.toStdString();
  // The preview answers with two pictures, while the save below answers with one.
  EXPECT_EQ(preview.pictures, 2);
  EXPECT_TRUE(preview.text.endsWith("every text the script draws must be in English there, and must fit."));
  const Reply saved = call("save_interaction", {{"draft_id", draft_}, {"interaction", poll}});
  ASSERT_FALSE(saved.isError) << saved.text.toStdString();
  EXPECT_TRUE(saved.text.startsWith("Saved interaction \"Anket\" into draft " + draft_ + " (1 item(s) in the package)."));
  EXPECT_EQ(saved.pictures, 1);
  EXPECT_TRUE(QDir(folder()).exists("interactions/anket.json"));
  const auto manifest = KitManifest::read(folder());
  ASSERT_TRUE(manifest);
  // The list is compared whole and in order. Unlike the backgrounds above, this flat interaction
  // must not get a load tag.
  EXPECT_EQ(manifest->requirements.features, QStringList({"interaction", "script"}));
  EXPECT_EQ(kitLanguage(), "tr");
}

TEST_F(KindToolsTest, InteractionThatFailsOnlyInEnglishIsRefusedWhenDrawn) {
  // It throws in view() when the language is English and works otherwise, so a check that plays it
  // in Turkish alone finds nothing wrong.
  write("english.js", "function view(box) { if (S.lang === 'en') throw new Error('no English'); "
                      "return {nodes: [], data: {}}; }");
  const QJsonObject poll = named("interaction", "Anket", "Poll", "english.js");
  // Validation plays the script in the current language, "tr", and accepts it. Preview and save
  // also draw it in English, so they are the ones that meet the error and refuse.
  run({
      {"Turkish play", "validate_interaction", {{"interaction", poll}, {"draft_id", draft_}}, false,
       "Published data (scenes read it as {{etkilesim.<name>.<field>}}): {}"},
      {"preview", "preview_interaction", {{"interaction", poll}, {"draft_id", draft_}}, true,
       "The script failed in English (S.lang === \"en\"): "},
      {"save", "save_interaction", {{"interaction", poll}, {"draft_id", draft_}}, true,
       "The script failed in English (S.lang === \"en\"): "},
  });
  EXPECT_EQ(stored("interactions"), QStringList());
  // The error is thrown while the language is switched to English. It has to be set back on this
  // path too, or later replies and drawings would come out in English.
  EXPECT_EQ(kitLanguage(), "tr");
}

TEST_F(KindToolsTest, AlertLineNamesItsDrawingAndTheSheetNeedsTheChatArea) {
  QJsonObject card = named("alert", "Kart", "Card", "card.js");
  QJsonObject free = named("alert", "Serbest", "Free", "free.js");
  // The two valid alerts differ in what their function returns, and the validate text follows
  // that: one is moved by the app, the other is timed. The last row shows that a valid card is
  // still refused once a sheet has to be drawn.
  run({
      {"a card", "validate_alert", {{"alert", card}, {"draft_id", draft_}}, false,
       "Alert \"Kart\": 0 setting(s), sounds: none, a card the app moves."},
      {"free drawing is timed", "validate_alert", {{"alert", free}, {"draft_id", draft_}}, false,
       " ms per frame on this computer; recorded in the package so slower computers are warned)."},
      {"no sheet without the chat area", "preview_alert", {{"alert", card}, {"draft_id", draft_}}, true,
       "The alert is valid but could not be drawn."},
  });
}

TEST_F(KindToolsTest, ChatCardTestNamesEveryMessageItCannotDraw) {
  // server_ was built before this assignment, so the test relies on the server using this very
  // object. The samples are the messages the card test draws, events as well as plain messages.
  previews_.services.chatSamples = [] { return sampleChatMessages(); };
  const Reply fine = call("validate_chat", {{"chat", named("chat", "Neon", "Neon", "chat.js")}, {"draft_id", draft_}});
  ASSERT_FALSE(fine.isError) << fine.text.toStdString();
  // The times differ between computers, so the pattern fixes just their form: one decimal for the
  // slowest card, two for the cost per frame.
  EXPECT_TRUE(fine.text.contains(
      QRegularExpression("Chat look \"Neon\": 0 setting\\(s\\)\\. The slowest card took [0-9]+\\.[0-9] ms to draw; a "
                         "busy chat costs [0-9]+\\.[0-9]{2} ms per 1080p frame on this computer")))
      << fine.text.toStdString();
  // events.js draws plain messages and throws for other kinds. Validation and save use the same
  // card test, so the save must stop before it writes a file.
  const Reply failing =
      call("save_chat", {{"chat", named("chat", "Neon", "Neon", "events.js")}, {"draft_id", draft_}});
  EXPECT_TRUE(failing.isError);
  EXPECT_TRUE(failing.text.startsWith("Not saved.\n")) << failing.text.toStdString();
  // Six sample events, each its own error.
  EXPECT_EQ(failing.text.count("row() failed for a "), 6) << failing.text.toStdString();
  EXPECT_TRUE(failing.text.contains("row() failed for a follow from ")) << failing.text.toStdString();
  EXPECT_EQ(stored("chats"), QStringList());
}
