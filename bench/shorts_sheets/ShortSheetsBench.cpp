// Seconds to write the contact sheets of one REVIEW pass: twenty candidate
// shorts of two parts each (six frames a sheet, 120 frames in all) from one
// 1080p recording of ten minutes with a keyframe every two seconds, made by
// the ffmpeg tool. The review waits for these before its calls start.
//
//   shorts_sheets_bench [--runs N] [--keep FOLDER]

#include "shorts/passes/ShortPasses.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/BenchFigures.h"

using namespace pellavo::shorts;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int runs = 3;
  QString keep;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--keep") == 0) keep = QString::fromLocal8Bit(argv[i + 1]);
  }
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("program.mp4"));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc2=s=1920x1080:r=30:d=600"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
                QStringLiteral("60"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video});
  if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg could not make the recording\n");
    return 1;
  }
  const FrameSource source{{{0, 600, 0, 1, video}}};
  std::vector<std::vector<ShortSheets::Tile>> plans;
  for (int k = 0; k < 20; ++k) {
    const double at = 10 + 28.0 * k;
    plans.push_back(ShortSheets::plan({{at, at + 12}, {at + 15, at + 25}}, std::nullopt));
  }
  std::vector<double> ms;
  int written = 0;
  for (int r = 0; r < runs; ++r) {
    const QString folder = keep.isEmpty() ? dir.filePath(QStringLiteral("kare-%1").arg(r)) : keep;
    const auto start = std::chrono::steady_clock::now();
    const auto files = ShortSheets::write(source, plans, folder);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    written = int(std::count_if(files.begin(), files.end(), [](const auto& f) { return f.has_value(); }));
  }
  printFigures("ShortSheets.write, 20 sheets from one 1080p file", ms);
  std::printf("sheets written: %d of 20; reference: under 10 s on 8 cores\n", written);
  return written == 20 ? 0 : 1;
}
