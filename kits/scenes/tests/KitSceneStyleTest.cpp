// Layer motions, text styles, part styles of chat and captions, and text fitting.

#include "kits/scenes/tests/KitSceneTesting.h"

#include "engine/textfit/TextFit.h"

#include <QJsonObject>

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Checks layer motions, text styles, the part styles of chat and captions, and whether a text fits
// its frame. The table tests check one document per row and look for a message at a path; the
// other tests read the layer that the checker built, to see what is left of a faulty member. Small
// helpers wrap the members under test in an otherwise plain shape or text layer. The fitting test
// first measures its text with TextFit and derives its frames from that, so its expected pixel
// numbers follow the font in use.
Checked withLayerMembers(const QByteArray& members) {
  return check(scene("{\"type\": \"shape\", \"fill\": \"#000000\", " + members + ", " + kSmall + "}"));
}

TEST(KitSceneMotions, Findings) {
  const char* keysInOrder = "keys must be in time order";
  const char* noKey = "needs at least one key: {\"t\": seconds, \"v\": value}";
  // Also reported when a track is present but has no keys: an empty x gives the missing key at
  // enter.x and this message at enter.
  const char* noTrack = "needs at least one of x, y, scale, rotate, opacity";
  struct Case {
    QByteArray members;
    const char* path;
    const char* message;  // null: nothing at the path
    bool warning;
  };
  // Keys may share a time, as two at 0.5 do, but may not go back, as 0.3 after 0.5 does. Entrance
  // keys may lie up to 30 s, looped keys up to the loop length. A loop must end where it starts,
  // with a small tolerance: 0.001 passes and 0.01 warns. For rotate, whole turns count as equal,
  // so 360 and 720.005 pass while 350 warns. An entrance that ends at opacity 0.02 already counts
  // as invisible.
  const Case cases[] = {
      {R"("enter": {})", "layers[0].enter", noTrack, false},
      {R"("enter": {"x": []})", "layers[0].enter.x", noKey, false},
      {R"("enter": {"x": []})", "layers[0].enter", noTrack, false},
      {R"("enter": {"x": [{"t": 0, "v": 0}, {"t": 0.5, "v": 0}, {"t": 0.3, "v": 0}]})", "layers[0].enter.x[2]",
       keysInOrder, false},
      {R"("enter": {"x": [{"t": 0, "v": 0}, {"t": 0.5, "v": 0}, {"t": 0.5, "v": 0}]})", "layers[0].enter.x[2]", nullptr,
       false},
      {R"("enter": {"x": [{"t": 31, "v": 0}]})", "layers[0].enter.x[0].t", "must be between 0 and 30 (is 31)", false},
      {R"("enter": {"opacity": [{"t": 0, "v": 1}, {"t": 1, "v": 0.02}]})", "layers[0].enter.opacity",
       "ends at 0.02: after its entrance the layer stays invisible", true},
      {R"("animate": {"loop": 8, "y": [{"t": 0, "v": 0}, {"t": 8, "v": 0.001}]})", "layers[0].animate.y", nullptr, true},
      {R"("animate": {"loop": 8, "y": [{"t": 0, "v": 0}, {"t": 8, "v": 0.01}]})", "layers[0].animate.y",
       "starts at 0 and ends at 0.01: the layer jumps every 8 s when the loop restarts. Make the last key equal the "
       "first.",
       true},
      {R"("animate": {"loop": 6, "rotate": [{"t": 0, "v": 0}, {"t": 6, "v": 360}]})", "layers[0].animate.rotate",
       nullptr, true},
      {R"("animate": {"loop": 6, "rotate": [{"t": 0, "v": 0}, {"t": 6, "v": 720.005}]})", "layers[0].animate.rotate",
       nullptr, true},
      {R"("animate": {"loop": 6, "rotate": [{"t": 0, "v": 0}, {"t": 6, "v": 350}]})", "layers[0].animate.rotate",
       "starts at 0 and ends at 350: the layer jumps every 6 s when the loop restarts. Make the last key equal the "
       "first (or a whole number of turns away).",
       true},
      {R"("animate": {"loop": 6, "x": [{"t": 7, "v": 0}]})", "layers[0].animate.x[0].t",
       "must be between 0 and 6 (is 7)", false},
      {R"("animate": {"opacity": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]})", "layers[0].animate.opacity",
       "ends at 0: after its entrance the layer stays invisible", true},
      {R"("enter": {"x": [{"t": 0, "v": 0}]}, "animate": {"y": [{"t": 0, "v": 0}]})", "layers[0].animate",
       "this layer already has \"enter\" for its entrance: give \"animate\" a \"loop\" (seconds), or keep only one of "
       "them",
       false},
      {R"("animate": {"loop": 0.1, "x": [{"t": 0, "v": 0}]})", "layers[0].animate.loop",
       "must be between 0.2 and 60 (is 0.1)", false},
      {R"("enter": {"x": [{"t": 0, "v": 0, "ease": "easeIn"}]})", "layers[0].enter.x[0].ease",
       "must be one of: \"linear\", \"in\", \"out\", \"inOut\", \"back\", \"hold\", \"expoIn\", \"expoOut\", \"sine\", "
       "\"elastic\"",
       false},
  };
  for (const Case& t : cases) {
    const Checked c = withLayerMembers(t.members);
    // For a null message the warning flag plays no part: no finding of either level may sit at
    // that path.
    if (t.message)
      EXPECT_TRUE(c.has(t.warning ? KitIssue::Level::warning : KitIssue::Level::error, t.path, t.message))
          << t.members.constData() << "\n" << c.summary();
    else
      EXPECT_FALSE(c.hasAt(t.path)) << t.members.constData() << "\n" << c.summary();
  }
}

