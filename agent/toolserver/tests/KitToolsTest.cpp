// The scene and transition tools, add_shader and the cost probe, driven through request
// lines as an agent sends them, over a kit root of their own.

#include "agent/toolserver/Server.h"
#include "kits/library/KitLibraryServices.h"
#include "agent/toolserver/ShaderTools.h"
#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitKind.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "kits/library/KitManifest.h"
#include "kits/moments/Moment.h"
#include "kits/previews/KitCost.h"
#include "kits/previews/KitPreview.h"
#include "platform/MediaClock.h"
#include "vision/looks/Look.h"
#include "support/Defaults.h"
#include "support/KitLanguage.h"
#include "support/SettingsKeys.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>

#include <gtest/gtest.h>

#include <vector>

using namespace pellavo;

namespace {

// What a tool call answered, taken apart: the first content entry as text and the rest as decoded
// pictures. isError starts as true, so the empty Reply that call() gives back on a broken exchange
// does not pass for a success.
struct Reply {
  QString text;
  bool isError = true;
  std::vector<QImage> pictures;
};

// Text that does not parse gives an empty object, not a failure, so a typo in a test's JSON shows
// up only as a refusal by the tool that receives it.
QJsonObject object(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Runs a real Server in the test process with its output caught in memory. Tests go through call()
// and look at the reply, at the files under the draft's folder, or at the server's state and
// previews, which they may also replace beforehand.
class KitToolsTest : public ::testing::Test {
 protected:
  // The server is a member and so already exists when this runs. The kit root therefore takes
  // effect only because it is looked up later, when a call needs it.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    // As the tool server's own loop does: kit names answer in their Turkish
    // source form whichever test ran before.
    setKitLanguage(QStringLiteral("tr"));
  }
  // The temporary folder goes away with the fixture, so the variable must not keep pointing at it
  // for tests that run afterwards in this process.
  void TearDown() override { qunsetenv("PELLAVO_KIT_ROOT"); }

  // Wraps the arguments in a JSON-RPC tools/call request, hands it to the server and unpacks the
  // single line it writes back. The server answers before handle() returns, so there is nothing to
  // wait for.
  Reply call(const char* name, const QJsonObject& arguments) {
    // Dropping the lines of earlier calls makes the count below speak of this call alone and makes
    // the front line its answer.
    lines_.clear();
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    server_.handle(QJsonDocument(request).toJson(QJsonDocument::Compact));
    EXPECT_EQ(lines_.size(), 1u) << name;
    // EXPECT_EQ does not stop the function, so this return keeps front() from being used on an
    // empty vector. A fatal assertion is not possible here, as those need a function returning
    // void.
    if (lines_.size() != 1) return {};
    const QJsonObject result = QJsonDocument::fromJson(lines_.front())["result"].toObject();
    const QJsonArray content = result["content"].toArray();
    // An answer that lacks isError is counted as an error, so a malformed result cannot satisfy a
    // test that expects success.
    Reply reply{content.first()["text"].toString(), result["isError"].toBool(true), {}};
    // Entry 0 is the text, so pictures start at 1. One that does not decode is still added as a
    // null image: the count stays that of the entries, and tests that care about the content look
    // at the size or pixels.
    for (qsizetype i = 1; i < content.size(); ++i) {
      EXPECT_EQ(content[i]["mimeType"].toString(), "image/jpeg");
      reply.pictures.push_back(
          QImage::fromData(QByteArray::fromBase64(content[i]["data"].toString().toLatin1()), "JPEG"));
    }
    return reply;
  }

  // Creates a draft through the tool itself and cuts its id out of the answer. The id stands on
  // the second line, so an answer with "draft_id: local.x" there gives "local.x".
  QString makeDraft() {
    const Reply made =
        call("create_draft", QJsonObject{{"title", QJsonObject{{"tr", "Alt Bantlar"}, {"en", "Lower Thirds"}}},
                                         {"summary", QJsonObject{{"tr", "Özet."}, {"en", "Summary."}}},
                                         {"tags", QJsonObject{{"tr", QJsonArray{"bant"}}, {"en", QJsonArray{"band"}}}}});
    EXPECT_FALSE(made.isError) << made.text.toStdString();
    return made.text.section('\n', 1, 1).mid(QString("draft_id: ").size());
  }
  QString draftFolder(const QString& id) const { return root_.path() + "/Packages/drafts/" + id; }

  // The order of these members matters. The server's output callback writes into lines_, and the
  // server works with previews_, so both are declared before it: they are built first and
  // destroyed last.
  QTemporaryDir root_;
  std::vector<QByteArray> lines_;
  KitPreviews previews_;
  const KitLibraryServices checks_ = test::kitServicesOfAllKinds();
  // The callback stores whole lines instead of writing to a stream. Tests later change previews_
  // and see the effect in the next call, so the server works with the fixture's object and not
  // with a copy made here.
  Server server_{[this](const QByteArray& bytes) { lines_.push_back(bytes); }, previews_, checks_, Defaults::shared(),
                 test::everyKindTools()};
};

// A lower third over camera 1; `title` is the text layer's value, `more` extra layer members.
QJsonObject lowerThird(const QByteArray& title, const QByteArray& more = {}) {
  // Both arguments are pasted into the text as raw JSON. title needs its own quotes or braces, and
  // more has to begin with a comma, as in `, "animate": {...}`; otherwise the whole text fails to
  // parse and the scene comes out empty.
  return object(R"({"kit": 1, "name": {"tr": "Alt Bant", "en": "Alt Bant"}, "layers": [)"
                R"({"type": "camera", "slot": 1, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},)"
                R"({"type": "text", "text": )" +
                title + R"(, "frame": {"x": 0.05, "y": 0.78, "w": 0.6, "h": 0.12})" + more + "}]}");
}

const QString kBothCaption = "Pictures: first landscape (16:9), then portrait (the 9:16 output), in Turkish;";

}  // namespace

