/*
 * Derives layouts and held objects from the numbers stored for a recording, joins tracks, and
 * carries them to and from JSON. The derived answers are worked out on each call and not saved, so
 * a changed threshold also applies to tracks already on disk. Reading is all or nothing: one
 * malformed entry rejects the whole track. Field names and array lengths must therefore stay the
 * same in toJson and fromJson.
 */
#include "vision/visualtrack/VisualTrack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace pellavo {

double roundTo(double value, int decimals) {
  // For 0.1236 and 3 decimals: 123.6 rounds to 124, giving 0.124.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;  // std::round goes away from zero on halves
}

QString layoutName(VisualTrack::Layout layout) {
  switch (layout) {
    case VisualTrack::Layout::screen: return QStringLiteral("screen");
    case VisualTrack::Layout::camera: return QStringLiteral("camera");
    case VisualTrack::Layout::group: return QStringLiteral("group");
    case VisualTrack::Layout::empty: return QStringLiteral("empty");
  }
  // Reached only by a value outside the enum; a new layout needs its own case or its name is
  // empty.
  return {};
}

// The order of the tests decides, and faces must be sorted widest first. With screen 0.6, a widest
// face of 0.08 is a presenter in the corner and gives screen, while one of 0.2 gives camera, or
// group if the second face is wider than 0.05. Without faces, a screen value of 0.45 is weak:
// people at 0.6 make it camera, people at 0.2 leave it screen.
VisualTrack::Layout VisualTrack::Frame::layout() const {
  if (!faces.empty()) {
    const double w1 = faces[0][2];
    if (screen >= 0.55 && w1 < 0.09) return Layout::screen;
    if (faces.size() >= 2 && faces[1][2] > 0.05) return Layout::group;
    if (w1 > 0) return Layout::camera;
  } else if (screen >= 0.55) {
    return Layout::screen;
  }
  if (people >= 0.5) return Layout::camera;
  return screen >= 0.4 ? Layout::screen : Layout::empty;
}

// Gives the first object, in stored order, that covers at least 3% of the picture and has its
// centre within 0.3 of a hand. Distances are in fractions of width and height, so on a wide
// picture the reach is longer sideways.
std::optional<VisualTrack::Box> VisualTrack::Frame::heldObject() const {
  if (hands.empty()) return std::nullopt;
  for (const Box& o : objects) {
    if (o[2] * o[3] < 0.03) continue;
    const double cx = o[0] + o[2] / 2, cy = o[1] + o[3] / 2;
    if (!faces.empty()) {
      const Box& f = faces[0];
      const double fx = f[0] + f[2] / 2, fy = f[1] + f[3] / 2;
      // An object centred on the widest face is most likely the head itself. For a face 0.2 wide
      // and 0.3 high, that means within 0.14 across and 0.21 down of its centre.
      if (std::abs(cx - fx) <= 0.7 * f[2] && std::abs(cy - fy) <= 0.7 * f[3]) continue;
    }
    for (const Point& h : hands)
      if (std::hypot(h[0] - cx, h[1] - cy) < 0.3) return o;
  }
  return std::nullopt;
}

// The half second on both sides lets a short span still find a frame: with frames 1 s apart, a
// span from 10.2 to 10.4 covers 9.7 to 10.9 and gets the one at 10.
std::vector<VisualTrack::Frame> VisualTrack::framesNear(double from, double to) const {
  std::vector<Frame> near;
  for (const Frame& f : frames)
    if (f.t >= from - 0.5 && f.t <= to + 0.5) near.push_back(f);
  return near;
}

// The version comes from a alone. Nothing is deduplicated, and at equal times the stable sorts
// keep a's frames and readings before b's.
VisualTrack VisualTrack::merged(const VisualTrack& a, const VisualTrack& b) {
  VisualTrack m;
  m.v = a.v;
  m.frames = a.frames;
  m.frames.insert(m.frames.end(), b.frames.begin(), b.frames.end());
  std::stable_sort(m.frames.begin(), m.frames.end(), [](const Frame& x, const Frame& y) { return x.t < y.t; });
  m.cuts = a.cuts;
  m.cuts.insert(m.cuts.end(), b.cuts.begin(), b.cuts.end());
  std::sort(m.cuts.begin(), m.cuts.end());
  m.texts = a.texts;
  m.texts.insert(m.texts.end(), b.texts.begin(), b.texts.end());
  std::stable_sort(m.texts.begin(), m.texts.end(), [](const Reading& x, const Reading& y) { return x.t < y.t; });
  return m;
}

