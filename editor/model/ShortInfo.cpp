#include "editor/model/ShortInfo.h"

#include "speech/whisper/WhisperWords.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

double num(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toDouble(); }

std::optional<double> optNum(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

std::optional<QString> optText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<bool> optBool(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<std::vector<QString>> optTexts(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isArray()) return std::nullopt;
  std::vector<QString> out;
  for (const QJsonValue& x : v.toArray())
    if (x.isString()) out.push_back(x.toString());
  return out;
}

ShortInfo::FaceKey faceKey(const QJsonObject& o) { return {num(o, "t"), num(o, "x"), num(o, "y"), num(o, "w"), num(o, "h")}; }

template <class T, class F>
QMap<QString, std::vector<T>> keyMap(const QJsonObject& o, F read) {
  QMap<QString, std::vector<T>> out;
  for (auto it = o.begin(); it != o.end(); ++it) {
    std::vector<T> list;
    for (const QJsonValue& x : it.value().toArray()) list.push_back(read(x.toObject()));
    out.insert(it.key(), std::move(list));
  }
  return out;
}

template <class T, class F>
std::optional<QMap<QString, std::vector<T>>> optKeyMap(const QJsonObject& o, const char* key, F read) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isObject()) return std::nullopt;
  return keyMap<T>(v.toObject(), read);
}

ShortGroup::Seat seat(const QJsonObject& o) {
  ShortGroup::Seat s{num(o, "x"), num(o, "y"), num(o, "w"), num(o, "h"), {}, {}};
  for (const QJsonValue& c : o.value(QLatin1String("cell")).toArray()) s.cell.push_back(c.toDouble());
  for (const QJsonValue& t : o.value(QLatin1String("talk")).toArray())
    s.talk.push_back({t.toObject().value(QLatin1String("t")).toDouble(), t.toObject().value(QLatin1String("v")).toDouble()});
  return s;
}

SilenceCut::Span span(const QJsonObject& o) {
  SilenceCut::Span s;
  s.start = num(o, "start");
  s.end = num(o, "end");
  s.text = optText(o, "text");
  s.brk = optBool(o, "brk");
  s.glue = optBool(o, "glue");
  return s;
}

}  // namespace

bool ShortGroup::isWideGroup(const std::optional<std::vector<Seat>>& seats) {
  if (!seats || seats->size() < 2) return false;
  std::vector<double> widths;
  for (const Seat& s : *seats) widths.push_back(s.w);
  return medianValue(std::move(widths)) < 0.2;
}

double ShortGroup::talkAmount(const std::vector<Talk>& talk, double from, double to) {
  double sum = 0;
  for (const Talk& x : talk)
    if (from <= x.t && x.t <= to) sum += x.v;
  return sum;
}

std::vector<SilenceCut::Span> ShortAI::applyFixes(const std::vector<Fix>& fixes, const std::vector<SilenceCut::Span>& words) {
  struct Prepared {
    std::vector<QString> wrong;
    QStringList right;
  };
  std::vector<Prepared> prepared;
  for (const Fix& f : fixes) {
    Prepared p;
    for (const QString& token : f.wrong.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      if (const QString n = normalizedWord(token); !n.isEmpty()) p.wrong.push_back(n);
    p.right = f.right.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!p.wrong.empty() && !p.right.isEmpty()) prepared.push_back(std::move(p));
  }
  // A longer wrong side first, so that a fix never takes part of a longer one.
  std::stable_sort(prepared.begin(), prepared.end(),
                   [](const Prepared& x, const Prepared& y) { return x.wrong.size() > y.wrong.size(); });
  std::vector<QString> normal;
  for (const SilenceCut::Span& w : words) normal.push_back(normalizedWord(w.text.value_or(QString())));
  std::vector<SilenceCut::Span> out;
  size_t i = 0;
  while (i < words.size()) {
    const Prepared* hit = nullptr;
    for (const Prepared& p : prepared)
      if (i + p.wrong.size() <= words.size() && std::equal(p.wrong.begin(), p.wrong.end(), normal.begin() + qsizetype(i))) {
        hit = &p;
        break;
      }
    if (!hit) {
      out.push_back(words[i++]);
      continue;
    }
    const double start = words[i].start, end = words[i + hit->wrong.size() - 1].end;
    double letters = 0;
    for (const QString& r : hit->right) letters += std::max<double>(1, r.size());
    double at = start;
    for (const QString& r : hit->right) {
      const double length = (end - start) * std::max<double>(1, r.size()) / letters;
      SilenceCut::Span s;
      s.start = at;
      s.end = at + length;
      s.text = r;
      out.push_back(s);
      at += length;
    }
    i += hit->wrong.size();
  }
  return out;
}

