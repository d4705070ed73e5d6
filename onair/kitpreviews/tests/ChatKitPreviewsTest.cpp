#include "onair/kitpreviews/KitChatPreview.h"

#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/previews/KitStandin.h"
#include "onair/moments/engine/MomentEngine.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/PictureDistance.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// The folder has a fixed name and is not removed, so the pictures can be looked at after a run;
// the next run writes over them.
QString outputFolder() {
  const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("pellavo-chat-kit-previews"));
  QDir().mkpath(folder);
  return folder;
}

class ChatKitPreviews : public ::testing::Test {
 protected:
  void SetUp() override { KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{}); }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  FakeMediaClock clock{5000};
  MomentEngine::Engine moments{false, {}};
  KitPreviews previews;
};

// The pose flashes fully at every time, whatever t is, so the brightness of a pixel tells directly
// whether the moment was drawn and how strongly. Passing a hold turns the 2 s one-shot into a hold
// moment, whose timing then comes from the hold and not from the duration.
Moment flashing(std::optional<Moment::Hold> hold = std::nullopt) {
  Moment m;
  m.id = QStringLiteral("kit:test/flash");
  m.duration = 2;
  m.hold = hold;
  m.pose = [](double) {
    Moment::Pose p;
    p.flash = 1;
    return p;
  };
  return m;
}

// Covers a one-shot moment, one without any length, a hold moment, and a hold moment with a long
// overlay loop.
TEST_F(ChatKitPreviews, MomentFrameTimes) {
  auto times = [](const Moment& m) {
    std::vector<double> out;
    // Rounded to milliseconds, so that products such as 0.35 · 2 compare equal to the literals
    // below.
    for (const auto& f : KitChatPreview::momentFrames(m)) out.push_back(std::round(f.t * 1000) / 1000);
    return out;
  };
  Moment plain = flashing();
  EXPECT_EQ(times(plain), (std::vector<double>{0.04, 0.2, 0.4, 0.7, 1.0, 1.3, 1.6, 1.9}));
  EXPECT_EQ(KitChatPreview::momentFrames(plain).front().caption, "t = 0.04 s");
  plain.duration = 0;
  // A moment without length still fills the sheet: eight frames, all at 0.
  EXPECT_EQ(times(plain), std::vector<double>(8, 0.0));

  Moment held = flashing(Moment::Hold{0.2, 0.6, std::nullopt});
  // Attack 0.2 and release 0.6 around 3 s held: the first frame is at 0.2 / 2, the held ones are
  // 0.6 s apart, and the last is at 0.2 + 3 + 0.6 / 2 = 3.5.
  EXPECT_EQ(times(held), (std::vector<double>{0.1, 0.2, 0.8, 1.4, 2.0, 2.6, 3.2, 3.5}));
  const auto frames = KitChatPreview::momentFrames(held);
  EXPECT_EQ(frames[0].caption, QString::fromUtf8("t = 0.10 s · fading in"));
  EXPECT_EQ(frames[0].level, 0.5);
  EXPECT_EQ(frames[3].caption, QString::fromUtf8("t = 1.40 s · held"));
  EXPECT_EQ(frames[7].caption, "released · fading out");
  EXPECT_EQ(frames[7].level, 0.5);

  // An overlay looping every 5 s holds for 5 s: held frames a second apart.
  held.overlay = MomentOverlay{};
  held.overlay->loop = 5;
  // The release frame moves along with the longer hold: 0.2 + 5 + 0.3 = 5.5.
  EXPECT_EQ(times(held), (std::vector<double>{0.1, 0.2, 1.2, 2.2, 3.2, 4.2, 5.2, 5.5}));
}

