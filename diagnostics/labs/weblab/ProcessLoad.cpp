/*
 * Measures how much processor time this process and its descendants use, and adds the graphics
 * card's busy figure. processLoad samples /proc, sleeps, samples again and turns the difference in
 * ticks into percent, summed by the kind of each process. The kinds come from command lines,
 * corrected by the parent's kind for forked children. The call blocks for the whole interval, so a
 * caller that must stay responsive runs it on another thread.
 */
#include "diagnostics/labs/weblab/ProcessLoad.h"

#include "diagnostics/labs/weblab/LabReport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace pellavo::WebLayerLab {

std::optional<ProcessStat> readProcessStat(const QByteArray& text) {
  // The process name stands in parentheses and may itself hold spaces or a ")", as in "42 (a) b) S
  // 7", so only the last one surely ends it.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  // After the name: state (3), parent (4), … user time (14), system time (15).
  const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
  // Field N of the stat line sits at index N - 3 here: user time 14 at 11, system time 15 at 12.
  // Hence at least 13 fields.
  if (fields.size() < 13) return std::nullopt;
  bool okParent = false, okUser = false, okSystem = false;
  ProcessStat stat;
  stat.parent = pid_t(fields[1].toInt(&okParent));
  const qint64 user = fields[11].toLongLong(&okUser), system = fields[12].toLongLong(&okSystem);
  if (!okParent || !okUser || !okSystem || user < 0 || system < 0) return std::nullopt;
  stat.ticks = user + system;
  return stat;
}

EngineKind engineKind(const QByteArray& commandLine) {
  // A child the engine forks from its zygote rewrites its title into one
  // space-separated argument, so both separators count.
  QByteArray words = commandLine;
  words.replace('\0', ' ');
  for (const QByteArray& argument : words.split(' ')) {
    if (argument == "--type=renderer") return EngineKind::content;
    if (argument == "--type=gpu-process") return EngineKind::gpu;
    if (argument == "--type=zygote") return EngineKind::zygote;
  }
  return EngineKind::other;
}

// A child forked from a zygote can still carry the zygote's command line, so a zygote under a
// zygote counts as content. One under any other parent stays a zygote.
EngineKind forkedKind(EngineKind own, EngineKind parent) {
  return own == EngineKind::zygote && parent == EngineKind::zygote ? EngineKind::content : own;
}

QString loadLine(double application, double content, double gpu, const std::optional<int>& graphics) {
  // A missing reading is printed as "yok", which keeps it apart from a card at 0%.
  const QString card = graphics ? QString::number(*graphics) + QLatin1Char('%') : QStringLiteral("yok");
  return format("işlemci: uygulama %.0f%%, WebKit içerik %.0f%%, WebKit GPU süreci %.0f%% · ekran kartı %s",
                application, content, gpu, card.toUtf8().constData());
}

namespace {

QByteArray readSmall(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The read is bounded by a fixed limit and not by the file's size, which /proc reports as zero.
  // A process that has ended fails to open and gives empty text, which readProcessStat refuses.
  return file.read(64 * 1024);
}

struct Sample {
  QHash<pid_t, qint64> ticks;
  QHash<pid_t, EngineKind> kinds;
};

// Our process and every process below it.
Sample sample() {
  const pid_t self = getpid();
  QHash<pid_t, ProcessStat> all;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const pid_t pid = pid_t(name.toInt(&ok));
    // /proc also holds folders that are not processes; only numeric names are.
    if (!ok) continue;
    if (auto stat = readProcessStat(readSmall(QStringLiteral("/proc/%1/stat").arg(pid)))) all.insert(pid, *stat);
  }
  Sample out;
  QSet<pid_t> family{self};
  // Parents come and go in any order in the listing: grow the family until it stops growing.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
      if (!family.contains(it.key()) && family.contains(it->parent)) {
        family.insert(it.key());
        grew = true;
      }
  }
  // The kinds as read are kept apart from the corrected ones. Were they overwritten in place, a
  // zygote turned into content would hide itself from its own children, and the result would hang
  // on hash order.
  QHash<pid_t, EngineKind> named;
  for (pid_t pid : family) {
    if (!all.contains(pid)) continue;
    out.ticks.insert(pid, all.value(pid).ticks);
    // Our own process is set to other without reading its command line; processLoad counts it by
    // its id.
    named.insert(pid, pid == self ? EngineKind::other
                                  : engineKind(readSmall(QStringLiteral("/proc/%1/cmdline").arg(pid))));
  }
  for (auto it = named.constBegin(); it != named.constEnd(); ++it)
    out.kinds.insert(it.key(), forkedKind(it.value(), named.value(all.value(it.key()).parent, EngineKind::other)));
  return out;
}

std::optional<int> graphicsBusy() {
  for (const QString& card : QDir(QStringLiteral("/sys/class/drm")).entryList({QStringLiteral("card*")}, QDir::Dirs)) {
    const QByteArray text = readSmall(QStringLiteral("/sys/class/drm/%1/device/gpu_busy_percent").arg(card)).trimmed();
    bool ok = false;
    const int busy = text.toInt(&ok);
    // The first card that gives a number decides; cards without this file are passed over.
    if (ok) return busy;
  }
  return std::nullopt;
}

}  // namespace

QString processLoad(double seconds) {
  using Clock = std::chrono::steady_clock;
  const Sample before = sample();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, seconds)));
  const Sample after = sample();
  // Taken after the second sample, so the time spent reading /proc is part of the interval.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // At 100 ticks a second over 2 seconds one tick is 0.5%, so 60 ticks make 30%. The figure is
  // relative to one core, so busy threads can take it past 100. The lower bound keeps a zero
  // interval from dividing by zero.
  const double perTick = 100.0 / (double(sysconf(_SC_CLK_TCK)) * std::max(elapsed, 1e-3));
  const pid_t self = getpid();
  double application = 0, content = 0, gpu = 0;
  // Walks the second sample, so a process that ended in between adds nothing.
  for (auto it = after.ticks.constBegin(); it != after.ticks.constEnd(); ++it) {
    // A process born during the sample spent all its time in it.
    const double used = double(it.value() - before.ticks.value(it.key(), 0)) * perTick;
    // Zygotes and other helper processes enter none of the three sums.
    if (it.key() == self) application += used;
    else if (after.kinds.value(it.key()) == EngineKind::content) content += used;
    else if (after.kinds.value(it.key()) == EngineKind::gpu) gpu += used;
  }
  return loadLine(application, content, gpu, graphicsBusy());
}

}  // namespace pellavo::WebLayerLab
