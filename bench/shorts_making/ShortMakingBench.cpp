// Seconds to write a 45-second project short with its analysis: three
// 15-second pieces of a 1080p, 30 fps video (a face beside a moving square)
// read at four pictures a second for the face track, the motion and the seats.
// Target: under 15 s on 8 cores.
//
//   shorts_making_bench [--runs N]

#include "platform/media/tests/MediaTestFiles.h"
#include "shorts/making/ShortWriters.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/BenchFigures.h"

using namespace pellavo;
using namespace pellavo::shorts;

// Encodes the source video once, then writes the same short again for each run and times only the
// write. Each result is read back afterwards to show how much analysis it holds.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  QTemporaryDir dir;
  const QString video = dir.filePath("kayit.mp4");
  // The portrait covers x from 1100 to 1820. The square's left edge runs from 100 to just under
  // 800 and starts over every 3.5 s, so its right edge stays below 960 and it never covers the
  // face.
  const auto made = mediatest::runTool(
      QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-loop", "1", "-framerate", "30", "-i", QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"),
       "-f", "lavfi", "-i", "color=c=white:s=160x160:r=30:d=60", "-filter_complex",
       "[0]scale=720:720,pad=1920:1080:1100:200:color=gray[bg];[bg][1]overlay=x='100+mod(t*200,700)':y=700:shortest=1",
       "-t", "60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60", video},
      nullptr, 300000);
  if (!made) {
    std::printf("ffmpeg could not make the 1080p test video\n");
    return 1;
  }
  // The item is described by hand, so its length and size must match what the ffmpeg call above
  // produces.
  EditorEdit::MediaItem item;
  item.id = QUuid::createUuid();
  item.path = video;
  item.name = "kayit";
  item.duration = 60;
  item.width = 1920;
  item.height = 1080;
  item.hasVideo = true;
  ProjectShort request;
  request.recordingFolder = dir.path();
  // Three pieces of 15 s give the 45 s, with gaps of 3 s and 5 s between them in the source.
  request.pieces = {{item, 2, 17, std::nullopt}, {item, 20, 35, std::nullopt}, {item, 40, 55, std::nullopt}};
  request.candidate.title = "Ölçüm";
  // The candidate spans the source from the first piece to the last, 53 s with the gaps included.
  request.candidate.start = 2;
  request.candidate.end = 55;
  // The words run on through the gaps too, about 133 in all, so some lie outside every piece.
  for (double t = 2; t < 55; t += 0.4) {
    SilenceCut::Span w;
    w.start = t;
    w.end = t + 0.3;
    w.text = QStringLiteral("söz");
    request.words.push_back(w);
  }
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    request.number = run + 1;
    const auto start = std::chrono::steady_clock::now();
    const auto folder = writeProject(request);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!folder) {
      std::printf("the short was not written\n");
      return 1;
    }
    ms.push_back(took);
    const auto info = ShortInfo::list(dir.path());
    size_t faces = 0, activity = 0;
    // Shorts of earlier runs lie under the same recording folder, so the one just written is
    // picked out by its folder. The counts are only printed: zero does not fail the bench.
    for (const ListedShort& s : info)
      if (s.url == *folder) {
        for (const auto& track : s.info.faceKeys) faces += track.size();
        if (s.info.activity)
          for (const auto& points : *s.info.activity) activity += points.size();
      }
    std::printf("run %d: %.2f s (%zu face keys, %zu activity points)\n", run + 1, took / 1000, faces, activity);
  }
  printFigures("45 s project short with analysis", ms);
  return 0;
}
