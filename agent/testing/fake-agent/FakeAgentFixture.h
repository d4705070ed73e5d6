#pragma once
// The stand-in agent under the names the studio looks for, and the files
// through which a test scripts it and reads back what it saw.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace pellavo::test {

// Writes a replay script; each step one JSON object.
inline QString writeAgentScript(const QString& path, const QList<QJsonObject>& steps) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  for (const QJsonObject& step : steps) file.write(QJsonDocument(step).toJson(QJsonDocument::Compact) + '\n');
  return path;
}

// A link named `name` to the stand-in in `folder`.
inline QString linkFakeAgent(const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile::remove(path);
  if (::symlink(PELLAVO_FAKE_AGENT, QFile::encodeName(path).constData()) != 0) return {};
  return path;
}

// The record lines the stand-in wrote.
inline QList<QJsonObject> readRecord(const QString& path) {
  QFile file(path);
  QList<QJsonObject> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
  return lines;
}

inline QList<int> recordedSignals(const QString& path) {
  QList<int> out;
  for (const QJsonObject& line : readRecord(path))
    if (line.contains(QStringLiteral("signal"))) out << line.value(QStringLiteral("signal")).toInt();
  return out;
}

}  // namespace pellavo::test
