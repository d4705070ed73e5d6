// Backgrounds, asset references and the picture options of picture layers.

#include "kits/scenes/tests/KitSceneTesting.h"

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Feeds small scene documents to the checker and compares the findings and the resolved scene for
// backgrounds, image assets and the shader, look, fit and circle options of picture layers.
// withBackground sets a background beside one plain text layer. Without a draft the checker can
// only warn that an asset's existence is unknown, so tests about real files write them into a
// Draft first and expect names to resolve to paths inside it. Callbacks in the binding supply the
// saved background and the shader compile result, which lets a test choose their answers.
const QByteArray kText = QByteArray(R"({"type": "text", "text": "a", )") + kSmall + "}";

Checked withBackground(const QByteArray& background, const KitBinding& binding = plainBinding()) {
  return check(scene(kText, "\"background\": " + background), binding);
}

// Builds an equal item on every call, so a test can compare results with aurora().base. Only glow
// gets an explicit kind, color; size keeps the default kind, which the settings test expects to
// behave as a number.
KitSceneBackgroundItem aurora() {
  KitSceneBackgroundItem item;
  item.base = RGBA{0.1, 0.2, 0.3, 1};
  item.accent = RGBA{0.9, 0.8, 0.7, 1};
  item.speed = 2;
  KitSetting glow;
  glow.id = "glow";
  glow.kind = KitSetting::Color{};
  KitSetting size;
  size.id = "size";
  item.settings = {glow, size};
  item.assets = {"stars.png"};
  return item;
}