// Decodes the finished sheets and samples single pixels, which checks the tile layout and the
// strength of the flash together.
TEST_F(ChatKitPreviews, MomentSheetHasEightFramesDrawnByTheEngine) {
  const auto plain = KitChatPreview::momentSheet(previews, flashing(), moments);
  const auto held = KitChatPreview::momentSheet(previews, flashing(Moment::Hold{0.2, 0.6, std::nullopt}), moments);
  ASSERT_TRUE(plain && held);
  const QImage sheet = QImage::fromData(*plain, "JPEG");
  const QImage heldSheet = QImage::fromData(*held, "JPEG");
  ASSERT_EQ(sheet.size(), QSize(1920, 600));
  ASSERT_EQ(heldSheet.size(), QSize(1920, 600));
  sheet.save(QDir(outputFolder()).filePath(QStringLiteral("moment-sheet.png")));
  heldSheet.save(QDir(outputFolder()).filePath(QStringLiteral("moment-sheet-held.png")));
  for (int j = 0; j < 8; ++j) {
    // The centre of tile j's picture: a tile is 480 wide and 300 high, with the picture in the
    // upper 270 rows and the caption band in the lower 30. Tile 5, for example, is sampled at
    // (720, 435).
    const int x = 480 * (j % 4) + 240, y = 300 * (j / 4) + 135;
    // The limit stays below full white because JPEG does not keep pixel values exactly.
    EXPECT_GT(QColor(sheet.pixel(x, y)).lightness(), 245) << j;  // the flash, at full level
    EXPECT_LT(QColor(sheet.pixel(x, 300 * (j / 4) + 296)).lightness(), 40) << j;  // caption band
  }
  // Fading in and out the flash is weaker than while held.
  const int faded = QColor(heldSheet.pixel(240, 135)).lightness();
  EXPECT_LT(faded, 240);
  EXPECT_GT(QColor(heldSheet.pixel(720, 135)).lightness(), 245);
  // The last tile, at 480 · 3 + 240 and 300 + 135, is the release frame at half level.
  EXPECT_LT(QColor(heldSheet.pixel(1680, 435)).lightness(), 240);
}

// Message k appears at 0.35 + 0.9 k seconds, so k = 7 comes at 0.35 + 6.3 = 6.65.
TEST_F(ChatKitPreviews, SampleChatArrivesOnItsTimeline) {
  const auto timeline = KitChatPreview::sampleChatTimeline();
  ASSERT_EQ(timeline.size(), 24u);
  EXPECT_NEAR(timeline[7].first, 6.65, 1e-9);
  EXPECT_TRUE(timeline[3].second.id.startsWith(QStringLiteral("o3-")));
  EXPECT_FALSE(timeline[3].second.avatar);
  EXPECT_FALSE(timeline[3].second.owner);
  // The times lie on both sides of an arrival: at 6.5 s the message of 5.75 s is the last of
  // seven, at 6.77 s the one of 6.65 s makes eight, and 0.1 s is before the first.
  for (const auto& [t, count] : {std::pair{1.4, 2}, {6.5, 7}, {6.77, 8}, {0.1, 0}}) {
    const auto feed = KitChatPreview::sampleChatFeed(t, 100);
    EXPECT_EQ(feed.size(), count) << t;
    if (!feed.isEmpty()) {
      // The entry time carries the base of 100 on top of the timeline's own seconds.
      EXPECT_NEAR(feed.last().at, 100 + 0.35 + 0.9 * (count - 1), 1e-9);
      EXPECT_FALSE(feed.last().demo);
    }
  }
}

// Raids arrive as tips and are told apart by their text alone. The expected text goes through
// localized() as well, so the row does not depend on the language the test runs in.
TEST_F(ChatKitPreviews, EventCaptionWords) {
  using M = ChatMessage;
  const struct {
    M::Kind kind;
    QString text;
    const char* word;
  } table[] = {{M::Follow{}, {}, "follow"},
               {M::SuperChat{}, {}, "superchat"},
               {M::Member{}, {}, "member"},
               {M::Subscription{}, {}, "subscription"},
               {M::Gift{}, {}, "gift"},
               {M::Tip{QStringLiteral("100 Bits")}, {}, "tip"},
               {M::Tip{localized("Baskın")}, {}, "raid"},
               {M::Message{}, {}, "message"}};
  for (const auto& row : table) {
    M m;
    m.kind = row.kind;
    m.text = row.text;
    EXPECT_EQ(KitChatPreview::eventCaptionWord(m), QString::fromLatin1(row.word));
  }
}