ShortInfo ShortInfo::fromJson(const QJsonObject& o) {
  ShortInfo s;
  s.raw = o;
  s.prepared = o.value(QLatin1String("prepared")).toBool(false);
  s.take = o.value(QLatin1String("take")).toString();
  s.project = o.value(QLatin1String("project")).toBool(false);
  s.title = o.value(QLatin1String("title")).toString();
  s.a = num(o, "a");
  s.b = num(o, "b");
  if (o.value(QLatin1String("segments")).isArray()) {
    std::vector<std::vector<double>> list;
    for (const QJsonValue& x : o.value(QLatin1String("segments")).toArray()) {
      std::vector<double> pair;
      for (const QJsonValue& n : x.toArray())
        if (n.isDouble()) pair.push_back(n.toDouble());
      list.push_back(std::move(pair));
    }
    s.segments = std::move(list);
  }
  s.silence = optText(o, "silence");
  s.coldA = optNum(o, "coldA");
  s.coldB = optNum(o, "coldB");
  s.keepCase = optTexts(o, "keepCase");
  s.keywords = optTexts(o, "keywords");
  s.captionPreset = optText(o, "captionPreset");
  for (const QJsonValue& w : o.value(QLatin1String("words")).toArray()) s.words.push_back(span(w.toObject()));
  s.hookLine = o.value(QLatin1String("hookLine")).toString();
  s.style = o.value(QLatin1String("style")).toString();
  s.faces = o.value(QLatin1String("faces")).toObject();
  s.faceKeys = keyMap<FaceKey>(s.faces, faceKey);
  s.subjects = optKeyMap<FaceKey>(o, "subjects", faceKey);
  s.seats = optKeyMap<ShortGroup::Seat>(o, "seats", seat);
  s.activity = optKeyMap<ActivityKey>(o, "activity", [](const QJsonObject& a) {
    return ActivityKey{num(a, "t"), num(a, "x"), num(a, "y"), num(a, "e")};
  });
  s.punchIn = optBool(o, "punchIn");
  s.showChat = optBool(o, "showChat");
  s.language = optText(o, "language");
  return s;
}

QJsonObject ShortInfo::toJson() const {
  QJsonObject o = raw;
  o.insert(QStringLiteral("prepared"), prepared);
  return o;
}

bool ShortMaker::saveInfo(const QString& folder, const ShortInfo& info) {
  return writeJsonFile(QDir(folder).filePath(QStringLiteral("kisa.json")), info.toJson()).ok();
}

double medianValue(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

ShortInfo::FaceKey interpolatedFaceBox(const std::vector<ShortInfo::FaceKey>& keys, double t) {
  if (keys.empty()) return {};
  if (t <= keys.front().t) return keys.front();
  if (t >= keys.back().t) return keys.back();
  for (size_t i = 1; i < keys.size(); ++i) {
    const ShortInfo::FaceKey& p = keys[i - 1];
    const ShortInfo::FaceKey& n = keys[i];
    if (t > n.t) continue;
    const double u = std::clamp((t - p.t) / std::max(n.t - p.t, 0.001), 0.0, 1.0);
    const auto mix = [u](double x, double y) { return x + (y - x) * u; };
    return {t, mix(p.x, n.x), mix(p.y, n.y), mix(p.w, n.w), mix(p.h, n.h)};
  }
  return keys.back();
}

ShortMaker::Plan ShortMaker::framingPlan(const std::optional<ShortInfo::FaceKey>& face,
                                         const std::vector<ShortInfo::FaceKey>& subjects, double length,
                                         double sourceAspect, double outputAspect) {
  const size_t n = size_t(std::max(0.0, std::floor(0.4 * length)));
  if (subjects.size() < std::max<size_t>(n, 2)) return std::monostate{};
  std::vector<double> xs, ys, ws, hs;
  for (const ShortInfo::FaceKey& s : subjects) {
    xs.push_back(s.x);
    ys.push_back(s.y);
    ws.push_back(s.w);
    hs.push_back(s.h);
  }
  const double mx = medianValue(xs), my = medianValue(ys), mw = medianValue(ws), mh = medianValue(hs);
  const double cw = std::min(outputAspect / sourceAspect, 1.0), ch = std::min(sourceAspect / outputAspect, 1.0);
  double l = mx - mw / 2, r = mx + mw / 2, t = my - mh / 2, b = my + mh / 2;
  const auto centred = [&](double cx, double cy) {
    return NRect{std::clamp(cx - cw / 2, 0.0, 1 - cw), std::clamp(cy - ch / 2, 0.0, 1 - ch), cw, ch};
  };
  if (!face) {
    if (r - l <= 0.92 * cw) return centred((l + r) / 2, (t + b) / 2);
    return NRect{std::min(1 - cw, std::max(mx - cw / 2, 0.0)), (1 - ch) / 2, cw, ch};
  }
  l = std::min(l, face->x - face->w / 2);
  r = std::max(r, face->x + face->w / 2);
  t = std::min(t, face->y - face->h / 2);
  b = std::max(b, face->y + face->h / 2);
  if (r - l <= 0.92 * cw) return centred((l + r) / 2, (t + b) / 2);
  return Split{mx};
}

Layer shortLayer(const char* name, NRect frame, NRect crop) {
  Layer layer = Layer::make(localized(name), LayerKind{LayerKind::Source{QStringLiteral("cam")}}, frame);
  layer.crop = crop;
  return layer;
}

StudioScene shortScene(const QString& name, std::vector<Layer> layers) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = name;
  scene.background = Background{};
  scene.layers = std::move(layers);
  return scene;
}

StudioScene ShortMaker::layoutScene(const ShortInfo::FaceKey& face, std::optional<double> screenX, double sourceAspect,
                                    double outputAspect) {
  const double tw = std::min(outputAspect / 0.6 / sourceAspect, 1.0);
  double cx = screenX ? *screenX : (face.x > 0.5 ? 0.5 - face.w : face.w + 0.5);
  cx = std::clamp(cx, tw / 2, 1 - tw / 2);
  double h = std::min(2.6 * face.w, 1.0);
  double w = (outputAspect / 0.4) * h / sourceAspect;
  if (w > 1) {
    w = 1;
    h = sourceAspect * 0.4 / outputAspect;
  }
  const double fx = std::clamp(face.x - w / 2, 0.0, 1 - w), fy = std::clamp(face.y + 0.08 * h - h / 2, 0.0, 1 - h);
  return shortScene(QStringLiteral("Bölünmüş"), {shortLayer("Ekran", {0, 0, 1, 0.6}, {cx - tw / 2, 0, tw, 1}),
                                                 shortLayer("Yüz", {0, 0.6, 1, 0.4}, {fx, fy, w, h})});
}

}  // namespace pellavo