TEST(KitSceneMotions, WhichMotionTheLayerGets) {
  // Without a loop, "animate" is an entrance: its keys land in enter, and motion stays unset.
  const Checked unlooped = withLayerMembers(R"("animate": {"x": [{"t": 0, "v": 0}, {"t": 1, "v": 0.5, "ease": "out"}]})");
  ASSERT_TRUE(unlooped.layer().enter);
  EXPECT_FALSE(unlooped.layer().motion);
  EXPECT_EQ(unlooped.layer().enter->x->at(1), (LayerMotion::Key{1, 0.5, QString("out")}));
  EXPECT_TRUE(unlooped.result->features.contains("motion"));

  // With a loop, the two are kept apart, "enter" as the entrance and "animate" as the repeating
  // motion.
  const Checked both = withLayerMembers(R"("enter": {"x": [{"t": 0, "v": 0}]}, "animate": {"loop": 2, "y": [{"t": 0, "v": 0}, {"t": 2, "v": 0}]})");
  ASSERT_TRUE(both.layer().enter && both.layer().motion);
  EXPECT_EQ(both.layer().motion->loop, 2);

  // Both members claim the entrance here, since "animate" has no loop; "enter" is kept and
  // "animate" is dropped.
  const Checked dropped = withLayerMembers(R"("enter": {"x": [{"t": 0, "v": 0}]}, "animate": {"y": [{"t": 0, "v": 0}]})");
  EXPECT_TRUE(dropped.layer().enter);
  EXPECT_FALSE(dropped.layer().motion);

  const Checked badEase = withLayerMembers(R"("enter": {"x": [{"t": 0, "v": 0, "ease": "easeIn"}]})");
  // An unknown ease costs only the ease; the key itself stays in the track.
  EXPECT_EQ(badEase.layer().enter->x->at(0).ease, std::nullopt);
}

// The text is placed between JSON quotes without escaping, so it must not contain quotes or
// backslashes.
Checked textLayer(const QByteArray& style, const QByteArray& frame = kSmall, const QByteArray& text = "Merhaba") {
  return check(scene("{\"type\": \"text\", \"text\": \"" + text + "\", \"style\": " + style + ", " + frame + "}"));
}

// The layer must be a text, as the result of the cast is dereferenced without a test.
const TextStyle& styleOf(const Checked& c) { return c.layer().kind.as<LayerKind::Text>()->style; }

TEST(KitSceneText, TextStyles) {
  // The advice in the message names 28, but the warning does not begin there: 20 draws it and 24
  // does not.
  const Checked small = textLayer(R"({"size": 20})");
  EXPECT_TRUE(small.hasWarning("layers[0].style.size", "20 px is hard to read on a 1080p stream; 28 or more is safer"));
  EXPECT_FALSE(textLayer(R"({"size": 24})").hasAt("layers[0].style.size"));
  const Checked tiny = textLayer(R"({"size": 7})");
  EXPECT_TRUE(tiny.hasError("layers[0].style.size", "must be between 8 and 600 (is 7)"));
  // A size out of range gives the default of 64, not the nearest limit of 8.
  EXPECT_DOUBLE_EQ(styleOf(tiny).size, 64);

  const Checked font = textLayer(R"({"font": "No Such Family 42"})");
  EXPECT_TRUE(font.hasWarning("layers[0].style.font",
                              "\"No Such Family 42\" is not installed on this computer; the system font (Inter) is "
                              "used instead. Kit version 1 does not bundle fonts."))
      << font.summary();
  // A family that is not installed is left unset, so the layer does not carry a name that cannot
  // be used.
  EXPECT_FALSE(styleOf(font).font);
  const Checked inter = textLayer(R"({"font": "Inter", "weight": "bold", "color": "#FF0000", "align": "center",
      "uppercase": true, "shadow": true})");
  EXPECT_FALSE(inter.hasAt("layers[0].style.font")) << inter.summary();
  EXPECT_EQ(styleOf(inter).font, "Inter");
  EXPECT_EQ(styleOf(inter).weight, TextStyle::Weight::bold);
  EXPECT_EQ(styleOf(inter).align, TextStyle::Align::center);
  EXPECT_TRUE(styleOf(inter).uppercase && styleOf(inter).shadow);
  // The document sets only "align"; the vertical alignment is center by default.
  EXPECT_EQ(styleOf(inter).vertical, TextStyle::Align::center);
}

