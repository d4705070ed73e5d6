#include "onair/moments/MomentRecords.h"

#include <QJsonArray>

#include <algorithm>

namespace pellavo::MomentEngine {
namespace {

std::optional<std::vector<double>> numbers(const QJsonValue& v) {
  if (!v.isArray()) return std::nullopt;
  std::vector<double> out;
  for (const QJsonValue& n : v.toArray()) {
    if (!n.isDouble()) return std::nullopt;
    out.push_back(n.toDouble());
  }
  return out;
}

QJsonArray array(const std::vector<double>& v) {
  QJsonArray a;
  for (double n : v) a.append(n);
  return a;
}

}  // namespace

QJsonObject Event::toJson() const {
  QJsonObject o{{QStringLiteral("kind"), kind},         {QStringLiteral("id"), id},
                {QStringLiteral("time"), time},         {QStringLiteral("cooldown"), cooldown},
                {QStringLiteral("repeating"), repeating}, {QStringLiteral("on"), on},
                {QStringLiteral("source"), source}};
  if (seconds) o.insert(QStringLiteral("seconds"), *seconds);
  if (stamp) o.insert(QStringLiteral("stamp"), *stamp);
  if (face) o.insert(QStringLiteral("face"), array(*face));
  return o;
}

std::optional<Event> Event::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const auto kind = o.value(QLatin1String("kind")), id = o.value(QLatin1String("id")),
             time = o.value(QLatin1String("time")), cooldown = o.value(QLatin1String("cooldown")),
             repeating = o.value(QLatin1String("repeating")), on = o.value(QLatin1String("on")),
             source = o.value(QLatin1String("source"));
  if (!kind.isString() || !id.isString() || !time.isDouble() || !cooldown.isDouble() || !repeating.isBool() ||
      !on.isBool() || !source.isString())
    return std::nullopt;
  Event e;
  e.kind = kind.toString();
  e.id = id.toString();
  e.time = time.toDouble();
  e.cooldown = cooldown.toDouble();
  e.repeating = repeating.toBool();
  e.on = on.toBool();
  e.source = source.toString();
  if (o.contains(QLatin1String("seconds"))) {
    if (!o.value(QLatin1String("seconds")).isDouble()) return std::nullopt;
    e.seconds = o.value(QLatin1String("seconds")).toDouble();
  }
  if (o.contains(QLatin1String("stamp"))) {
    if (!o.value(QLatin1String("stamp")).isString()) return std::nullopt;
    e.stamp = o.value(QLatin1String("stamp")).toString();
  }
  if (o.contains(QLatin1String("face"))) {
    e.face = numbers(o.value(QLatin1String("face")));
    if (!e.face) return std::nullopt;
  }
  return e;
}

QJsonObject Config::toJson() const {
  QJsonObject st, se, tx;
  for (const auto& [k, v] : stamps) st.insert(k, v);
  for (const auto& [k, v] : sets) se.insert(k, array(v));
  for (const auto& [k, v] : texts) tx.insert(k, v);
  std::vector<QString> sorted = muted;
  std::sort(sorted.begin(), sorted.end());
  QJsonArray mu;
  for (const QString& m : sorted) mu.append(m);
  QJsonObject o{{QStringLiteral("stamps"), st},
                {QStringLiteral("sets"), se},
                {QStringLiteral("muted"), mu},
                {QStringLiteral("stampY"), stampY}};
  if (!texts.empty()) o.insert(QStringLiteral("texts"), tx);
  return o;
}

std::optional<Config> Config::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const auto stamps = o.value(QLatin1String("stamps")), sets = o.value(QLatin1String("sets")),
             muted = o.value(QLatin1String("muted")), stampY = o.value(QLatin1String("stampY"));
  if (!stamps.isObject() || !sets.isObject() || !muted.isArray() || !stampY.isDouble()) return std::nullopt;
  Config c;
  const QJsonObject so = stamps.toObject();
  for (auto it = so.begin(); it != so.end(); ++it) {
    if (!it.value().isString()) return std::nullopt;
    c.stamps[it.key()] = it.value().toString();
  }
  const QJsonObject seo = sets.toObject();
  for (auto it = seo.begin(); it != seo.end(); ++it) {
    auto n = numbers(it.value());
    if (!n) return std::nullopt;
    c.sets[it.key()] = std::move(*n);
  }
  for (const QJsonValue& m : muted.toArray()) {
    if (!m.isString()) return std::nullopt;
    c.muted.push_back(m.toString());
  }
  c.stampY = stampY.toDouble();
  if (o.contains(QLatin1String("texts"))) {
    if (!o.value(QLatin1String("texts")).isObject()) return std::nullopt;
    const QJsonObject to = o.value(QLatin1String("texts")).toObject();
    for (auto it = to.begin(); it != to.end(); ++it) {
      if (!it.value().isObject()) return std::nullopt;
      c.texts[it.key()] = it.value().toObject();
    }
  }
  return c;
}

}  // namespace pellavo::MomentEngine
