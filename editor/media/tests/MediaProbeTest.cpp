// The probe on files made by the ffmpeg tool, and a crafted playlist that must
// never reach the network.

#include "editor/media/MediaProbe.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using mediatest::runTool;

bool ffmpeg(const QStringList& args) {
  return runTool("ffmpeg", QStringList{"-v", "error", "-y"} + args).has_value();
}

TEST(MediaProbe, ReadsVideosSoundPicturesAndRefusesOtherFiles) {
  QTemporaryDir dir;
  const QString video = dir.filePath("klip.mp4"), phone = dir.filePath("telefon.mp4"), sound = dir.filePath("ses.m4a"),
                png = dir.filePath("resim.png"), jpeg = dir.filePath("foto.jpg"), fake = dir.filePath("metin.mp4"),
                tiny = dir.filePath("kisa.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(video, 2, 320, 240, 25));
  // A phone's upright recording: the pictures lie on their side with a quarter-turn display matrix.
  ASSERT_TRUE(ffmpeg({"-i", video, "-c", "copy", "-metadata:s:v:0", "rotate=90", phone}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1.5", "-c:a", "aac", sound}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.04", "-c:v", "libx264", tiny}));
  QImage(40, 30, QImage::Format_RGB32).save(png);
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=size=40x30", "-frames:v", "1", jpeg}));
  // EXIF orientation 6 written into the JPEG's APP1 block.
  {
    QFile f(jpeg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008000101120003000000010006000000000000");
    QByteArray app1 = QByteArray("Exif") + QByteArray(2, '\0') + tiff;
    const int length = int(app1.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
    bytes.insert(2, segment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QFile text(fake);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("bu bir video değil\n");
  text.close();

  const auto v = probeMedia(video);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->width, 320);
  EXPECT_EQ(v->height, 240);
  EXPECT_DOUBLE_EQ(v->fps, 25);
  EXPECT_NEAR(v->duration, 2, 0.1);
  EXPECT_TRUE(v->hasVideo);
  EXPECT_FALSE(v->image);
  EXPECT_FALSE(v->transform);
  EXPECT_EQ(v->name, "klip");

  const auto p = probeMedia(phone);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 240);
  EXPECT_EQ(p->height, 320);
  ASSERT_TRUE(p->transform);
  EXPECT_EQ(p->transform->size(), 6u);

  const auto s = probeMedia(sound);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->hasVideo);
  EXPECT_TRUE(s->hasAudio);
  EXPECT_EQ(s->width, 0);
  EXPECT_FALSE(s->image);

  const auto i = probeMedia(png);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->image, true);
  EXPECT_EQ(i->width, 40);
  EXPECT_DOUBLE_EQ(i->duration, 3600);
  const auto j = probeMedia(jpeg);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->width, 30);
  EXPECT_EQ(j->height, 40);

  EXPECT_FALSE(probeMedia(fake));
  EXPECT_FALSE(probeMedia(tiny));
  EXPECT_FALSE(probeMedia(dir.filePath("yok.mp4")));

  // All at once, in the order asked.
  const auto all = probeAllMedia({sound, fake, video, png}).result();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->path, sound);
  EXPECT_FALSE(all[1]);
  EXPECT_EQ(all[2]->path, video);
  EXPECT_EQ(all[3]->path, png);
  const auto one = probeMediaInBackground(video).result();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 320);
}

// Each sample table of an MP4 damaged as a broken writer leaves it is found
// when the file is imported, with the reason, not later when it is played or
// exported; the whole file it was copied from reads.
TEST(MediaProbe, DamagedSampleTablesAreFoundAtImport) {
  QTemporaryDir dir;
  const QString whole = dir.filePath("tam.mp4");
  // B-frames for a composition table, sound for the samples between pictures.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-pix_fmt",
                      "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart", whole}));
  ASSERT_TRUE(readMedia(whole).ok()) << readMedia(whole).failure().message.toStdString();
  const struct {
    const char* table;
    const char* code;
  } cases[] = {{"stts", "damaged-times"},   {"stsz", "incomplete"},     {"stco", "incomplete"},
               {"stsc", "damaged-tables"},  {"stss", "damaged-tables"}, {"ctts", "damaged-tables"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const QString damaged = dir.filePath(QStringLiteral("bozuk-%1.mp4").arg(c.table));
    ASSERT_TRUE(mediatest::damageVideoTable(whole, damaged, c.table));
    const auto read = readMedia(damaged);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().code, c.code);
    EXPECT_FALSE(read.failure().message.isEmpty());
  }
  // A sample of 1 GiB and more: the demuxer stops indexing at it and reads
  // the file as if it ended there, half of it unseen.
  for (const uint32_t size : {0x40000000u, 0x7FFFFFF0u}) {
    SCOPED_TRACE(size);
    const QString damaged = dir.filePath(QStringLiteral("buyuk-%1.mp4").arg(size));
    ASSERT_TRUE(mediatest::setVideoSampleSize(whole, damaged, size));
    const auto read = readMedia(damaged);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().code, "damaged-tables");
  }
}

TEST(MediaProbe, APlaylistNamingTheNetworkIsRefusedWithoutAConnection) {
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  QTemporaryDir dir;
  const QString crafted = dir.filePath("liste.mp4");
  QFile f(crafted);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:%1/a.ts\n#EXT-X-ENDLIST\n")
              .arg(listener.serverPort())
              .toUtf8());
  f.close();
  EXPECT_FALSE(probeMedia(crafted));
  EXPECT_FALSE(listener.waitForNewConnection(300));
}

}  // namespace
}  // namespace pellavo
