#include "support/JsonFile.h"

#include "support/InputFile.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cmath>

namespace pellavo {

bool isFiniteJson(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Double:
      return std::isfinite(value.toDouble());
    case QJsonValue::Array:
      for (const QJsonValue& v : value.toArray())
        if (!isFiniteJson(v)) return false;
      return true;
    case QJsonValue::Object: {
      const QJsonObject o = value.toObject();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (!isFiniteJson(it.value())) return false;
      return true;
    }
    default:
      return true;
  }
}

Result<QByteArray> encodeJson(const QJsonValue& value, bool pretty) {
  if (!isFiniteJson(value))
    return makeFailure(localized("Belge geçersiz bir sayı içeriyor"), QStringLiteral("nonfinite"));
  const auto format = pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(format);
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(format);
  if (value.isUndefined()) return makeFailure(localized("Belge boş"), QStringLiteral("undefined"));
  // QJsonDocument holds only objects and arrays: write a bare value inside an
  // array and cut the brackets away.
  QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2);
}

Result<QJsonValue> decodeJson(const QByteArray& bytes, bool allowFragments) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error == QJsonParseError::NoError) {
    if (doc.isObject()) return QJsonValue(doc.object());
    return QJsonValue(doc.array());
  }
  if (allowFragments) {
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped.append('[').append(bytes).append(']');
    QJsonParseError e2{};
    QJsonDocument inner = QJsonDocument::fromJson(wrapped, &e2);
    if (e2.error == QJsonParseError::NoError && inner.isArray() && inner.array().size() == 1)
      return inner.array().at(0);
  }
  return makeFailure(localized("Belge okunamadı"), QStringLiteral("parse"), error.errorString());
}

Result<void> writeJsonFile(const QString& path, const QJsonValue& value) {
  auto bytes = encodeJson(value, true);
  if (!bytes) return bytes.failure();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return makeFailure(localized("Dosya yazılamadı: %@", path), QStringLiteral("io"), file.errorString());
  // QSaveFile::commit() does not notice a write the disk cut short (a full disk, a
  // file-size limit) and would put the truncated file in place; flushing first
  // reports it, and the old file stays.
  if (file.write(*bytes) != bytes->size() || !file.flush()) {
    const int code = errno;  // Qt's own text for a short write is "Unknown error"
    const QString reason = code != 0 ? qt_error_string(code) : file.errorString();
    file.cancelWriting();
    return makeFailure(localized("Dosya yazılamadı: %@", path), QStringLiteral("io"), reason);
  }
  if (!file.commit())
    return makeFailure(localized("Dosya yazılamadı: %@", path), QStringLiteral("io"), file.errorString());
  return success();
}

Result<QJsonValue> readJsonFile(const QString& path) {
  // A pipe or a device in a document's place would hold the open; an empty
  // file is left to the decoder, which says so.
  if (Result<void> checked = checkInputFile(path); !checked.ok() && checked.failure().code != QLatin1String("empty"))
    return makeFailure(localized("Dosya okunamadı: %@", path), QStringLiteral("io"), checked.failure().message);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return makeFailure(localized("Dosya okunamadı: %@", path), QStringLiteral("io"), file.errorString());
  auto value = decodeJson(file.readAll());
  if (!value) return makeFailure(localized("Dosya okunamadı: %@", path), QStringLiteral("parse"), value.failure().detail);
  return value;
}

Result<QString> moveAside(const QString& path, const QString& tag) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = path + tag + stamp;
  for (int i = 2; QFileInfo::exists(target) && i < 100; ++i)
    target = path + tag + stamp + QLatin1Char('-') + QString::number(i);
  QFile file(path);
  if (!file.rename(target))
    return makeFailure(localized("Dosya kenara alınamadı: %@", path), QStringLiteral("io"), file.errorString());
  return target;
}

}  // namespace pellavo
