#include "output/livetest/LiveTestArguments.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>

namespace pellavo {

std::optional<QString> processEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return QString::fromLocal8Bit(v);
}

QStringList splitList(const QString& argument) { return argument.split(QLatin1Char(','), Qt::SkipEmptyParts); }

namespace {

QStringList keyList(const QString& argument, const EnvironmentLookup& env) {
  if (argument == QLatin1String("-")) return splitList(env(kLiveTestKeysVariable).value_or(QString()));
  return splitList(argument);
}

double parseSeconds(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 10.0;
}

const QString kUsage = QStringLiteral(
    "kullanım: --livetest <sunucu[,sunucu]> <anahtar[,anahtar] ya da -> <saniye> [kayıt dosyası]; "
    "- verilirse anahtarlar PELLAVO_LIVETEST_KEYS değişkeninden okunur");

}  // namespace

LiveTestRequest parseLiveTest(const QStringList& args, int fps, const EnvironmentLookup& env) {
  const qsizetype dyn = args.indexOf(QStringLiteral("--livetest-dyn"));
  if (dyn >= 0 && dyn + 2 < args.size()) return LiveTestDynamic{splitList(args[dyn + 1]), keyList(args[dyn + 2], env)};

  const qsizetype i = args.indexOf(QStringLiteral("--livetest"));
  if (i < 0 || i + 3 >= args.size()) return std::monostate{};
  LiveTestBasic run;
  run.servers = splitList(args[i + 1]);
  run.keys = keyList(args[i + 2], env);
  // Every destination needs a server and a key; with none of either there is
  // nothing to pair them with.
  if (run.servers.isEmpty() || run.keys.isEmpty()) return LiveTestUsage{kUsage};
  run.seconds = parseSeconds(args[i + 3]);
  if (i + 4 < args.size()) run.recording = QFileInfo(args[i + 4]).absoluteFilePath();
  run.busy = env("PELLAVO_LIVETEST_BUSY").has_value();
  if (run.busy) {
    run.plan = {{2560, 1440, fps, 12000, 160}};
  } else if (run.servers.size() < 2 && run.keys.size() < 2) {
    run.plan = {{1280, 720, fps, 2500, 160}};
  } else {
    run.plan = {{2560, 1440, fps, 12000, 160}, {1920, 1080, fps, 6000, 160}};
  }
  return run;
}

}  // namespace pellavo
