#include "editor/model/ShortInfo.h"

#include "speech/silencecut/SilenceCutJson.h"
#include "speech/whisper/WhisperWords.h"
#include "support/LogLine.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileInfo>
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
  s.format = o.value(QLatin1String("format")).toInt(1);
  s.created = QDateTime::fromString(o.value(QLatin1String("created")).toString(), Qt::ISODate);
  s.post = optText(o, "post");
  s.hashtags = optTexts(o, "hashtags");
  if (const QJsonValue v = o.value(QLatin1String("score")); v.isDouble()) s.score = v.toInt();
  return s;
}

namespace {

bool hasNumbers(const QJsonValue& v, std::initializer_list<const char*> keys) {
  if (!v.isObject()) return false;
  const QJsonObject o = v.toObject();
  return std::all_of(keys.begin(), keys.end(), [&](const char* k) { return o.value(QLatin1String(k)).isDouble(); });
}

// Every list in the map holds objects with all of `keys` as numbers.
bool keyListsWhole(const QJsonValue& map, std::initializer_list<const char*> keys) {
  const QJsonObject o = map.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (!it.value().isArray()) return false;
    for (const QJsonValue& x : it.value().toArray())
      if (!hasNumbers(x, keys)) return false;
  }
  return true;
}

QJsonArray textsJson(const std::vector<QString>& list) {
  QJsonArray a;
  for (const QString& x : list) a.append(x);
  return a;
}

QJsonObject faceMapJson(const QMap<QString, std::vector<ShortInfo::FaceKey>>& map) {
  QJsonObject o;
  for (auto it = map.begin(); it != map.end(); ++it) {
    QJsonArray a;
    for (const ShortInfo::FaceKey& k : it.value())
      a.append(QJsonObject{{"t", k.t}, {"x", k.x}, {"y", k.y}, {"w", k.w}, {"h", k.h}});
    o.insert(it.key(), a);
  }
  return o;
}

QJsonObject seatJson(const ShortGroup::Seat& s) {
  QJsonArray cell, talk;
  for (double c : s.cell) cell.append(c);
  for (const ShortGroup::Talk& t : s.talk) talk.append(QJsonObject{{"t", t.t}, {"v", t.v}});
  return QJsonObject{{"x", s.x}, {"y", s.y}, {"w", s.w}, {"h", s.h}, {"cell", cell}, {"talk", talk}};
}

}  // namespace

std::optional<ShortInfo> ShortInfo::decode(const QJsonObject& o) {
  const auto is = [&](const char* key, QJsonValue::Type type) { return o.value(QLatin1String(key)).type() == type; };
  using T = QJsonValue::Type;
  if (!is("format", T::Double) || !is("title", T::String) || !is("hookLine", T::String) || !is("take", T::String) ||
      !is("a", T::Double) || !is("b", T::Double) || !is("created", T::String) || !is("style", T::String) ||
      !is("faces", T::Object) || !is("words", T::Array) || !is("prepared", T::Bool))
    return std::nullopt;
  if (!QDateTime::fromString(o.value(QLatin1String("created")).toString(), Qt::ISODate).isValid()) return std::nullopt;
  if (!keyListsWhole(o.value(QLatin1String("faces")), {"t", "x", "y", "w", "h"})) return std::nullopt;
  for (const char* key : {"subjects"})
    if (is(key, T::Object) && !keyListsWhole(o.value(QLatin1String(key)), {"t", "x", "y", "w", "h"})) return std::nullopt;
  if (is("activity", T::Object) && !keyListsWhole(o.value(QLatin1String("activity")), {"t", "x", "y", "e"}))
    return std::nullopt;
  for (const QJsonValue& w : o.value(QLatin1String("words")).toArray())
    if (!silencecutjson::spanFromJson(w).ok()) return std::nullopt;
  return fromJson(o);
}