// Checks the order, captions and sizes of the six pictures, then that a later picture covers more
// of the camera than an early one.
TEST_F(ChatKitPreviews, ChatSheetFillsTheColumn) {
  ChatLibrary library;
  const auto look = library.item(QStringLiteral("builtin:chat/kart"));
  ASSERT_TRUE(look && look->script);
  const auto pictures = KitChatPreview::chatSheet(previews, *look);
  ASSERT_EQ(pictures.size(), 6u);
  const QStringList captions = {"1.4 s", "3.3 s", "6.5 s", "a message entering (0.12 s)", "aligned right",
                                "portrait (9:16)"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pictures[i].caption, captions[int(i)]);
  EXPECT_EQ(pictures[0].picture.extent(), (RectF{0, 0, 1920, 1080}));
  EXPECT_EQ(pictures[5].picture.extent(), (RectF{0, 0, 1080, 1920}));
  if (const auto sheet = KitPreview::contactSheet(pictures))
    QImage::fromData(*sheet, "JPEG").save(QDir(outputFolder()).filePath(QStringLiteral("chat-sheet.png")));

  // More messages cover more of the backdrop: the column fills.
  const QImage bare = KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1920, 1080, 1.4), {0, 0, 1920, 1080});
  // Counts the sampled pixels that differ from the reference, on every eighth row and column of
  // the left 700 pixels. The wide column ends at about x = 643, so this region holds all of it,
  // and 135 · 88 samples are enough without reading the whole picture.
  auto changed = [&](const Picture& picture, const QImage& reference) {
    const QImage image = KitPreview::bitmap(picture, {0, 0, 1920, 1080});
    int n = 0;
    for (int y = 0; y < 1080; y += 8)
      for (int x = 0; x < 700; x += 8) n += image.pixel(x, y) != reference.pixel(x, y);
    return n;
  };
  const int early = changed(pictures[0].picture, bare);
  const int later = changed(pictures[2].picture, bare);
  EXPECT_GT(early, 0);
  EXPECT_GT(later, early);
}

// A look without content must still give six pictures with their captions. The first has to equal
// the camera at 1.4 s pixel for pixel, so the empty layer may not tint or shift the backdrop.
TEST_F(ChatKitPreviews, ALookThatDrawsNothingLeavesTheBackdrop) {
  ChatLookItem empty;
  empty.id = QStringLiteral("kit:test/none");
  const auto pictures = KitChatPreview::chatSheet(previews, empty);
  ASSERT_EQ(pictures.size(), 6u);
  const QImage bare = KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1920, 1080, 1.4), {0, 0, 1920, 1080});
  EXPECT_EQ(KitPreview::bitmap(pictures[0].picture, {0, 0, 1920, 1080}), bare);
  EXPECT_EQ(pictures[0].caption, "1.4 s");
}

// Needs a current alert look and is skipped without one. The first six pictures show one event
// each at 1.5 s; the remaining three show a card entering, a card leaving and the portrait size.
TEST_F(ChatKitPreviews, AlertSheetShowsEverySampleEvent) {
  const auto look = AlertLibrary(Defaults::shared()).currentLook();
  if (!look) GTEST_SKIP() << "no built-in alert look";
  const auto pictures = KitChatPreview::alertSheet(previews, *look);
  ASSERT_EQ(pictures.size(), 9u);
  const QStringList captions = {"follow at 1.5 s",       "subscription at 1.5 s",  "gift at 1.5 s",
                                "superchat at 1.5 s",    "member at 1.5 s",        "tip at 1.5 s",
                                "follow entering (0.15 s)", "subscription leaving", "portrait (9:16)"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(pictures[i].caption, captions[int(i)]);
  EXPECT_EQ(pictures[8].picture.extent(), (RectF{0, 0, 1080, 1920}));
  if (const auto sheet = KitPreview::contactSheet(pictures))
    QImage::fromData(*sheet, "JPEG").save(QDir(outputFolder()).filePath(QStringLiteral("alert-sheet.png")));
  const QImage bare = KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1920, 1080, 1.5), {0, 0, 1920, 1080});
  EXPECT_NE(KitPreview::bitmap(pictures[1].picture, {0, 0, 1920, 1080}), bare);  // the card is drawn
}

