#pragma once
// Beside the studio on the newcomer's built scene: the ffmpeg tool doing the
// same job on the same layout (its pictures, its filter graph, its CPU
// measured as the studio's is), and the studio's own counts of its work, read
// from the work.tsv its bench folder holds.

#include "bench/BenchDesktop.h"
#include "support/WorkCounters.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pellavo::bench {

using WorkSums = std::map<QString, work::Reading>;

// The studio's sums as its bench folder holds them now; empty before the first writing.
inline WorkSums studioWork(const QString& benchFolder) {
  QFile file(benchFolder + QStringLiteral("/work.tsv"));
  WorkSums out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const work::Reading& r : work::parse(file.readAll())) out[r.name] = r;
  return out;
}

// The sums of a fresh writing: waits (a second at most, the writer's period)
// for the file to be written again, so the readings at both ends of a span
// are as fresh as each other.
inline WorkSums freshWork(const QString& benchFolder) {
  const WorkSums first = studioWork(benchFolder);
  const auto stamp = [](const WorkSums& w) {
    const auto it = w.find(QString::fromLatin1(work::kWrittenAt));
    return it == w.end() ? int64_t(-1) : it->second.ns;
  };
  for (int waited = 0; waited < 30; ++waited) {
    QThread::msleep(50);
    WorkSums now = studioWork(benchFolder);
    if (stamp(now) != stamp(first) && stamp(now) > 0) return now;
  }
  return first;
}

struct WorkShare {
  QString name;
  double perFrame = 0;  // runs per program frame
  double percent = 0;   // wall time as % of one core
};

// The parts that ran between two readings, largest time first: runs per
// program frame (composed or handed on) and their time as % of one core.
inline std::vector<WorkShare> workShares(const WorkSums& before, const WorkSums& after) {
  std::vector<WorkShare> out;
  const auto delta = [&](const QString& name, bool ns) {
    const auto a = after.find(name);
    if (a == after.end()) return int64_t(0);
    const auto b = before.find(name);
    const int64_t was = b == before.end() ? 0 : (ns ? b->second.ns : b->second.times);
    return (ns ? a->second.ns : a->second.times) - was;
  };
  const double span = double(delta(QString::fromLatin1(work::kWrittenAt), true)) / 1e9;
  const double frames = double(delta(QStringLiteral("program"), false) +
                               delta(QStringLiteral("program handed on unchanged"), false));
  if (span <= 0) return out;
  for (const auto& [name, reading] : after) {
    if (name == QLatin1String(work::kWrittenAt)) continue;
    const int64_t times = delta(name, false);
    if (times <= 0) continue;
    out.push_back({name, frames > 0 ? double(times) / frames : 0, 100 * double(delta(name, true)) / 1e9 / span});
  }
  std::sort(out.begin(), out.end(), [](const WorkShare& a, const WorkShare& b) { return a.percent > b.percent; });
  return out;
}

inline void printWork(const std::vector<WorkShare>& shares) {
  if (shares.empty()) {
    std::printf("  the studio's work: not written\n");
    return;
  }
  std::printf("  the studio's work (runs per program frame, wall time as %% of one core):");
  for (const WorkShare& s : shares) std::printf("\n    %-58s %6.2f /frame %6.1f %%", qPrintable(s.name), s.perFrame, s.percent);
  std::printf("\n");
}

// The built scene's layout in pixels of a 1920×1080 frame, top-left origin.
struct ToolLayout {
  QRect pattern, clip, tag;
};

inline QRect framePixels(const NRect& f) {
  return QRect(int(std::lround(f.x * 1920)), int(std::lround(f.y * 1080)), int(std::lround(f.w * 1920)),
               int(std::lround(f.h * 1080)));
}

