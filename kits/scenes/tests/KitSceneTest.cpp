// The scene as a whole, the fields every layer shares, the picture and text
// layer types, the portrait warnings and the lock between checks.

#include "kits/scenes/tests/KitSceneTesting.h"

#include "support/Localized.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Joins count copies of one small shape into the inside of a JSON array, without the brackets,
// because scene() adds those. The concatenation starts from a QByteArray since two plain C strings
// cannot be added with +.
QByteArray repeatedLayers(int count) {
  QByteArrayList layers;
  for (int i = 0; i < count; ++i)
    layers << QByteArray(R"({"type": "shape", "fill": "#000000", )") + kSmall + "}";
  return layers.join(", ");
}

// An array is valid JSON, so it gets through json() and is turned down by parse() itself: no
// result, and one finding with an empty path. The summary prints that empty path as (document).
TEST(KitSceneDocument, ArrayIsNoScene) {
  const Checked c = check("[{\"kit\": 1}]");
  EXPECT_FALSE(c.result);
  ASSERT_EQ(c.report->issues.size(), 1u);
  EXPECT_TRUE(c.hasError(QString(), "the scene must be a JSON object"));
  EXPECT_NE(c.summary().find("(document): the scene must be a JSON object"), std::string::npos) << c.summary();
}

// Each row varies the top level in one way, and the ASSERT on the result applies to all of them: a
// bad or missing field adds a finding but still yields a scene.
TEST(KitSceneDocument, TopLevelFields) {
  struct Case {
    const char* document;
    const char* path;
    const char* message;  // null: no finding at the path
  };
  // Kit 2 lies inside the permitted range of 1 to 999 and fails on the version, while 1000 already
  // fails on the range, hence two different messages at the same path. 1.5 passes both checks.
  const Case cases[] = {
      {R"({"kit": 2, "name": "S", "layers": []})", "kit", "this app reads kit version 1"},
      {R"({"kit": 1.5, "name": "S", "layers": []})", "kit", nullptr},
      {R"({"kit": 1000, "name": "S", "layers": []})", "kit", "must be between 1 and 999 (is 1000)"},
      {R"({"name": "S", "layers": []})", "kit", "required"},
      {R"({"kit": 1, "layers": []})", "name", "required"},
      {R"({"kit": 1, "name": "   ", "layers": []})", "name", "must not be empty"},
      {R"({"kit": 1, "name": "S"})", "layers", "required"},
      {R"({"kit": 1, "name": "S", "type": "look", "layers": []})", "type", "must be one of: \"scene\""},
      {R"({"kit": 1, "name": "S", "layers": [], "title": "x"})", "title",
       "unknown field. Fields allowed here: background, data, kit, layers, name, type"},
  };
  for (const Case& t : cases) {
    const Checked c = check(t.document);
    ASSERT_TRUE(c.result) << t.document;
    if (t.message)
      EXPECT_TRUE(c.hasError(t.path, t.message)) << t.document << "\n" << c.summary();
    else
      EXPECT_FALSE(c.hasAt(t.path)) << t.document << "\n" << c.summary();
  }
  // The two name errors leave different values behind. A missing name is replaced by the localized
  // default, while a name of three spaces is reported as empty yet stays in the scene unchanged.
  EXPECT_EQ(check(R"({"kit": 1, "layers": []})").result->scene.name, localized("Sahne"));
  EXPECT_EQ(check(R"({"kit": 1, "name": "   ", "layers": []})").result->scene.name, "   ");
}

// The two limits act differently: 61 layers are an error and leave the scene with no layers at
// all, while 26 are all kept under a warning. The pair 25 and 26 pins the count at which the
// warning starts.
TEST(KitSceneDocument, LayerCountLimits) {
  const Checked tooMany = check(scene(repeatedLayers(61)));
  EXPECT_TRUE(tooMany.hasError("layers", "too many items (61, at most 60)")) << tooMany.summary();
  EXPECT_TRUE(tooMany.result->scene.layers.empty());

  const Checked many = check(scene(repeatedLayers(26)));
  EXPECT_TRUE(many.hasWarning("layers", "26 layers is a lot for one scene; simpler scenes read better on a stream"))
      << many.summary();
  EXPECT_EQ(many.result->scene.layers.size(), 26u);
  EXPECT_FALSE(check(scene(repeatedLayers(25))).hasAt("layers"));
}

TEST(KitSceneDocument, GroupsMustStandTogether) {
  const QByteArray a = QByteArray(R"({"type": "shape", "fill": "#000000", "group": "A", )") + kSmall + "}";
  const QByteArray b = QByteArray(R"({"type": "shape", "fill": "#000000", "group": "B", )") + kSmall + "}";
  // The order A, A, B, A splits group A. The error falls on the layer that returns to a group
  // already left, index 3, and the layers before it draw none, hence a single error.
  const Checked c = check(scene(a + ", " + a + ", " + b + ", " + a));
  ASSERT_EQ(c.report->errors().size(), 1u) << c.summary();
  EXPECT_TRUE(c.hasError("layers[3].group", "the layers of group \"A\" must be next to each other in the list"));
  const StudioScene& s = c.result->scene;
  // The split does not create a third group: the late layer still gets the id of the first A, so
  // an invalid order never leaves a layer without its group.
  ASSERT_EQ(s.groups.size(), 2u);
  EXPECT_EQ(s.groups[0].name, "A");
  EXPECT_EQ(s.groups[1].name, "B");
  for (size_t i : {0u, 1u, 3u}) EXPECT_EQ(s.layers[i].group, s.groups[0].id);
  EXPECT_EQ(s.layers[2].group, s.groups[1].id);

  // A layer without a valid type is not in the scene, so it parts nothing;
  // none of its members is reported as unknown.
  const QByteArray dropped = R"({"kind": "shape", "frame": 3, "whatever": true})";
  // Finding paths count the document's array, while the scene's list holds accepted layers only.
  // The second A is therefore layers[2] in the report, although the scene ends up with two layers.
  const Checked joined = check(scene(a + ", " + dropped + ", " + a));
  EXPECT_FALSE(joined.hasAt("layers[2].group")) << joined.summary();
  EXPECT_EQ(joined.result->scene.layers.size(), 2u);
  EXPECT_TRUE(joined.hasError("layers[1].type", "required"));
  EXPECT_FALSE(joined.hasAt("layers[1].whatever"));
}

TEST(KitSceneLayers, FrameFallsBackAtTheFirstBadMember) {
  // x fails its range of -1 to 2, and after that y, w and h count as unknown although their values
  // are fine: the expected list of allowed fields has just x in it. Reading the members in another
  // order would change these messages.
  const Checked c = check(scene(R"({"type": "shape", "fill": "#000000", "frame": {"x": 5, "y": 0, "w": 1, "h": 1}})"));
  EXPECT_TRUE(c.hasError("layers[0].frame.x", "must be between -1 and 2 (is 5)")) << c.summary();
  for (const char* member : {"y", "w", "h"})
    EXPECT_TRUE(c.hasError(QStringLiteral("layers[0].frame.") + member, "unknown field. Fields allowed here: x"))
        << c.summary();
  // One bad member discards the whole frame, its good members included, and the layer falls back
  // to the full canvas.
  EXPECT_EQ(c.layer().frame, (NRect{0, 0, 1, 1}));
}

TEST(KitSceneLayers, CanvasChecksByType) {
  struct Case {
    const char* layer;
    const char* message;  // at layers[0].frame; null: none
    // Picks the level to look for, and has no effect in rows where message is null.
    bool warning;
  };
  const char* sticks = "sticks out of the canvas; that part will be cut off";
  const char* outside =
      "is entirely outside the canvas. x and y are the top-left corner, 0…1, with (0,0) the top-left of the picture.";
  // A bottom edge at 0.95 + 0.2 = 1.15 earns the text a warning and the camera none. The ticker
  // runs 0.004 past the right edge without a finding. Frames that miss the canvas are errors: the
  // shape starts at x 1.5, and the metric ends at -0.5 + 0.4 = -0.1.
  const Case cases[] = {
      {R"({"type": "text", "text": "Merhaba", "frame": {"x": 0.1, "y": 0.95, "w": 0.3, "h": 0.2}})", sticks, true},
      {R"({"type": "camera", "frame": {"x": 0.1, "y": 0.95, "w": 0.3, "h": 0.2}})", nullptr, true},
      {R"({"type": "ticker", "items": ["a"], "frame": {"x": 0, "y": 0.9, "w": 1.004, "h": 0.1}})", nullptr, true},
      {R"({"type": "shape", "fill": "#000000", "frame": {"x": 1.5, "y": 0, "w": 0.2, "h": 0.2}})", outside, false},
      {R"({"type": "metric", "path": "yayin.sure", "frame": {"x": -0.5, "y": 0, "w": 0.4, "h": 0.2}})", outside, false},
  };
  for (const Case& t : cases) {
    const Checked c = check(scene(t.layer));
    if (!t.message)
      EXPECT_FALSE(c.hasAt("layers[0].frame")) << t.layer << "\n" << c.summary();
    else
      EXPECT_TRUE(c.has(t.warning ? KitIssue::Level::warning : KitIssue::Level::error, "layers[0].frame", t.message))
          << t.layer << "\n" << c.summary();
  }
}

TEST(KitSceneLayers, PortraitFrames) {
  const char* band =
      "is under the platform's own interface in portrait: keep text and widgets between y 0.06 and y 0.87 (the top "
      "110 px and the bottom 250 px are covered)";
  struct Case {
    const char* type;
    double y, h;
    bool warns;
  };
  // The rows let a frame reach 6 px into each covered band before it warns. At the top the limit
  // is 110 - 6 = 104 px, so 103 warns. At the bottom the band starts at 1920 - 250 = 1670 px, and
  // the frame from 960 px with a height of 716 ends at 1676, which still passes.
  const Case cases[] = {
      {"text", 0.02, 0.1, true},           // 38.4 px from the top
      {"image", 0.02, 0.1, false},         // pictures may sit under the controls
      {"text", 104.0 / 1920, 0.1, false},  // exactly on the band's edges
      {"text", 103.0 / 1920, 0.1, true},
      {"text", 0.5, 716.0 / 1920, false},
      {"text", 0.5, 0.4, true},  // bottom edge at 1728 px
  };
  for (const Case& t : cases) {
    // The first arg() call fills %1 to %3 together, and the next two fill %4 and %5. The 17
    // significant digits carry the doubles through the text unchanged. With the default of 6,
    // 716/1920 would become 0.372917, which is slightly more than 716 px and would move the edge
    // case over its limit.
    const QString layer = QStringLiteral(R"({"type": "%1", %2, %3 "vertical": {"frame": {"x": 0.1, "y": %4, "w": 0.8, "h": %5}}})")
                              .arg(t.type, kSmall,
                                   QString::fromLatin1(QByteArray(t.type) == "text" ? R"("text": "Merhaba",)"
                                                                                   : R"("asset": "a.png",)"))
                              .arg(t.y, 0, 'g', 17)
                              .arg(t.h, 0, 'g', 17);
    const Checked c = check(scene(layer.toUtf8()));
    EXPECT_EQ(c.hasWarning("layers[0].vertical.frame", band), t.warns) << layer.toStdString() << "\n" << c.summary();
    // The warning is advice only: the portrait frame is stored whether or not it was expected to
    // warn.
    EXPECT_TRUE(c.layer().vertical && c.layer().vertical->frame);
  }
  // Images are exempt from the warning about covered bands, but not from the check against the
  // canvas: x 1.2 starts beyond the right edge.
  const Checked outside = check(scene(QByteArray(R"({"type": "image", "asset": "a.png", )") + kSmall +
                                      R"(, "vertical": {"frame": {"x": 1.2, "y": 0, "w": 0.5, "h": 0.5}}})"));
  EXPECT_TRUE(outside.hasError("layers[0].vertical.frame",
                               "is entirely outside the portrait canvas (fractions of 1080×1920 from the top-left)"))
      << outside.summary();
  const Checked hidden = check(scene(QByteArray(R"({"type": "image", "asset": "a.png", )") + kSmall +
                                     R"(, "vertical": {"hidden": true}})"));
  // Hiding needs no frame, so the placement holds an empty frame next to the flag. With hidden
  // false and no frame there is nothing to say about the portrait, and the layer gets no placement
  // at all.
  EXPECT_EQ(hidden.layer().vertical, (VerticalPlacement{std::nullopt, true}));
  const Checked shown = check(scene(QByteArray(R"({"type": "image", "asset": "a.png", )") + kSmall +
                                    R"(, "vertical": {"hidden": false}})"));
  EXPECT_FALSE(shown.layer().vertical);
}

TEST(KitSceneLayers, CommonFields) {
  const Checked c = check(scene(QByteArray(R"({"type": "shape", "fill": "#000000", "opacity": 0.5, "cornerRadius": 12,
      "border": {"width": 3, "color": "#FF0000"}, "shadow": true, "rotate": 0.02, "name": "Kutu", )") + kSmall +
                                "}, " + R"({"type": "shape", "fill": "#000000", "rotate": 0.005, )" + kSmall + "}"));
  // No finding may appear anywhere, which also shows that the small rotation of the second layer
  // is dropped silently.
  EXPECT_TRUE(c.report->issues.empty()) << c.summary();
  const Layer& l = c.layer();
  EXPECT_EQ(l.name, "Kutu");
  EXPECT_DOUBLE_EQ(l.opacity, 0.5);
  EXPECT_DOUBLE_EQ(l.cornerRadius, 12);
  EXPECT_DOUBLE_EQ(l.borderWidth, 3);
  EXPECT_EQ(l.borderColor, (RGBA{1, 0, 0, 1}));
  EXPECT_TRUE(l.shadow);
  // A rotation of 0.02 is kept exactly, while 0.005 counts as no rotation and leaves the optional
  // empty. The cut-off lies somewhere between the two.
  EXPECT_EQ(l.rotation, 0.02);
  EXPECT_FALSE(c.layer(1).rotation);
  EXPECT_EQ(c.layer(1).name, localized("Şekil"));
}

// The same five layers are checked under two bindings. The plain one has neither guest nor cutout
// set and shows the fallbacks, the other supplies both and shows what they replace.
TEST(KitSceneLayers, SlotsAndBindings) {
  KitBinding withCutout = plainBinding();
  withCutout.cutout = [](int slot) { return QStringLiteral("cut-%1").arg(slot); };
  withCutout.guest = [](int slot) { return QStringLiteral("g%1").arg(slot); };
  const QByteArray layers = QByteArray(R"({"type": "camera", "slot": 2.7, )") + kSmall + "}, " +
                            R"({"type": "camera", "slot": 3, "backdrop": "remove", )" + kSmall + "}, " +
                            R"({"type": "guest", "slot": 2, )" + kSmall + "}, " +
                            R"({"type": "screen", "slot": 4, )" + kSmall + "}, " +
                            R"({"type": "camera", "backdrop": "blur", )" + kSmall + "}";
  const Checked plain = check(scene(layers));
  EXPECT_TRUE(plain.report->issues.empty()) << plain.summary();
  const KitSceneResult& r = *plain.result;
  // These are the highest slots in use and not numbers of layers: the single screen layer sits in
  // slot 4 and gives 4. The fractional slot 2.7 is cut down to 2, as the source name cam-2 shows.
  EXPECT_EQ(r.cameras, 3);
  EXPECT_EQ(r.screens, 4);
  EXPECT_EQ(plain.layer(0).sourceID(), "cam-2");
  EXPECT_EQ(plain.layer(0).name, localized("Kamera %lld", 2));
  EXPECT_EQ(plain.layer(1).sourceID(), "cam-3");
  EXPECT_EQ(plain.layer(1).backdrop, Layer::Backdrop::remove);
  // Only the camera with its backdrop removed is listed. The blurred one changes its backdrop too,
  // but is no cutout.
  EXPECT_EQ(r.cutouts, QSet<QUuid>{plain.layer(1).id});
  EXPECT_EQ(plain.layer(2).sourceID(), "guest:2");
  EXPECT_EQ(plain.layer(3).sourceID(), "screen:4");
  EXPECT_EQ(plain.layer(4).backdrop, Layer::Backdrop::blur);
  EXPECT_TRUE(r.features.contains("personMatte"));

  const Checked bound = check(scene(layers), withCutout);
  // When the binding offers a cutout source, the layer shows that source and its own backdrop
  // setting is cleared. The id stays in cutouts, which is then the one place that still tells this
  // layer from an ordinary camera.
  EXPECT_EQ(bound.layer(1).sourceID(), "cut-3");
  EXPECT_FALSE(bound.layer(1).backdrop);
  EXPECT_EQ(bound.result->cutouts, QSet<QUuid>{bound.layer(1).id});
  EXPECT_EQ(bound.layer(2).sourceID(), "g2");
}

TEST(KitSceneLayers, TextAndClock) {
  // A missing text is reported twice at the same path, once as required and once as empty.
  const Checked missing = check(scene(QByteArray(R"({"type": "text", )") + kSmall + "}"));
  EXPECT_TRUE(missing.hasError("layers[0].text", "required")) << missing.summary();
  EXPECT_TRUE(missing.hasError("layers[0].text", "must not be empty"));

  // A text made of a data token is named as live data and not after the raw token, and it adds
  // liveData to the features of the scene.
  const Checked token = check(scene(QByteArray(R"({"type": "text", "text": "{{yayin.baslik}}", )") + kSmall + "}"));
  EXPECT_EQ(token.layer().name, localized("Canlı veri"));
  EXPECT_TRUE(token.result->features.contains("liveData"));

  const Checked named = check(scene(QByteArray(R"({"type": "text", "text": " \tMerhaba\ndünya, bu uzun bir başlık metni", )") +
                                    kSmall + "}"));
  // The name comes from the text: leading white space goes, the line break becomes a space, and
  // the rest is cut after 24 characters, here in the middle of the word bir.
  EXPECT_EQ(named.layer().name, "Merhaba dünya, bu uzun b");

  const Checked clock = check(scene(QByteArray(R"({"type": "clock", "format": "HH:mm:ss", )") + kSmall + "}"));
  const auto* c = clock.layer().kind.as<LayerKind::Clock>();
  // The cast gives a null pointer for a layer of another kind, so the test has to stop here before
  // the pointer is used.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pattern, "HH:mm:ss");
  EXPECT_FALSE(c->style.shadow);
  EXPECT_EQ(clock.layer().name, localized("Saat"));
}

// --- Portrait warnings of the background.

QByteArray shaderBackground(const QByteArray& layers) {
  return scene(layers, R"("background": {"type": "shader", "asset": "aurora.metal"})");
}

// A background is hidden only by a layer that is sure to paint the whole canvas. The rows take a
// full-size layer and weaken it in one respect at a time: a removed backdrop, the fit mode, a
// screen as the source, a fill or second fill that is not fully opaque.
TEST(KitScenePortrait, WhatHidesThePictureBackground) {
  const QString never = QStringLiteral("is never seen: %1 covers the whole canvas. Shrink that layer, or drop the background.");
  struct Case {
    QByteArray document;
    QString label;  // empty: no warning at "background"
  };
  const QByteArray camera = QByteArray(R"({"type": "camera", )") + kFull + "}";
  const Case cases[] = {
      {shaderBackground(camera), "layers[0]"},
      {shaderBackground(QByteArray(R"({"type": "camera", "backdrop": "remove", )") + kFull + "}"), {}},
      {shaderBackground(QByteArray(R"({"type": "camera", "fit": "fit", )") + kFull + "}"), {}},
      {shaderBackground(QByteArray(R"({"type": "screen", )") + kFull + "}"), {}},
      {shaderBackground(QByteArray(R"({"type": "shape", "fill": "#000000FA", )") + kFull + "}"), {}},
      {shaderBackground(QByteArray(R"({"type": "shape", "fill": "#000000", "fill2": "#00000080", )") + kFull + "}"), {}},
      {shaderBackground(QByteArray(R"({"type": "shape", "fill": "#000000", )") + kFull + "}"), "layers[0]"},
  };
  for (const Case& t : cases) {
    const Checked c = check(t.document);
    const auto warnings = c.report->warnings();
    // What the portrait derivation does with the layer is the next test's matter.
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const KitIssue& i) {
      return i.path == QLatin1String("background") && i.message.startsWith(QLatin1String("is never seen"));
    });
    // Rows without a label look for the start of the message only, so another finding at the same
    // path does not fail them. Rows with a label compare the full text, including which layer is
    // blamed.
    if (t.label.isEmpty()) {
      EXPECT_FALSE(warned) << t.document.constData() << "\n" << c.summary();
    } else {
      EXPECT_TRUE(c.hasWarning("background", never.arg(t.label))) << t.document.constData() << "\n" << c.summary();
    }
  }
}

// The full-size camera that draws a warning over a shader background draws nothing here: gradients
// and plain colours may be covered without a finding.
TEST(KitScenePortrait, PlainBackgroundsAreNotChecked) {
  const QByteArray camera = QByteArray(R"({"type": "camera", )") + kFull + "}";
  for (const char* background : {R"({"type": "gradient", "from": "#111116", "to": "#23232F"})",
                                 R"({"type": "color", "color": "#101010"})"}) {
    const Checked c = check(scene(camera, QByteArray("\"background\": ") + background));
    EXPECT_TRUE(c.report->issues.empty()) << c.summary();
  }
}

TEST(KitScenePortrait, LabelsCountTheSceneNotTheDocument) {
  // The object without a valid type is not in the scene, so the covering camera is its second layer.
  const Checked c = check(shaderBackground(QByteArray(R"({"type": "nope"}, {"type": "text", "text": "a", )") + kSmall +
                                           "}, " + R"({"type": "camera", )" + kFull + "}"));
  const StudioScene& s = c.result->scene;
  ASSERT_EQ(s.layers.size(), 2u);
  // The cutouts go in beside the layers because a layer alone may not show that it is one: its
  // backdrop is cleared when the binding supplies a cutout source.
  const Layer* cover = KitSceneResult::coveringLayer(s.layers, c.result->cutouts);
  ASSERT_TRUE(cover);
  // The camera is the third object in the document but the second layer of the scene, hence index
  // 1. An id that belongs to no layer gets a general wording and no index.
  EXPECT_EQ(KitSceneResult::layerLabel(cover->id, s), "layers[1]");
  EXPECT_EQ(KitSceneResult::layerLabel(QUuid::createUuid(), s), "a layer");
}

TEST(KitScenePortrait, DerivedCoverAndPortraitImage) {
  // A lone camera is enlarged to fill the tall picture.
  const Checked derived = check(shaderBackground(
      QByteArray(R"({"type": "camera", "frame": {"x": 0.25, "y": 0.1, "w": 0.5, "h": 0.8}})")));
  // The camera spans x 0.25 to 0.75 and leaves the landscape background visible, so this warning
  // can only come from the derived portrait. It is expected last in the list, and back() needs the
  // check for an empty list before it.
  const auto warnings = derived.report->warnings();
  ASSERT_FALSE(warnings.empty()) << derived.summary();
  EXPECT_TRUE(warnings.back().path == "background" &&
              warnings.back().message.startsWith("disappears in the portrait (9:16) output: there layers[0] is "
                                                 "enlarged to fill the picture"))
      << derived.summary();

  // At full height a 9:16 cut from a 16:9 image keeps (9/16) / (16/9) = 81/256 of the width, about
  // 0.32, which is the third in the message.
  const char* middle =
      "is a 16:9 image; the portrait (9:16) output shows only its middle third, so anything drawn near its left and "
      "right edges is cut off. If that matters, add \"verticalAsset\": an image made for 9:16 (1080×1920).";
  const QByteArray text = QByteArray(R"({"type": "text", "text": "Merhaba", )") + kSmall + "}";
  // The plain binding has no asset lookup, so these checks use the draft's. One byte per file is
  // enough, as the lookup asks only whether the file exists. The draft must stay alive until the
  // last check, because its folder goes with it.
  Draft draft;
  draft.write("assets/wide.png", "x");
  draft.write("assets/tall.png", "x");
  const Checked wide = check(scene(text, R"("background": {"type": "image", "asset": "wide.png"})"), draft.binding());
  EXPECT_TRUE(wide.hasWarning("background", middle)) << wide.summary();
  const Checked tall = check(
      scene(text, R"("background": {"type": "image", "asset": "wide.png", "verticalAsset": "tall.png"})"),
      draft.binding());
  EXPECT_FALSE(tall.hasAt("background")) << tall.summary();
  EXPECT_EQ(tall.result->scene.background.verticalImagePath, draft.path("assets/tall.png"));

  // Any error, wherever it is, keeps the portrait check from running.
  const Checked broken = check(scene(text + R"(, {"type": "shape"})", R"("background": {"type": "image", "asset": "wide.png"})"),
                               draft.binding());
  // The same wide image drew a warning above, so its absence here comes from the invalid shape
  // alone.
  EXPECT_FALSE(broken.report->isValid());
  EXPECT_FALSE(broken.hasAt("background")) << broken.summary();
}

// --- Two checks at once never see each other's data keys.

TEST(KitSceneCheck, ChecksOnTwoThreadsKeepTheirOwnKeys) {
  // The key appears in the text token, in the data entry and in the address, so each document
  // refers to its own key and to no other.
  auto document = [](const char* key) {
    return scene(QStringLiteral(R"({"type": "text", "text": "{{%1.value}}", "frame": {"x": 0, "y": 0, "w": 0.5, "h": 0.2}})")
                     .arg(key)
                     .toUtf8(),
                 QStringLiteral(R"("data": [{"key": "%1", "url": "https://example.org/%1.json", "sample": {"value": 1}}])")
                     .arg(key)
                     .toUtf8());
  };
  // Adds up the warnings of both threads. A document checked against its own key has none, so a
  // key leaking in from the other thread would show up as a count above zero.
  std::atomic<int> strangers{0};
  auto run = [&](QByteArray doc) {
    const QJsonValue value = json(doc);
    for (int i = 0; i < 40; ++i) {
      // A new report for each round keeps the threads from sharing one and keeps earlier warnings
      // from being counted again.
      auto report = std::make_shared<KitReport>();
      (void)KitSceneResult::parse(value, plainBinding(), report);
      strangers += static_cast<int>(report->warnings().size());
    }
  };
  std::thread a(run, document("alpha"));
  std::thread b(run, document("beta"));
  // Both threads write to strangers through a reference, so they must end before it is read and
  // before it goes out of scope. Destroying a thread that was not joined would also end the
  // program.
  a.join();
  b.join();
  EXPECT_EQ(strangers.load(), 0);
}

}  // namespace
}  // namespace pellavo
