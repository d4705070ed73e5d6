#pragma once
// Small report files for the tests: a header line and a body that pass every
// test of a studio run, which each case then spoils in one way.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace pellavo::crashtest {

inline const QString kAppId = QStringLiteral("io.pellavo.Pellavo");

QJsonObject header();
QJsonObject body();
QByteArray reportBytes(const QJsonObject& header, const QJsonObject& body);
inline QByteArray reportBytes() { return reportBytes(header(), body()); }

// Writes `bytes` to folder/name with the given modification time; the path.
QString writeReport(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& modified);

// A body of about `bytes` bytes: the crashing thread and three others, each
// with long stacks, and a "vmSummary".
QJsonObject longBody(int threads, int framesEach);

}  // namespace pellavo::crashtest

#include "app/crash/CrashReports.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellavo::crashtest {

// A reports model on its own defaults and folder, sending to a local stand-in
// of the maker's service.
struct ReportsWorld {
  static inline const QByteArray kPath = "/v1/app/diagnostics";
  QTemporaryDir dir;
  QString folder = dir.path() + QStringLiteral("/crashes");
  Defaults defaults{dir.path() + QStringLiteral("/defaults.json"), {}};
  testing::LocalHttpServer server;

  ReportsWorld();
  std::unique_ptr<CrashReports> reports(QHash<QString, QString> snapshot = {});
  // `count` reports, the newest a minute ago, one minute apart, all after the last start.
  void reportsSinceLastStart(int count);
};

// Runs a program and waits for it to end.
using Environment = std::vector<std::pair<std::string, std::string>>;
struct Outcome {
  int signal = 0;  // 0: did not die of a signal
  int status = -1;
  QString out;  // what it printed
};
Outcome runProgram(const std::string& program, const QStringList& args, const Environment& env);
inline Outcome runChild(const QStringList& args, const Environment& env) {
  return runProgram(PELLAVO_CRASH_CHILD, args, env);
}

}  // namespace pellavo::crashtest
