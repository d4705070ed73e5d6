#include "shorts/making/tests/MakingFixtures.h"

#include "platform/media/tests/MediaTestFiles.h"

namespace pellavo::shorts::test {

bool makeMovingSquare(const QString& path, double seconds) {
  const QString d = QString::number(seconds);
  return mediatest::runTool(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=320x180:r=30:d=" + d, "-f",
                             "lavfi", "-i", "color=c=white:s=32x32:r=30:d=" + d, "-filter_complex",
                             "[0][1]overlay=x='20+t*80':y=100:shortest=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                             "-g", "15", path})
      .has_value();
}

bool makeFaceVideo(const QString& path, double seconds) {
  return mediatest::runTool(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-y", "-loop", "1", "-framerate", "30", "-i",
                             QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"), "-t", QString::number(seconds),
                             "-vf", "scale=300:300,pad=640:360:320:30:color=gray", "-c:v", "libx264", "-pix_fmt",
                             "yuv420p", "-r", "30", "-g", "15", path})
      .has_value();
}

}  // namespace pellavo::shorts::test