// Goes through the scene tools' answers in one table: missing or unknown inputs, both ways of
// passing a scene, and how many pictures each kind of scene brings.
TEST_F(KitToolsTest, SceneToolsAnswerEachCaseAsTheAgentExpects) {
  const QString draft = makeDraft();
  const QJsonObject same = lowerThird(R"({"tr": "Ayşe Yılmaz", "en": "Ayşe Yılmaz"})");
  const QJsonObject differs = lowerThird(R"({"tr": "Konuğumuz", "en": "Our guest"})");
  // The x track starts and ends at 0 over the 2 second loop, so the layer returns to where it
  // began. Its text is a plain string, the same in both languages, so an extra picture can only
  // come from the motion.
  const QJsonObject moving =
      lowerThird(R"("Ayşe")", R"(, "animate": {"loop": 2, "x": [{"t": 0, "v": 0}, {"t": 1, "v": 0.02}, {"t": 2, "v": 0}]})");
  // The Turkish text fits its frame; the English one runs out of it.
  const QJsonObject englishOnly = object(
      R"({"kit": 1, "name": "Dar", "layers": [{"type": "text", "text": {"tr": "Ok", "en": "A much longer English line )"
      R"(that cannot fit"}, "frame": {"x": 0.1, "y": 0.1, "w": 0.06, "h": 0.05}}]})");
  const QString sceneText = "`scene` must be the scene document, a JSON object.";
  const QString draftText = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  // contains is looked for anywhere in the answer, while pictures must match exactly; 0 also
  // proves that a tool which only validates draws nothing.
  struct Case {
    const char* label;
    const char* tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures;
  };
  // validate_scene complains about the scene before the draft, and save_scene about the draft
  // before the scene. The counts add up from parts: both formats give 2, differing texts add an
  // English landscape to make 3, and motion adds a strip to make 3. Portrait alone with differing
  // texts is 1 plus the English picture.
  const std::vector<Case> cases{
      {"validate without scene, unknown draft", "validate_scene", {{"draft_id", "local.nope"}}, true, sceneText, 0},
      {"save without draft nor scene", "save_scene", {}, true, draftText, 0},
      {"save with an unknown draft", "save_scene", {{"draft_id", "local.nope"}, {"scene", same}}, true,
       "No draft with id \"local.nope\".", 0},
      {"scene as JSON text", "validate_scene",
       {{"scene", QString::fromUtf8(QJsonDocument(same).toJson(QJsonDocument::Compact))}}, false,
       "Scene \"Alt Bant\": 2 layer(s) · 1 camera slot(s) · 0 screen slot(s).", 0},
      {"text that is no JSON", "preview_scene", {{"scene", "not json"}}, true, sceneText, 0},
      {"same texts, both", "preview_scene", {{"scene", same}}, false, kBothCaption, 2},
      {"different texts, both", "preview_scene", {{"scene", differs}}, false, kBothCaption, 3},
      {"different texts, portrait", "preview_scene", {{"scene", differs}, {"format", "portrait"}}, false,
       "Picture: portrait only, in Turkish; the last picture is the landscape in English. Check that the English "
       "text fits as well as the Turkish.",
       2},
      {"same texts, landscape", "preview_scene", {{"scene", same}, {"format", "landscape"}}, false,
       "Picture: landscape only", 1},
      {"motion adds its strip", "preview_scene", {{"scene", moving}}, false, "so the last picture is a strip", 3},
      {"English-only finding, validate", "validate_scene", {{"scene", englishOnly}}, false, "[English] ", 0},
      {"English-only finding, save", "save_scene", {{"draft_id", draft}, {"scene", englishOnly}}, false,
       "Saved \"Dar\" into draft ", 2},
      {"errors refuse the preview", "preview_scene", {{"scene", object(R"({"kit": 1, "layers": 3})")}}, true,
       "layers", 0},
      {"errors refuse the save", "save_scene", {{"draft_id", draft}, {"scene", object(R"({"kit": 1, "layers": 3})")}},
       true, "Not saved.\n", 0},
  };
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  for (const Case& c : cases) {
    const Reply reply = call(c.tool, c.arguments);
    EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
    EXPECT_EQ(int(reply.pictures.size()), c.pictures) << c.label;
    if (c.isError) {
      EXPECT_TRUE(reply.pictures.empty()) << c.label;
    }
  }
}

// Checks the pixel sizes and order of the pictures, then saves the same scene twice to show that
// an item is identified by its name within the package.
TEST_F(KitToolsTest, ScenePicturesHaveTheirSizesAndTheSaveReplacesByName) {
  const QString draft = makeDraft();
  // The two texts differ, so a third picture follows the landscape and the portrait: the landscape
  // again in English, at the same 1280 by 720.
  const Reply preview = call("preview_scene", {{"scene", lowerThird(R"({"tr": "Konuğumuz", "en": "Our guest"})")}});
  ASSERT_EQ(preview.pictures.size(), 3u) << preview.text.toStdString();
  EXPECT_EQ(preview.pictures[0].size(), QSize(1280, 720));
  EXPECT_EQ(preview.pictures[1].size(), QSize(540, 960));
  EXPECT_EQ(preview.pictures[2].size(), QSize(1280, 720));

  // The second round meets the files and the manifest entry of the first. It must again report one
  // scene in the package, since a save under an existing name replaces it.
  for (int round = 0; round < 2; ++round) {
    const Reply saved = call("save_scene", {{"draft_id", draft}, {"scene", lowerThird(R"("Ayşe Yılmaz")")}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved \"Alt Bant\" into draft " + draft + " (1 scene(s) in the package).\n"))
        << saved.text.toStdString();
    EXPECT_TRUE(saved.text.contains("press \"Ekle\" next to it.")) << saved.text.toStdString();
    ASSERT_EQ(saved.pictures.size(), 2u);
    EXPECT_EQ(saved.pictures[0].size(), QSize(1280, 720));
    EXPECT_EQ(saved.pictures[1].size(), QSize(540, 960));
  }
  const QDir folder(draftFolder(draft));
  // Only the manifest may lie at the top of the draft. The scene goes under scenes and its
  // pictures under previews, with file names made from "Alt Bant" in lower case with a hyphen.
  EXPECT_EQ(folder.entryList({"*.json"}, QDir::Files, QDir::Name), QStringList() << "manifest.json");
  EXPECT_TRUE(folder.exists("scenes/alt-bant.json"));
  EXPECT_EQ(QImage(folder.filePath("previews/alt-bant.jpg")).size(), QSize(1280, 720));
  EXPECT_EQ(QImage(folder.filePath("previews/alt-bant-9x16.jpg")).size(), QSize(540, 960));
  const auto manifest = KitManifest::read(folder.path());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->contents.size(), 1u);
  QFile stored(folder.filePath("scenes/alt-bant.json"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // The comparison is between parsed objects, so the stored file may order its members or space
  // them differently from the request, but may not add, drop or change one.
  EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object(), lowerThird(R"("Ayşe Yılmaz")"));
}

