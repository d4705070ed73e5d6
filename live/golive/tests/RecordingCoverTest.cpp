/*
 * Checks where a recording is placed, how many hours of recording the free space allows, and how a
 * cover picture is made and kept. The folder tests use real files and permission bits in the
 * fixture's directory, so a choice fails the way it would on a user's disk. The cover tests
 * replace the center's picture source, media clock and cover folder with functions over the
 * fixture's own members. A test therefore changes a member first and then calls
 * coverFromProgram(), which sees the new value. Failures are judged by what stays as it was: the
 * chosen folder, the old cover path and the files on disk.
 */
#include "live/golive/LiveFormatting.h"
#include "live/golive/tests/GoLiveFixture.h"
#include "engine/recording/RecordCenter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellavo;
using namespace Qt::Literals::StringLiterals;

namespace {

class RecordingTest : public test::GoLiveFixture {};

// Walks through no choice, a usable choice and unusable ones, then the numbering of names. An
// unusable folder moves the recording to the default folder and raises a notice, but the stored
// choice stays.
TEST_F(RecordingTest, FolderRules) {
  LiveCenter& c = center();
  const QString fallback = c.defaultRecordFolder();
  EXPECT_TRUE(fallback.endsWith(u"/Pellavo"_s));

  // No choice: the default folder, made on first use, no notice.
  const QString first = c.recordingFilePath();
  EXPECT_EQ(QFileInfo(first).absolutePath(), fallback);
  EXPECT_TRUE(QFileInfo(fallback).isDir());
  EXPECT_FALSE(c.recordNotice());
  EXPECT_TRUE(QFileInfo(first).fileName().endsWith(u".mp4"_s));
  EXPECT_FALSE(QFileInfo::exists(first)) << "only named, not made";

  const QString chosen = dir.filePath(u"kayıtlar"_s);
  ASSERT_TRUE(QDir().mkpath(chosen));
  const QString file = dir.filePath(u"dosya"_s);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString readOnly = dir.filePath(u"salt-okunur"_s);
  ASSERT_TRUE(QDir().mkpath(readOnly));
  ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
  // Root can write into a directory with mode 0555, so the read-only case would count as usable
  // there and is left out.
  const bool rootIgnoresModes = geteuid() == 0;

  struct Case {
    QString folder;
    bool usable;
  };
  // One folder that works, one path that does not exist, and one path that is an ordinary file.
  std::vector<Case> cases = {{chosen, true}, {dir.filePath(u"çıkarılmış-disk"_s), false}, {file, false}};
  if (!rootIgnoresModes) cases.push_back({readOnly, false});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.folder.toStdString());
    c.setRecordFolder(k.folder);
    const QString path = c.recordingFilePath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), k.usable ? k.folder : fallback);
    EXPECT_EQ(c.recordNotice().has_value(), !k.usable);
    if (!k.usable) { EXPECT_TRUE(c.recordNotice()->contains(QFileInfo(k.folder).fileName())); }
    EXPECT_EQ(c.recordFolder(), k.folder) << "the choice is kept for when the folder is back";
    EXPECT_EQ(details().value(u"recordFolder"_s).toString(), k.folder);
  }
  // Asking for a path must not create the missing chosen folder, otherwise an unplugged disk would
  // be replaced by a plain directory of the same name.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"çıkarılmış-disk"_s)));
  EXPECT_TRUE(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the probe leaves nothing behind";
  chmod(QFile::encodeName(readOnly).constData(), 0755);

  // Same minute: (2), then (3).
  c.setRecordFolder(chosen);
  const QString a = c.recordingFilePath();
  // Opening for writing creates an empty file, and the temporary closes it at once. The file's
  // existence is what makes the next call pick another name.
  QFile(a).open(QIODevice::WriteOnly);
  const QString b = c.recordingFilePath();
  EXPECT_TRUE(b.endsWith(u" (2).mp4"_s)) << b.toStdString();
  QFile(b).open(QIODevice::WriteOnly);
  const QString third = c.recordingFilePath();
  // If the minute turns before this call, the third name starts afresh and no longer begins with
  // the first one's base name, so the number is not checked then.
  if (QFileInfo(third).completeBaseName().startsWith(QFileInfo(a).completeBaseName())) {
    EXPECT_TRUE(third.endsWith(u" (3).mp4"_s)) << third.toStdString();
  }
}

// The hours stay empty until a destination is enabled, since there is no rendition whose rate
// could be used; the free bytes are reported either way.
TEST_F(RecordingTest, SpaceHoursFromTheFirstRendition) {
  LiveCenter& c = center();
  c.setRecordFolder(dir.filePath(u"henüz-yok"_s));
  auto space = c.recordingSpace();
  ASSERT_TRUE(space) << "measured on the parent's volume";
  EXPECT_GT(space->freeBytes, 0);
  EXPECT_FALSE(space->hours) << "nothing enabled";
  saveOutputResolution(*defaults, OutputResolution::hd);
  resetOutputRateForTesting();
  OutputRate::set(30);
  c.setFormat(OutputFormat::wide);
  c.destinations().account(Platform::kick).setEnabled(true);
  space = c.recordingSpace();
  ASSERT_TRUE(space && space->hours);
  // Free bytes become bits, are divided by 6,192,000 bits per second and then by 3600. With 100 GB
  // free that is 8e11 / 6,192,000 = about 129,199 seconds, or 35.9 hours. Both figures come from
  // the same result, so other disk activity cannot upset the tight tolerance.
  EXPECT_NEAR(*space->hours, space->freeBytes * 8.0 / 6'192'000.0 / 3600.0, 1e-6);
}

