/*
 * Builds report texts, writes them as files with chosen times, and runs other programs to their
 * end. header and body give a valid pair that reportBytes joins and writeReport stores.
 * ReportsWorld puts such files in a folder of its own and makes models that read it and post to
 * its local server. runProgram starts a program with a changed environment, blocks until it ends
 * and returns its signal or exit status with its printed text.
 */
#include "app/crash/tests/CrashFixtures.h"
#include "support/SettingsKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo::crashtest {

QJsonObject header() {
  return {{QStringLiteral("app_name"), QStringLiteral("Pellavo")},
          {QStringLiteral("app_version"), QStringLiteral("1.4.0")},
          {QStringLiteral("build_version"), QStringLiteral("812")},
          {QStringLiteral("bundleID"), kAppId},
          {QStringLiteral("os_version"), QStringLiteral("Debian GNU/Linux 12 (6.1.0)")}};
}

QJsonObject body() {
  return {{QStringLiteral("procName"), QStringLiteral("pellavo")},
          {QStringLiteral("osVersion"),
           QJsonObject{{QStringLiteral("train"), QStringLiteral("Debian GNU/Linux 12 (bookworm)")},
                       {QStringLiteral("build"), QStringLiteral("6.1.0-18-amd64")}}},
          {QStringLiteral("modelCode"), QStringLiteral("ThinkPad X1")},
          {QStringLiteral("studioRun"), true},
          {QStringLiteral("developmentBuild"), false},
          {QStringLiteral("faultingThread"), 0},
          {QStringLiteral("threads"), QJsonArray{QJsonObject{{QStringLiteral("id"), 7},
                                                             {QStringLiteral("frames"), QJsonArray{}}}}},
          {QStringLiteral("usedImages"), QJsonArray{}}};
}

// Compact JSON contains no line breaks of its own, so the newline added here is the only one and
// marks where the body starts.
QByteArray reportBytes(const QJsonObject& h, const QJsonObject& b) {
  return QJsonDocument(h).toJson(QJsonDocument::Compact) + '\n' + QJsonDocument(b).toJson(QJsonDocument::Compact);
}

QString writeReport(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& modified) {
  const QString path = folder + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(bytes);
  file.flush();
  // The time is set after the flush, because a later write would move it to the present again.
  file.setFileTime(modified, QFileDevice::FileModificationTime);
  file.close();
  return path;
}

QJsonObject longBody(int threads, int framesEach) {
  QJsonObject b = body();
  QJsonArray list;
  for (int t = 0; t < threads; ++t) {
    QJsonArray frames;
    for (int f = 0; f < framesEach; ++f)
      frames.append(QJsonObject{{QStringLiteral("imageIndex"), t}, {QStringLiteral("imageOffset"), 100000 + f}});
    list.append(QJsonObject{{QStringLiteral("id"), 100 + t}, {QStringLiteral("frames"), frames}});
  }
  b.insert(QStringLiteral("threads"), list);
  // The crashing thread is the second one, so the body needs at least two threads to be
  // consistent.
  b.insert(QStringLiteral("faultingThread"), 1);
  b.insert(QStringLiteral("vmSummary"), QString(2000, QLatin1Char('v')));
  return b;
}

}  // namespace pellavo::crashtest

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace pellavo::crashtest {

ReportsWorld::ReportsWorld() {
  QDir().mkpath(folder);
  server.route(kPath, testing::CannedReply{200, "ok", {}, true});
}

std::unique_ptr<CrashReports> ReportsWorld::reports(QHash<QString, QString> snapshot) {
  CrashReports::Setup setup;
  // The model is given a pointer to this world's defaults and a callback that uses its server, so
  // the world must outlive the model.
  setup.defaults = &defaults;
  setup.appId = kAppId;
  setup.folders = {folder};
  setup.serviceBase = [this] { return server.url(QStringLiteral("/")); };
  setup.snapshotOptions = std::move(snapshot);
  return std::make_unique<CrashReports>(std::move(setup));
}

// With a count of 3 the files are 180, 120 and 60 seconds old and the last-seen time is 240
// seconds back, so all three count as new.
void ReportsWorld::reportsSinceLastStart(int count) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < count; ++i)
    writeReport(folder, QStringLiteral("Pellavo-%1.ips").arg(i), reportBytes(), now.addSecs(-60 * (count - i)));
  (void)defaults.set(keys::diagnosticsSeen.key(), CrashReports::seenText(now.addSecs(-60 * (count + 1))));
}

Outcome runProgram(const std::string& program, const QStringList& args, const Environment& env) {
  QTemporaryDir outDir;
  const QByteArray outPath = QFile::encodeName(outDir.filePath(QStringLiteral("out")));
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    // An inherited variable that env also names is left out, so the child does not get two entries
    // for one name.
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : env) replaced = replaced || key == name;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& [key, value] : env) envStrings.push_back(key + '=' + value);
  std::vector<std::string> argStrings{program};
  for (const QString& a : args) argStrings.push_back(a.toStdString());
  // These arrays point into the strings above, which must not grow or change until the program has
  // been started. Both end in a null pointer, as posix_spawn requires.
  std::vector<char*> argv, envp;
  for (auto& s : argStrings) argv.push_back(s.data());
  for (auto& s : envStrings) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected. It goes to a file rather than a pipe, so a child that
  // prints a lot cannot block while this thread waits for it.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome outcome;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A program that could not be started leaves the defaults: signal 0 and status -1.
  if (spawned != 0) return outcome;
  int status = 0;
  // A signal to the test process can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  QFile out(QFile::decodeName(outPath));
  if (out.open(QIODevice::ReadOnly)) outcome.out = QString::fromUtf8(out.readAll());
  return outcome;
}

}  // namespace pellavo::crashtest