// The same scene is previewed with and without a draft_id. An asset's name means something only
// inside a draft, so the red picture may show up in the first preview alone.
TEST_F(KitToolsTest, AnImageAssetIsDrawnOnlyWithItsDraft) {
  const QString draft = makeDraft();
  // A plain red square stretched over the whole frame makes the centre pixel red wherever the
  // image is drawn, however it is scaled.
  QImage logo(64, 64, QImage::Format_RGB32);
  logo.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  ASSERT_FALSE(call("add_asset", {{"draft_id", draft}, {"name", "logo.png"}, {"data_base64", QString(png.toBase64())}})
                   .isError);
  const QJsonObject scene = object(R"({"kit": 1, "name": "Logo", "layers": [{"type": "image", "asset": "logo.png", )"
                                   R"("frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  const Reply with = call("preview_scene", {{"scene", scene}, {"draft_id", draft}, {"format", "landscape"}});
  const Reply without = call("preview_scene", {{"scene", scene}, {"format", "landscape"}});
  EXPECT_TRUE(with.text.contains("assets: logo.png")) << with.text.toStdString();
  ASSERT_EQ(with.pictures.size(), 1u) << with.text.toStdString();
  const QColor middle = with.pictures[0].pixelColor(640, 360);
  // The preview comes back as a JPEG, which shifts colours slightly, so the test uses wide bounds
  // instead of asking for exactly 255 and 0.
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
  // Without a draft the tool may refuse or may draw the scene without its image; both are
  // accepted. If there is a picture, its centre must not be red.
  if (!without.pictures.empty()) {
    EXPECT_LT(without.pictures[0].pixelColor(640, 360).red(), 200);
  }
}

// Calls the text helpers directly with a hand-made result, with no server or drawing involved.
TEST(KitToolSummaries, FactsAndHeightLine) {
  KitSceneResult result;
  result.scene.name = "S";
  result.cameras = 2;
  EXPECT_EQ(sceneFacts(result), "Scene \"S\": 0 layer(s) · 2 camera slot(s) · 0 screen slot(s).");
  // Given out of alphabetical order on purpose: the line must list chat before motion and a.png
  // before b.png. With no features or assets, as in the first comparison, these parts are left out
  // altogether.
  result.features = {"motion", "chat"};
  result.assets = {"b.png", "a.png"};
  EXPECT_EQ(sceneFacts(result),
            "Scene \"S\": 0 layer(s) · 2 camera slot(s) · 0 screen slot(s) · uses: chat, motion · assets: a.png, b.png.");
  EXPECT_EQ(computedHeightNote(540.0), ", computed 540 px tall");
  // The height is cut to whole pixels, not rounded, so 540.9 still reads as 540.
  EXPECT_EQ(computedHeightNote(540.9), ", computed 540 px tall");
}

// Ten frames or more make a sheet of the first nine; fewer are all laid out.
TEST(KitToolSummaries, PreviewSheetKeepsTheFirstNineOfTenOrMore) {
  // Each frame has its own caption and its own amount of red, rising by 0.1, so two sheets are
  // equal only if they hold the same frames in the same order.
  std::vector<CaptionedPicture> frames;
  for (int i = 0; i < 10; ++i)
    frames.push_back({QString::number(i), Picture::color({i / 10.0, 0.2, 0.4, 1}).cropped(RectF(0, 0, 64, 36))});
  const std::vector<CaptionedPicture> nine(frames.begin(), frames.begin() + 9);
  EXPECT_EQ(previewSheet(frames), KitPreview::contactSheet(nine));
  EXPECT_EQ(previewSheet(nine), KitPreview::contactSheet(nine));
  const std::vector<CaptionedPicture> two(frames.begin(), frames.begin() + 2);
  EXPECT_EQ(previewSheet(two), KitPreview::contactSheet(two));
  // Shows that the first comparison means something: contactSheet does not drop the tenth frame by
  // itself, so the cut to nine is made by previewSheet.
  EXPECT_NE(previewSheet(frames), KitPreview::contactSheet(frames));
}

// The kind is found by looking for function names in the source text, without compiling it, which
// is why the bodies here can be empty.
TEST(KitToolShaders, TheKindComesFromTheFunctionsDefined) {
  struct Case {
    const char* source;
    ShaderKind kind;
  };
  // The mixed sources fix the order of precedence: effect wins over lens, and transition over
  // background. A background function without KitBack falls back to effect. The last source counts
  // as a lens because the text "lens(" in its comment is matched too and comes before background.
  const std::vector<Case> cases{
      {"float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) { return 1; }",
       ShaderKind::background},
      {"KitPoint point(int v, int i, KitMesh k) {}", ShaderKind::background},
      {"float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {}",
       ShaderKind::lens},
      {"float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {}",
       ShaderKind::transition},
      {"float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {}",
       ShaderKind::effect},
      {"float4 effect(sampler s) {} float4 lens(sampler s) {}", ShaderKind::effect},
      {"float4 background(float2 s, KitBack k) {} float4 transition(sampler a) {}", ShaderKind::transition},
      {"float4 background(float2 size, float2 uv, float time, float4 p) {}", ShaderKind::effect},
      {"// unlike lens(\nfloat4 background(float2 s, KitBack k) {}", ShaderKind::lens},
  };
  for (const Case& c : cases) EXPECT_EQ(shaderKind(c.source), c.kind) << c.source;
}

// Tests the three limits from both sides. A cost up to 6 ms has no warning, above that it is
// heavy, at 30 it is very heavy, and above 120 there is no text because the shader is refused.
TEST(KitToolShaders, CostTextsAtTheirThresholds) {
  struct Case {
    double ms;
    const char* shown;  // nullptr: refused
    const char* warning;
  };
  // The limits are applied to the exact cost, not to the one shown. 6.04 is printed as 6.0 yet
  // warns, while 6.0 does not; 120.04 would print as 120.0 yet is refused.
  const std::vector<Case> cases{{6.0, "6.0", nullptr},
                                {6.04, "6.0", "That is heavy for a live stream"},
                                {25.0, "25.0", "That is heavy for a live stream"},
                                {30, "30.0", "That is very heavy"},
                                {120.0, "120.0", "That is very heavy"},
                                {120.04, nullptr, nullptr}};
  for (const Case& c : cases) {
    const auto text = effectCostText("w.metal", c.ms);
    ASSERT_EQ(text.has_value(), c.shown != nullptr) << c.ms;
    // The assertion above has already matched this against the case, so a missing text here is an
    // expected refusal with nothing further to compare.
    if (!text) continue;
    EXPECT_TRUE(text->startsWith(QString("Added shader \"w.metal\". One 1080p frame costs about ") + c.shown +
                                 " ms on this computer."))
        << text->toStdString();
    EXPECT_EQ(text->contains("[warning]"), c.warning != nullptr) << c.ms;
    if (c.warning) {
      EXPECT_TRUE(text->contains(c.warning)) << c.ms;
    }
  }
}

// Follows one asset name through a failed compile, a first store and a refused replacement,
// looking at the file on disk after each step.
TEST_F(KitToolsTest, AddShaderCompilesTimesAndStoresEffects) {
  const QString draft = makeDraft();
  const QString head = "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, "
                       "float sound) {\n";
  const QString good = head + "    return PIC(uv);\n}";
  const QString broken = head + "    float3 c = PIC(uv).rgb;\n    float2 d = c * undefinedThing;\n    return "
                                "float4(c, 1.0);\n}";
  double cost = 3;
  std::array<float, 4> seenP{};
  // Replaces the timing with a fixed answer. The lambda reads cost by reference, so assigning to
  // it later changes what the next call measures, and it stores the parameters that the tool
  // passed on.
  server_.state().effectPreview = [&](const KitShader&, const std::array<float, 4>& p, double) {
    seenP = p;
    return KitShaderPreview{std::nullopt, cost};
  };
  const QString file = draftFolder(draft) + "/assets/wave.metal";

  const Reply failed = call("add_shader", {{"draft_id", draft}, {"name", "wave.metal"}, {"source", broken}});
  EXPECT_TRUE(failed.isError);
  EXPECT_TRUE(failed.text.startsWith("The shader was not added.\n- line 3: ")) << failed.text.toStdString();
  // Cutting the last three characters, the space, the brace and the line break, leaves the bare
  // signature that the answer quotes to the agent.
  EXPECT_TRUE(failed.text.endsWith("The function must be exactly: " + head.chopped(3))) << failed.text.toStdString();
  EXPECT_FALSE(QFile::exists(file));

  const Reply added =
      call("add_shader", {{"draft_id", draft}, {"name", "wave.metal"}, {"source", good}, {"p", QJsonArray{0.2}}});
  EXPECT_FALSE(added.isError) << added.text.toStdString();
  EXPECT_TRUE(added.text.startsWith("Added shader \"wave.metal\". One 1080p frame costs about 3.0 ms on this computer.\n"))
      << added.text.toStdString();
  // One value was given and the other three are filled up with 0.5.
  EXPECT_EQ(seenP, (std::array<float, 4>{0.2f, 0.5f, 0.5f, 0.5f}));
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(stored.readAll()), good);
  stored.close();

  // 30 ms is slow enough for the strongest warning but is still stored. The p argument is a string
  // here, not an array, so it is ignored and all four values fall back to 0.5.
  cost = 30;
  const Reply slow = call("add_shader", {{"draft_id", draft}, {"name", "slow.metal"}, {"source", good}, {"p", "0.3"}});
  EXPECT_FALSE(slow.isError);
  EXPECT_TRUE(slow.text.contains("[warning] That is very heavy")) << slow.text.toStdString();
  EXPECT_EQ(seenP, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));

  // Too slow: refused, and the earlier file of that name stays as it was.
  cost = 130;
  // The source differs from the stored one by a comment, so if the refused shader had been
  // written, the comparison of the file below would show it.
  const Reply refused = call("add_shader", {{"draft_id", draft}, {"name", "wave.metal"}, {"source", good + "\n// v2"}});
  EXPECT_TRUE(refused.isError);
  EXPECT_TRUE(refused.text.startsWith("The shader was not added: one 1080p frame takes 130.0 ms on this computer."))
      << refused.text.toStdString();
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(stored.readAll()), good);

  // The name and the source are checked in words the agent can act on, and a source of only spaces
  // and line breaks counts as missing.
  EXPECT_EQ(call("add_shader", {{"draft_id", draft}, {"name", "wave.glsl"}, {"source", good}}).text,
            "`name` must end in .metal and use letters, digits, . _ - only, like \"wave.metal\".");
  EXPECT_EQ(call("add_shader", {{"draft_id", draft}, {"name", "w.metal"}, {"source", " \n "}}).text,
            "`source` is required: the shader's code.");
}