TEST(KitSceneBackground, Findings) {
  // Each row looks for one finding and does not rule out others. That is why a document can appear
  // twice: a background with a color but no type must report both the required type and the color
  // as an unknown field.
  struct Case {
    const char* background;
    const char* path;
    const char* message;
    bool warning;
  };
  // A missing or unknown type allows only the field "type", so the color beside it is refused too.
  // For p, five numbers and the single value 1001 give the same message. With "item" present,
  // "style" is an unknown field; without it, "flow" draws a warning and "aurora" leads to an error
  // that asks for an item.
  const Case cases[] = {
      {R"({"color": "#000000"})", "background.type", "required", false},
      {R"({"color": "#000000"})", "background.color", "unknown field. Fields allowed here: type", false},
      {R"({"type": "colour", "color": "#000000"})", "background.type",
       "must be one of: \"color\", \"gradient\", \"image\", \"animated\", \"shader\"", false},
      {R"({"type": "colour", "color": "#000000"})", "background.color", "unknown field. Fields allowed here: type",
       false},
      {R"({"type": "shader", "asset": "nebula.metal", "p": [1, 2, 3, 4, 5]})", "background.p",
       "must be a list of up to four numbers", false},
      {R"({"type": "shader", "asset": "nebula.metal", "p": [0.5, 1001]})", "background.p",
       "must be a list of up to four numbers", false},
      {R"({"type": "shader", "asset": "nebula.metal"})", "background.asset",
       "cannot check that \"nebula.metal\" exists without a draft_id", true},
      {R"({"type": "shader", "asset": "nebula.glsl"})", "background.asset",
       "must be the name of a shader added with add_shader, like \"aurora.metal\"", false},
      {R"({"type": "animated", "item": "Aurora", "style": "flow"})", "background.style",
       "unknown field. Fields allowed here: accent, base, item, multicolor, speed, type", false},
      {R"({"type": "animated", "style": "flow"})", "background.style",
       "built-in styles are gone from the app; this only shows on a computer that has the official \"Akış\" "
       "background installed. Make your own with save_background and use \"item\" instead",
       true},
      {R"({"type": "animated", "style": "aurora"})", "background.item",
       "required: the name of a background saved in this draft with save_background", false},
      {R"({"type": "animated", "item": "Aurora"})", "background.item",
       "cannot check that the background \"Aurora\" exists without a draft_id", true},
      {R"({"type": "animated", "style": "dots", "settings": 5})", "background.settings",
       "an object: {\"setting id\": value}", false},
      {R"({"type": "image", "asset": "https://x.org/a.png"})", "background.asset",
       "must be the name of an image in the package's assets (letters, digits, . _ -; no folders), like \"logo.png\". "
       "Web addresses and file paths are not allowed.",
       false},
  };
  for (const Case& t : cases) {
    const Checked c = withBackground(t.background);
    EXPECT_TRUE(c.has(t.warning ? KitIssue::Level::warning : KitIssue::Level::error, t.path, t.message))
        << t.background << "\n" << c.summary();
  }
}

TEST(KitSceneBackground, Values) {
  // The color is not taken over when the type is missing: the scene keeps a default Background.
  EXPECT_EQ(withBackground(R"({"color": "#000000"})").result->scene.background, Background{});

  const Background gradient = withBackground(R"({"type": "gradient", "from": "#111116", "to": "#23232F"})").result->scene.background;
  EXPECT_EQ(gradient.kind, Background::Kind::gradient);
  // No angle is given in the document, so 90 is the default.
  EXPECT_DOUBLE_EQ(gradient.angle, 90);
  EXPECT_EQ(gradient.color2, *parseHexColor("#23232F"));

  // An empty p is accepted and gives an empty parameter list. The path stays unset without a
  // draft, but the asset and the shader feature are recorded all the same.
  const Checked shader = withBackground(R"({"type": "shader", "asset": "nebula.metal", "p": []})");
  const Background& s = shader.result->scene.background;
  EXPECT_EQ(s.kind, Background::Kind::shader);
  EXPECT_FALSE(s.shaderPath);
  EXPECT_EQ(s.shaderParams, std::vector<double>{});
  EXPECT_EQ(s.shaderSpeed, 1);
  EXPECT_TRUE(shader.result->features.contains("shader"));
  EXPECT_TRUE(shader.result->assets.contains("nebula.metal"));

  // The style only draws a warning, so it still becomes a motion, with speed 1 and two colors that
  // the document does not mention.
  const Background legacy = withBackground(R"({"type": "animated", "style": "flow"})").result->scene.background;
  EXPECT_EQ(legacy.motion, (BackgroundMotion{"flow", 1, std::nullopt}));
  EXPECT_EQ(legacy.color, *parseHexColor("#0B0B0D"));
  EXPECT_EQ(legacy.color2, *parseHexColor("#FF7B2C"));
}

TEST(KitSceneBackground, SavedAnimatedBackgrounds) {
  Draft draft;
  // The content does not matter, because the item comes from the callback below; the file only has
  // to be there.
  draft.write("backgrounds/aurora.json", "{}");
  // Declared before the binding, whose callback writes to it by reference.
  QString asked;
  // The services are given by position: the shader check comes first and is left empty here, the
  // reader of saved backgrounds comes second.
  const KitBinding binding = draft.binding({{}, [&](const QString& path) -> std::optional<KitSceneBackgroundItem> {
                                              asked = path;
                                              return aurora();
                                            }, {}});
  const Checked c = withBackground(
      R"({"type": "animated", "item": "Aurora", "settings": {"glow": "#FF7A2A", "density": 2, "size": true}})",
      binding);
  const Background& bg = c.result->scene.background;
  // The name "Aurora" is looked up under a lower-case file name, aurora.json.
  EXPECT_EQ(asked, draft.path("backgrounds/aurora.json"));
  EXPECT_EQ(bg.itemPath, draft.path("backgrounds/aurora.json"));
  EXPECT_EQ(bg.color, aurora().base);
  EXPECT_EQ(bg.color2, aurora().accent);
  // The style name is empty for a saved background, and the speed of 2 comes from the item because
  // the document gives none.
  EXPECT_EQ(bg.motion, (BackgroundMotion{"", 2, std::nullopt}));
  // Settings are split by kind: glow goes to the colors as text, size to the numbers, where true
  // becomes 1. The unknown id density is reported and appears in neither map.
  EXPECT_EQ(bg.itemColors, (QMap<QString, QString>{{"glow", "#FF7A2A"}}));
  EXPECT_EQ(bg.itemNumbers, (QMap<QString, double>{{"size", 1}}));
  EXPECT_TRUE(c.hasError("background.settings.density", "the background has no setting with this id")) << c.summary();
  // The assets the item itself needs are added to those of the scene, though the document never
  // names stars.png.
  EXPECT_TRUE(c.result->assets.contains("stars.png"));
  EXPECT_TRUE(c.result->features.contains("background"));

  // Each value has the kind the other setting wants: a number for the color, text for the number.
  const Checked wrongKinds = withBackground(R"({"type": "animated", "item": "Aurora", "settings": {"glow": 3, "size": "x"}})",
                                            binding);
  EXPECT_TRUE(wrongKinds.hasError("background.settings.glow", "a color like \"#FF7A2A\"")) << wrongKinds.summary();
  EXPECT_TRUE(wrongKinds.hasError("background.settings.size", "a number"));

  // The callback would return aurora() for any path, so this error can only come from looking for
  // the file before asking the callback.
  const Checked missing = withBackground(R"({"type": "animated", "item": "Borealis"})", binding);
  EXPECT_TRUE(missing.hasError("background.item", "there is no background \"Borealis\" in this draft. Save it first "
                                                  "with save_background, then use its name here"));
}

TEST(KitSceneAssets, ImageReferences) {
  struct Case {
    const char* asset;
    bool recorded;
    bool motion;
  };
  // A name with a folder is refused and not recorded. The extension is compared without regard to
  // case: clip.MOV and loop.GIF both switch on the motion feature, logo.png does not.
  const Case cases[] = {{"images/logo.png", false, false}, {"clip.MOV", true, true}, {"loop.GIF", true, true},
                        {"logo.png", true, false}};
  for (const Case& t : cases) {
    const Checked c = check(scene(QStringLiteral(R"({"type": "image", "asset": "%1", %2})").arg(t.asset, kSmall).toUtf8()));
    EXPECT_EQ(c.result->assets.contains(t.asset), t.recorded) << t.asset;
    EXPECT_EQ(c.result->features.contains("motion"), t.motion) << t.asset;
    if (t.recorded) {
      EXPECT_TRUE(c.hasWarning("layers[0].asset", QStringLiteral("cannot check that \"%1\" exists without a draft_id").arg(t.asset)));
      // Without a draft there is no folder to resolve against, so the layer keeps an empty path
      // and the finding is only a warning.
      EXPECT_EQ(c.layer().kind.as<LayerKind::Image>()->path, "");
    }
  }
  Draft draft;
  draft.write("assets/logo.png", "x");
  const Checked found = check(scene(QByteArray(R"({"type": "image", "asset": "logo.png", )") + kSmall + "}"), draft.binding());
  EXPECT_EQ(found.layer().kind.as<LayerKind::Image>()->path, draft.path("assets/logo.png"));
  const Checked absent = check(scene(QByteArray(R"({"type": "image", "asset": "logo2.png", )") + kSmall + "}"), draft.binding());
  EXPECT_TRUE(absent.hasError("layers[0].asset", "\"logo2.png\" is not in this draft's assets. Add it with add_asset first."));
}

TEST(KitSceneAssets, PictureOptions) {
  Draft draft;
  draft.write("assets/film.metal", "effect");
  // The callback captures this by reference, so changing it later changes the result for the same
  // binding and document.
  bool compiles = false;
  const KitBinding binding = draft.binding({[&](const QString&) { return compiles; }, {}, {}});
  // The amount and p are both wrong here whatever the compiler says, so the two checks of this
  // document differ only in the compile result.
  const QByteArray doc = scene(QByteArray(R"({"type": "camera", "shader": {"asset": "film.metal", "amount": 1.5, "p": "1,2"}, )") + kSmall + "}");
  const Checked broken = check(doc, binding);
  EXPECT_TRUE(broken.hasError("layers[0].shader.asset", "\"film.metal\" does not compile any more; add it again with add_shader"))
      << broken.summary();
  EXPECT_TRUE(broken.hasError("layers[0].shader.amount", "must be between 0 and 1 (is 1.5)"));
  EXPECT_TRUE(broken.hasError("layers[0].shader.p", "must be a list of up to four numbers"));
  // A shader that does not compile is left off the layer altogether.
  EXPECT_FALSE(broken.layer().shader);

  compiles = true;
  const Checked working = check(doc, binding);
  ASSERT_TRUE(working.layer().shader);
  // Once it compiles, the wrong members no longer cost the layer its shader: the amount of 1.5
  // ends up as 1 and the unreadable p as no parameters.
  EXPECT_EQ(*working.layer().shader, (LayerShader{draft.path("assets/film.metal"), 1, std::nullopt}));
  const Checked params = check(scene(QByteArray(R"({"type": "camera", "shader": {"asset": "film.metal", "p": [1, 2, 3]}, )") + kSmall + "}"),
                               binding);
  EXPECT_EQ(params.layer().shader->params, (std::vector<double>{1, 2, 3}));
  const Checked notThere = check(scene(QByteArray(R"({"type": "camera", "shader": {"asset": "blur.metal"}, )") + kSmall + "}"),
                                 binding);
  EXPECT_TRUE(notThere.hasError("layers[0].shader.asset", "\"blur.metal\" is not in this draft's assets. Add it with add_shader first."));

  const Checked fit = check(scene(QByteArray(R"({"type": "screen", "fit": "contain", "circle": true, )") + kSmall + "}"));
  EXPECT_TRUE(fit.hasError("layers[0].fit", "must be one of: \"fill\", \"fit\"")) << fit.summary();
  // The unknown value "contain" falls back to fill, and the circle beside it still takes effect.
  EXPECT_EQ(fit.layer().fit, Layer::Fit::fill);
  EXPECT_TRUE(fit.layer().isCircle());
  // Frame sizes are fractions of a 1920 by 1080 canvas, so equal sides in pixels need different
  // fractions: w 0.09 is 172.8 px and needs h 0.16.
  EXPECT_NEAR(fit.layer().frame.w * 1920, fit.layer().frame.h * 1080, 1e-9);  // squared for the circle

  // Look ids are case-sensitive: "Film" is refused and leaves the layer without a look, while
  // "film" below is accepted. The amount is reported separately as an unknown field.
  const Checked upper = check(scene(QByteArray(R"({"type": "camera", "look": {"id": "Film", "amount": 0.5}, )") + kSmall + "}"));
  EXPECT_TRUE(upper.hasError("layers[0].look.amount", "unknown field. Fields allowed here: id")) << upper.summary();
  EXPECT_FALSE(upper.layer().look);
  const QStringList ids = builtinLookNames();
  // Pins the number of built-in looks, so adding or removing one means changing this line; the
  // message below is built from the list and follows by itself.
  EXPECT_EQ(ids.size(), 22);
  EXPECT_TRUE(upper.hasError("layers[0].look.id", "must be one of: \"" + ids.join("\", \"") + "\""));
  const Checked lower = check(scene(QByteArray(R"({"type": "camera", "look": {"id": "film"}, )") + kSmall + "}"));
  // The strength is 1, as a kit cannot set an amount.
  EXPECT_EQ(lower.layer().look, (LookSettings{"film", 1}));
}

}  // namespace
}  // namespace pellavo
