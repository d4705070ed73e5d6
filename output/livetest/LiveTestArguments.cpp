/*
 * Reads the self-test's flags into a request, or into the text that says why there is none.
 * parseLiveTest looks for the three flags in turn, splits lists, then checks durations, addresses
 * and keys, and the first thing wrong ends the parse. Environment variables are read through the
 * lookup passed in, so a caller can supply its own values.
 */
#include "output/livetest/LiveTestArguments.h"

#include "output/rtmp/publisher/RTMPPublisher.h"
#include "support/Localized.h"

#include <QUrl>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>

namespace pellavo {

// A variable set to nothing gives an empty string, not none; the busy switch in parseLiveTest
// counts as on in that case.
std::optional<QString> processEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return QString::fromLocal8Bit(v);
}

QStringList splitList(const QString& argument) { return argument.split(QLatin1Char(','), Qt::SkipEmptyParts); }

namespace {

QStringList keyList(const QString& argument, const EnvironmentLookup& env) {
  // An unset variable becomes an empty list, which the callers refuse by its count.
  if (argument == QLatin1String("-")) return splitList(env(kLiveTestKeysVariable).value_or(QString()));
  return splitList(argument);
}

std::optional<double> parseSeconds(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  // Both bounds are allowed: 1 and 86400 pass, 0.5 does not. NaN compares false with either bound,
  // so the finite check is what turns it away.
  if (!ok || !std::isfinite(v) || v < kShortestLiveTest || v > kLongestLiveTest) return std::nullopt;
  return v;
}

QString usage() {
  return localized(
      "kullanım: --livetest <sunucu[,sunucu]> <anahtar[,anahtar] ya da -> <saniye, 1 ile 86400 arası> [kayıt dosyası]; "
      "- verilirse anahtarlar PELLAVO_LIVETEST_KEYS değişkeninden okunur");
}

QString dynamicUsage() {
  return localized("kullanım: --livetest-dyn <sunucu,sunucu,sunucu> <anahtar,anahtar,anahtar ya da ->");
}

// What is wrong with the destinations, if anything. Addresses are named by
// their place in the list: one may carry a key.
std::optional<LiveTestUsage> checkDestinations(const QStringList& servers, const QStringList& keys) {
  // The first problem found is the one reported, servers before keys, counted from 1. QUrl gives
  // -1 for an address without a port, so 0 means it was written out.
  for (qsizetype i = 0; i < servers.size(); ++i) {
    // No server listens on port 0; the parser refuses it, but it earns its own message.
    if (QUrl(servers[i]).port() == 0) return LiveTestUsage{localized("%lld. sunucu adresinde port 0 olamaz", i + 1)};
    if (!RTMPPublisher::parseURL(servers[i]))
      return LiveTestUsage{localized("%lld. sunucu adresi geçersiz (rtmp:// ya da rtmps:// ile başlamalı)", i + 1)};
  }
  for (qsizetype i = 0; i < keys.size(); ++i) {
    // Trimming is for this test alone; the key goes on with its blanks.
    if (keys[i].trimmed().isEmpty()) return LiveTestUsage{localized("%lld. yayın anahtarı boş", i + 1)};
  }
  return std::nullopt;
}

}  // namespace

QString verticalLiveTestUsage() {
  return localized(
      "kullanım: --livetest-dikey <yatay sunucu> <dikey sunucu> <anahtar ya da -> <saniye, 1 ile 86400 arası> "
      "<en az 11 .jpg ya da .png resimli klasör>");
}

LiveTestRequest parseLiveTest(const QStringList& args, int fps, const EnvironmentLookup& env) {
  // indexOf matches whole arguments, so "--livetest" does not find the longer flags. This flag
  // needs two words after it: at index 1 it takes at least 4 arguments. Once complete it is
  // answered here, even when its contents are refused, and the other flags are not tried.
  const qsizetype dyn = args.indexOf(QStringLiteral("--livetest-dyn"));
  if (dyn >= 0 && dyn + 2 < args.size()) {
    LiveTestDynamic run{splitList(args[dyn + 1]), keyList(args[dyn + 2], env)};
    if (run.servers.size() != 3 || run.keys.size() != 3) return LiveTestUsage{localized("üç sunucu ve üç anahtar gerekli")};
    if (auto wrong = checkDestinations(run.servers, run.keys)) return *wrong;
    return run;
  }

  const qsizetype v = args.indexOf(QStringLiteral("--livetest-dikey"));
  if (v >= 0 && v + 5 < args.size()) {
    // One key serves both destinations; it is taken whole, commas and all.
    const QString key = args[v + 3] == QLatin1String("-") ? env(kLiveTestKeysVariable).value_or(QString()) : args[v + 3];
    LiveTestVertical run{args[v + 1], args[v + 2], key, 10, args[v + 5]};
    const auto seconds = parseSeconds(args[v + 4]);
    if (!seconds) return LiveTestUsage{verticalLiveTestUsage()};
    run.seconds = *seconds;
    // An unset key variable leaves an empty key, which is refused here.
    if (auto wrong = checkDestinations({run.landscapeServer, run.portraitServer}, {run.key})) return *wrong;
    return run;
  }

  const qsizetype i = args.indexOf(QStringLiteral("--livetest"));
  if (i < 0 || i + 3 >= args.size()) {
    if (dyn >= 0) return LiveTestUsage{dynamicUsage(), 2};
    if (v >= 0) return LiveTestUsage{verticalLiveTestUsage(), 2};
    if (i >= 0) return LiveTestUsage{usage(), 2};
    return std::monostate{};
  }
  LiveTestBasic run;
  run.servers = splitList(args[i + 1]);
  run.keys = keyList(args[i + 2], env);
  // Every destination needs a server and a key; with none of either there is
  // nothing to pair them with.
  if (run.servers.isEmpty() || run.keys.isEmpty()) return LiveTestUsage{usage()};
  const auto seconds = parseSeconds(args[i + 3]);
  if (!seconds) return LiveTestUsage{usage()};
  run.seconds = *seconds;
  if (auto wrong = checkDestinations(run.servers, run.keys)) return *wrong;
  if (i + 4 < args.size()) run.recording = QFileInfo(args[i + 4]).absoluteFilePath();
  run.busy = env("PELLAVO_LIVETEST_BUSY").has_value();
  // The busy plan has one entry, so runBasic makes one destination however many were named.
  // Otherwise a second server or key brings in the second rendition, and a third adds none.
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