// Covers the two halves of the cost probe: turning a time into a tag relative to this computer's
// reference, and keeping that reference both in the process and in the settings.
TEST(KitCostProbe, LoadTagsAndTheStoredReference) {
  struct Case {
    double ms, reference;
    const char* tag;
  };
  // The tag is ten times the ratio of cost to reference, rounded and held between 1 and 9999. So 2
  // over 2 gives 10, 1.25 over 1 gives 12.5 and rounds up to 13, and a cost of 0 still gives 1.
  const std::vector<Case> cases{{0, 2, "load-1"},      {0.01, 2, "load-1"},    {1e9, 2, "load-9999"},
                                {999.9, 1, "load-9999"}, {1.25, 1, "load-13"}, {1.24, 1, "load-12"},
                                {2, 2, "load-10"}};
  for (const Case& c : cases) EXPECT_EQ(kitLoadTag(c.ms, c.reference), c.tag) << c.ms << " / " << c.reference;

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The reference is also remembered in the process, so a value left by an earlier test would keep
  // measure from being called at all.
  forgetMacSpeedReference();
  int measured = 0;
  auto measure = [&] {
    ++measured;
    return 0.8;
  };
  {
    // The inner scope ends the first Defaults object before the file is opened by a second one, as
    // happens when one process ends and the next begins.
    Defaults defaults(dir.filePath("defaults.json"), {});
    EXPECT_EQ(macSpeedReference(defaults, measure), 0.8);
    EXPECT_EQ(macSpeedReference(defaults, measure), 0.8);
    // The second request was answered from memory, so the measuring function ran only once for the
    // two.
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(findSetting(defaults, macSpeedKey()), 0.8);
  }
  // A new process reads the stored value instead of measuring again.
  forgetMacSpeedReference();
  Defaults reread(dir.filePath("defaults.json"), {});
  EXPECT_EQ(macSpeedReference(reread, measure), 0.8);
  EXPECT_EQ(measured, 1);
  forgetMacSpeedReference();
  // A stored value of 0 or less counts as absent.
  (void)writeSetting(reread, macSpeedKey(), 0);
  // The process memory was cleared just before, so the stored 0 is what gets read. It is not
  // accepted as a reference, which would otherwise be a divisor of zero in the tag, and the
  // measurement runs a second time.
  EXPECT_EQ(macSpeedReference(reread, measure), 0.8);
  EXPECT_EQ(measured, 2);
  // Leaves no invented 0.8 behind for later tests in this process, which would take it for the
  // speed of the computer.
  forgetMacSpeedReference();
}

// The tools reach every kit kind, and a save files each
// document under the folder the kit library later reads it from.
TEST(KitToolSteps, EveryKitKindHasItsToolsAndSavesIntoItsPackageFolder) {
  // Compares two tables kept in different places, the tool rows and the kit kinds, so a kind added
  // to one and not to the other fails here.
  const KindToolRows kinds = test::everyKindTools();
  QStringList arguments;
  for (const KindTools& tools : kinds) {
    SCOPED_TRACE(tools.argument);
    EXPECT_TRUE(tools.validate && tools.preview && tools.save);
    // The addresses are compared, so the lookup must return the very row of the table it was
    // given, and two rows with the same argument would be noticed too.
    EXPECT_EQ(kindTools(kinds, tools.argument), &tools);
    arguments << tools.argument;
  }
  ASSERT_FALSE(arguments.isEmpty());
  EXPECT_EQ(arguments.front(), "scene");
  EXPECT_EQ(kindTools(kinds, "scene")->folder(), "scenes");
  // Scenes have tools but are not in the table of kit kinds, hence the one extra row, which also
  // comes first.
  EXPECT_EQ(arguments.size(), qsizetype(test::allKitKinds().size()) + 1);
  for (const KitKind& kind : test::allKitKinds()) {
    SCOPED_TRACE(kind.id.toStdString());
    const KindTools* tools = kindTools(kinds, kind.id);
    ASSERT_NE(tools, nullptr);
    // If the two folders differed, a save would succeed but put the document where the library
    // does not look for it.
    EXPECT_EQ(tools->folder(), kind.folder);
    for (const char* verb : {"validate_", "preview_", "save_"}) {
      // Tool names are made of a verb and the kind's id, so each of the three has to be taken
      // apart again into the row it came from.
      const auto call = kindCall(kinds, verb + kind.id);
      ASSERT_TRUE(call);
      EXPECT_EQ(call->kind, tools);
    }
  }
}

