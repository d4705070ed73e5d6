// Identity, geometry and motion functions of the scene document.

#include "engine/model/StudioScene.h"
#include "engine/model/values/KitTrack.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

// The screen-capture placement rule: a size shrunk, keeping its shape, until
// it fits the canvas, centred where `f` was centred.
NRect fitCentred(const NRect& f, double w, double h) {
  // Height is cut first, then width. The second cut can only lower the height further, so both end
  // at 1 or less: 3 by 2 becomes 1.5 by 1, then 1 by 0.667.
  if (h > 1) {
    w = w / h;
    h = 1;
  }
  if (w > 1) {
    h = h / w;
    w = 1;
  }
  return NRect{f.x + f.w / 2 - w / 2, f.y + f.h / 2 - h / 2, w, h};
}

}  // namespace

// The same name gives the same id on every run. The bytes are folded by XOR into 16 slots, with
// the position added first; without it, two equal bytes 16 places apart would cancel out.
QUuid stableUUID(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  QByteArray bytes(16, '\0');
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    // Positions are 8-bit: names past 256 bytes keep folding with wrapped positions.
    const auto sum = static_cast<uint8_t>(static_cast<uint8_t>(utf8.at(i)) + static_cast<uint8_t>(i & 0xFF));
    bytes[i % 16] = static_cast<char>(static_cast<uint8_t>(bytes.at(i % 16)) ^ sum);
  }
  // These two lines set the version 4 and variant bits of RFC 4122, so the folded bytes form a
  // well-formed UUID.
  bytes[6] = static_cast<char>((static_cast<uint8_t>(bytes.at(6)) & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((static_cast<uint8_t>(bytes.at(8)) & 0x3F) | 0x80);
  return QUuid::fromRfc4122(bytes);
}

// QUuid prints lower case; upper case is the form used in the scene JSON and in the change keys of
// the history.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The id comes from the source id alone, so the same source yields the same scene id even under
// another name.
StudioScene StudioScene::builtInScene(const QString& sourceID, const QString& name) {
  StudioScene scene;
  scene.id = stableUUID(sourceID);
  scene.name = name;
  scene.layers.push_back(Layer::make(name, LayerKind::Source{sourceID}, kWholeCanvas));
  return scene;
}

// ---- Motion

double LayerMotion::duration() const {
  // An explicit loop length wins over the keys, even if the last key lies later.
  if (loop) return *loop;
  double longest = 0;
  // The last key stands for the end of its track, which relies on keys being in time order. Absent
  // and empty tracks are skipped, and with no keys at all the result is 0.
  for (const Track* track : {&x, &y, &scale, &rotate, &opacity})
    if (*track && !(*track)->empty()) longest = std::max(longest, (*track)->back().t);
  return longest;
}

// Expects keys sorted by rising time. Before the first key and after the last one the value holds
// still; between them it is eased from key to key.
double keyframeValue(const std::vector<LayerMotion::Key>& keys, double time, double fallback) {
  if (keys.empty()) return fallback;
  if (time <= keys.front().t) return keys.front().v;
  if (time >= keys.back().t || keys.size() == 1) return keys.back().v;
  // Looks for the first key later than the time. With keys at 0, 1 and 2 and time 1 it settles on
  // the key at 2, so the result starts from the middle key with u at 0.
  size_t next = 1;
  while (next + 1 < keys.size() && !(keys[next].t > time)) ++next;
  const LayerMotion::Key& prev = keys[next - 1];
  const LayerMotion::Key& to = keys[next];
  // The lower bound keeps the division finite when two keys share the same time.
  const double u = (time - prev.t) / std::max(to.t - prev.t, 0.000001);
  KitTrack::Ease ease = KitTrack::Ease::linear;
  // The easing belongs to the key being approached, not the one left behind. An absent or unknown
  // name means linear.
  if (to.ease) ease = KitTrack::easeFromString(*to.ease).value_or(KitTrack::Ease::linear);
  return prev.v + KitTrack::apply(ease, u) * (to.v - prev.v);
}

double keyframeValue(const LayerMotion::Track& keys, double time, double fallback) {
  return keys ? keyframeValue(*keys, time, fallback) : fallback;
}

// ---- Geometry

NRect fitRotatedFrame(const NRect& frame, double degrees, double W, double H) {
  // Rotation needs pixels: a fraction of the width and a fraction of the height are different
  // lengths unless the canvas is square.
  const double pw = frame.w * W;
  const double ph = frame.h * H;
  const double a = degrees * std::numbers::pi / 180;
  // Size of the upright box around the turned frame. At 90 degrees a 200 by 100 frame needs 100 by
  // 200.
  const double bw = std::abs(pw * std::cos(a)) + std::abs(ph * std::sin(a));
  const double bh = std::abs(pw * std::sin(a)) + std::abs(ph * std::cos(a));
  const double sx = bw >= 1 ? W / bw : W;
  const double sy = bh >= 1 ? H / bh : H;
  // The cap at 1 means a frame is shrunk to fit but not enlarged.
  const double s = std::min({sx, sy, 1.0});
  double cx = (frame.x + frame.w / 2) * W;
  double cy = (frame.y + frame.h / 2) * H;
  const double hx = bw * s / 2;
  const double hy = bh * s / 2;
  // Keeps the centre at least half a box from each edge. On a 1920 canvas with hx 300, a centre at
  // 100 moves to 300 and one at 1800 to 1620.
  if (cx <= hx) cx = hx;
  if (W - hx < cx) cx = W - hx;
  if (cy <= hy) cy = hy;
  if (H - hy < cy) cy = H - hy;
  // The result is the unturned frame in canvas fractions; the angle has only decided its scale and
  // centre.
  return NRect{(cx - pw * s / 2) / W, (cy - ph * s / 2) / H, frame.w * s, frame.h * s};
}

Layer Layer::make(QUuid id, QString name, LayerKind kind, NRect frame) {
  Layer layer;
  layer.id = id;
  layer.name = std::move(name);
  layer.kind = std::move(kind);
  layer.frame = frame;
  return layer;
}

std::optional<QString> Layer::sourceID() const {
  if (const auto* source = kind.as<LayerKind::Source>()) return source->id;
  return std::nullopt;
}

bool Layer::isScreenCapture() const {
  const auto* source = kind.as<LayerKind::Source>();
  return source && source->id.startsWith(QLatin1String("screen:"));
}

MatteSettings Layer::matteSettings() const { return matte.value_or(MatteSettings{}); }

// Reshapes a screen capture's frame to the cropped picture's aspect and returns true only when the
// frame changed. Tests written as !(x > 0) refuse NaN as well as zero and negatives.
bool Layer::fitScreenAspect(std::optional<QSize> pictureSize) {
  // A picture without width would give a frame of NaN, which no scene file can hold.
  if (!isScreenCapture() || isCircle() || !(crop.w > 0) || !(crop.h > 0) || !(frame.w > 0) || !(frame.h > 0) ||
      !pictureSize || pictureSize->height() <= 0 || pictureSize->width() <= 0)
    return false;
  // Frame fractions refer to a 16:9 canvas, so a full frame of 1 by 1 has the shape 16/9.
  const double shape = (16 * frame.w) / (9 * frame.h);
  const double picture = (double(pictureSize->width()) / pictureSize->height()) * (crop.w / crop.h);
  // The logarithm treats too wide and too narrow alike, and about half a percent is tolerated so
  // that rounding does not cause endless small changes.
  if (!(std::abs(std::log(shape / picture)) > 0.005)) return false;
  // Keeps the pixel area while taking the new aspect. A full frame with a 4:3 picture becomes
  // 0.866 by 1.155, which fitCentred then cuts to 0.75 by 1.
  const double w2 = std::sqrt(frame.w * 1920 * frame.h * 1080 * picture) / 1920;
  frame = fitCentred(frame, w2, 16 * w2 / 9 / picture);
  return true;
}

void Layer::squareCircleFrame() {
  if (!isCircle()) return;
  // The shorter side in pixels wins, so the circle stays inside the old frame. A 0.5 by 0.5 frame
  // is 960 by 540 pixels and becomes 0.28125 by 0.5 around the same centre.
  const double side = std::min(frame.w * 1920, frame.h * 1080);
  const double w = side / 1920;
  const double h = side / 1080;
  frame = NRect{frame.x + (frame.w - w) / 2, frame.y + (frame.h - h) / 2, w, h};
}

const TextStyle* LayerKind::textStyle() const {
  if (const auto* t = as<Text>()) return &t->style;
  if (const auto* c = as<Clock>()) return &c->style;
  return nullptr;
}

TextStyle* LayerKind::textStyle() {
  // Reuses the const lookup. Casting const away is valid because this overload runs on a non-const
  // object.
  return const_cast<TextStyle*>(static_cast<const LayerKind*>(this)->textStyle());
}

void StudioScene::setLayerAspect(const QUuid& layerID, double aspect) {
  Layer* layer = layerWithID(layerID);
  if (!layer || !(aspect > 0)) return;
  // The floor limits how tall the requested frame gets. Width is kept and height follows: width
  // 0.5 at aspect 1 gives height 0.889; fitCentred shrinks both if the height passes 1.
  const double a = aspect <= 0.01 ? 0.01 : aspect;
  const NRect f = layer->frame;
  layer->frame = fitCentred(f, f.w, 16 * f.w / 9 / a);
}

}  // namespace pellavo