// The measured box of a text at 64 px, in canvas fractions.
NRect measuredBox(const QString& text, bool wrap, double frameWidth) {
  TextStyle style;
  style.shadow = false;
  // Set only on request, so that otherwise the style keeps its own default.
  if (wrap) style.fixedWidth = true;
  const Layer layer = Layer::make("t", LayerKind::Text{text, style}, NRect{0.1, 0.1, frameWidth, 0.5});
  return *TextFit::fittedFrame(layer);
}

TEST(KitSceneText, FittingTheFrame) {
  const QString text = "Merhaba dünya";
  // Turns the measured fraction of the canvas back into pixels, the unit of the messages.
  const double width = measuredBox(text, false, 0.5).w * 1920;
  const QString over = "the text is %1 px wide but its frame is %2 px: it overflows the frame. Lower style.size, "
                       "shorten the text, widen the frame, or set style.wrap to true.";
  // Seventeen significant digits carry a double through the JSON text unchanged; with fewer, the
  // frame read back could differ from the one used to compute the expected pixels.
  auto frame = [](double w, double h) {
    return QStringLiteral(R"("frame": {"x": 0.1, "y": 0.1, "w": %1, "h": %2})").arg(w, 0, 'g', 17).arg(h, 0, 'g', 17).toUtf8();
  };
  // The tolerance is 2 % of the frame plus 0.002 of the canvas: 10 px over passes, 20 px over warns.
  const double frame10 = (width - 10) / 1920, frame20 = (width - 20) / 1920;
  // In pixels the tolerance is 2 % of the frame plus 3.84. For 10 px over to pass, the frame must
  // be at least 308 px wide; for 20 px over to warn, it must be under 808 px. The sample text
  // therefore has to measure between about 318 and 828 px, which matters when the text or the
  // default size is changed.
  EXPECT_FALSE(textLayer("{}", frame(frame10, 0.3), text.toUtf8()).hasAt("layers[0]"));
  const Checked wide = textLayer("{}", frame(frame20, 0.3), text.toUtf8());
  EXPECT_TRUE(wide.hasWarning("layers[0]", over.arg(std::lround(width)).arg(std::lround(frame20 * 1920))))
      << wide.summary();
  // The same narrow frame as above, now without a finding: a wrapped text can break into lines,
  // and a height of 0.3 leaves room for them.
  const Checked wrapped = textLayer(R"({"wrap": true})", frame(frame20, 0.3), text.toUtf8());
  EXPECT_FALSE(wrapped.hasAt("layers[0]")) << wrapped.summary();
  EXPECT_EQ(styleOf(wrapped).fixedWidth, true);

  const NRect box = measuredBox(text, false, 0.5);
  // Half the measured height is sure to be too low, while a width of 0.6 keeps the width message
  // out of the way.
  const Checked low = textLayer("{}", frame(0.6, box.h / 2), text.toUtf8());
  EXPECT_TRUE(low.hasWarning("layers[0]", QStringLiteral("the text needs %1 px of height but its frame is %2 px: it "
                                                         "overflows the frame.")
                                              .arg(std::lround(box.h * 1080))
                                              .arg(std::lround(box.h / 2 * 1080))))
      << low.summary();

  // The checker shrinks the frame to the height of the text, and valign decides where it goes
  // within the 0.2 given. With a text height of 0.08, for example, top stays at y 0.1, bottom
  // moves to 0.22 so that it still ends at 0.3, and center, the default, gets 0.16.
  const Checked bottom = textLayer(R"({"valign": "bottom"})", frame(0.6, 0.2), text.toUtf8());
  EXPECT_NEAR(bottom.layer().frame.y, 0.1 + 0.2 - box.h, 1e-9);
  EXPECT_NEAR(bottom.layer().frame.h, box.h, 1e-9);
  const Checked top = textLayer(R"({"valign": "top"})", frame(0.6, 0.2), text.toUtf8());
  EXPECT_NEAR(top.layer().frame.y, 0.1, 1e-9);
  const Checked centred = textLayer("{}", frame(0.6, 0.2), text.toUtf8());
  EXPECT_NEAR(centred.layer().frame.y, 0.1 + (0.2 - box.h) / 2, 1e-9);
}