// The alert's promotional shot: one slot of 2.6 s per event, the card only
// from 0.15 s to 2.5 s of each slot.
TEST_F(ChatKitPreviews, AlertShotShowsCardsInTheirSlots) {
  const auto look = AlertLibrary(Defaults::shared()).currentLook();
  if (!look) GTEST_SKIP() << "no built-in alert look";
  // The product 187.2 is rounded down, so three slots give 187 frames and not three times the 62
  // whole frames of a single slot.
  EXPECT_EQ(KitChatPreview::alertShot(previews, *look, false, 960, 540, 24).size(), 187u);  // ⌊24 · 2.6 · 3⌋
  const auto shot = KitChatPreview::alertShot(previews, *look, true, 960, 540, 24);
  ASSERT_EQ(shot.size(), 124u);  // ⌊24 · 2.6 · 2⌋
  std::vector<QImage> frames;
  // The frames share one overlay, so they are drawn once each and in order, and kept for the
  // comparisons below.
  for (const ClipFrame& frame : shot) {
    auto picture = frame(0);
    ASSERT_TRUE(picture);
    frames.push_back(std::move(*picture));
  }
  EXPECT_EQ(frames[0].size(), QSize(960, 540));
  // The camera alone at frame i's time, fitted in the same way as the shot, so a frame without a
  // card matches it exactly.
  auto bare = [this](int i) {
    return *KitPreview::fitFrame(
        KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1920, 1080, i / 24.0), {0, 0, 1920, 1080}), 960, 540);
  };
  // The rows sit close to the edges of the slots. Frame 3 is at 0.125 s, before the card; frame 61
  // is at 2.54 s, after it has gone; frame 75 is 0.525 s into the second slot; frame 123 is 2.525
  // s into it.
  const struct {
    int index;
    bool card;
  } table[] = {{0, false}, {3, false}, {10, true}, {30, true}, {50, true}, {61, false},
               {62, false}, {75, true}, {100, true}, {123, false}};
  for (const auto& row : table) EXPECT_EQ(frames[size_t(row.index)] != bare(row.index), row.card) << row.index;
}

// The store clip: 108 frames that begin and end without a card.
TEST_F(ChatKitPreviews, AlertClipLoopsWithoutACardAtItsEnds) {
  const auto look = AlertLibrary(Defaults::shared()).currentLook();
  if (!look) GTEST_SKIP() << "no built-in alert look";
  // The clip lasts 108 / 30 = 3.6 s, and the card is there from 0.2 s to 3.4 s, so both ends show
  // the camera alone.
  const auto clip = KitChatPreview::alertClip(previews, *look, 320, 180);
  ASSERT_EQ(clip.size(), 108u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  auto bare = [this](double t) {
    return *KitPreview::fitFrame(KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1920, 1080, t), {0, 0, 1920, 1080}),
                                 320, 180);
  };
  EXPECT_EQ(clip[0], bare(0));
  EXPECT_EQ(clip[107], bare(3.6 - 107 / 30.0));  // the camera runs back towards its start
  // Frame 50 is at 1.67 s, before the camera turns at 1.8 s, so its camera time is simply its own
  // time.
  EXPECT_NE(clip[50], bare(50 / 30.0));
  const auto portrait = KitChatPreview::alertClip(previews, *look, 180, 320);
  ASSERT_EQ(portrait.size(), 108u);
  EXPECT_EQ(portrait[0].size(), QSize(180, 320));
}

