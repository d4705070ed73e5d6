/*
 * Turns crash dump files into CrashReport values, or drops them without an error. find picks
 * candidates by name and time, read bounds the size, and parse checks the bytes, removes
 * identifying members from the body and fits the text to the size limit. The functions keep no
 * state between calls; a result of none means the file was refused at some step.
 */
#include "app/crash/CrashReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

namespace pellavo::CrashReportFiles {

namespace {

// Members that could tie a report to a person or a machine; our own capture
// never writes them, but a report must not carry them whoever wrote it.
const char* const kRemoved[] = {"crashReporterKey", "userID",     "bootSessionUUID", "sleepWakeUUID",
                                "coalitionID",      "wakeTime",   "storeInfo",       "deviceIdentifierForVendor"};

// Missing members and ones of another type read as empty, so they do not fail the parse by
// themselves.
QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

std::optional<QJsonObject> object(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

QByteArray compose(const QByteArray& header, const QJsonObject& body) {
  return header + '\n' + QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The crashing thread keeps every frame, the others their first twelve.
QJsonObject trimmed(QJsonObject body) {
  const QJsonValue faulting = body.value(QStringLiteral("faultingThread"));
  const double f = faulting.isDouble() ? faulting.toDouble() : 0;
  // Only a whole number names a thread: 3 stays 3, while 2.5, a text or nothing gives thread 0. An
  // index past the list matches no thread, and then all of them are shortened.
  const qsizetype index = f == static_cast<double>(static_cast<qsizetype>(f)) ? static_cast<qsizetype>(f) : 0;
  const QJsonValue threadsValue = body.value(QStringLiteral("threads"));
  if (threadsValue.isArray()) {
    QJsonArray threads = threadsValue.toArray();
    // A list with a non-object in it stays as it is, since toObject() below would replace such an
    // entry by an empty object.
    const bool allObjects = std::all_of(threads.begin(), threads.end(), [](const QJsonValue& t) { return t.isObject(); });
    if (allObjects) {
      for (qsizetype i = 0; i < threads.size(); ++i) {
        if (i == index) continue;
        QJsonObject thread = threads[i].toObject();
        const QJsonValue frames = thread.value(QStringLiteral("frames"));
        QJsonArray kept;
        if (frames.isArray()) {
          const QJsonArray all = frames.toArray();
          // Of 40 frames, those at 0 to 11 stay. A thread whose frames are not an array ends up
          // with an empty one.
          for (qsizetype k = 0; k < all.size() && k < kOtherThreadFrames; ++k) kept.append(all[k]);
        }
        thread.insert(QStringLiteral("frames"), kept);
        threads[i] = thread;
      }
      body.insert(QStringLiteral("threads"), threads);
    }
  }
  body.remove(QStringLiteral("vmSummary"));
  return body;
}

}  // namespace

CrashReport sample() {
  CrashReport r;
  r.id = kSampleId;
  r.process = QStringLiteral("Pellavo");
  r.occurred = QDateTime::currentDateTimeUtc();
  return r;
}

std::optional<CrashReport> parse(const QByteArray& bytes, const QString& id, const QDateTime& occurred, bool any,
                                 const QString& appId) {
  if (bytes.size() >= kMaxFileBytes) return std::nullopt;
  // decode() does its work only when the result becomes a QString, so the discarded string is what
  // makes hasError() meaningful. Stateless also makes a sequence cut off at the end an error.
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(strict.decode(bytes));
  if (strict.hasError()) return std::nullopt;
  const qsizetype lineEnd = bytes.indexOf('\n');
  if (lineEnd < 0) return std::nullopt;
  const QByteArray headerLine = bytes.left(lineEnd);
  const auto header = object(headerLine);
  auto body = object(bytes.mid(lineEnd + 1));
  if (!header || !body) return std::nullopt;

  // Every text starts with the empty one, so an empty appId would let in the reports of any
  // program. Longer ids that begin with appId pass.
  if (appId.isEmpty() || !text(*header, "bundleID").startsWith(appId)) return std::nullopt;
  if (!any) {
    const QJsonValue studioRun = body->value(QStringLiteral("studioRun"));
    const QJsonValue development = body->value(QStringLiteral("developmentBuild"));
    // The two marks differ when absent: without studioRun the report is refused, without
    // developmentBuild it passes.
    if (!(studioRun.isBool() && studioRun.toBool())) return std::nullopt;
    if (development.isBool() && development.toBool()) return std::nullopt;
  }
  for (const char* key : kRemoved) body->remove(QLatin1String(key));

  QByteArray report = compose(headerLine, *body);
  // The limit is 491520 bytes, itself still allowed, and is measured on the text composed after
  // the removal. A longer report gets one attempt at trimming and is dropped if that is not
  // enough.
  if (report.size() > kMaxTextBytes) {
    report = compose(headerLine, trimmed(*body));
    if (report.size() > kMaxTextBytes) return std::nullopt;
  }

  CrashReport r;
  r.id = id;
  if (body->value(QStringLiteral("procName")).isString()) r.process = text(*body, "procName");
  else if (header->value(QStringLiteral("app_name")).isString()) r.process = text(*header, "app_name");
  else r.process = QStringLiteral("Pellavo");
  r.version = text(*header, "app_version");
  r.build = text(*header, "build_version");
  const QJsonValue os = body->value(QStringLiteral("osVersion"));
  if (os.isObject()) {
    const QJsonObject o = os.toObject();
    r.os = text(o, "train") + QStringLiteral(" (") + text(o, "build") + QLatin1Char(')');
  } else {
    r.os = text(*header, "os_version");
  }
  r.model = text(*body, "modelCode");
  r.occurred = occurred;
  r.text = report;
  return r;
}

std::optional<CrashReport> read(const QString& path, const QDateTime& occurred, bool any, const QString& appId) {
  QFile file(path);
  if (file.size() >= kMaxFileBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // At most 8388608 bytes are read. A file that grew past that gives exactly this size, which
  // parse refuses because its test is >=.
  const QByteArray bytes = file.read(kMaxFileBytes);  // a file that grew meanwhile stays refused
  return parse(bytes, QFileInfo(path).fileName(), occurred, any, appId);
}

std::vector<CrashReport> find(const QStringList& folders, const QDateTime& since, bool any, int limit,
                              const QString& appId) {
  std::vector<CrashReport> found;
  for (const QString& folder : folders) {
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
      const QString name = entry.fileName();
      if (entry.suffix() != QLatin1String("ips")) continue;
      if (!name.startsWith(QLatin1String("Pellavo")) && !(appId.size() > 0 && name.startsWith(appId))) continue;
      const QDateTime modified = entry.lastModified().toUTC();
      if (!modified.isValid() || !(modified > since)) continue;
      if (auto report = read(entry.absoluteFilePath(), modified, any, appId)) found.push_back(std::move(*report));
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const CrashReport& a, const CrashReport& b) { return a.occurred > b.occurred; });
  // Cut after sorting, so with five found and a limit of 3 the two oldest go. A negative limit
  // keeps all, and is tested before the cast would turn it into a huge number.
  if (limit >= 0 && found.size() > static_cast<size_t>(limit)) found.resize(static_cast<size_t>(limit));
  return found;
}

}  // namespace pellavo::CrashReportFiles