// The pattern and the clip fill their 16:9 frames; the name tag is the union of its group's layers.
inline ToolLayout toolLayout(const StudioScene& built) {
  ToolLayout out;
  for (const Layer& layer : built.layers) {
    const QRect r = framePixels(layer.frame);
    if (layer.kind.is<LayerKind::Source>()) out.pattern = QRect(r.x(), r.y(), r.width() & ~1, (r.width() * 9 / 16) & ~1);
    if (layer.kind.is<LayerKind::Image>()) out.clip = QRect(r.x(), r.y(), r.width() & ~1, (r.width() * 9 / 16) & ~1);
    if (layer.group) out.tag = out.tag.isNull() ? r : out.tag.united(r);
  }
  out.tag.setWidth(out.tag.width() & ~1);
  out.tag.setHeight(out.tag.height() & ~1);
  return out;
}

// The still pictures the tool overlays, in `folder`: bg.png (the scene's
// gradient at 1920×1080) and tag.png (the name tag's plate, translucent).
inline bool makeToolPictures(const QString& folder, const ToolLayout& layout) {
  return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("gradients=s=1920x1080:c0=0x1a1f4d:c1=0x731a59:x0=0:y0=0:x1=1920:y1=1080:"
                                   "nb_colors=2"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), folder + QStringLiteral("/bg.png")}) &&
         runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=0xFF3B30@0.95:s=%1x%2,format=rgba")
                        .arg(layout.tag.width())
                        .arg(layout.tag.height()),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), folder + QStringLiteral("/tag.png")});
}

// The filter graph of the layout: the still pictures decoded once and held,
// a testsrc2 pattern drawn every frame, the clip (input `clipInput`) scaled
// into its frame; its output is [program], 1920×1080 at 30 fps. With a
// `source` size the pattern is drawn at that size, as a source the take
// records on its own, and also goes out whole as [source].
inline QString toolGraph(const QString& folder, const ToolLayout& l, int clipInput, QSize source = {}) {
  const QString pattern = source.isEmpty()
                              ? QStringLiteral("testsrc2=s=%1x%2:r=30[pattern];").arg(l.pattern.width()).arg(l.pattern.height())
                              : QStringLiteral("testsrc2=s=%1x%2:r=30,split[whole][source];[whole]scale=%3:%4[pattern];")
                                    .arg(source.width())
                                    .arg(source.height())
                                    .arg(l.pattern.width())
                                    .arg(l.pattern.height());
  return QStringLiteral(
             "movie=%1/bg.png,format=yuv420p,loop=loop=-1:size=1,setpts=N/30/TB[bg];"
             "%2%3"
             "[%4:v]scale=%5:%6,setpts=PTS-STARTPTS[clip];"
             "movie=%1/tag.png,format=yuva420p,loop=loop=-1:size=1,setpts=N/30/TB[tag];"
             "[bg][pattern]overlay=%7:%8[a];[a][clip]overlay=%9:%10[b];[b][tag]overlay=%11:%12,fps=30[program]")
      .arg(folder)
      .arg(pattern)
      .arg(QString())
      .arg(clipInput)
      .arg(l.clip.width())
      .arg(l.clip.height())
      .arg(l.pattern.x())
      .arg(l.pattern.y())
      .arg(l.clip.x())
      .arg(l.clip.y())
      .arg(l.tag.x())
      .arg(l.tag.y());
}

// Runs ffmpeg with `arguments` (which must end by themselves no sooner than
// settle + seconds) and gives its CPU as % of one core over `seconds` after
// `settle`; -1 when it did not run that long. It is stopped at the end.
inline double toolPercent(const QStringList& arguments, double settle, double seconds) {
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(QProcess::nullDevice());
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                    QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                            arguments);
  if (!ffmpeg.waitForStarted(10000)) return -1;
  const qint64 pid = ffmpeg.processId();
  double percent = -1;
  if (!ffmpeg.waitForFinished(int(settle * 1000))) {
    const double before = cpuSeconds(pid);
    if (!ffmpeg.waitForFinished(int(seconds * 1000))) percent = 100 * (cpuSeconds(pid) - before) / seconds;
  }
  if (ffmpeg.state() != QProcess::NotRunning) {
    ffmpeg.terminate();
    if (!ffmpeg.waitForFinished(10000)) ffmpeg.kill();
    ffmpeg.waitForFinished(5000);
  }
  return percent;
}

}  // namespace pellavo::bench
