#pragma once
// Transport streams made by the ffmpeg tool, read back through our demuxer,
// and a capture of what is logged.

#include "platform/media/tests/MediaTestFiles.h"
#include "sources/feeds/TSDemuxer.h"
#include "test/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace pellavo::feedtest {

struct AccessUnit {
  QByteArray bytes;
  std::optional<int64_t> pts;
  FeedCodec codec;
};

// `encoder` is "libx264" or "libx265"; one key frame every `gop` pictures.
inline QByteArray makeStream(const QString& encoder, int width, int height, int frames, int gop = 30) {
  QTemporaryDir dir;
  const QString path = dir.filePath("feed.ts");
  QStringList args{"-v", "error", "-f", "lavfi", "-i",
                   QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(width).arg(height), "-frames:v",
                   QString::number(frames), "-c:v", encoder, "-g", QString::number(gop), "-pix_fmt", "yuv420p"};
  if (encoder == "libx265") args << "-x265-params" << "log-level=error";
  args << "-f" << "mpegts" << "-y" << path;
  if (!mediatest::runTool("ffmpeg", args)) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Every access unit of the stream; the last one too, which a live demuxer
// only hands on when another begins (a null PES is appended for it).
inline std::vector<AccessUnit> accessUnits(const QByteArray& ts) {
  std::vector<AccessUnit> units;
  TSDemuxer demuxer;
  demuxer.onVideo = [&](const QByteArray& b, std::optional<int64_t> pts, FeedCodec c) { units.push_back({b, pts, c}); };
  demuxer.feed(ts);
  if (demuxer.videoPID()) {
    QByteArray p(188, char(0xFF));
    const char header[] = {0x47, char(0x40 | (*demuxer.videoPID() >> 8)), char(*demuxer.videoPID() & 0xFF), 0x10,
                           0, 0, 1, char(0xE0), 0, 0, char(0x80), 0, 0};
    std::copy(std::begin(header), std::end(header), p.begin());
    demuxer.feed(p);
  }
  return units;
}

using test::LogCapture;

}  // namespace pellavo::feedtest