// Checks the small helpers that turn tool arguments into messages, names, identifiers and hand
// positions.
TEST(KitToolSteps, NamesIdentifiersHandsAndKindWords) {
  const KindToolRows kinds = test::everyKindTools();
  const KindTools& lens = *kindTools(kinds, "lens");
  EXPECT_EQ(lens.missingDocument(), "`lens` must be the lens document, a JSON object.");
  EXPECT_EQ(kindTools(kinds, "chat")->undrawn(), "The chat look is valid but could not be drawn.");
  // The Turkish name is taken when there is one. A name given only in German counts the same as no
  // name, and both fall back to the kind's own word, "mercek".
  EXPECT_EQ(itemName(object(R"({"name": {"tr": "Işık", "en": "Light"}})"), lens), "Işık");
  EXPECT_EQ(itemName(object(R"({"name": {"de": "Licht"}})"), lens), "mercek");
  EXPECT_EQ(itemName(object(R"({})"), lens), "mercek");
  EXPECT_EQ(itemIdentifier(object(R"({"draft_id": "local.a"})"), "mercek"), "kit:local.a/mercek");
  // Without a draft_id the identifier uses "taslak" in its place, and the name is brought into the
  // form of a file name, so "Arka Plan" becomes "arka-plan".
  EXPECT_EQ(itemIdentifier(object(R"({})"), "Arka Plan"), "kit:taslak/arka-plan");

  // The list is wrapped in an object because object() reads only documents whose top level is an
  // object. The points are then written as text, which makes a failed comparison readable.
  auto points = [](const char* hands) {
    QStringList out;
    for (const KitMore::Point& p : handPoints(object(QByteArray("{\"h\": ") + hands + "}")["h"]))
      out << QString("%1,%2").arg(p.x).arg(p.y);
    return out;
  };
  EXPECT_EQ(points("[[0.25, 0.7], [0.75, 0.7], [0.5, 0.5]]"), QStringList({"0.25,0.7", "0.75,0.7"}));
  // The list is cut to two entries before the bad ones are dropped. The first has three numbers
  // and is discarded, and the third does not move up to take its place.
  EXPECT_EQ(points("[[0.1, 0.2, 0.3], [0.5, 0.5], [0.6, 0.6]]"), QStringList({"0.5,0.5"}));
  EXPECT_EQ(points("[0.5, 0.5]"), QStringList());

  ASSERT_TRUE(kindCall(kinds, "save_scene"));
  EXPECT_EQ(kindCall(kinds, "save_scene")->verb, KindCall::Verb::save);
  // The rest after the verb must be a kind exactly, so the folder name "scenes" does not match,
  // and add_shader has none of the three verbs.
  EXPECT_FALSE(kindCall(kinds, "save_scenes"));
  EXPECT_FALSE(kindCall(kinds, "add_shader"));
}

// Validating a scene with two languages also checks it in English. The language is a setting of
// the process, so it must be back to Turkish afterwards or later answers would come in English.
TEST_F(KitToolsTest, TheEnglishPassLeavesTurkishInForce) {
  const Reply checked = call("validate_scene", {{"scene", lowerThird(R"({"tr": "Konuğumuz", "en": "Our guest"})")}});
  EXPECT_FALSE(checked.isError) << checked.text.toStdString();
  EXPECT_EQ(kitLanguage(), "tr");
}

namespace {

const char* const kMixShader =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
    "  return mix(FROM(uv), TO(uv), progress);\n}\n";
// Reads a hand flag from both scenes but multiplies them by 0, so the shader counts as one that
// follows the hands while its picture is the same as that of the plain mix.
const char* const kHandsShader =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p, "
    "KitMore a, KitMore b) {\n  return mix(FROM(uv), TO(uv), progress) + 0.0 * (a.hand1On + b.hand1On);\n}\n";

// The document only names the shader, so a test must put that file into the draft with
// writeAsset() unless it wants the missing file to be reported.
QJsonObject transitionDocument(double seconds, const char* shader = "mix.metal") {
  return QJsonObject{{"kit", 1},
                     {"type", "transition"},
                     {"name", QJsonObject{{"tr", "Karışım"}, {"en", "Mix"}}},
                     {"duration", seconds},
                     {"shader", QJsonObject{{"asset", shader}}}};
}

// Writes straight into the draft's folder, past add_shader, so these tests depend neither on that
// tool's answers nor on its cost limits.
void writeAsset(const QString& draftFolder, const QString& name, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(draftFolder + "/assets"));
  QFile file(draftFolder + "/assets/" + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

}  // namespace

// Unlike scenes, a transition needs its draft even for a mere validation, because its shader is a
// file of that draft.
TEST_F(KitToolsTest, TransitionToolsAnswerEachCaseAsTheAgentExpects) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  const QString draft = makeDraft();
  writeAsset(draftFolder(draft), "mix.metal", kMixShader);
  const QString documentText = "`transition` must be the transition document, a JSON object.";
  const QString draftText = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  const QString sheetText = "The sheet shows eight frames between two stand-in scenes, in time order";
  // 9 seconds is over the allowed length. The same document is sent to validate and to save, to
  // show that both refuse it and that the save says so in its own words.
  QJsonObject tooLong = transitionDocument(9);
  struct Case {
    const char* label;
    const char* tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures;
  };
  // The duration is written without needless decimals, "0.8 s" but "1 s". The missing shader file
  // is an error already at validation, and the preview puts its eight frames on one sheet, so it
  // counts as one picture.
  const std::vector<Case> cases{
      {"validate without document", "validate_transition", {{"draft_id", draft}}, true, documentText, 0},
      {"validate without draft", "validate_transition", {{"transition", transitionDocument(0.8)}}, true, draftText, 0},
      {"save without draft", "save_transition", {{"transition", transitionDocument(0.8)}}, true, draftText, 0},
      {"unknown draft", "preview_transition", {{"draft_id", "local.nope"}, {"transition", transitionDocument(0.8)}},
       true, "No draft with id \"local.nope\".", 0},
      {"facts of a silent one", "validate_transition", {{"draft_id", draft}, {"transition", transitionDocument(0.8)}},
       false, "Transition \"Karışım\": 0.8 s · silent.", 0},
      {"whole seconds", "validate_transition", {{"draft_id", draft}, {"transition", transitionDocument(1)}}, false,
       "Transition \"Karışım\": 1 s · silent.", 0},
      {"a missing shader file", "validate_transition",
       {{"draft_id", draft}, {"transition", transitionDocument(0.8, "none.metal")}}, true, "shader", 0},
      {"too long, validate", "validate_transition", {{"draft_id", draft}, {"transition", tooLong}}, true, "duration",
       0},
      {"too long, save", "save_transition", {{"draft_id", draft}, {"transition", tooLong}}, true, "Not saved.\n", 0},
      {"preview draws the sheet", "preview_transition", {{"draft_id", draft}, {"transition", transitionDocument(0.8)}},
       false, sheetText, 1},
  };
  for (const Case& c : cases) {
    const Reply reply = call(c.tool, c.arguments);
    EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
    EXPECT_EQ(int(reply.pictures.size()), c.pictures) << c.label;
  }
  // Stricter than the table's row for the same call: the text about the draft has to open the
  // answer, not merely appear in it.
  EXPECT_TRUE(call("save_transition", {{"transition", transitionDocument(0.8)}}).text.startsWith(draftText));
}