QJsonObject ShortInfo::toJson() const {
  QJsonObject o = raw;
  const auto put = [&](const char* key, const QJsonValue& v) { o.insert(QLatin1String(key), v); };
  const auto optional = [&](const char* key, bool set, const auto& make) {
    if (set)
      o.insert(QLatin1String(key), make());
    else
      o.remove(QLatin1String(key));
  };
  put("format", format);
  put("title", title);
  put("hookLine", hookLine);
  put("take", take);
  put("a", a);
  put("b", b);
  if (created.isValid()) put("created", created.toUTC().toString(Qt::ISODate));
  put("style", style);
  // The keys as read (a rewrite changes nothing in them), else the ones a writer filled in.
  put("faces", !faces.isEmpty() || faceKeys.isEmpty() ? faces : faceMapJson(faceKeys));
  QJsonArray wordList;
  for (const SilenceCut::Span& w : words) wordList.append(silencecutjson::toJson(w));
  put("words", wordList);
  put("prepared", prepared);

  const auto filled = [](const auto& x) { return x && !x->empty(); };
  optional("project", project, [] { return QJsonValue(true); });
  optional("showChat", showChat.has_value(), [&] { return QJsonValue(*showChat); });
  optional("language", language.has_value(), [&] { return QJsonValue(*language); });
  optional("silence", silence.has_value(), [&] { return QJsonValue(*silence); });
  optional("keepCase", filled(keepCase), [&] { return QJsonValue(textsJson(*keepCase)); });
  optional("post", post && !post->isEmpty(), [&] { return QJsonValue(*post); });
  optional("hashtags", filled(hashtags), [&] { return QJsonValue(textsJson(*hashtags)); });
  optional("punchIn", punchIn.has_value(), [&] { return QJsonValue(*punchIn); });
  optional("keywords", filled(keywords), [&] { return QJsonValue(textsJson(*keywords)); });
  optional("captionPreset", captionPreset.has_value(), [&] { return QJsonValue(*captionPreset); });
  optional("activity", activity && !activity->isEmpty(), [&] {
    QJsonObject m;
    for (auto it = activity->begin(); it != activity->end(); ++it) {
      QJsonArray list;
      for (const ActivityKey& k : it.value()) list.append(QJsonObject{{"t", k.t}, {"x", k.x}, {"y", k.y}, {"e", k.e}});
      m.insert(it.key(), list);
    }
    return QJsonValue(m);
  });
  optional("coldA", coldA.has_value(), [&] { return QJsonValue(*coldA); });
  optional("coldB", coldB.has_value(), [&] { return QJsonValue(*coldB); });
  optional("segments", filled(segments), [&] {
    QJsonArray list;
    for (const std::vector<double>& pair : *segments) {
      QJsonArray p;
      for (double x : pair) p.append(x);
      list.append(p);
    }
    return QJsonValue(list);
  });
  optional("subjects", subjects && !subjects->isEmpty(), [&] { return QJsonValue(faceMapJson(*subjects)); });
  optional("seats", seats && !seats->isEmpty(), [&] {
    QJsonObject m;
    for (auto it = seats->begin(); it != seats->end(); ++it) {
      QJsonArray list;
      for (const ShortGroup::Seat& s : it.value()) list.append(seatJson(s));
      m.insert(it.key(), list);
    }
    return QJsonValue(m);
  });
  optional("score", score.has_value(), [&] { return QJsonValue(*score); });
  return o;
}

std::vector<ListedShort> ShortInfo::list(const QString& recordingFolder) {
  const QDir shorts(localizedFolder("Kısa Videolar", recordingFolder));
  std::vector<ListedShort> out;
  const QStringList names = shorts.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    const QString folder = shorts.filePath(name);
    const auto json = readJsonFile(QDir(folder).filePath(QStringLiteral("kisa.json")));
    if (!json.ok() || !json.value().isObject()) continue;
    if (auto info = decode(json.value().toObject())) out.push_back({folder, std::move(*info)});
  }
  // Equal seconds keep the folders' name order, which is the writers' number order.
  std::stable_sort(out.begin(), out.end(), [](const ListedShort& x, const ListedShort& y) { return x.info.created < y.info.created; });
  return out;
}

bool ShortMaker::saveInfo(const QString& folder, const ShortInfo& info) {
  // The writer below would make the folder; a short whose folder went away stays gone.
  if (!QFileInfo(folder).isDir()) {
    logLine(QStringLiteral("[kısa] kisa.json yazılamadı, klasör yok: ") + folder);
    return false;
  }
  const auto written = writeJsonFile(QDir(folder).filePath(QStringLiteral("kisa.json")), info.toJson());
  if (!written.ok())
    logLine(QStringLiteral("[kısa] kisa.json yazılamadı: ") + folder + QStringLiteral(": ") + written.failure().detail);
  return written.ok();
}

double medianValue(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

ShortInfo::FaceKey interpolatedFaceBox(const std::vector<ShortInfo::FaceKey>& keys, double t) {
  if (keys.empty()) return {};
  // The first key after t; keys sharing a time resolve to the last of them.
  const auto after =
      std::upper_bound(keys.begin(), keys.end(), t, [](double v, const ShortInfo::FaceKey& k) { return v < k.t; });
  if (after == keys.begin()) return keys.front();
  if (after == keys.end()) return keys.back();
  const ShortInfo::FaceKey& p = *(after - 1);
  const ShortInfo::FaceKey& n = *after;
  const double u = (t - p.t) / std::max(n.t - p.t, 0.001);
  const auto mix = [u](double x, double y) { return x + (y - x) * u; };
  return {t, mix(p.x, n.x), mix(p.y, n.y), mix(p.w, n.w), mix(p.h, n.h)};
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
  // Tall enough for the head and shoulders: a multiple of the face's height.
  double h = std::min(2.6 * face.h, 1.0);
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
