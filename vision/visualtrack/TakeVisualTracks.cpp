/*
 * Scans a take's recording on a serial queue and saves the result beside it. A take whose saved
 * track can still be used is skipped, so asking twice costs one read of the file. The stop flag is
 * shared with the running scan, which gives up without writing, and the take then still counts as
 * unscanned.
 */
#include "vision/visualtrack/TakeVisualTracks.h"

#include "vision/visualtrack/VisualTrack.h"

#include "platform/HeapPolicy.h"
#include "platform/SerialQueue.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace pellavo {

TakeVisualTracks::TakeVisualTracks() : queue_(std::make_unique<SerialQueue>("visualtrack-takes")) {}

TakeVisualTracks::~TakeVisualTracks() {
  // Set before the queue goes, so that the running scan gives up and waiting jobs skip theirs. The
  // jobs use this object, so they must be finished before its members are gone.
  stopping_ = true;
  queue_.reset();
}

QString TakeVisualTracks::trackFile(const QString& takeFolder) {
  return QDir(takeFolder).filePath(QStringLiteral("visual.json"));
}

bool TakeVisualTracks::needsScan(const QString& takeFolder) {
  QFile f(trackFile(takeFolder));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const auto track = VisualTrack::fromJson(f.readAll());
  // A track that does not parse is replaced just like an outdated one; a version above 2 is
  // accepted.
  return !track || track->v < 2;
}

void TakeVisualTracks::scanTake(const QString& takeFolder) {
  queue_->async([this, takeFolder] {
    if (!stopping_) scanNow(takeFolder);
    // The scan is a take's last work: what the take and its scan freed goes back now.
    returnFreedMemory();
  });
}

bool TakeVisualTracks::scanNow(const QString& takeFolder) {
  if (!needsScan(takeFolder)) return true;
  const QString name = QFileInfo(takeFolder).fileName();
  const QString program = QDir(takeFolder).filePath(QStringLiteral("program.mp4"));
  logLine(QStringLiteral("[görsel iz] taranıyor: ") + name);
  std::atomic<int> lastTenth{0};
  const auto track = VisualTrack::scan(
      program, std::nullopt,
      [&lastTenth, name](double p) {
        // Called from every stretch's thread; every tenth is enough for the log.
        const int tenth = static_cast<int>(std::floor(p * 10));
        int seen = lastTenth.load();
        // Threads race to report a tenth and the one whose exchange succeeds logs it. With 2
        // stored and p = 0.37, one thread stores 3 and logs 30; another at 3 then reloads 3 and
        // leaves the loop.
        while (tenth > seen && tenth < 10) {
          if (!lastTenth.compare_exchange_weak(seen, tenth)) continue;
          logLine(QStringLiteral("[görsel iz] %1 · %%2").arg(name).arg(tenth * 10));
          break;
        }
      },
      &stopping_);
  // A cancelled scan ends here too.
  if (!track) {
    logLine(QStringLiteral("[görsel iz] taranamadı: ") + name);
    return false;
  }
  // QSaveFile replaces the target only on commit, so a failed write leaves no half-written track
  // to be read later.
  QSaveFile out(trackFile(takeFolder));
  if (!out.open(QIODevice::WriteOnly) || out.write(track->toJson()) < 0 || !out.commit()) {
    logLine(QStringLiteral("[görsel iz] yazılamadı: ") + name + QStringLiteral(" · ") + out.errorString());
    return false;
  }
  logLine(QStringLiteral("[görsel iz] bitti: %1 · %2 an, %3 kesme, %4 yazı")
              .arg(name)
              .arg(track->frames.size())
              .arg(track->cuts.size())
              .arg(track->texts.size()));
  return true;
}

}  // namespace pellavo
