/*
 * Turns one entry of a scene's layer list into a Layer and the name of its group. The fields
 * shared by all layers are read first, then those of the type, which yield the content and a
 * default label; only then is the Layer built and its frames checked against both canvases. Bad
 * values are reported and replaced by defaults so that one pass finds as many problems as
 * possible. Reading a field also marks it as known, so the report of unknown fields must come
 * after all reads.
 */
#include "kits/scenes/KitScene.h"
#include "kits/scenes/KitSceneParts.h"

#include "engine/model/values/Graphemes.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using kitscene::LayerContent;

// x, y, w, h in that order; the first one missing or rejected drops the frame
// and leaves the rest unread, so they are reported as unknown.
std::optional<NRect> readFrameMembers(KitObject& frame) {
  const auto x = frame.number(QStringLiteral("x"), true, kKitFramePlace.min, kKitFramePlace.max);
  if (!x) return std::nullopt;
  const auto y = frame.number(QStringLiteral("y"), true, kKitFramePlace.min, kKitFramePlace.max);
  if (!y) return std::nullopt;
  const auto w = frame.number(QStringLiteral("w"), true, kKitFrameSize.min, kKitFrameSize.max);
  if (!w) return std::nullopt;
  const auto h = frame.number(QStringLiteral("h"), true, kKitFrameSize.min, kKitFrameSize.max);
  if (!h) return std::nullopt;
  return NRect{*x, *y, *w, *h};
}

// Serves the main frame and the one under "vertical". An absent frame and a rejected one both come
// back empty; the difference is only in the report.
std::optional<NRect> readFrame(KitObject& layer, const QString& key, bool required) {
  auto object = layer.object(key, required);
  if (!object) return std::nullopt;
  const std::optional<NRect> frame = readFrameMembers(*object);
  object->rejectUnknownFields();
  return frame;
}

// Strict comparisons, so a frame that merely touches an edge is outside: x = 1 fails, and so does
// x = -0.2 with w = 0.2, whose right edge is at 0.
bool intersectsUnitSquare(const NRect& f) { return f.x < 1 && f.x + f.w > 0 && f.y < 1 && f.y + f.h > 0; }

// Layers that show a picture may be cut by the canvas; texts and widgets may not.
bool showsPicture(const QString& type) {
  static const QStringList types{"camera", "guest", "screen", "image", "shape"};
  return types.contains(type);
}

// Slots count from 1, which is also the value for an absent or rejected one. The cast drops a
// fraction, so 2.7 becomes 2.
int slotOf(KitObject& layer, double max) {
  return static_cast<int>(layer.number(QStringLiteral("slot"), false, 1, max).value_or(1));
}

// Default layer name made from the text: data tokens removed, line breaks turned into spaces, ends
// trimmed, then cut to 24 graphemes so that no composed character is split. A text made only of
// tokens leaves nothing and gets the fixed label.
QString textLabel(const QString& text) {
  QString label = withoutDataTokens(text);
  label.replace(QLatin1Char('\n'), QLatin1Char(' '));
  qsizetype start = 0, end = label.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(label.at(start))) ++start;
  while (end > start && blank(label.at(end - 1))) --end;
  label = graphemeLeft(label.mid(start, end - start), 24);
  return label.isEmpty() ? localized("Canlı veri") : label;
}

// The caller has already limited the text to the three names, so the last return stands for
// "keep".
Layer::Backdrop backdropFrom(const QString& text) {
  if (text == QLatin1String("blur")) return Layer::Backdrop::blur;
  if (text == QLatin1String("remove")) return Layer::Backdrop::remove;
  return Layer::Backdrop::keep;
}

}  // namespace

// parseLayer tests these names one by one and treats what is left as "3d". A type added here needs
// its own branch there, or it would be read as a 3D layer.
const QStringList& kitLayerTypes() {
  static const QStringList types{"camera", "guest", "screen", "image", "text",    "shape",
                                 "clock",  "ticker", "chat",  "captions", "metric", "3d"};
  return types;
}