TEST_F(KitToolsTest, TransitionSaveWritesItsFilesAndReplacesByName) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  const QString draft = makeDraft();
  writeAsset(draftFolder(draft), "mix.metal", kMixShader);
  // The two rounds differ only in duration, so the stored file tells which of them was kept: it
  // must be the second, 0.6.
  for (double seconds : {0.8, 0.6}) {
    const Reply saved = call("save_transition", {{"draft_id", draft}, {"transition", transitionDocument(seconds)}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved transition \"Karışım\" into draft " + draft +
                                      " (1 item(s) in the package).\n"))
        << saved.text.toStdString();
    EXPECT_TRUE(saved.text.endsWith("then choose it in Ayarlar › Sahne Geçişi.")) << saved.text.toStdString();
    ASSERT_EQ(saved.pictures.size(), 1u);
    EXPECT_FALSE(saved.pictures[0].isNull());
  }
  const QDir folder(draftFolder(draft));
  // The file name is reduced to plain ASCII, so "Karışım" becomes "karisim", both here and in the
  // preview, whose name starts with the kind.
  QFile stored(folder.filePath("transitions/karisim.json"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object(), transitionDocument(0.6));
  EXPECT_FALSE(QImage(folder.filePath("previews/transition-karisim.jpg")).isNull());
  const auto manifest = KitManifest::read(folder.path());
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->contents.size(), 1u);
  EXPECT_EQ(manifest->contents[0].type, "transition");
  EXPECT_EQ(manifest->contents[0].path, "transitions/karisim.json");
  const QStringList features = manifest->requirements.features;
  EXPECT_TRUE(features.contains("shader")) << features.join(' ').toStdString();
  // The tag depends on the computer's speed, so only its form is tested. Finding exactly one shows
  // that the second save replaced the tag instead of adding another.
  EXPECT_EQ(features.filter(QRegularExpression("^load-[0-9]+$")).size(), 1) << features.join(' ').toStdString();
}

// The hands given to one preview are kept in the shared previews while it is drawn and after it,
// so the test makes sure that the next call does not inherit them.
TEST_F(KitToolsTest, TransitionHandsReachTheSheetOnlyFromThePreview) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  const QString draft = makeDraft();
  writeAsset(draftFolder(draft), "hands.metal", kHandsShader);
  const QJsonObject document = transitionDocument(0.8, "hands.metal");
  const Reply checked = call("validate_transition", {{"draft_id", draft}, {"transition", document}});
  ASSERT_FALSE(checked.isError) << checked.text.toStdString();
  EXPECT_TRUE(checked.text.contains(" Follows the hands in both scenes: ")) << checked.text.toStdString();
  // Three points are sent, but a picture has at most two hands, so the third must be dropped on
  // the way.
  const Reply drawn = call("preview_transition", {{"draft_id", draft},
                                                  {"transition", document},
                                                  {"hands", QJsonArray{QJsonArray{0.25, 0.7}, QJsonArray{0.75, 0.7},
                                                                       QJsonArray{0.5, 0.5}}}});
  ASSERT_FALSE(drawn.isError) << drawn.text.toStdString();
  {
    // The hands are read under the same lock as the drawing uses. The inner scope releases it
    // before the next call, so a tool that takes the lock is not left waiting for this test.
    std::lock_guard guard(previewLock());
    EXPECT_EQ(previews_.hands.size(), 2u);
  }
  // This call passes no hands, and that has to clear the two left by the preview, or the
  // validation would depend on what was called before it.
  ASSERT_FALSE(call("validate_transition", {{"draft_id", draft}, {"transition", document}}).isError);
  std::lock_guard guard(previewLock());
  EXPECT_TRUE(previews_.hands.empty());
}

namespace {

// rest is pasted in as raw members, without a comma in front and without the closing brace, which
// are both added here.
QJsonObject momentDocument(const QByteArray& rest) {
  return object(R"({"kit": 1, "type": "moment", "name": "Zoom", )" + rest + "}");
}

// The moment sheet is the chat area's (tested there); here a stand-in
// records which moment reached it.
class MomentToolsTest : public KitToolsTest {
 protected:
  // The base comes first, as it sets the kit root and the language. The stub returns JPEG bytes
  // because call() decodes each picture as a JPEG, and it notes the title so that a test can tell
  // whether a moment was drawn at all.
  void SetUp() override {
    KitToolsTest::SetUp();
    previews_.services.momentSheet = [this](const Moment& moment) -> std::optional<QByteArray> {
      drawn_ << moment.title;
      QImage picture(64, 36, QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      QByteArray jpeg;
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "JPEG");
      return jpeg;
    };
  }
  QStringList drawn_;
};

}  // namespace

TEST_F(MomentToolsTest, MomentToolsAnswerEachCaseAsTheAgentExpects) {
  const QString draft = makeDraft();
  const QJsonObject zoom =
      momentDocument(R"("duration": 2.5, "tracks": {"zoom": [{"t": 0, "v": 1.4}, {"t": 2.5, "v": 1}]})");
  // A held moment runs for as long as its trigger is down, so its duration of 3 seconds serves
  // only for triggers that cannot be held, which is what the answer says.
  const QJsonObject held = object(R"({"kit": 1, "type": "moment", "name": "Rain", "mode": "hold", "duration": 3, )"
                                  R"("loop": 2, "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 2, "v": 1.2}]}})");
  // The document parses as JSON and has the right type, but its loop is not acceptable, and the
  // answer has to name that member.
  const QJsonObject invalid = momentDocument(R"("duration": 1, "text": "Hi", "loop": 2)");
  const QString documentText = "`moment` must be the moment document, a JSON object.";
  const QString draftText = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  struct Case {
    const char* label;
    const char* tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures;
  };
  // A moment can be validated and previewed without a draft, but a draft_id that is given must
  // exist. Only saving requires one.
  const std::vector<Case> cases{
      {"validate without document", "validate_moment", {}, true, documentText, 0},
      {"validate without draft", "validate_moment", {{"moment", zoom}}, false,
       "Moment \"Zoom\": one shot, 2.5 s · silent.", 0},
      {"held", "validate_moment", {{"moment", held}}, false,
       "Moment \"Rain\": held while the trigger is down (3 s when it cannot be held) · silent.", 0},
      {"unknown draft", "validate_moment", {{"moment", zoom}, {"draft_id", "local.nope"}}, true,
       "No draft with id \"local.nope\".", 0},
      {"save without draft", "save_moment", {{"moment", zoom}}, true, draftText, 0},
      {"invalid, validate", "validate_moment", {{"moment", invalid}}, true, "loop", 0},
      {"invalid, save", "save_moment", {{"moment", invalid}, {"draft_id", draft}}, true, "Not saved.\n", 0},
      {"preview draws the sheet", "preview_moment", {{"moment", zoom}}, false,
       "The sheet shows eight frames in time order over the stand-in camera video", 1},
  };
  for (const Case& c : cases) {
    const Reply reply = call(c.tool, c.arguments);
    EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
    EXPECT_EQ(int(reply.pictures.size()), c.pictures) << c.label;
  }
  // Of all the calls above just the preview reached the drawing stub; the refused save stopped
  // before it.
  EXPECT_EQ(drawn_, QStringList{"Zoom"});
  // With no service to draw the sheet, a valid moment has to be told apart from a faulty one: the
  // answer says that only the drawing failed.
  previews_.services.momentSheet = nullptr;
  EXPECT_EQ(call("preview_moment", {{"moment", zoom}}).text, "The moment is valid but could not be drawn.");
}

