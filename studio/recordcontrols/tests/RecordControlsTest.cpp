// The record controls on a real recording model (own encoder, real take
// folders); the engine hooks are the test's.

#include "studio/recordcontrols/RecordControls.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

using test::waitUntil;

// The texts are compared in their Turkish source form, and the sizes in Turkish digits.
class Turkish : public ::testing::Environment {
 public:
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};
static auto* const turkish = ::testing::AddGlobalTestEnvironment(new Turkish);

TEST(RecordControlTexts, ElapsedAndSize) {
  const QDateTime now(QDate(2026, 11, 26), QTime(16, 40));
  struct Case {
    std::optional<QDateTime> start;
    QString text;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, "00:00"},
                                         {now.addSecs(5), "00:00"},  // a start in the future counts as now
                                         {now.addSecs(-754), "12:34"},
                                         {now.addSecs(-3599), "59:59"},
                                         {now.addSecs(-3600), "1:00:00"},
                                         {now.addSecs(-(10 * 3600 + 61)), "10:01:01"}})
    EXPECT_EQ(elapsedText(c.start, now), c.text);

  EXPECT_EQ(gigabytesText(7'286'400'000), "7,3 GB");
  EXPECT_EQ(gigabytesText(9'949'999'999), "9,9 GB");
  EXPECT_EQ(gigabytesText(12'400'000'000), "12 GB");
}

class RecordControlsTest : public ::testing::Test {
 protected:
  RecordControlsTest() {
    n.output = &output;
    n.defaultFolder = [this] { return dir.filePath("Pellavo"); };
    n.attachTake = [](const std::shared_ptr<Take>&) { return std::function<void()>([] {}); };
  }

  // Pictures for the recording's encoder, as the frame engine hands them, so
  // that the take's program file holds some and it is saved as a recording;
  // waits until the encoder has made them.
  void feed() {
    const auto encoder = output.recording();
    ASSERT_TRUE(encoder);
    const int64_t before = encoder->encodedFrames();
    for (int i = 0; i < 3; ++i)
      encoder->pushVideo(PixelBuffer::make(1920, 1080, PixelFormat::bgra), MediaClock::now() + i / 30.0);
    ASSERT_TRUE(waitUntil([&] { return encoder->encodedFrames() >= before + 3; }));
  }

  QTemporaryDir dir;
  LiveOutput output;  // where the frame engine would find the take's encoder
  RecordServices n;
};

TEST_F(RecordControlsTest, ButtonFollowsATakeFromStartToSaved) {
  RecordCenter rc(n, Defaults::shared());
  RecordButton button(rc);
  button.show();
  EXPECT_EQ(button.face(), RecordButton::Face::start);
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_TRUE(rc.isRecording());
  EXPECT_EQ(button.face(), RecordButton::Face::recording);
  EXPECT_EQ(button.toolTip(), localized("Kaydı durdur (%@)", QStringLiteral("Ctrl+Shift+R")));
  feed();

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_FALSE(rc.isRecording());
  if (rc.busy()) {
    EXPECT_EQ(button.face(), RecordButton::Face::saving);
    QTest::mouseClick(&button, Qt::LeftButton);  // a spinner, not a button
    EXPECT_FALSE(rc.isRecording());
  }
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
  const QString first = rc.lastTake().value_or("");
  EXPECT_EQ(button.face(), RecordButton::Face::saved);
  EXPECT_EQ(button.saved(), first);

  // A second take saved within the hold replaces the first; the first hold's end leaves it.
  rc.startRecording();
  feed();
  rc.stop();
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
  const QString second = rc.lastTake().value_or("");
  ASSERT_NE(second, first);
  button.savedHoldEnded(first);
  EXPECT_EQ(button.saved(), second);
  button.savedHoldEnded(second);
  EXPECT_EQ(button.face(), RecordButton::Face::start);
}

TEST_F(RecordControlsTest, ASavedTakeBeforeTheButtonExistedIsNotShown) {
  RecordCenter rc(n, Defaults::shared());
  rc.startRecording();
  feed();
  rc.stop();
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
  RecordButton button(rc);
  EXPECT_EQ(button.face(), RecordButton::Face::start);
}

TEST_F(RecordControlsTest, DemoFaces) {
  RecordCenter rc(n, Defaults::shared());
  const std::vector<std::pair<RecordButton::Demo, RecordButton::Face>> cases = {
      {RecordButton::Demo::idle, RecordButton::Face::start},
      {RecordButton::Demo::live, RecordButton::Face::start},
      {RecordButton::Demo::recording, RecordButton::Face::recording},
      {RecordButton::Demo::saving, RecordButton::Face::saving},
      {RecordButton::Demo::saved, RecordButton::Face::saved}};
  for (const auto& [demo, face] : cases) {
    RecordButton button(rc, demo);
    EXPECT_EQ(button.face(), face);
    QTest::mouseClick(&button, Qt::LeftButton);  // a demo changes nothing
    EXPECT_FALSE(rc.isRecording());
  }
  RecordButton live(rc, RecordButton::Demo::live);
  EXPECT_TRUE(live.toolTip().startsWith("Yayını da kaydet"));
}

TEST_F(RecordControlsTest, SourcesSwitchIsLockedWhileRecording) {
  RecordCenter rc(n, Defaults::shared());
  rc.setKeepSources(true);
  RecordSourcesToggle toggle(rc, 12'400'000'000);
  EXPECT_EQ(toggle.description(),
            "Her kamera, ekran ve ses ayrı da kaydedilir; kayıt sonradan düzenlenebilir. Saatte yaklaşık 12 GB.");
  rc.setKeepSources(false);
  EXPECT_EQ(toggle.description(), "Yalnız ekranda görünen hali kaydedilir. Saatte yaklaşık 12 GB.");
  auto* row = toggle.findChild<QAbstractButton*>();
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isChecked());
  rc.startRecording();
  ASSERT_TRUE(rc.isRecording());
  EXPECT_FALSE(row->isEnabled());
  rc.stop();
  EXPECT_TRUE(row->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
}

TEST_F(RecordControlsTest, NoticeShowsOnlyWithText) {
  n.makeEncoder = [](std::vector<LiveEncoderSettings>) { return std::shared_ptr<LiveEncoder>(); };
  RecordCenter rc(n, Defaults::shared());
  QWidget host;
  auto* notice = new RecordNotice(rc, &host);
  host.show();
  EXPECT_FALSE(notice->isVisible());
  rc.startRecording();  // the encoder does not open
  EXPECT_TRUE(notice->isVisible());
  EXPECT_GT(notice->heightForWidth(300), 0);
}

// The saved face turning back into "Record" under the pointer: a press begun
// on "Saved" that ends on "Record", or a press right after the change, starts
// no second recording; once "Record" has stood a moment it works again.
TEST_F(RecordControlsTest, TheSavedFaceGoingAwayUnderThePointerStartsNothing) {
  QStringList shown;
  RecordCenter rc(n, Defaults::shared());
  RecordButton button(rc);
  button.setFolderOpener([&](const QString& folder) {
    shown << folder;
    return true;
  });
  button.show();
  rc.startRecording();
  feed();
  rc.stop();
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
  ASSERT_TRUE(rc.lastTake());
  const QString take = *rc.lastTake();
  ASSERT_EQ(button.face(), RecordButton::Face::saved);
  EXPECT_TRUE(button.toolTip().contains(QDir::toNativeSeparators(take))) << "where the take went";

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(shown, QStringList{take}) << "without an editor the saved face shows the take's folder";
  // With an editor the take opens there; when it does not open, the folder is shown after all.
  QStringList edited;
  bool opens = true;
  button.setTakeOpener([&](const QString& folder) {
    edited << folder;
    return opens;
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(edited, QStringList{take});
  EXPECT_EQ(shown.size(), 1);
  opens = false;
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(shown.size(), 2);
  button.setTakeOpener(nullptr);

  QTest::mousePress(&button, Qt::LeftButton);
  button.savedHoldEnded(take);  // the hold ends while the button is held down
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_FALSE(rc.isRecording()) << "pressed on Saved, released on Record";
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_FALSE(rc.isRecording()) << "a press just after the change";
  QTest::qWait(RecordButton::kSettleMs + 100);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(rc.isRecording());
  rc.stop();
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
}

// Without a file manager, showing the take's folder says so on the notice
// line, naming the folder, from the click and from the context menu alike.
TEST_F(RecordControlsTest, AFolderThatCannotBeShownIsSaid) {
  RecordCenter rc(n, Defaults::shared());
  RecordButton button(rc);
  button.setFolderOpener([](const QString&) { return false; });
  button.show();
  rc.startRecording();
  feed();
  rc.stop();
  ASSERT_TRUE(waitUntil([&] { return !rc.busy(); }));
  EXPECT_FALSE(rc.notice());
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_TRUE(rc.notice());
  EXPECT_TRUE(rc.notice()->contains(QStringLiteral("dosya yöneticisi yok")));
  EXPECT_TRUE(rc.notice()->contains(QDir::toNativeSeparators(*rc.lastTake())));
}

// A repaint of part of the recording face draws there what a whole paint
// does: the pulsing symbol's box alone (its plate), or any part of the time.
TEST_F(RecordControlsTest, PartsOfTheRecordingFaceRepaintAsTheWholeDoes) {
  RecordCenter rc(n, Defaults::shared());
  RecordButton button(rc, RecordButton::Demo::recording);
  button.resize(button.sizeHint());
  const auto drawn = [&](const QRegion& region) {
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
    return image;
  };
  const QImage whole = drawn(QRegion(button.rect()));
  const int w = button.width(), h = button.height();
  // The symbol sits 11 px in and is 13 px wide; the time starts after a 7 px gap.
  const QRect parts[] = {{11, 0, 13, h}, {31, 0, w - 31, h}, {w / 2, 0, 4, h}, {0, 0, w, h / 2}};
  int inked = 0;
  for (const QRect& part : parts) {
    SCOPED_TRACE(part.x());
    const QImage image = drawn(QRegion(part));
    int differing = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x) differing += image.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 31; x < w; ++x) inked += qAlpha(whole.pixel(x, y)) > 200;
  EXPECT_GT(inked, 20);  // the time and the stop sign are there to be lost
}

TEST(PulsingSymbolTest, PulsesOnlyWhileShown) {
  PulsingSymbol symbol("record.circle.fill", 11, Qt::red);
  EXPECT_FALSE(symbol.pulsing());
  symbol.show();
  EXPECT_TRUE(symbol.pulsing());
  EXPECT_TRUE(waitUntil([&] { return symbol.opacity() < 0.9; }));
  symbol.hide();
  EXPECT_FALSE(symbol.pulsing());
  EXPECT_EQ(symbol.opacity(), 1);
}

}  // namespace
}  // namespace pellavo