// Returns nothing only when the type is missing or unknown. Otherwise a layer comes back even if
// errors were reported, so the caller must go by the report.
std::optional<std::pair<Layer, std::optional<QString>>> KitSceneResult::parseLayer(KitObject& object,
                                                                                  const KitBinding& binding) {
  KitReport& report = object.report();
  // Reports unknown fields when the function is left, on either return. That puts it after every
  // read, including those made by the helpers that get the object.
  struct Close {
    KitObject& object;
    ~Close() { object.rejectUnknownFields(); }
  } close{object};

  const std::optional<QString> type = object.text(QStringLiteral("type"), true, kitLayerTypes(), 500);
  if (!type) {
    // Without a type there is no telling which fields belong, so all are marked as used and the
    // type alone is reported.
    for (auto it = object.dict().begin(); it != object.dict().end(); ++it) object.markUsed(it.key());
    return std::nullopt;
  }

  // Fields every layer shares.
  const std::optional<QString> name = object.text(QStringLiteral("name"), false, std::nullopt, kKitMaxLayerNameLength);
  std::optional<QString> group = object.text(QStringLiteral("group"), false, std::nullopt, 40);
  // A name of only blanks means no group. Other names are kept as written, so "A" and "A " are
  // different groups.
  if (group) {
    QString bare = *group;
    bare.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (bare.isEmpty()) group.reset();
  }
  const std::optional<NRect> readFrameValue = readFrame(object, QStringLiteral("frame"), true);
  // A missing or rejected frame has been reported by now; the whole canvas stands in so that the
  // remaining fields can still be read.
  const NRect frame = readFrameValue.value_or(kWholeCanvas);
  const double opacity = object.number(QStringLiteral("opacity"), false, 0, 1).value_or(1);
  const double cornerRadius = object.number(QStringLiteral("cornerRadius"), false, kKitCornerRadius.min, kKitCornerRadius.max).value_or(0);
  double borderWidth = 0;
  RGBA borderColor = kOpaqueWhite;
  if (auto border = object.object(QStringLiteral("border"), false)) {
    borderWidth = border->number(QStringLiteral("width"), true, kKitBorderWidth.min, kKitBorderWidth.max).value_or(0);
    borderColor = border->color(QStringLiteral("color"), false).value_or(kOpaqueWhite);
    border->rejectUnknownFields();
  }
  const bool shadow = object.boolean(QStringLiteral("shadow")).value_or(false);
  std::optional<double> rotation;
  // Angles up to 0.01 either way count as no rotation: 0.005 leaves the field empty.
  if (auto rotate = object.number(QStringLiteral("rotate"), false, kKitRotation.min, kKitRotation.max); rotate && std::abs(*rotate) > 0.01)
    rotation = *rotate;
  auto [enter, motion] = parseLayerMotions(object);
  std::optional<VerticalPlacement> vertical;
  std::optional<NRect> portraitFrame;
  if (auto placement = object.object(QStringLiteral("vertical"), false)) {
    const std::optional<bool> hidden = placement->boolean(QStringLiteral("hidden"));
    portraitFrame = readFrame(*placement, QStringLiteral("frame"), false);
    placement->rejectUnknownFields();
    // Kept only if it changes something: {"hidden": false} alone gives no placement. portraitFrame
    // stays in its own variable for the check near the end.
    if (portraitFrame || hidden.value_or(false)) vertical = VerticalPlacement{portraitFrame, hidden};
  }

  // The fields of the type.
  LayerContent content;
  // Stays at its defaults for types that don't read picture options, so the assignments to the
  // layer further down work for every type.
  PictureOptions picture;
  std::optional<Layer::Backdrop> backdrop;
  bool cutout = false;
  std::optional<ReadTextStyle> textStyle;
  if (*type == QLatin1String("camera")) {
    const int slot = slotOf(object, kKitCameraSlots);
    // Holds the highest slot used, not the number of camera layers: slots 1 and 3 give 3.
    cameras = std::max(cameras, slot);
    picture = parsePictureOptions(object, binding);
    const auto read = object.text(QStringLiteral("backdrop"), false,
                                  QStringList{QStringLiteral("keep"), QStringLiteral("blur"), QStringLiteral("remove")},
                                  500);
    if (read) backdrop = backdropFrom(*read);
    if (backdrop == Layer::Backdrop::blur || backdrop == Layer::Backdrop::remove)
      features.insert(QStringLiteral("personMatte"));
    QString source;
    if (backdrop == Layer::Backdrop::remove) {
      // Set whether or not the binding can supply a cut-out source. The layer's id is noted
      // further down, once the layer exists.
      cutout = true;
      if (binding.cutout) {
        source = binding.cutout(slot);
        backdrop.reset();  // the cut-out source has no background left to remove
      } else {
        // With no cut-out source the plain camera is used, and the backdrop stays "remove".
        source = binding.camera ? binding.camera(slot) : QString();
      }
    } else {
      source = binding.camera ? binding.camera(slot) : QString();
    }
    content = {LayerKind::Source{source}, localized("Kamera %lld", slot)};
  } else if (*type == QLatin1String("guest")) {
    const int slot = slotOf(object, kKitScreenSlots);
    picture = parsePictureOptions(object, binding);
    // Without a binding the source is a placeholder built from the slot, such as "guest:2".
    // Cameras and screens get an empty source instead.
    const QString source = binding.guest ? binding.guest(slot) : QStringLiteral("guest:%1").arg(slot);
    content = {LayerKind::Source{source}, localized("Konuk %lld", slot)};
  } else if (*type == QLatin1String("screen")) {
    const int slot = slotOf(object, kKitScreenSlots);
    screens = std::max(screens, slot);
    picture = parsePictureOptions(object, binding);
    content = {LayerKind::Source{binding.screen ? binding.screen(slot) : QString()}, localized("Ekran %lld", slot)};
  } else if (*type == QLatin1String("image")) {
    picture = parsePictureOptions(object, binding);
    // An error and a missing draft both end as an empty path here; only the report tells them
    // apart.
    const QString path = imageAssetPath(object, QStringLiteral("asset"), binding).value_or(QString());
    content = {LayerKind::Image{path}, localized("Görsel")};
  } else if (*type == QLatin1String("text")) {
    const QString text = object.text(QStringLiteral("text"), true, std::nullopt, kKitMaxTextLength).value_or(QString());
    if (text.isEmpty())
      KitObject::error(report, object.childPath(QStringLiteral("text")), QStringLiteral("must not be empty"));
    // Read even if the text is empty, so the style fields aren't reported as unknown. The result
    // is also needed at the end, to fit the frame.
    textStyle = parseTextStyle(object, 64);
    checkDataTokens(text, object.childPath(QStringLiteral("text")), report);
    content = {LayerKind::Text{text, textStyle->style}, textLabel(text)};
  } else if (*type == QLatin1String("shape")) {
    ShapeStyle style;
    style.fill = object.color(QStringLiteral("fill"), true).value_or(kOpaqueBlack);
    style.fill2 = object.color(QStringLiteral("fill2"), false);
    content = {LayerKind::Shape{style}, localized("Şekil")};
  } else if (*type == QLatin1String("clock")) {
    const QString format = object.text(QStringLiteral("format"), false, std::nullopt, 40).value_or(QStringLiteral("HH:mm"));
    textStyle = parseTextStyle(object, 64);
    content = {LayerKind::Clock{format, textStyle->style}, localized("Saat")};
  } else if (*type == QLatin1String("ticker")) {
    content = kitscene::parseTicker(object, *this);
  } else if (*type == QLatin1String("chat")) {
    content = kitscene::parseChat(object, binding, *this);
  } else if (*type == QLatin1String("captions")) {
    content = kitscene::parseCaptions(object, *this);
  } else if (*type == QLatin1String("metric")) {
    content = kitscene::parseMetric(object, *this);
  } else {
    // Reached only for "3d", because the type was checked against kitLayerTypes.
    content = kitscene::parseThree(object, binding, *this);
  }

  // The label is used only if the entry has no name. content.kind is moved from and must not be
  // read after this.
  Layer layer = Layer::make(name.value_or(content.label), std::move(content.kind), frame);
  layer.opacity = opacity;
  layer.cornerRadius = cornerRadius;
  layer.borderWidth = borderWidth;
  layer.borderColor = borderColor;
  layer.shadow = shadow;
  layer.fit = picture.fit ? Layer::Fit::fit : Layer::Fit::fill;
  if (picture.circle) layer.circle = true;
  layer.look = picture.look;
  layer.shader = picture.shader;
  layer.backdrop = backdrop;
  layer.rotation = rotation;
  layer.motion = motion;
  layer.enter = enter;
  layer.vertical = vertical;
  // Called once circle and vertical are set. The checks below use the frames as read from the
  // entry, not what this call may have made of the layer's own.
  layer.squareCircleFrame();
  if (cutout) cutouts.insert(layer.id);

  const bool picturesMayBeCut = showsPicture(*type);
  if (portraitFrame) {
    const QString at = object.childPath(QStringLiteral("vertical")) + QStringLiteral(".frame");
    // The band for texts and widgets runs from 104 to 1676 of 1920 pixels, 6 pixels looser at each
    // end than the 110 and 250 in the message. A top at y 0.05 is pixel 96 and gets the warning,
    // while 0.06 is 115.2 and passes; a bottom edge at 0.87 is 1670.4 and passes.
    if (!intersectsUnitSquare(*portraitFrame)) {
      KitObject::error(report, at,
                       QStringLiteral("is entirely outside the portrait canvas (fractions of 1080×1920 from the top-left)"));
    } else if (!picturesMayBeCut &&
               (portraitFrame->y * 1920 < 104 || (portraitFrame->y + portraitFrame->h) * 1920 > 1676)) {
      KitObject::warning(report, at,
                         QStringLiteral("is under the platform's own interface in portrait: keep text and widgets "
                                        "between y 0.06 and y 0.87 (the top 110 px and the bottom 250 px are covered)"));
    }
  }
  const QString frameAt = object.childPath(QStringLiteral("frame"));
  // Being wholly outside is an error for every type. Sticking out is a warning, and only for types
  // that don't show a picture.
  if (!intersectsUnitSquare(frame)) {
    KitObject::error(report, frameAt,
                     QStringLiteral("is entirely outside the canvas. x and y are the top-left corner, 0…1, with (0,0) "
                                    "the top-left of the picture."));
  } else if (!picturesMayBeCut) {
    // Lets rounded fractions pass: x = -0.004 is accepted, but x = 0.5 with w = 0.51 ends at 1.01
    // and gets the warning.
    constexpr double slack = 0.005;
    if (frame.x < -slack || frame.y < -slack || frame.x + frame.w > 1 + slack || frame.y + frame.h > 1 + slack)
      KitObject::warning(report, frameAt, QStringLiteral("sticks out of the canvas; that part will be cut off"));
  }
  // Set for text and clock layers only. Comes last because it is handed the finished layer, along
  // with the frame values as they were read.
  if (textStyle)
    fitTextFrame(layer, textStyle->valign, textStyle->wrap, object.path(), report, frame.y, frame.w, frame.h);
  // The group goes back as a name; parse() gives out the ids, as only it sees the neighbouring
  // layers.
  return std::pair{std::move(layer), std::move(group)};
}

}  // namespace pellavo
