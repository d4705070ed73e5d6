// Prints the seconds the editor takes to export an 11 s 1080p30 edit of two
// clips joined by a 1 s dissolve (H.264 at the export's own rate, preset
// veryfast), and the seconds the ffmpeg tool takes for the same cut (trim +
// xfade + libx264, same preset and rate), in interleaved rounds (the side that
// goes first alternates) with the load average. Reference: ours at most 0.95
// times the tool's.
//
//   editor_export_bench [preset [rounds]]   (the tool's preset, veryfast by default as ours; 3 rounds)

#include "editor/render/testing/DrawnEditor.h"
#include "editor/export/EditorExport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace pellavo;
using BenchClock = std::chrono::steady_clock;

namespace {

bool tool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double secondsSince(BenchClock::time_point t0) {
  return std::chrono::duration<double>(BenchClock::now() - t0).count();
}

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  const QString a = dir.filePath("a.mp4"), b = dir.filePath("b.mp4");
  std::printf("making two 7 s 1080p30 sources…\n");
  std::fflush(stdout);
  for (const QString& path : {a, b}) {
    if (!tool({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=7", "-c:v", "libx264", "-preset",
               "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", "-colorspace", "bt709", "-color_primaries", "bt709",
               "-color_trc", "bt709", path})) {
      std::fprintf(stderr, "the ffmpeg tool could not make the sources\n");
      return 1;
    }
  }
  auto snap = std::make_shared<EditorSnapshot>();
  snap->renderer = &drawn.renderer;
  snap->folder = dir.path();
  auto item = [](const QString& path) {
    return EditorEdit::MediaItem{QUuid::createUuid(), path, QStringLiteral("klip"), 7, 1920, 1080, 30, true, false,
                                 std::nullopt, std::nullopt};
  };
  const auto ia = item(a), ib = item(b);
  snap->media = {ia, ib};
  EditorSnapshot::Clip ca, cb;
  ca.id = QUuid::createUuid();
  ca.media = ia.id;
  ca.ds = 0, ca.de = 6, ca.a = 0, ca.b = 6;
  cb.id = QUuid::createUuid();
  cb.media = ib.id;
  cb.ds = 6, cb.de = 11, cb.a = 1, cb.b = 6;
  cb.transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
  snap->clips = {ca, cb};
  snap->duration = snap->storyEnd = 11;
  snap->fps = 30;

  const QString ours = dir.filePath("bizim.mp4");
  const char* preset = argc > 1 ? argv[1] : "veryfast";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  auto runOurs = [&]() -> double {
    QFile::remove(ours);
    ExportJob job(nullptr, snap, ours, QSize(1920, 1080), ExportJob::Codec::h264, 30);
    bool ok = false;
    QString message;
    const auto t0 = BenchClock::now();
    EditorExport::run(job, [&](bool done, const std::optional<QString>& text) {
      ok = done;
      message = text.value_or(QString());
    });
    const double seconds = secondsSince(t0);
    if (!ok) std::fprintf(stderr, "export failed: %s\n", qPrintable(message));
    return ok ? seconds : -1;
  };

  // The same cut by the tool: the first clip with half a second of lead-out,
  // the second from half a second before its in point, faded over 1 s.
  const int64_t rate = EditorExport::bitRate(ExportJob::Codec::h264, QSize(1920, 1080), 30);
  const QString kbps = QString::number(rate / 1000);
  auto runTheirs = [&]() -> double {
    const auto t0 = BenchClock::now();
    const bool ok =
        tool({"-i", a, "-i", b, "-filter_complex",
              "[0:v]trim=0:6.5,setpts=PTS-STARTPTS[a];[1:v]trim=0.5:6,setpts=PTS-STARTPTS[b];"
              "[a][b]xfade=transition=fade:duration=1:offset=5.5,format=yuv420p[v]",
              "-map", "[v]", "-c:v", "libx264", "-preset", preset, "-b:v", kbps + "k", "-maxrate",
              QString::number(rate * 3 / 2000) + "k", "-bufsize", QString::number(rate * 2 / 1000) + "k", "-g", "60",
              dir.filePath("arac.mp4")});
    const double seconds = secondsSince(t0);
    if (!ok) std::fprintf(stderr, "the ffmpeg tool failed\n");
    return ok ? seconds : -1;
  };

  std::vector<double> mine, theirs, ratios;
  for (int round = 1; round <= rounds; ++round) {
    const QString load = loadAverage();
    double m = 0, t = 0;
    if (round % 2) {
      m = runOurs();
      t = runTheirs();
    } else {
      t = runTheirs();
      m = runOurs();
    }
    if (m < 0 || t < 0) return 1;
    mine.push_back(m);
    theirs.push_back(t);
    ratios.push_back(m / t);
    std::printf("round %d (%s first, load %s): editor export %.2f s; ffmpeg tool %.2f s; ratio %.2f\n", round,
                round % 2 ? "ours" : "tool", qPrintable(load), m, t, m / t);
    std::fflush(stdout);
  }
  std::printf("median: editor export %.2f s; ffmpeg tool %.2f s; median ratio %.2f, range %.2f–%.2f "
              "(reference: at most 0.95); load after %s\n",
              median(mine), median(theirs), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), qPrintable(loadAverage()));
  return 0;
}