// ---- The cover ----

QImage checkerboard(int w, int h) {
  // Not squares but two bands: red in the top half, blue below. With an odd height the middle row
  // is blue, so 9 rows give 4 red and 5 blue.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, y < h / 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 200));
  return image;
}

TEST(CoverImage, CoversAndCropsTo1280By720) {
  QTemporaryDir dir;
  // A square loses rows, 16×9 is only enlarged, by 80, and 5000×400 loses columns: scaled by 1.8
  // it is 9000×720.
  for (const QSize size : {QSize(1000, 1000), QSize(16, 9), QSize(5000, 400)}) {
    const QString path = dir.filePath(u"p%1x%2.png"_s.arg(size.width()).arg(size.height()));
    ASSERT_TRUE(checkerboard(size.width(), size.height()).save(path));
    const auto jpeg = loadCoverImage(path);
    ASSERT_TRUE(jpeg);
    QImage cover;
    ASSERT_TRUE(cover.loadFromData(*jpeg, "JPEG"));
    EXPECT_EQ(cover.size(), QSize(1280, 720)) << size.width() << "x" << size.height();
  }
  // 1000×1000 scaled by 1.28 and cut to its middle 720 rows: red above, blue below.
  const auto jpeg = loadCoverImage(dir.filePath(u"p1000x1000.png"_s));
  QImage cover;
  ASSERT_TRUE(cover.loadFromData(*jpeg, "JPEG"));
  // Row 100 of the cover is row 380 of the scaled picture, after the 280 rows cut from the top,
  // and so about row 297 of the source, in the red half. Row 620 comes from about row 703, in the
  // blue half. The limit of 150 against a painted 200 leaves room for JPEG loss.
  EXPECT_GT(qRed(cover.pixel(640, 100)), 150);
  EXPECT_GT(qBlue(cover.pixel(640, 620)), 150);
  EXPECT_FALSE(loadCoverImage(dir.filePath(u"yok.png"_s)));
  // The name ends in .jpg, so the refusal has to come from the contents.
  QFile junk(dir.filePath(u"bozuk.jpg"_s));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_FALSE(loadCoverImage(junk.fileName()));
}

class CoverTest : public test::GoLiveFixture {
 protected:
  void SetUp() override {
    GoLiveFixture::SetUp();
    picture = PixelBuffer::make(320, 180, PixelFormat::bgra);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 180; ++y) {
      uint8_t* row = picture->row(y);
      for (int x = 0; x < 320; ++x) {
        row[x * 4 + 0] = 0;
        row[x * 4 + 1] = 160;
        row[x * 4 + 2] = 0;
        row[x * 4 + 3] = 255;
      }
    }
    picture->setOpaque(true);
    folder = dir.filePath(u"uygulama"_s);
    LiveCenter& c = center();
    // These functions read the members when called, so a test can change picture, storedAt, now or
    // folder after SetUp without installing them again.
    c.services().programPicture = [this]() -> std::optional<ProgramPicture> {
      if (!picture) return std::nullopt;
      return ProgramPicture{picture, storedAt};
    };
    c.services().mediaNow = [this] { return now; };
    c.services().coverFolder = [this] { return folder; };
  }
  QStringList covers() const { return QDir(folder).entryList({u"kapak-*.jpg"_s}, QDir::Files); }

  PixelBufferRef picture;
  // With these defaults the picture is 0.2 seconds old, which counts as fresh.
  double storedAt = 10;
  double now = 10.2;
  QString folder;
};

TEST_F(CoverTest, FreshProgramPictureBecomesTheCover) {
  LiveCenter& c = center();
  c.coverFromProgram();
  ASSERT_EQ(covers().size(), 1);
  ASSERT_TRUE(c.thumbnailPath());
  EXPECT_EQ(QFileInfo(*c.thumbnailPath()).fileName(), covers().front());
  EXPECT_EQ(details().value(u"thumbnail"_s).toString(), *c.thumbnailPath());
  QImageReader reader(*c.thumbnailPath());
  EXPECT_EQ(reader.format(), "jpeg");
  const QImage back = reader.read();
  EXPECT_EQ(back.size(), QSize(320, 180));
  // The painted green is 160; 130 allows for what JPEG compression changes.
  EXPECT_GT(qGreen(back.pixel(160, 90)), 130);
}

TEST_F(CoverTest, StaleOrMissingPictureChangesNothing) {
  LiveCenter& c = center();
  c.setThumbnailPath(u"/önceki.jpg"_s);
  // An age of 1.5 seconds is too old for a cover, so neither a file nor a new path may result.
  now = storedAt + 1.5;
  c.coverFromProgram();
  EXPECT_TRUE(covers().isEmpty());
  EXPECT_EQ(c.thumbnailPath(), u"/önceki.jpg"_s);
  picture.reset();
  // The age is back to zero, so the missing picture is now the sole reason to refuse.
  now = storedAt;
  c.coverFromProgram();
  EXPECT_TRUE(covers().isEmpty());
  EXPECT_EQ(c.thumbnailPath(), u"/önceki.jpg"_s);
}

// The picture is fresh here, which leaves the write as the step that fails. The stored path may
// change only after a successful write.
TEST_F(CoverTest, FailedWriteKeepsTheOldCover) {
  LiveCenter& c = center();
  c.setThumbnailPath(u"/önceki.jpg"_s);
  // The application folder's place is taken by a file: nothing can be written there.
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  c.coverFromProgram();
  EXPECT_EQ(c.thumbnailPath(), u"/önceki.jpg"_s);
}

}  // namespace