namespace {

template <size_t N>
QJsonArray numbers(const std::array<double, N>& values) {
  QJsonArray a;
  for (double v : values) a.append(v);
  return a;
}

template <size_t N>
QJsonArray list(const std::vector<std::array<double, N>>& items) {
  QJsonArray a;
  for (const auto& item : items) a.append(numbers(item));
  return a;
}

// Appends to out as it goes, so after false it may hold the items before the bad one; fromJson
// then drops the whole track. A missing field is not an array and fails as well.
template <size_t N>
bool readList(const QJsonValue& value, std::vector<std::array<double, N>>& out) {
  if (!value.isArray()) return false;
  for (const QJsonValue& item : value.toArray()) {
    const QJsonArray a = item.toArray();
    // The length must match exactly: a box with three numbers is rejected, not padded with zeros.
    if (!item.isArray() || a.size() != static_cast<qsizetype>(N)) return false;
    std::array<double, N> v{};
    for (size_t i = 0; i < N; ++i) {
      if (!a[static_cast<qsizetype>(i)].isDouble()) return false;
      v[i] = a[static_cast<qsizetype>(i)].toDouble();
    }
    out.push_back(v);
  }
  return true;
}

}  // namespace

QByteArray VisualTrack::toJson() const {
  QJsonArray fs;
  for (const Frame& f : frames) {
    QJsonObject o{{QStringLiteral("t"), f.t},
                  {QStringLiteral("faces"), list(f.faces)},
                  {QStringLiteral("objects"), list(f.objects)},
                  {QStringLiteral("hands"), list(f.hands)},
                  {QStringLiteral("screen"), f.screen},
                  {QStringLiteral("people"), f.people}};
    // Left out when there is none, since fromJson takes only an absent field as no change and
    // rejects a null.
    if (f.change) o.insert(QStringLiteral("change"), *f.change);
    fs.append(o);
  }
  QJsonArray cs;
  for (double c : cuts) cs.append(c);
  QJsonArray ts;
  for (const Reading& r : texts)
    ts.append(QJsonObject{{QStringLiteral("t"), r.t}, {QStringLiteral("lines"), QJsonArray::fromStringList(r.lines)}});
  const QJsonObject root{{QStringLiteral("v"), v},
                         {QStringLiteral("frames"), fs},
                         {QStringLiteral("cuts"), cs},
                         {QStringLiteral("texts"), ts}};
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Checks the shape and types but not the version, the time order or the limits on list sizes;
// callers compare v themselves.
std::optional<VisualTrack> VisualTrack::fromJson(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  // Empty or broken bytes parse to a null document, which is not an object.
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  const QJsonValue v = root.value(QStringLiteral("v"));
  const QJsonValue frames = root.value(QStringLiteral("frames"));
  const QJsonValue cuts = root.value(QStringLiteral("cuts"));
  const QJsonValue texts = root.value(QStringLiteral("texts"));
  // The version must be whole, because toInt() would turn 2.5 into its default of 0.
  if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || !frames.isArray() || !cuts.isArray() ||
      !texts.isArray())
    return std::nullopt;
  VisualTrack track;
  track.v = v.toInt();
  for (const QJsonValue& item : frames.toArray()) {
    const QJsonObject o = item.toObject();
    const QJsonValue t = o.value(QStringLiteral("t")), screen = o.value(QStringLiteral("screen")),
                     people = o.value(QStringLiteral("people")), change = o.value(QStringLiteral("change"));
    // toObject() gives an empty object for any other kind of value, so the lookups above do no
    // harm before this check.
    if (!item.isObject() || !t.isDouble() || !screen.isDouble() || !people.isDouble()) return std::nullopt;
    Frame f;
    f.t = t.toDouble();
    f.screen = screen.toDouble();
    f.people = people.toDouble();
    if (!readList(o.value(QStringLiteral("faces")), f.faces) ||
        !readList(o.value(QStringLiteral("objects")), f.objects) || !readList(o.value(QStringLiteral("hands")), f.hands))
      return std::nullopt;
    if (!change.isUndefined()) {
      if (!change.isDouble()) return std::nullopt;
      f.change = change.toDouble();
    }
    track.frames.push_back(std::move(f));
  }
  for (const QJsonValue& c : cuts.toArray()) {
    if (!c.isDouble()) return std::nullopt;
    track.cuts.push_back(c.toDouble());
  }
  for (const QJsonValue& item : texts.toArray()) {
    const QJsonObject o = item.toObject();
    const QJsonValue t = o.value(QStringLiteral("t")), lines = o.value(QStringLiteral("lines"));
    if (!item.isObject() || !t.isDouble() || !lines.isArray()) return std::nullopt;
    Reading r;
    r.t = t.toDouble();
    for (const QJsonValue& line : lines.toArray()) {
      if (!line.isString()) return std::nullopt;
      r.lines.append(line.toString());
    }
    track.texts.push_back(std::move(r));
  }
  return track;
}

}  // namespace pellavo