// Drawing times differ between machines, so only the lower bounds are checked. A look that draws
// nothing must report the floor too, never zero or a negative cost.
TEST_F(ChatKitPreviews, ChatCostIsAtLeastTheFloor) {
  ChatLibrary library;
  const auto look = library.item(QStringLiteral("builtin:chat/kart"));
  ASSERT_TRUE(look);
  const KitChatPreview::Cost cost = KitChatPreview::chatCost(previews, *look);
  EXPECT_GE(cost.milliseconds, 0.05);
  EXPECT_GE(cost.referenceSeconds, 0);
  ChatLookItem empty;
  EXPECT_GE(KitChatPreview::chatCost(previews, empty).milliseconds, 0.05);
}

// --- Store media of moments and chat looks.

double centreLightness(const QImage& frame) { return QColor(frame.pixel(frame.width() / 2, frame.height() / 2)).lightness(); }

// Calls each frame once and in order, as the chat shots require. A frame that fails becomes a null
// image, which keeps the indices aligned and is caught by the callers' size checks.
std::vector<QImage> drawAll(const std::vector<ClipFrame>& shot) {
  std::vector<QImage> out;
  for (const ClipFrame& frame : shot) {
    auto picture = frame(0);
    out.push_back(picture ? *picture : QImage());
  }
  return out;
}

// A 2 s moment fires 0.4 s in: 67 frames at 24 fps, the flash on frames 10 to 57 only.
TEST_F(ChatKitPreviews, MomentShotFiresAfterItsLead) {
  const auto frames = drawAll(KitChatPreview::momentShot(previews, flashing(), 960, 540, 24));
  ASSERT_EQ(frames.size(), 67u);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].size(), QSize(960, 540)) << i;
    // Frame 9 is at 0.375 s, before the moment fires, and frame 10 at 0.417 s. Frame 57 is at
    // 2.375 s, and frame 58 at 2.417 s is past the end at 2.4 s.
    const bool flash = i >= 10 && i <= 57;
    EXPECT_EQ(centreLightness(frames[i]) > 245, flash) << i;
  }
  // A hold moment is held 3.5 s between its attack and release.
  EXPECT_EQ(KitChatPreview::momentShot(previews, flashing(Moment::Hold{0.3, 0.5, std::nullopt}), 960, 540, 24).size(),
            122u);  // round(24 · (0.3 + 3.5 + 0.5 + 0.8))
}

// The rows take the start, middle and end of both fades. The release begins at 0.3 + 3.5 = 3.8 s,
// so 4.05 s is halfway through its 0.5 s.
TEST_F(ChatKitPreviews, HoldMomentLevel) {
  const Moment held = flashing(Moment::Hold{0.3, 0.5, std::nullopt});
  const struct {
    double m, level;
  } table[] = {{0, 0}, {0.15, 0.5}, {0.3, 1}, {2, 1}, {3.8, 1}, {4.05, 0.5}, {4.3, 0}};
  for (const auto& row : table) EXPECT_NEAR(KitChatPreview::momentLevel(held, row.m, 3.5), row.level, 1e-9) << row.m;
  EXPECT_EQ(KitChatPreview::momentLevel(flashing(), 1.9, 3.5), 1) << "a one-shot moment is always full";
}

