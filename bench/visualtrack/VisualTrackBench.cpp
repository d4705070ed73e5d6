// How fast a recording is scanned into its visual track: a ten-minute 1080p
// file of five two-minute scenes with hard cuts between them (a face, a
// moving test pattern with text, a page of text, the face again, the pattern
// again). Real time is the file's length: a scan must finish sooner for the
// track to be ready before the next take of the same length.
//
//   visualtrack_bench [--file F] [--step S]   (run under taskset to choose the cores)

#include "vision/visualtrack/VisualTrack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace pellavo;

namespace {

constexpr double kLength = 600;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Made under another name and renamed, so an interrupted run leaves no file
// that a later run would take for the whole one.
QString makeRecording() {
  const QDir cache(QStringLiteral(PELLAVO_BENCH_CACHE));
  if (!cache.exists() && !QDir().mkpath(cache.path())) return {};
  const QString out = cache.filePath(QStringLiteral("visualtrack-10min-1080p.mp4"));
  if (QFile::exists(out)) return out;
  const QString page = cache.filePath(QStringLiteral("visualtrack-page.txt"));
  QFile text(page);
  if (!text.open(QIODevice::WriteOnly)) return {};
  text.write("Güneş Işığı Şirketi\nÇalışma Özeti 2026\nYıllık Toplantı Gündemi\n"
             "1. Bütçe ve harcamalar\n2. Yeni ürün takvimi\n3. Soru ve cevaplar\n");
  text.close();
  const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const QString scene = QStringLiteral(",scale=1920:1080,setsar=1,fps=30,format=yuv420p");
  const QString filter =
      QStringLiteral(
          "[0:v]null%1[a];"
          "[1:v]drawtext=fontfile=%2:text='Canlı yayın %{pts\\:hms}':fontsize=72:fontcolor=white:"
          "box=1:boxcolor=black@0.6:x=(w-tw)*mod(t\\,20)/20:y=h-160%1[b];"
          "[2:v]drawtext=fontfile=%2:textfile=%3:fontsize=64:fontcolor=black:x=120:y=140:line_spacing=36%1[c];"
          "[3:v]null%1[d];"
          "[4:v]drawtext=fontfile=%2:text='Soru cevap %{pts\\:hms}':fontsize=72:fontcolor=white:"
          "box=1:boxcolor=black@0.6:x=80:y=(h-th)*mod(t\\,15)/15%1[e];"
          "[a][b][c][d][e]concat=n=5:v=1[v]")
          .arg(scene, font, page);
  const QString still = QStringLiteral(PELLAVO_BENCH_RESOURCES "/labs/standin-1.jpg");
  const QString part = QStringLiteral("120");
  const QStringList args = {
      "-v", "error", "-y",
      "-loop", "1", "-framerate", "30", "-t", part, "-i", still,
      "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + part,
      "-f", "lavfi", "-i", "color=white:s=1920x1080:r=30:d=" + part,
      "-loop", "1", "-framerate", "30", "-t", part, "-i", still,
      "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + part,
      "-filter_complex", filter, "-map", "[v]",
      // The studio's own recordings put a key picture every two seconds.
      "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-f", "mp4", out + ".part"};
  std::printf("making the recording (once): %s\n", qPrintable(out));
  std::fflush(stdout);
  QProcess ff;
  ff.setProcessChannelMode(QProcess::ForwardedChannels);
  ff.start(QStringLiteral("ffmpeg"), args);
  if (!ff.waitForFinished(-1) || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0) return {};
  if (!QFile::rename(out + ".part", out)) return {};
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QString file;
  std::optional<double> step;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--file") == 0) file = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--step") == 0) step = std::atof(argv[i + 1]);
  }
  if (file.isEmpty()) file = makeRecording();
  if (file.isEmpty()) return std::fprintf(stderr, "could not make the recording (is ffmpeg installed?)\n"), 1;

  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  std::printf("cores: %d\n", CPU_COUNT(&cores));

  std::atomic<int> reports{0};
  const double cpu0 = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto track = VisualTrack::scan(file, step, [&](double) { ++reports; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuSeconds() - cpu0;
  if (!track) return std::fprintf(stderr, "the scan answered nothing\n"), 1;

  std::printf("scan of %s\n", qPrintable(file));
  std::printf("moments %zu, cuts %zu, readings %zu, progress reports %d\n", track->frames.size(), track->cuts.size(),
              track->texts.size(), reports.load());
  std::printf("wall %.1f s, cpu %.1f s, %.1f ms a moment\n", wall, cpu,
              track->frames.empty() ? 0.0 : 1000.0 * wall / static_cast<double>(track->frames.size()));
  std::printf("real time %.0f s: the scan runs at %.2f× real time (%s)\n", kLength, kLength / wall,
              wall < kLength ? "faster than real time" : "SLOWER than real time");
  return 0;
}
