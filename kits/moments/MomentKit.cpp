// The moment kit document as a whole: top-level fields, the caption and its
// style, stream events, the tracks and the assembly of the Moment.

#include "kits/moments/Moment.h"
#include "kits/validation/KitDocumentHead.h"

#include "platform/gfx/Symbols.h"
#include "engine/text/FontLibrary.h"
#include "support/Localized.h"

#include <cmath>
#include <numbers>

namespace pellavo {

// Samples each track at one moment x; a missing track gives a value that leaves the picture alone,
// such as 1 for zoom and 0 for shake. Nothing is kept between calls, so times may be asked for in
// any order. Tracks are looked up by name, so the names here must match the ones readTracks
// stores.
Moment::Pose momentPose(const MomentTracks& tracks, double time) {
  // With a loop of 4 s, time 9.5 gives x = 1.5 and time 4 gives 0, the start of the next round. A
  // loop of 0 means no looping and must bypass fmod, which would return NaN.
  const double x = tracks.loop > 0 ? std::fmod(time, tracks.loop) : time;
  auto find = [&](const char* name) -> const KitTrack* {
    const auto it = tracks.tracks.find(QLatin1String(name));
    return it == tracks.tracks.end() ? nullptr : &it->second;
  };
  auto value = [&](const char* name, double fallback) {
    const KitTrack* t = find(name);
    return t ? kitTrackValue(*t, x) : fallback;
  };
  auto single = [&](const char* name) { return float(value(name, 0)); };
  Moment::Pose p;
  p.zoom = value("zoom", 1);
  p.shake = value("shake", 0);
  // The track is in degrees, the pose in radians: 90 becomes about 1.571.
  p.rotate = value("rotate", 0) * std::numbers::pi / 180;
  p.gray = value("gray", 0);
  // Without a colour track the pose keeps its default tint, white with amount 0.
  if (tracks.tint)
    p.tint = {float(kitTrackValue((*tracks.tint)[0], x)), float(kitTrackValue((*tracks.tint)[1], x)),
              float(kitTrackValue((*tracks.tint)[2], x)), float(value("tintAmount", 1))};
  p.flash = value("flash", 0);
  p.split = value("split", 0);
  p.vignette = value("vignette", 0);
  p.bars = value("bars", 0);
  p.freeze = tracks.freeze && kitTrackValue(*tracks.freeze, x) > 0.5;
  p.censor = tracks.censor && kitTrackValue(*tracks.censor, x) > 0.5;
  p.stampAlpha = value("textAlpha", 0);
  p.stampScale = value("textScale", 1);
  p.dim = value("dim", 0);
  p.blur = value("blur", 0);
  // One coordinate alone gives no focus point; readTracks reports such a document as an error.
  if (find("focusX") && find("focusY")) p.focus = PointF{value("focusX", 0), value("focusY", 0)};
  // The four parameters are sampled only beside an fx track and otherwise stay 0; the past delays
  // below are sampled either way.
  if (find("fx")) {
    p.fx = value("fx", 0);
    p.fxP = {single("fx.a"), single("fx.b"), single("fx.c"), single("fx.d")};
  }
  p.past = {single("fx.past1"), single("fx.past2"), single("fx.past3")};
  return p;
}

namespace {

QString kitQuoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Spaces and tabs only; line breaks stay.
QString trimmedBlanks(const QString& text) {
  qsizetype a = 0, b = text.size();
  while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
  while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
  return text.mid(a, b - a);
}

// The Rec. 709 weights add up to 1, so white gives 1 and black 0.
double luma(const RGBA& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Needs to know whether there is a caption, so the caller reads `text` first. Doubtful
// combinations are warned about but kept as written; a font that cannot be found is left unset.
std::optional<StampStyle> readTextStyle(KitObject& root, bool hasCaption) {
  auto section = root.object(QStringLiteral("textStyle"), false);
  if (!section) return std::nullopt;
  KitObject& o = *section;
  StampStyle style;
  if (const auto font = o.text(QStringLiteral("font"), false, std::nullopt, 80)) {
    // Heavy at 20 merely probes whether the font can be found; neither value is stored in the
    // style.
    if (FontLibrary::font(*font, TextStyle::Weight::heavy, 20))
      style.font = *font;
    else
      KitObject::warning(o.report(), o.childPath(QStringLiteral("font")),
                         kitQuoted(*font) + QStringLiteral(" is not installed on this computer; the system font is used "
                                                        "instead. Kit version 1 does not bundle fonts."));
  }
  const QStringList weights{"regular", "medium", "semibold", "bold", "heavy"};
  // The position in the list is cast straight to the enum, so the order of `weights` must follow
  // TextStyle::Weight.
  if (const auto weight = o.text(QStringLiteral("weight"), false, weights, 500))
    style.weight = TextStyle::Weight(weights.indexOf(*weight));
  style.color = o.color(QStringLiteral("color"), false);
  style.outline = o.color(QStringLiteral("outline"), false);
  const auto outlineWidth = o.number(QStringLiteral("outlineWidth"), false, 0, 1);
  style.outlineWidth = outlineWidth;
  style.uppercase = o.boolean(QStringLiteral("uppercase"));
  style.shadow = o.boolean(QStringLiteral("shadow"));
  style.scale = o.number(QStringLiteral("size"), false, 0.4, 2);
  style.place = o.number(QStringLiteral("y"), false, 0.06, 0.94);
  if (!hasCaption)
    KitObject::warning(o.report(), o.path(), QStringLiteral("has no effect: the moment has no \"text\""));
  // An unset width counts as a visible outline, one up to 0.05 as too thin to matter. White text
  // (1.0) with a grey outline of 0.8 differs by 0.2 and is warned about.
  if (style.color && style.outline && (!outlineWidth || *outlineWidth > 0.05) &&
      std::abs(luma(*style.color) - luma(*style.outline)) < 0.25)
    KitObject::warning(o.report(), o.childPath(QStringLiteral("outline")),
                       QStringLiteral("is almost as bright as the text color: the outline will not separate the text "
                                      "from the picture"));
  // Both must be written out: an unset width or shadow does not compare equal to 0 or false, so
  // the renderer's defaults raise no warning.
  if (outlineWidth && *outlineWidth == 0 && style.shadow == false)
    KitObject::warning(o.report(), o.childPath(QStringLiteral("outlineWidth")),
                       QStringLiteral("no outline and no shadow: the text disappears over bright or busy parts of the "
                                      "camera picture"));
  o.rejectUnknownFields();
  // A section that yielded no usable field counts as no section at all.
  if (style.isEmpty()) return std::nullopt;
  return style;
}

// Fills `out` with the table's tracks, the colour and switch tracks and the focus point. Key times
// are checked against `limit`, so the caller must have settled mode, duration and loop before
// this.
void readTracks(KitObject& root, double limit, MomentTracks& out) {
  auto section = root.object(QStringLiteral("tracks"), false);
  if (!section) return;
  KitObject& o = *section;
  // The row's name is both the document field and the map key momentPose looks up, and the row's
  // range bounds the values.
  for (const MomentTrackRow& row : momentTrackTable())
    if (auto t = readKitTrack(o, row.name, limit, row.min, row.max)) out.tracks[row.name] = std::move(*t);
  out.tint = readColorTrack(o, QStringLiteral("tint"), limit);
  out.freeze = readSwitchTrack(o, QStringLiteral("freeze"), limit);
  out.censor = readSwitchTrack(o, QStringLiteral("censor"), limit);
  for (const char* name : {"focusX", "focusY"})
    if (auto t = readKitTrack(o, QLatin1String(name), limit, 0, 1)) out.tracks[QLatin1String(name)] = std::move(*t);
  if (out.tracks.count(QStringLiteral("focusX")) != out.tracks.count(QStringLiteral("focusY")))
    KitObject::error(o.report(), o.path(), QStringLiteral("focusX and focusY go together"));
  o.rejectUnknownFields();
  const bool amount = out.tracks.count(QStringLiteral("tintAmount")) > 0;
  // A colour without an amount means full tint. The added track sits in the map like a written
  // one, so the end-value checks in parseMomentKit see it too.
  if (out.tint && !amount) out.tracks[QStringLiteral("tintAmount")] = constantTrack(1);
  if (!out.tint && amount)
    KitObject::error(o.report(), o.childPath(QStringLiteral("tintAmount")), QStringLiteral("needs a `tint` track with the color"));
}

}  // namespace

// The order of reading matters: mode and loop fix the time limit for the tracks, the caption
// decides about its style and fade, and the overlay's counts and emitters feed the sections.
// Problems go to the report and reading goes on with fallback values, so one pass can collect
// several of them.
std::optional<KitMomentResult> parseMomentKit(const QJsonValue& json, const QString& id, const KitAssetLookup* lookup,
                                              KitReport& report) {
  // A KitObject shares its report; this one borrows the caller's for the parse.
  auto opened = openKitDocument(json, {"moment", "the moment", kMomentMaxNameLength, kMomentMaxNoteLength},
                                std::shared_ptr<KitReport>(std::shared_ptr<KitReport>(), &report));
  if (!opened) return std::nullopt;
  KitObject& root = opened->doc;
  KitMomentResult result;
  Moment& m = result.moment;
  m.id = id;
  const KitObject::Head& head = opened->head;
  m.title = head.title.isEmpty() ? localized("An") : head.title;
  m.note = head.note;
  m.symbol = root.text(QStringLiteral("symbol"), false, std::nullopt, 60).value_or(QStringLiteral("sparkles"));
  if (gfx::symbolFile(m.symbol).isEmpty()) {
    KitObject::warning(report, QStringLiteral("symbol"),
                       kitQuoted(m.symbol) + QStringLiteral(" is not a symbol this app knows; \"sparkles\" is used instead"));
    m.symbol = QStringLiteral("sparkles");
  }
  // A missing mode makes a one-shot moment.
  const bool hold = root.text(QStringLiteral("mode"), false, QStringList{"shot", "hold"}, 500) == QStringLiteral("hold");
  // The fallbacks 8 and 2 give the later checks a duration to work with when the required field
  // yields none.
  m.duration = hold ? root.number(QStringLiteral("duration"), true, kMomentShortestHold, kMomentLongestHold).value_or(8)
                    : root.number(QStringLiteral("duration"), true, kMomentShortestShot, kMomentLongestShot).value_or(2);
  const double d = m.duration;
  std::optional<double> loop;
  if (hold) {
    Moment::Hold h;
    h.attack = root.number(QStringLiteral("attack"), false, 0.05, 5).value_or(0.6);
    h.release = root.number(QStringLiteral("release"), false, 0.05, 5).value_or(1.0);
    // Has no default: without it a held moment's tracks run on and then stay at their last keys.
    loop = root.number(QStringLiteral("loop"), false, 0.2, 60);
    m.hold = h;
  } else {
    for (const char* key : {"attack", "release", "loop"})
      if (root.value(QLatin1String(key))) KitObject::error(report, QLatin1String(key), QStringLiteral("only for \"mode\": \"hold\""));
  }
  // The latest time a key may have: a loop of 4 s gives 4, a held moment without a loop 600, a
  // shot of 2.5 s gives 2.5.
  const double limit = hold ? loop.value_or(600) : d;

  // Text of nothing but spaces and tabs counts as no caption; other text keeps its blanks.
  if (const auto text = root.text(QStringLiteral("text"), false, std::nullopt, 80); text && !trimmedBlanks(*text).isEmpty())
    m.stamp = *text;
  // Matching form of the phrase is the moment centre's; the document's text is kept.
  m.phrase = root.text(QStringLiteral("phrase"), false, std::nullopt, 60).value_or(QString());
  m.stampStyle = readTextStyle(root, m.stamp.has_value());
  const QStringList events =
      root.strings(QStringLiteral("on"), QStringList{"follow", "subscription", "gift", "member", "superchat", "tip"}, 6, 500)
          .value_or(QStringList());

  MomentTracks tracks;
  tracks.loop = loop.value_or(0);
  readTracks(root, limit, tracks);
  const bool captionTrack = tracks.tracks.count(QStringLiteral("textAlpha")) || tracks.tracks.count(QStringLiteral("textScale"));
  if (!m.stamp && captionTrack)
    KitObject::error(report, QStringLiteral("tracks"), QStringLiteral("textAlpha and textScale need a `text`"));
  // Without a textAlpha track momentPose would leave the caption invisible, so one is made up
  // here.
  if (m.stamp && !tracks.tracks.count(QStringLiteral("textAlpha"))) {
    KitTrack caption;
    using E = KitTrack::Ease;
    // Held captions show throughout. A 2 s shot fades in from 0.08 to 0.2 s and out from 1.68 to
    // 1.9 s. In the shortest shot, 0.3 s, the two max calls give 0.25 and 0.3, which keeps the
    // keys in rising order.
    if (hold)
      caption.keys = {{0, 1, E::linear}};
    else
      caption.keys = {{0.08, 0, E::linear}, {0.2, 1, E::out}, {std::max(0.25, d - 0.32), 1, E::linear},
                      {std::max(0.3, d - 0.1), 0, E::in}};
    tracks.tracks[QStringLiteral("textAlpha")] = caption;
  }
  // A held moment without a loop gets neither of the two checks below.
  if (hold && loop) {
    for (const auto& [trackName, track] : tracks.tracks) {
      if (track.keys.empty()) continue;
      // Sampling holds the first value before the first key and the last after the last, so these
      // two values meet where the loop restarts.
      const double first = track.keys.front().v, last = track.keys.back().v;
      if (std::abs(first - last) > 0.02)
        KitObject::warning(report, QStringLiteral("tracks.") + trackName,
                           QStringLiteral("starts at ") + kitNumberText(first) + QStringLiteral(" and ends at ") +
                               kitNumberText(last) + QStringLiteral(": it jumps every ") + kitNumberText(*loop) +
                               QStringLiteral(" s when the loop restarts"));
    }
  } else if (!hold) {
    // When a shot ends, its effects drop away, so each track should finish at its row's rest. With
    // a rest of 1, a last zoom of 1.3 is reported and one of 1.01 is within the tolerance.
    for (const MomentTrackRow& row : momentTrackTable()) {
      if (row.name == QLatin1String("textScale")) continue;
      const auto it = tracks.tracks.find(row.name);
      if (it == tracks.tracks.end() || it->second.keys.empty()) continue;
      const double last = it->second.keys.back().v;
      if (std::abs(last - row.rest) > 0.02)
        KitObject::warning(report, QStringLiteral("tracks.") + row.name,
                           QStringLiteral("is still ") + kitNumberText(last) +
                               QStringLiteral(" at its last key: the picture jumps when the moment ends. Finish at ") +
                               kitNumberText(row.rest) + QStringLiteral(" by t = ") + kitNumberText(d) + QLatin1Char('.'));
    }
  }
  auto track = [&](const char* trackName) -> const KitTrack* {
    const auto it = tracks.tracks.find(QLatin1String(trackName));
    return it == tracks.tracks.end() ? nullptr : &it->second;
  };
  // The cap keeps the check to 60 s where a held moment without a loop would allow 600.
  checkPhotosensitiveFlashes(track("flash"), track("dim"), report, std::min(limit, 60.0));

  MomentAssets assets;
  MomentOverlayReading overlay = readMomentOverlay(root, hold, d, limit, lookup, assets);
  MomentSectionInput input;
  input.id = id;
  input.hold = hold;
  input.duration = d;
  input.limit = limit;
  input.sprites = int(overlay.sprites.size());
  // These pointers aim into overlay.emitters, so that vector must not change until
  // readMomentSections has returned.
  for (const auto& e : overlay.emitters) input.keptEmitters.push_back(&e);
  input.hasCaption = m.stamp.has_value();
  input.hasTint = tracks.tint.has_value();
  // Takes the tracks by reference and may change them, so it has to run before they are frozen for
  // the pose below.
  MomentSections sections = readMomentSections(root, input, tracks, lookup, assets);
  root.rejectUnknownFields();

  const bool hasOverlay = !overlay.sprites.empty() || !overlay.emitters.empty();
  // A sound or settings alone do not count as doing something; a shader or a voice effect does.
  if (tracks.tracks.empty() && !tracks.tint && !tracks.freeze && !tracks.censor && !hasOverlay && !m.stamp &&
      !sections.shader && !sections.voice)
    KitObject::error(report, QString(), QStringLiteral("the moment does nothing: give it tracks, sprites, emitters or a text"));

  // Repeats are dropped and the first order kept: follow, tip, follow becomes follow, tip.
  for (const QString& e : events)
    if (!m.events.contains(e)) m.events << e;
  if (hasOverlay) m.overlay = MomentOverlay{std::move(overlay.sprites), std::move(overlay.emitters), tracks.loop};
  m.clip = std::move(sections.clip);
  m.layers = std::move(sections.layers);
  m.shader = std::move(sections.shader);
  m.settings = std::move(sections.settings);
  m.voice = sections.voice;
  // The pose owns its tracks through this pointer, so it outlives the parse, and copies of the
  // Moment share one unchanging set. `tracks` is moved from here on.
  auto captured = std::make_shared<const MomentTracks>(std::move(tracks));
  m.pose = [captured](double time) { return momentPose(*captured, time); };
  result.assets = std::move(assets.assets);
  result.features = std::move(assets.features);
  return result;
}

}  // namespace pellavo