// Each row checks the plan's numbers and then draws the clip, whose frame count must be round(30 ·
// length): 2.65 s gives round(79.5) = 80.
TEST_F(ChatKitPreviews, MomentClipPlans) {
  auto lasting = [](double seconds) {
    Moment m = flashing();
    m.duration = seconds;
    return m;
  };
  const struct {
    const char* what;
    Moment moment;
    double span, held, speed, length;
    size_t frames;
  } table[] = {
      {"6 s, played faster", lasting(6), 6, 0, 6 / 4.95, 5.6, 168},
      {"2 s", lasting(2), 2, 0, 1, 2.65, 80},
      {"0.3 s, too short for a clip", lasting(0.3), 0.3, 0, 1, 0.95, 29},
      {"held 0.5 / 1 s", flashing(Moment::Hold{0.5, 1, std::nullopt}), 2.75, 1.25, 1, 3.4, 102},
      {"held 2 / 2 s", flashing(Moment::Hold{2, 2, std::nullopt}), 4.8, 0.8, 1, 4, 120},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    const auto plan = KitChatPreview::momentClipPlan(row.moment);
    EXPECT_NEAR(plan.span, row.span, 1e-9);
    EXPECT_NEAR(plan.held, row.held, 1e-9);
    EXPECT_NEAR(plan.speed, row.speed, 1e-9);
    EXPECT_NEAR(plan.length, row.length, 1e-9);
    const auto clip = KitChatPreview::momentClip(previews, row.moment, 320, 180);
    ASSERT_EQ(clip.size(), row.frames);
    EXPECT_EQ(clip[0].size(), QSize(320, 180));
    // Frame 0 is 0.3 s before the moment starts, so it must not show the flash.
    EXPECT_LT(centreLightness(clip[0]), 245) << "the camera leads the moment";
    // The limit is lower than for a full flash because the 2 / 2 s hold is still fading in here:
    // frame 60 is 1.7 s into its attack of 2 s, at a level of about 0.94.
    EXPECT_GT(centreLightness(clip[clip.size() / 2]), 200) << "the moment plays mid-clip";
  }
  // Only the long hold is faded back to its first frame.
  const auto faded = KitChatPreview::momentClip(previews, flashing(Moment::Hold{2, 2, std::nullopt}), 320, 180);
  // That clip is cut off during its release, so only the blend brings its last frame back to the
  // first. The two are compared by distance and not for equality.
  EXPECT_LT(test::colourDistance(faded.back(), faded.front()), 1);
  const auto plain = KitChatPreview::momentClip(previews, flashing(Moment::Hold{0.5, 1, std::nullopt}), 320, 180);
  // Drawing the same moment again must give the identical last frame.
  EXPECT_EQ(plain.back(), KitChatPreview::momentClip(previews, flashing(Moment::Hold{0.5, 1, std::nullopt}), 320, 180).back());
}