TEST_F(MomentToolsTest, MomentSaveWritesItsFilesEventsAndReplacesByName) {
  const QString draft = makeDraft();
  // The same name is saved with two durations, so the second save finds the files of the first and
  // still has to report one item.
  for (const char* duration : {"1", "1.5"}) {
    const QJsonObject zoom = momentDocument(QByteArray(R"("on": ["follow"], "duration": )") + duration +
                                            R"(, "tracks": {"zoom": [{"t": 0, "v": 1.4}, {"t": 1, "v": 1}]})");
    const Reply saved = call("save_moment", {{"draft_id", draft}, {"moment", zoom}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved moment \"Zoom\" into draft " + draft + " (1 item(s) in the package).\n"))
        << saved.text.toStdString();
    EXPECT_TRUE(saved.text.endsWith("press \"Ekle\" next to it.")) << saved.text.toStdString();
    // A save returns the picture but leaves out the explanation of the sheet, which belongs to the
    // preview's answer.
    EXPECT_FALSE(saved.text.contains("The sheet shows")) << saved.text.toStdString();
    ASSERT_EQ(saved.pictures.size(), 1u);
  }
  const QDir folder(draftFolder(draft));
  EXPECT_TRUE(folder.exists("moments/zoom.json"));
  EXPECT_FALSE(QImage(folder.filePath("previews/moment-zoom.jpg")).isNull());
  const auto manifest = KitManifest::read(folder.path());
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->contents.size(), 1u);
  // The events that set off the moment are copied from the document into its manifest entry.
  EXPECT_EQ(manifest->contents[0].on, QStringList{"follow"});
  // Without a shader there is nothing to time, so no load tag.
  EXPECT_TRUE(manifest->requirements.features.filter("load-").isEmpty())
      << manifest->requirements.features.join(' ').toStdString();
}

namespace {

// All looks in these tests are called "Gece", so the saved file names below follow from this one
// place.
QJsonObject lookDocument(const QByteArray& rest) {
  return object(R"({"kit": 1, "type": "look", "name": "Gece", )" + rest + "}");
}

}  // namespace

// Tests the sentence that describes a look, built straight from Look values with a fixed cost of
// 3.24, which is shown as 3.2.
TEST(KitToolLooks, TheDescriptionNamesTheLayersInTheirOrder) {
  Look gradeOnly;
  gradeOnly.title = "A";
  Look two = gradeOnly;
  // The vignette is set before the grain, yet the text must name grain first: the order is fixed
  // by the description and not by how the look was filled in.
  two.vignette = 0.4f;
  two.grain = 0.02f;
  Look all = gradeOnly;
  all.category = LookCategory::retro;
  all.grain = all.vignette = all.halation = all.bloom = all.skin = all.soften = all.weave = all.flicker = all.vhs = 0.1f;
  // The cases point to the looks above, which must stay alive through the loop. The F in the first
  // text is the third argument, which starts on a line of its own.
  const struct {
    const Look* look;
    QString begins;
  } cases[] = {
      {&gradeOnly, "Look \"A\" (cinema): color only · one 1080p frame costs about 3.2 ms on this computer.\nF"},
      {&two, "Look \"A\" (cinema): color + grain, vignette · "},
      {&all, "Look \"A\" (retro): color + grain, vignette, halation, bloom, skin smoothing, soften, gate weave, "
             "flicker, VHS · "},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(lookDescription(*c.look, 3.24, "F").startsWith(c.begins)) << lookDescription(*c.look, 3.24, "F").toStdString();
}

TEST_F(KitToolsTest, LookToolsAnswerEachCaseAsTheAgentExpects) {
  const QString draft = makeDraft();
  // A fixed cost replaces the timing, so the answer's "4.0 ms" can be compared word for word.
  server_.state().lookCost = [](const Look&) { return 4.0; };
  const QJsonObject look = lookDocument(R"("grain": 0.02, "grade": [{"op": "saturation", "amount": 1.1}])");
  const QJsonObject invalid = lookDocument(R"("grain": "much")");
  const QString documentText = "`look` must be the look document, a JSON object.";
  const QString draftText = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  struct Case {
    const char* label;
    const char* tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures;
  };
  // A look names no files, so validating it passes even with an unknown draft_id, where a moment
  // is refused. The preview gives two pictures, the sheet and a close-up.
  const std::vector<Case> cases{
      {"validate without document", "validate_look", {{"draft_id", draft}}, true, documentText, 0},
      {"validate, unknown draft", "validate_look", {{"look", look}, {"draft_id", "local.nope"}}, false,
       "Look \"Gece\" (cinema): color + grain · one 1080p frame costs about 4.0 ms on this computer.", 0},
      {"save without draft", "save_look", {{"look", look}}, true, draftText, 0},
      {"invalid, validate", "validate_look", {{"look", invalid}}, true, "grain", 0},
      {"invalid, save", "save_look", {{"look", invalid}, {"draft_id", draft}}, true, "Not saved.\n", 0},
      {"preview draws sheet and close-up", "preview_look", {{"look", look}}, false, "Picture 1: top row original", 2},
  };
  for (const Case& c : cases) {
    const Reply reply = call(c.tool, c.arguments);
    EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
    EXPECT_EQ(int(reply.pictures.size()), c.pictures) << c.label;
  }
}

TEST_F(KitToolsTest, LookCostWarnsAboveTheLimitAndAmountIsHeldInRange) {
  const QJsonObject look = lookDocument(R"("grade": [{"op": "saturation", "amount": 1.1}])");
  for (const auto& [cost, warned] : {std::pair{30.0, true}, std::pair{25.0, false}}) {
    // The cost is copied into a capture of its own, because a structured binding cannot be
    // captured by its plain name before C++20.
    server_.state().lookCost = [cost = cost](const Look&) { return cost; };
    const Reply reply = call("validate_look", {{"look", look}});
    EXPECT_FALSE(reply.isError) << reply.text.toStdString();
    EXPECT_EQ(reply.text.contains("one 1080p frame takes 30 ms on this computer; a look is on for the whole stream"),
              warned)
        << reply.text.toStdString();
  }
  server_.state().lookCost = [](const Look&) { return 1.0; };
  // An amount outside the range is moved to its nearest end, so 0 becomes 0.1 and 5 becomes 1. A
  // value that is not a number gives the full strength of 1.
  for (const auto& [amount, held] :
       {std::pair{QJsonValue(0), 0.1}, std::pair{QJsonValue(5), 1.0}, std::pair{QJsonValue("x"), 1.0}}) {
    // Starting from 0.5, which none of the expected results equals, shows that the call itself set
    // the amount.
    server_.state().lookAmount = 0.5;
    ASSERT_FALSE(call("preview_look", {{"look", look}, {"amount", amount}}).isError);
    EXPECT_DOUBLE_EQ(server_.state().lookAmount, held);
  }
}

TEST_F(KitToolsTest, LookSaveWritesItsFilesAndReplacesByName) {
  const QString draft = makeDraft();
  server_.state().lookCost = [](const Look&) { return 2.0; };
  // Stands for the amount left over from an earlier preview. A save must draw its pictures at full
  // strength, so after the two saves the state has to be 1 again.
  server_.state().lookAmount = 0.3;
  for (const char* amount : {"1.1", "1.2"}) {
    const QJsonObject look = lookDocument(QByteArray(R"("grade": [{"op": "saturation", "amount": )") + amount + "}]");
    const Reply saved = call("save_look", {{"draft_id", draft}, {"look", look}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved look \"Gece\" into draft " + draft + " (1 item(s) in the package).\n"))
        << saved.text.toStdString();
    EXPECT_TRUE(saved.text.endsWith("choose it under Filtre.")) << saved.text.toStdString();
    EXPECT_EQ(saved.pictures.size(), 2u);
  }
  EXPECT_DOUBLE_EQ(server_.state().lookAmount, 1.0);
  const QDir folder(draftFolder(draft));
  EXPECT_TRUE(folder.exists("looks/gece.json"));
  EXPECT_FALSE(QImage(folder.filePath("previews/look-gece.jpg")).isNull());
  const auto manifest = KitManifest::read(folder.path());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->contents.size(), 1u);
  // A look is timed even without a shader of its own, so it carries a load tag, unlike a moment
  // without one, and two saves still leave a single tag.
  EXPECT_EQ(manifest->requirements.features.filter(QRegularExpression("^load-[0-9]+$")).size(), 1);
}

