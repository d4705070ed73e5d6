/*
 * Checks TakeVisualTracks on temporary take folders, one holding a short clip that ffmpeg makes as
 * program.mp4, one left empty. The track file is read back through VisualTrack::fromJson, and
 * needsScan is asked around the scans. The steps of the first test build on each other: the first
 * track parsed is the reference for the remade ones.
 */
#include "vision/visualtrack/TakeVisualTracks.h"

#include "vision/visualtrack/VisualTrack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellavo {
namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(TakeVisualTracks, ATakeGetsItsTrackOnceAndAStaleOrBrokenOneIsRemade) {
  QTemporaryDir take;
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=640x360:r=25:d=3"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QDir(take.path()).filePath(QStringLiteral("program.mp4"))});
  ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0);
  const QString file = TakeVisualTracks::trackFile(take.path());
  EXPECT_TRUE(TakeVisualTracks::needsScan(take.path()));

  TakeVisualTracks tracks;
  ASSERT_TRUE(tracks.scanNow(take.path()));
  const auto track = VisualTrack::fromJson(readAll(file));
  ASSERT_TRUE(track);
  EXPECT_EQ(track->v, 2);
  // Three seconds at 25 fps hold 75 pictures, but the track has one frame a second.
  EXPECT_EQ(track->frames.size(), 3u);
  EXPECT_FALSE(TakeVisualTracks::needsScan(take.path()));

  // The first is not valid JSON; the second is, but has v 1 where a fresh scan gives 2.
  const QByteArray stale[] = {"{broken", R"({"v":1,"frames":[],"cuts":[],"texts":[]})"};
  for (const QByteArray& bytes : stale) {
    writeAll(file, bytes);
    EXPECT_TRUE(TakeVisualTracks::needsScan(take.path())) << bytes.toStdString();
    ASSERT_TRUE(tracks.scanNow(take.path()));
    // A file that still could not be parsed would give an empty optional, which never equals the
    // filled one.
    EXPECT_EQ(VisualTrack::fromJson(readAll(file)), track);
  }
}

TEST(TakeVisualTracks, ATakeWithoutARecordingGetsNoFile) {
  QTemporaryDir take;
  TakeVisualTracks tracks;
  EXPECT_FALSE(tracks.scanNow(take.path()));
  EXPECT_FALSE(QFileInfo::exists(TakeVisualTracks::trackFile(take.path())));
}

}  // namespace
}  // namespace pellavo
