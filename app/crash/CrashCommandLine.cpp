/*
 * Turns the crash flags of a command line into an exit status, or into no value when neither flag
 * is there and the program should carry on. A run first finds and prints the reports, then may
 * post the first one found. The post happens on a serial queue while the calling thread spins an
 * event loop, and its outcome returns through onMain before it is printed.
 */
#include "app/crash/CrashCommandLine.h"

#include "app/crash/CrashCapture.h"
#include "app/crash/CrashReport.h"
#include "app/crash/CrashSender.h"
#include "app/shell/AppIdentity.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"

#include <QEventLoop>
#include <QUrl>

#include <cstdio>

namespace pellavo {

namespace {

void print(const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

}  // namespace

std::optional<int> crashCommandLine(const CommandLine& line, const QStringList& folders, const QString& appId) {
  const QString scan = QStringLiteral("--crashscan"), send = QStringLiteral("--crashsend");
  if (!line.has(scan) && !line.has(send)) return std::nullopt;
  // Unbuffered, so each line is out at once, even into a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const bool any = line.has(QStringLiteral("--crashany"));
  const std::vector<CrashReport> found = CrashReportFiles::find(folders, QDateTime(), any, 50, appId);
  print(QStringLiteral("bulunan döküm: ") + QString::number(found.size()));
  // The count above covers all found reports, the list stops at eight.
  for (size_t i = 0; i < found.size() && i < 8; ++i) {
    const CrashReport& r = found[i];
    print(QStringLiteral("  ") + r.id + QStringLiteral(" · ") + r.process + QLatin1Char(' ') + r.version +
          QStringLiteral(" (") + r.build + QStringLiteral(") · ") + r.os + QStringLiteral(" · ") + r.model +
          QStringLiteral(" · ") + QString::number(r.text.size() / 1024) + QStringLiteral(" KB"));
  }

  const std::optional<QString> address = line.value(send);
  if (!line.has(send) || !address || found.empty()) return 0;
  const QUrl base(*address, QUrl::StrictMode);
  // "localhost:8080" parses with localhost as its scheme and no host, so nothing is sent and the
  // status stays 0.
  const bool web = base.isValid() && !base.host().isEmpty() &&
                   (base.scheme() == QLatin1String("https") || base.scheme() == QLatin1String("http"));
  if (!web) return 0;
  // The post runs on its own queue; this thread waits without blocking its loop.
  SerialQueue queue("crash-send");
  QEventLoop loop;
  QString result;
  const CrashReport newest = found.front();
  // result and loop live in this frame, which exec() holds until the inner closure quits it; the
  // report and address are copied.
  queue.async([&result, &loop, newest, base] {
    QString outcome = CrashSender::post(newest, base);
    onMain([&result, &loop, outcome] {
      result = outcome;
      loop.quit();
    });
  });
  loop.exec();
  print(result);
  return 0;
}

std::optional<int> crashCommandLine(const CommandLine& line) {
  return crashCommandLine(line, {crash::crashFolder()}, appId());
}

}  // namespace pellavo
