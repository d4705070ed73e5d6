// Prints: frame lines written per second by the hand-built writer and by the
// general encoder, and the time the reader takes to open a one-hour log at
// 60 frames per second (216,000 frame lines).

#include "output/takes/Take.h"
#include "output/takes/TakeReader.h"
#include "support/JsonFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace pellavo;
using Clock = std::chrono::steady_clock;

static TakeFormat::Line sampleFrame(int i) {
  TakeFormat::Line l;
  l.k = QStringLiteral("frame");
  l.t = 1000.0 + i / 60.0;
  l.s = i / 600;
  TakeFormat::Bands b;
  b.level = 0.25f + float(i % 7) / 100;
  for (size_t k = 0; k < b.spectrum.size(); ++k) b.spectrum[k] = float(k * i % 97) / 97.0f;
  l.a = TakeFormat::audioArray(b);
  l.src = std::map<QString, std::array<int64_t, 2>>{{QStringLiteral("cam-1"), {0, int64_t(i) * 1500}},
                                                    {QStringLiteral("screen:1"), {0, int64_t(i) * 1500}}};
  return l;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int kLines = 216000;
  std::vector<TakeFormat::Line> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) lines.push_back(sampleFrame(i));

  QByteArray log;
  auto t0 = Clock::now();
  for (const auto& l : lines) {
    log += *Take::writeFrameLine(l);
    log += '\n';
  }
  const double hand = std::chrono::duration<double>(Clock::now() - t0).count();
  t0 = Clock::now();
  size_t generalBytes = 0;
  for (int i = 0; i < 20000; ++i) generalBytes += TakeFormat::encodeLine(lines[size_t(i)])->size();
  const double general = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("frame lines written (hand-built): %.0f lines/s\n", kLines / hand);
  std::printf("frame lines written (general encoder): %.0f lines/s (%zu bytes)\n", 20000 / general, generalBytes);

  QTemporaryDir dir;
  TakeFormat::Manifest m;
  m.created = m.wallStart = QDateTime::currentDateTimeUtc();
  (void)writeJsonFile(dir.filePath("take.json"), m.toJson());
  QFile f(dir.filePath("log.jsonl"));
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(log);
  f.close();
  std::printf("log: %d lines, %.1f MB, %d processors\n", kLines, log.size() / 1e6, TakeReader::availableProcessors());
  for (bool background : {false, true}) {
    t0 = Clock::now();
    auto reader = TakeReader::open(dir.path(), background);
    const double scanned = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!reader) return 1;
    const auto& frames = (*reader)->waitForFrames();
    const double all = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("reader (%s frames): scan %.0f ms, with frame pass %.0f ms, %zu frames, %d parts\n",
                background ? "background" : "inline", scanned * 1000, all * 1000, frames.size(), (*reader)->parts());
  }
  return 0;
}