TEST(KitSceneText, PartStyles) {
  const QString contrast = "the text and what is behind it are too close in brightness (contrast %1 : 1; at least 3 : "
                           "1, better 4.5 : 1): viewers cannot read it on a compressed stream";
  struct Case {
    QByteArray layer;
    const char* path;
    QString message;  // empty: nothing at the path
  };
  // With look "clean" no card is drawn, so fill and border are reported as having no effect and
  // the color gets no contrast finding. Contrast is also checked when only one side is given, the
  // other then being the look's default: #111111 on the default caption strip is 1.2 : 1. A style
  // that sets only a weight gets no contrast finding at all.
  const Case cases[] = {
      {R"("type": "chat", "look": "clean", "style": {"fill": "#000000", "border": "#FFFFFF"})", "layers[0].style.fill",
       "has no effect with look \"clean\" (no card is drawn); use look \"cards\" or \"bubbles\""},
      {R"("type": "chat", "look": "clean", "style": {"fill": "#000000", "border": "#FFFFFF"})", "layers[0].style.border",
       "has no effect with look \"clean\" (no card is drawn)"},
      {R"("type": "chat", "look": "clean", "style": {"fill": "#000000", "border": "#FFFFFF"})", "layers[0].style.color", {}},
      {R"("type": "captions", "look": "clean", "style": {"radius": 0.5})", "layers[0].style.radius",
       "has no effect with this look (no strip is drawn); use look \"box\""},
      {R"("type": "captions", "style": {"outlineWidth": 2})", "layers[0].style.outline",
       "has no effect with look \"box\" (the strip carries the text); use look \"clean\" or \"highlight\""},
      {R"("type": "captions", "style": {"color": "#111111"})", "layers[0].style.color", contrast.arg("1.2")},
      {R"("type": "chat", "look": "bubbles", "style": {"color": "#FFFFFF"})", "layers[0].style.color", contrast.arg("1")},
      {R"("type": "chat", "style": {"fill": "#FFFFFF"})", "layers[0].style.fill", {}},  // near-black default text
      {R"("type": "chat", "style": {"weight": "bold"})", "layers[0].style.color", {}},
      {R"("type": "chat", "style": {"weight": "bold"})", "layers[0].style.fill", {}},
      {R"("type": "captions", "style": {"spacing": 1})", "layers[0].style.spacing",
       "unknown field. Fields allowed here: color, fill, font, outline, outlineWidth, radius, shadow, translationColor, "
       "uppercase, weight"},
  };
  for (const Case& t : cases) {
    const Checked c = check(scene("{" + t.layer + ", " + kSmall + "}"));
    // The rows do not record a level, so a message counts whether it comes as a warning or as an
    // error.
    if (t.message.isEmpty())
      EXPECT_FALSE(c.hasAt(t.path)) << t.layer.constData() << "\n" << c.summary();
    else
      EXPECT_TRUE(c.hasAt(t.path) && (c.hasWarning(t.path, t.message) || c.hasError(t.path, t.message)))
          << t.layer.constData() << "\n" << c.summary();
  }
  const Checked cards = check(scene(QByteArray(R"({"type": "chat", "style": {"weight": "bold", "enter": "pop"}, )") + kSmall + "}"));
  const auto& style = cards.layer().kind.as<LayerKind::Chat>()->box.style;
  ASSERT_TRUE(style);
  EXPECT_EQ(style->weight, TextStyle::Weight::bold);
  EXPECT_EQ(style->enter, PartStyle::Enter::pop);
  const Checked rejected = check(scene(QByteArray(R"({"type": "chat", "style": {"weight": "thin", "size": 3}, )") + kSmall + "}"));
  // When none of the members given is usable, the layer gets no style at all, not an empty one.
  EXPECT_FALSE(rejected.layer().kind.as<LayerKind::Chat>()->box.style);
}

TEST(KitSceneText, LocalizedText) {
  const QJsonValue both = QJsonObject{{"tr", "Sohbet"}, {"en", "Talk"}};
  EXPECT_EQ(kitLocalizedText(both, QString("en")), "Talk");
  EXPECT_EQ(kitLocalizedText(both, QString("tr")), "Sohbet");
  // A missing language falls back to the one that is there, so Turkish readers get the English
  // text.
  EXPECT_EQ(kitLocalizedText(QJsonObject{{"en", "Talk"}}, QString("tr")), "Talk");
  EXPECT_EQ(kitLocalizedText(QJsonValue("düz")), "düz");
  EXPECT_FALSE(kitLocalizedText(QJsonValue(5)));
  // A member that is not text gives no value, the same as a bare number, and is not converted to
  // "1".
  EXPECT_FALSE(kitLocalizedText(QJsonObject{{"tr", 1}}));
}

}  // namespace
}  // namespace pellavo
