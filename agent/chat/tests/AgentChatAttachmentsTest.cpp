/*
 * Tests how AgentChat takes in picture and video files as attachments of the next message. Each
 * test writes its files to a temporary folder, hands their paths to addAttachments, waits until
 * preparing() is back to 0 and then checks pending() and notice(). The checks cover the limit of
 * six, the refused kinds of file, the names of the stored files and the size and rotation of the
 * frames made from them.
 */
#include "agent/chat/AgentChat.h"
#include "support/Defaults.h"
#include "agent/core/AIModels.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace pellavo {
namespace {

class ChatAttachmentsTest : public ::testing::Test {
 protected:
  void SetUp() override { chat_ = std::make_unique<AgentChat>(dir_.filePath(QStringLiteral("AIChat")), choices_); }
  // Writes PNG data whatever the extension in the name says, so a test can pick a name freely.
  QString picture(const QString& name, int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }
  bool settled() {
    // Preparation goes on after addAttachments returns, so pending() is complete once the count is
    // back to 0; the wait gives up after 60 seconds.
    return test::waitUntil([&] { return chat_->preparing() == 0; }, 60);
  }

  // The order of these members matters: the settings file lies in dir_, choices_ uses settings_
  // and chat_ uses choices_. They are destroyed in reverse, so the chat goes before what it was
  // built on.
  QTemporaryDir dir_;
  Defaults settings_{dir_.filePath(QStringLiteral("defaults.json")), {}};
  AIChoiceStore choices_{settings_, AIChoiceStore::chatKeys()};
  std::unique_ptr<AgentChat> chat_;
};

TEST_F(ChatAttachmentsTest, AtMostSixWithANotice) {
  QStringList files;
  for (int i = 0; i < 8; ++i) files << picture(QStringLiteral("p%1.png").arg(i));
  chat_->addAttachments(files);
  // Read straight after the call: of eight files six are being prepared, so files over the limit
  // are turned away before any work is done on them.
  EXPECT_EQ(chat_->preparing(), 6);
  EXPECT_EQ(chat_->notice(), localized("Bir iletiye en çok %lld referans eklenir.", 6));
  ASSERT_TRUE(settled());
  EXPECT_EQ(chat_->pending().size(), 6u);
  // With four pending, of three more files two are taken.
  chat_->removeAttachment(chat_->pending()[0].id);
  // The first removal moves the rest forward, so index 0 is now another attachment; 6 - 2 leaves
  // four. Removing also clears the notice.
  chat_->removeAttachment(chat_->pending()[0].id);
  EXPECT_EQ(chat_->notice(), std::nullopt);
  chat_->addAttachments({files[6], files[7], files[0]});
  EXPECT_EQ(chat_->preparing(), 2);
  ASSERT_TRUE(settled());
  EXPECT_EQ(chat_->pending().size(), 6u);
}

// Refused files do not hold back a good one in the same call: of three paths the picture alone
// becomes pending, and the notice names the PDF.
TEST_F(ChatAttachmentsTest, OnlyPicturesAndVideos) {
  const QString pdf = dir_.filePath(QStringLiteral("brief.pdf"));
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n");
  f.close();
  const QString unknown = dir_.filePath(QStringLiteral("notes.zzqq"));
  QFile u(unknown);
  ASSERT_TRUE(u.open(QIODevice::WriteOnly));
  u.close();
  const QString capital = picture(QStringLiteral("Photo.JPG"));
  chat_->addAttachments({pdf, unknown, capital});
  EXPECT_EQ(chat_->notice(), localized("Yalnız görsel ve video eklenebilir: %@", QStringLiteral("brief.pdf")));
  ASSERT_TRUE(settled());
  ASSERT_EQ(chat_->pending().size(), 1u);
  const AgentChat::Attachment& a = chat_->pending()[0];
  EXPECT_EQ(a.name, QStringLiteral("Photo.JPG"));
  // The stored file has the extension in lower case, while the name shown keeps the user's
  // spelling.
  EXPECT_TRUE(a.file.endsWith(QLatin1String(".jpg")));
  // Dropping the four characters of ".jpg" gives the stem shared by the stored file and its model
  // picture.
  EXPECT_EQ(a.frames, QStringList{a.file.chopped(4) + QStringLiteral("-model.jpg")});
  EXPECT_FALSE(a.video);
  EXPECT_EQ(a.seconds, std::nullopt);
  EXPECT_TRUE(QFile::exists(chat_->attachmentsFolder() + QLatin1Char('/') + a.file));
}

// A JPEG with an orientation tag: the picture is stored sideways and the tag
// says to turn it a quarter clockwise (value 6).
QByteArray withOrientationSix(const QByteArray& jpeg) {
  // The lengths are given because the literals hold zero bytes, at which a plain QByteArray(const
  // char*) would stop.
  const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                          QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray(4, '\0');
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  // The segment length counts its own two bytes: the body is 6 + 26 = 32 bytes, so 34 is written,
  // high byte first.
  const int length = static_cast<int>(body.size()) + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1.append(static_cast<char>(length >> 8));
  app1.append(static_cast<char>(length & 0xFF));
  app1.append(body);
  // The new segment goes right behind the two-byte marker that opens a JPEG; the rest follows
  // unchanged.
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST_F(ChatAttachmentsTest, APortraitPhotoIsUprightAndSmall) {
  QImage sideways(2000, 1000, QImage::Format_RGB32);
  sideways.fill(Qt::white);
  // A dark band along the stored top edge, which is the right edge upright.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 2000; ++x) sideways.setPixel(x, y, qRgb(0, 0, 0));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sideways.save(&buffer, "jpeg", 90));
  }
  const QString path = dir_.filePath(QStringLiteral("portrait.jpg"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(withOrientationSix(jpeg));
  f.close();
  chat_->addAttachments({path});
  ASSERT_TRUE(settled());
  ASSERT_EQ(chat_->pending().size(), 1u);
  const QImage model(chat_->framePaths(chat_->pending()[0]).first());
  ASSERT_FALSE(model.isNull());
  // Turned upright, 2000x1000 becomes 1000x2000; scaled by 0.8 to a long side of 1600 it is
  // 800x1600. The 100-pixel band shrinks to 80, covering x from 720 to 799, so x = 790 is dark and
  // x = 10 is white.
  EXPECT_EQ(model.size(), QSize(800, 1600));
  EXPECT_LT(qGray(model.pixel(790, 800)), 60);
  EXPECT_GT(qGray(model.pixel(10, 800)), 200);
  EXPECT_EQ(QImageReader(chat_->framePaths(chat_->pending()[0]).first()).format(), QByteArray("jpeg"));
}

TEST_F(ChatAttachmentsTest, AVideoGivesFourFrames) {
  const QString video = dir_.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(mediatest::makeTestVideo(video, 10, 320, 240, 30));
  chat_->addAttachments({video});
  ASSERT_TRUE(settled());
  ASSERT_EQ(chat_->pending().size(), 1u);
  const AgentChat::Attachment& a = chat_->pending()[0];
  EXPECT_TRUE(a.video);
  ASSERT_TRUE(a.seconds);
  // The length read from the file may differ a little from the one asked for, hence the tolerance.
  EXPECT_NEAR(*a.seconds, 10.0, 0.2);
  const QString u = a.file.chopped(4);
  EXPECT_EQ(a.frames, (QStringList{u + QStringLiteral("-0.jpg"), u + QStringLiteral("-1.jpg"), u + QStringLiteral("-2.jpg"),
                                   u + QStringLiteral("-3.jpg")}));
  for (const QString& frame : chat_->framePaths(a)) {
    const QImage image(frame);
    // A frame smaller than the limit for model pictures keeps its size; it is not enlarged.
    EXPECT_EQ(image.size(), QSize(320, 240)) << frame.toStdString();
  }
  // A file that only claims to be a video is refused with its name.
  const QString fake = dir_.filePath(QStringLiteral("broken.mp4"));
  QFile f(fake);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a movie");
  f.close();
  chat_->addAttachments({fake});
  ASSERT_TRUE(settled());
  // The one pending attachment is the good video from before; the failed file leaves it alone.
  EXPECT_EQ(chat_->pending().size(), 1u);
  EXPECT_EQ(chat_->notice(), localized("Eklenemedi: %@", QStringLiteral("broken.mp4")));
}

}  // namespace
}  // namespace pellavo