// Covers the lengths of both kinds of shot, the filling of the column, and the clip in wide and
// portrait sizes.
TEST_F(ChatKitPreviews, ChatShotAndClipFillTheColumn) {
  ChatLibrary library;
  const auto look = library.item(QStringLiteral("builtin:chat/kart"));
  ASSERT_TRUE(look && look->script);
  // A look shown alone gets 8 s, which is 192 frames at 24 fps; one of several gets 5 s, which is
  // 120.
  EXPECT_EQ(KitChatPreview::chatShot(previews, *look, false, 960, 540, 24).size(), 192u);
  const auto shot = drawAll(KitChatPreview::chatShot(previews, *look, true, 960, 540, 24));
  ASSERT_EQ(shot.size(), 120u);
  for (const QImage& frame : shot) ASSERT_EQ(frame.size(), QSize(960, 540));
  // The column (the left third) fills while the camera beside it stays.
  auto column = [](const QImage& frame) { return frame.copy(0, 0, 320, 540); };
  // Frame 0 is at chat time 0.4 s with one message, and frame 110 at about 4.98 s with six.
  EXPECT_GT(test::colourDistance(column(shot[0]), column(shot[110])), 3);

  const auto clip = KitChatPreview::chatClip(previews, *look, 320, 180);
  // 138 frames are drawn, and folding the end over the start leaves 120.
  ASSERT_EQ(clip.size(), 120u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  const auto portrait = KitChatPreview::chatClip(previews, *look, 180, 320);
  ASSERT_EQ(portrait.size(), 120u);
  ASSERT_EQ(portrait[60].size(), QSize(180, 320));
  // The portrait column runs low across the tall frame, where a letterboxed
  // wide picture would leave a black bar.
  const QImage bare = *KitPreview::fitFrame(
      KitPreview::bitmap(KitPreview::cameraBackdrop(previews, 1080, 1920, 2), {0, 0, 1080, 1920}), 180, 320);
  const QRect low(0, 215, 180, 60);
  EXPECT_GT(test::colourDistance(portrait[60].copy(low), bare.copy(low)), 3);
  portrait[60].save(QDir(outputFolder()).filePath(QStringLiteral("chat-clip-portrait.png")));
}

// The moment and chat look kinds as the package videos reach them, encoded.
TEST_F(ChatKitPreviews, StoreClipsOfMomentsAndChatLooks) {
  // Items find their previews by type name, so the keys have to match the type strings in the
  // table below.
  previews.kinds["moment"] = momentPreviews(moments, previews);
  previews.kinds["chat"] = chatLookPreviews(previews);
  previews.kinds["alert"] = alertPreviews(previews);
  QTemporaryDir dir;
  const QString folder = dir.path();
  // QFile does not create folders, so they must exist before the copies and writes below.
  QDir().mkpath(folder + "/assets");
  QDir().mkpath(folder + "/moments");
  QDir().mkpath(folder + "/chat");
  ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats/kart/chat.js"), folder + "/assets/chat.js"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats/kart/chat.json"), folder + "/chat/kart.json"));
  auto write = [&](const QString& path, const QByteArray& bytes) {
    QFile f(folder + u'/' + path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("moments/flash.json",
        R"({"kit": 1, "type": "moment", "name": "Flash", "duration": 1.5, "tracks": {"flash": [{"t": 0, "v": 1}, {"t": 1.5, "v": 0}]}})");
  write("moments/short.json", R"({"kit": 1, "type": "moment", "name": "Kısa", "duration": 0.3, "tracks": {"flash": [{"t": 0, "v": 1}]}})");
  // The duration is a string where a number is needed, so this item can give no clip.
  write("moments/broken.json", R"({"kit": 1, "type": "moment", "name": "Bozuk", "duration": "long"})");
  // The first moment lasts 1.5 s, so its clip is 1.5 + 0.65 = 2.15 s long and has 65 frames at 30
  // fps. The rows with 0 are a moment too short for a clip, a broken file, a missing one, and a
  // moment's file requested as a chat look.
  const struct {
    const char* type;
    const char* path;
    int frames;  // 0: no clip
  } table[] = {{"moment", "moments/flash.json", 65}, {"chat", "chat/kart.json", 120},
               {"moment", "moments/short.json", 0}, {"moment", "moments/broken.json", 0},
               {"moment", "moments/missing.json", 0}, {"chat", "moments/broken.json", 0}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    KitManifest::Item item;
    item.type = QString::fromLatin1(row.type);
    item.path = QString::fromLatin1(row.path);
    const auto clip = KitPreview::itemVideo(previews, item, folder, QStringLiteral("local.promo"));
    // An item that cannot be shown must give no clip at all, not an empty one.
    ASSERT_EQ(bool(clip), row.frames > 0);
    if (!clip) continue;
    EXPECT_LE(clip->size(), KitPreview::kItemVideoLimit);
    const QString path = dir.filePath("clip.mp4");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*clip);
    // Closed before the probe starts, so that all bytes are on disk when the other process reads
    // the file.
    out.close();
    QProcess probe;
    // With -count_frames ffprobe decodes the stream and counts its frames itself, so
    // nb_read_frames does not rest on what the container claims.
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames,color_primaries", "-of",
                            "json", path});
    // This also fails when ffprobe cannot be started, so the test needs it on the search path.
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())["streams"][0].toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "h264");
    EXPECT_EQ(std::tuple(stream["width"].toInt(), stream["height"].toInt()), std::tuple(320, 180));
    EXPECT_EQ(stream["r_frame_rate"].toString(), "30/1");
    EXPECT_EQ(stream["color_primaries"].toString(), "bt709");
    // ffprobe writes this count as a JSON string, hence the comparison of text.
    EXPECT_EQ(stream["nb_read_frames"].toString(), QString::number(row.frames));
  }
}

}  // namespace
}  // namespace pellavo