// Uses one lens that changes the picture and one that does not, to separate what is refused from
// what is merely remarked on.
TEST_F(KitToolsTest, LensToolsAnswerEachCaseAsTheAgentExpects) {
  // The check times a 1080p frame on this computer; a loaded test machine must
  // not turn these answers into "too slow" ones, so the clock stands still.
  const FakeMediaClock stillClock;
  const QString draft = makeDraft();
  writeAsset(draftFolder(draft), "red.metal",
             "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {\n"
             "  return mix(PIC(uv), float4(1, 0, 0, 1), amount);\n}\n");
  // Returns the picture untouched. It compiles and is a valid lens, so only the quality check,
  // which compares the drawn result, can notice it.
  writeAsset(draftFolder(draft), "same.metal",
             "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {\n"
             "  return PIC(uv);\n}\n");
  auto lens = [](const char* shader) {
    return QJsonObject{{"kit", 1}, {"type", "lens"}, {"name", "Kırmızı"}, {"shader", QJsonObject{{"asset", shader}}}};
  };
  const QString documentText = "`lens` must be the lens document, a JSON object.";
  const QString draftText = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  struct Case {
    const char* label;
    const char* tool;
    QJsonObject arguments;
    bool isError;
    QString contains;
    int pictures;
  };
  // The lens without effect gets a remark but isError stays false, while the missing shader file
  // stops the save. The cost text is compared only up to the number, since this test does not set
  // one.
  const std::vector<Case> cases{
      {"validate without document", "validate_lens", {{"draft_id", draft}}, true, documentText, 0},
      {"save without draft", "save_lens", {{"lens", lens("red.metal")}}, true, draftText, 0},
      {"the picture only", "validate_lens", {{"draft_id", draft}, {"lens", lens("red.metal")}}, false,
       "Lens \"Kırmızı\": uses the picture only · one 1080p frame costs about ", 0},
      {"validate runs the quality check", "validate_lens", {{"draft_id", draft}, {"lens", lens("same.metal")}}, false,
       "the lens may be doing nothing", 0},
      {"invalid, save", "save_lens", {{"draft_id", draft}, {"lens", lens("none.metal")}}, true, "Not saved.\n", 0},
      {"preview draws the sheet", "preview_lens", {{"draft_id", draft}, {"lens", lens("red.metal")}}, false,
       "The sheet: 1 original · 2-4 full strength", 1},
  };
  for (const Case& c : cases) {
    const Reply reply = call(c.tool, c.arguments);
    EXPECT_EQ(reply.isError, c.isError) << c.label << "\n" << reply.text.toStdString();
    EXPECT_TRUE(reply.text.contains(c.contains)) << c.label << "\n" << reply.text.toStdString();
    EXPECT_EQ(int(reply.pictures.size()), c.pictures) << c.label;
  }
  // Both rounds save the same document. The calls of the table wrote nothing into the package, so
  // the count has to be 1 from the first round on.
  for (int round = 0; round < 2; ++round) {
    const Reply saved = call("save_lens", {{"draft_id", draft}, {"lens", lens("red.metal")}});
    ASSERT_FALSE(saved.isError) << saved.text.toStdString();
    EXPECT_TRUE(saved.text.startsWith("Saved lens \"Kırmızı\" into draft " + draft + " (1 item(s) in the package).\n"))
        << saved.text.toStdString();
    EXPECT_TRUE(saved.text.endsWith("choose it under Mercek.")) << saved.text.toStdString();
    EXPECT_EQ(saved.pictures.size(), 1u);
  }
  const QDir folder(draftFolder(draft));
  // The dotless letters of "Kırmızı" become plain ones in the file name, and the preview's name
  // starts with the kind, so items of different kinds can share a name within the previews folder.
  EXPECT_TRUE(folder.exists("lenses/kirmizi.json"));
  EXPECT_FALSE(QImage(folder.filePath("previews/lens-kirmizi.jpg")).isNull());
  const auto manifest = KitManifest::read(folder.path());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->contents.size(), 1u);
  EXPECT_EQ(manifest->requirements.features.filter(QRegularExpression("^load-[0-9]+$")).size(), 1);
}
