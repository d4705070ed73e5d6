#include "support/Defaults.h"

#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/CommandLine.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace pellavo {

Defaults& Defaults::shared() {
  static Defaults* instance = [] {
    TextLookupPause pause;
    return new Defaults(Paths::configDir() + QStringLiteral("/defaults.json"), CommandLine::process().arguments());
  }();
  return *instance;
}

Defaults::Defaults(QString filePath, const QStringList& arguments, QObject* parent)
    : QObject(parent), path_(std::move(filePath)), arguments_(parseArgumentDomain(arguments)) {
  load();
}

void Defaults::load() {
  if (!QFileInfo::exists(path_)) return;
  auto doc = readJsonFile(path_);
  if (doc && doc->isObject()) {
    stored_ = doc->toObject();
    return;
  }
  // Never overwrite settings we could not read with defaults: keep the file for the user.
  auto aside = moveAside(path_);
  logLine(QStringLiteral("[ayarlar] okunamayan ayar dosyası kenara alındı: ") + (aside ? *aside : path_));
}

namespace {

QJsonValue parsePlistValue(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    QJsonArray items;
    const QString inner = t.mid(1, t.size() - 2).trimmed();
    if (!inner.isEmpty()) {
      for (QString item : inner.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
          item = item.mid(1, item.size() - 2);
        items.append(item);
      }
    }
    return items;
  }
  if (t == QLatin1String("YES")) return true;
  if (t == QLatin1String("NO")) return false;
  if (auto json = decodeJson(t.toUtf8(), true); json && isFiniteJson(*json)) return *json;
  return text;
}

}  // namespace

QJsonObject Defaults::parseArgumentDomain(const QStringList& arguments) {
  QJsonObject out;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // "-key value"; "--flag" belongs to the command-line modes, and a lone
    // "-" or a negative number is a value, not a key.
    if (a.size() < 2 || a[0] != QLatin1Char('-') || a[1] == QLatin1Char('-') || a[1].isDigit()) continue;
    out.insert(a.mid(1), parsePlistValue(arguments[i + 1]));
    ++i;
  }
  return out;
}

QJsonValue Defaults::value(const QString& key) const {
  std::lock_guard guard(lock_);
  if (auto it = arguments_.constFind(key); it != arguments_.constEnd()) return it.value();
  if (auto it = stored_.constFind(key); it != stored_.constEnd()) return it.value();
  return QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> Defaults::string(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<bool> Defaults::boolean(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<double> Defaults::number(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

std::optional<int64_t> Defaults::integer(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.007199254740992e15) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<QStringList> Defaults::stringList(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) return std::nullopt;
    out << item.toString();
  }
  return out;
}

std::optional<QJsonObject> Defaults::object(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isObject()) return std::nullopt;
  return v.toObject();
}

std::optional<QJsonArray> Defaults::array(const QString& key) const {
  const QJsonValue v = value(key);
  if (!v.isArray()) return std::nullopt;
  return v.toArray();
}

Result<void> Defaults::set(const QString& key, const QJsonValue& newValue) {
  if (!isFiniteJson(newValue))
    return makeFailure(localized("Ayar geçersiz bir sayı içeriyor"), QStringLiteral("nonfinite"), key);
  // Writers take turns so that the file never goes back to an older snapshot;
  // readers only ever wait for the short copy under lock_.
  std::lock_guard writer(writeLock_);
  QJsonObject snapshot;
  {
    std::lock_guard guard(lock_);
    const bool removing = newValue.isUndefined() || newValue.isNull();
    const QJsonValue old = stored_.value(key);
    if (removing ? old.isUndefined() : old == newValue) return success();
    if (removing) stored_.remove(key);
    else stored_.insert(key, newValue);
    snapshot = stored_;
  }
  auto written = writeJsonFile(path_, snapshot);
  if (!written) logLine(QStringLiteral("[ayarlar] ayarlar yazılamadı: ") + written.failure().detail);
  emit changed(key);
  return written;
}

}  // namespace pellavo
