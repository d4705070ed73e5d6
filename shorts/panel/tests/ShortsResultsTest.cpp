// The results layout of the shorts panel against a controller with fixture
// results and pictures: the computations under the views, the candidate
// list, the card with its votes, caption styles and share text, the making
// bar and the video map.

#include "shorts/panel/ShortsResults.h"
#include "engine/frames/FrameStore.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWidgets.h"
#include "shorts/panel/tests/ShortsFixture.h"
#include "shorts/preview/player/ShortPreviewPlayer.h"

#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/vertical/AutoFramer.h"
#include "test/support/WaitUntil.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QSemaphore>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using namespace test;
using Preset = EditorEdit::CaptionStyle::Preset;

class NoFaces : public FaceFinder {
 public:
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override { return {}; }
};

ShortFinder::Candidate pieces(ShortFinder::Candidate c, std::vector<std::vector<double>> segments) {
  c.segments = std::move(segments);
  return c;
}

// ---- Computations

TEST(ShortsResultsParts, RulerStepsAndTicks) {
  struct Case {
    double length, step;
  } cases[] = {{100, 15}, {121, 30}, {480, 60}, {10800, 1800}, {30000, 7200}};
  for (const Case& c : cases) EXPECT_EQ(rulerStep(c.length), c.step) << c.length;
  EXPECT_EQ(tickTimes(100), (std::vector<double>{0, 15, 30, 45, 60, 75, 90}));
  // A length that is a multiple of the step ends on a tick of exactly that length.
  EXPECT_EQ(tickTimes(120), (std::vector<double>{0, 15, 30, 45, 60, 75, 90, 105, 120}));
  EXPECT_EQ(tickTimes(1), (std::vector<double>{0}));
  for (double bad : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), 1.0}) EXPECT_EQ(mapSpan(bad), 1) << bad;
  EXPECT_EQ(mapSpan(600), 600);
}

TEST(ShortsResultsParts, BlocksFollowThePiecesAndTheirLabels) {
  std::vector<ShortFinder::Candidate> results;
  for (int i = 0; i < 7; ++i) results.push_back(candidate(QString::number(i), 50, 10 * i, 10 * i + 5));
  results[6] = pieces(results[6], {{1, 2}, {3, 4}, {5, 6}});
  results[1] = pieces(results[1], {{9, 8}});  // no usable segment: the whole range
  const auto blocks = mapBlocks(results);
  ASSERT_EQ(blocks.size(), 9u);
  EXPECT_EQ(blocks[1].a, 10);
  EXPECT_EQ(blocks[1].b, 15);
  EXPECT_EQ(blockLabel(blocks[0]), "01");
  EXPECT_EQ(blockLabel(blocks[6]), "07·1");
  EXPECT_EQ(blockLabel(blocks[8]), "07·3");
  EXPECT_EQ(blocks[8].id, results[6].id.toString(QUuid::WithoutBraces) + "-2");
  EXPECT_EQ(blocks[8].rank, 6);
  EXPECT_EQ(blocks[8].k, 2);
  MapBlock far{QString(), 119, candidate("x"), 0, 0, 1};
  EXPECT_EQ(blockLabel(far), "120");
  EXPECT_EQ(twoDigits(3), "03");
  EXPECT_EQ(twoDigits(123), "123");
}

TEST(ShortsResultsParts, ThumbnailFraming) {
  const QSize wide(1920, 1080);
  const auto face = [](double x, double w) { return ShortInfo::FaceKey{0, x, 0.4, w, 0.2}; };
  // No face: the middle window of the picture.
  ThumbFraming f = thumbFraming(wide, std::nullopt);
  EXPECT_FALSE(f.split);
  EXPECT_NEAR(f.d, 0.5625 / (1920.0 / 1080), 1e-9);
  EXPECT_NEAR(f.x0, 0.342, 1e-3);
  // A face at the right edge: the right-most window, never past the picture.
  f = thumbFraming(wide, face(0.95, 0.2));
  EXPECT_FALSE(f.split);
  EXPECT_NEAR(f.x0, 1 - f.d, 1e-9);
  // A small face in a wide picture: screen above, face below.
  f = thumbFraming(wide, face(0.8, 0.05));
  EXPECT_TRUE(f.split);
  EXPECT_GT(f.bottom.w, 0);
  EXPECT_GT(f.top.w, f.bottom.w);  // the screen piece shows more of the picture than the face piece
  EXPECT_FALSE(thumbFraming(wide, face(0.8, 0.08)).split);
  EXPECT_FALSE(thumbFraming(QSize(800, 800), face(0.8, 0.05)).split);
  // A tall picture is stretched whole into the frame.
  f = thumbFraming(QSize(1080, 1920), std::nullopt);
  EXPECT_EQ(f.d, 1);
  EXPECT_EQ(f.x0, 0);
}

TEST(ShortsResultsParts, TheWindowIsCentredOnTheFace) {
  // A wide picture, blue everywhere but a red column where the face is.
  QImage picture(1600, 900, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QPainter(&picture).fillRect(QRect(1150, 0, 100, 900), Qt::red);
  QImage out(46, 82, QImage::Format_RGB32);
  out.fill(Qt::black);
  {
    QPainter p(&out);
    drawFramedThumb(p, QRectF(0, 0, 46, 82), picture, thumbFraming(picture.size(), ShortInfo::FaceKey{0, 0.75, 0.4, 0.2, 0.2}));
  }
  EXPECT_EQ(QColor(out.pixel(23, 40)), QColor(Qt::red));
  EXPECT_EQ(QColor(out.pixel(2, 40)), QColor(Qt::blue));
}

TEST(ShortsResultsParts, ShareAndReasonTexts) {
  ShortFinder::Candidate c = candidate("t");
  struct Case {
    QString post;
    QStringList tags;
    QString share;
  } cases[] = {
      {"Bak", {"komik", "yayın"}, "Bak\n\n#komik #yayın"},
      {"", {"tek"}, "\n\n#tek"},
      {"Yalnız metin", {}, "Yalnız metin"},
  };
  for (const Case& k : cases) {
    c.postText = k.post;
    c.hashtags = k.tags;
    EXPECT_EQ(shareText(c), k.share);
  }
  c.why = "Güçlü bir son";
  EXPECT_EQ(reasonText(c), "Güçlü bir son");
  c.why.clear();
  EXPECT_EQ(reasonText(c), "Konuşma ve ses sinyalleri");
}

TEST(ShortsResultsParts, SafeZonesAndPoster) {
  const QRectF safe = safeRect(QSizeF(270, 480));
  EXPECT_DOUBLE_EQ(safe.top(), 480.0 * 288 / 1920);
  EXPECT_DOUBLE_EQ(safe.height(), 480 - 480.0 * 288 / 1920 - 480.0 * 480 / 1920);
  EXPECT_DOUBLE_EQ(safe.width(), 270 - 270.0 * 140 / 1080);
  // Narrower than the column: from the left edge. Much wider: its right edge never comes inside.
  EXPECT_EQ(posterRect(QSizeF(400, 100), ShortsPoster{QImage(), 0.9, 1.0}).left(), 0);
  const QRectF wide = posterRect(QSizeF(300, 400), ShortsPoster{QImage(), 0.99, 16.0 / 9});
  EXPECT_DOUBLE_EQ(wide.right(), 300);
  EXPECT_DOUBLE_EQ(posterRect(QSizeF(300, 400), ShortsPoster{QImage(), 0.5, 16.0 / 9}).center().x(), 150);
}

TEST(ShortsResultsParts, CaptionSamplesAreDrawnOncePerPreset) {
  const int before = captionPresetRenders();
  const auto first = captionPresetPreview(Preset::box, QStringLiteral("tr_TR"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), QSize(520, 190));
  const int drawn = captionPresetRenders();
  EXPECT_EQ(drawn, before + 1);
  const auto again = captionPresetPreview(Preset::box, QStringLiteral("tr_TR"));
  EXPECT_EQ(captionPresetRenders(), drawn);
  EXPECT_EQ(again->cacheKey(), first->cacheKey());
  // The caption is drawn inside the band, not beside it.
  bool inked = false;
  for (int y = 0; y < first->height() && !inked; y += 2)
    for (int x = 0; x < first->width() && !inked; x += 2) inked = qAlpha(first->pixel(x, y)) > 0;
  EXPECT_TRUE(inked);
}

// ---- Views over a controller with results

class ShortsResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StudioMotion::setInstant(true);
    c = &f.takeCenter();
    c->openFolder = [this](const QString& folder) { opened << folder; };
    c->captionLanguage = [] { return QStringLiteral("tr_TR"); };
    c->faceFinders = []() -> std::unique_ptr<FaceFinder> { return std::make_unique<NoFaces>(); };
    for (int i = 0; i < 3; ++i) c->results.push_back(candidate(QStringLiteral("Aday %1").arg(i + 1), 60 + i, 10 + 20 * i, 25 + 20 * i));
    c->state = ShortsState{ShortsState::Kind::done, {}};
    c->mapLength = 100;
  }
  void TearDown() override { StudioMotion::setInstant(false); }
  void changed() {
    emit c->changed();
    QApplication::processEvents();
  }
  std::function<void(const QUuid&)> selector() {
    return [this](const QUuid& id) {
      c->selected = id;
      emit c->changed();
    };
  }

  Fixture f;
  ShortsCenter* c = nullptr;
  QStringList opened;
  FrameStore frames;
  ShortPreviewModel preview{frames};
};

TEST_F(ShortsResultsTest, ListHeaderNoteAndClicks) {
  CandidateList list(*c, PanelTones{}, selector(), nullptr);
  list.resize(260, 600);
  list.show();
  QApplication::processEvents();
  EXPECT_EQ(list.findChild<DigitLabel*>("candidateCount")->text(), "3");
  EXPECT_TRUE(list.findChild<QWidget*>("note")->isHidden());
  c->note = QStringLiteral("Bazı anlar kısa kaldı");
  changed();
  EXPECT_FALSE(list.findChild<QWidget*>("note")->isHidden());
  EXPECT_EQ(list.findChild<SymbolLabel*>("note")->text(), *c->note);
  // A click on the third row selects it.
  const auto rows = list.rowRects();
  ASSERT_EQ(rows.size(), 3u);
  const QRectF area = list.listArea();
  QTest::mouseClick(&list, Qt::LeftButton, {}, (rows[2].center() + area.topLeft()).toPoint());
  EXPECT_EQ(c->selected, c->results[2].id);
}

TEST_F(ShortsResultsTest, ASelectionMadeElsewhereScrollsItsRowIntoView) {
  for (int i = 3; i < 20; ++i) c->results.push_back(candidate(QStringLiteral("Aday %1").arg(i + 1)));
  CandidateList list(*c, PanelTones{Appearance::light}, selector(), nullptr);
  list.resize(260, 400);
  list.show();
  changed();
  EXPECT_EQ(list.scrollBar()->value(), 0);
  c->selected = c->results[19].id;
  changed();
  const QRectF row = list.rowRects()[19];
  const double top = list.scrollBar()->value(), view = list.listArea().height();
  EXPECT_GE(row.top(), top);
  EXPECT_LE(row.bottom(), top + view + 1);
  // Clearing the selection leaves the list where it is.
  c->selected.reset();
  changed();
  EXPECT_EQ(list.scrollBar()->value(), int(top));
}

TEST_F(ShortsResultsTest, RowsShowTheirPictureOrTheBareFill) {
  QImage picture(1920, 1080, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 30));
  c->thumbs.insert(c->results[0].id, picture);
  CandidateList list(*c, PanelTones{}, selector(), nullptr);
  list.resize(260, 600);
  list.show();
  QApplication::processEvents();
  const QImage shot = list.grab().toImage();
  const QRectF area = list.listArea();
  const auto rows = list.rowRects();
  const auto thumbCentre = [&](int i) { return (QPointF(rows[size_t(i)].left() + 8 + 23, rows[size_t(i)].top() + 8 + 41) + area.topLeft()).toPoint(); };
  EXPECT_GT(QColor(shot.pixel(thumbCentre(0))).red(), 150);
  const QColor bare(shot.pixel(thumbCentre(1)));
  EXPECT_EQ(bare.red(), bare.green());  // the grey fill only
  EXPECT_EQ(bare.green(), bare.blue());
}

TEST_F(ShortsResultsTest, CardVotesToggleAndTheColdOpenReadsTheWords) {
  ShortFinder::Candidate& first = c->results[0];
  first.coldStart = 30;
  first.coldEnd = 32;
  first.why = "Güçlü bir son";
  first.postText = "Bak";
  first.hashtags = {"komik"};
  c->words = {{29.9, 30.5, QStringLiteral("bunu"), {}, {}}, {30.6, 31.8, QStringLiteral("gördün"), {}, {}}};
  CandidateCard card(*c, preview, PanelTones{}, nullptr);
  card.resize(340, 900);
  card.show();
  QApplication::processEvents();
  EXPECT_EQ(card.findChild<QLabel*>("reason")->text(), "Güçlü bir son");
  ASSERT_TRUE(card.findChild<QLabel*>("coldOpenText"));
  EXPECT_EQ(card.findChild<QLabel*>("coldOpenText")->text(), "“bunu gördün”");
  const auto like = [&] { return card.findChild<QAbstractButton*>("like"); };
  const auto dislike = [&] { return card.findChild<QAbstractButton*>("dislike"); };
  like()->click();
  QApplication::processEvents();
  EXPECT_EQ(c->votes.value(first.id, false), true);
  EXPECT_TRUE(like()->property("active").toBool());
  like()->click();  // a second press clears the vote
  QApplication::processEvents();
  EXPECT_FALSE(c->votes.contains(first.id));
  EXPECT_FALSE(like()->property("active").toBool());
  like()->click();
  dislike()->click();
  QApplication::processEvents();
  EXPECT_EQ(c->votes.value(first.id, true), false);
  EXPECT_TRUE(dislike()->property("active").toBool());
  // The copy button puts the share text on the clipboard.
  card.findChild<QAbstractButton*>("copyShare")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bak\n\n#komik");
  // Cold open turned off hides the section.
  c->setColdOpen(false);
  QApplication::processEvents();
  EXPECT_FALSE(card.findChild<QLabel*>("coldOpenText"));
}

TEST_F(ShortsResultsTest, CardMetaHidesPieceCountsAndOpeningText) {
  c->results[0] = pieces(c->results[0], {{10, 20}, {30, 45}});
  c->results[0].hookLine = "Buna bak";
  c->results[0].kind = "funny";
  CandidateCard card(*c, preview, PanelTones{Appearance::light}, nullptr);
  card.show();
  QApplication::processEvents();
  EXPECT_EQ(card.findChild<QWidget*>("meta")->property("texts").toStringList(),
            (QStringList{"Komik", "·", "0:25", "·", "2 parça"}));
  ASSERT_TRUE(card.findChild<QLabel*>("hookLine"));
  EXPECT_EQ(card.findChild<QLabel*>("hookLine")->text(), "Buna bak");
  {
    // A hook line that says again a word said gives the card the title the short opens with.
    ShortFinder::Candidate said = c->results[0];
    said.id = QUuid::createUuid();
    said.text = "buna bak ne kadar güzel oldu";
    said.hookLine = "Buna bak ne kadar";
    said.title = "Mutlu bir son";
    CandidateCard other(*c, preview, PanelTones{Appearance::light}, nullptr);
    c->results.push_back(said);
    c->selected = said.id;
    changed();
    ASSERT_TRUE(other.findChild<QLabel*>("hookLine"));
    EXPECT_EQ(other.findChild<QLabel*>("hookLine")->text(), "Mutlu bir son");
    c->results.pop_back();
    c->selected = c->results[0].id;
    changed();
  }
  c->setOpeningTitle(false);
  QApplication::processEvents();
  EXPECT_FALSE(card.findChild<QLabel*>("hookLine"));
  // A single piece without a kind label: the length alone; no share block without texts.
  c->selected = c->results[1].id;
  changed();
  EXPECT_EQ(card.findChild<QWidget*>("meta")->property("texts").toStringList(), QStringList{"0:15"});
  EXPECT_FALSE(card.findChild<QWidget*>("shareBlock"));
}

TEST_F(ShortsResultsTest, ACaptionStyleChoiceRestylesThePreviewOnly) {
  ShortsPanel::Environment env;
  env.whisper = &f.makeWhisper();
  env.engines = [this] { return f.engines; };
  env.run = [](ShortsCenter&) {};
  int loads = 0;
  installResults(env, *c, preview, PanelTones{});
  const auto load = env.loadPreview;
  env.loadPreview = [&loads, load](const ShortFinder::Candidate& cand) {
    ++loads;
    load(cand);
  };
  ShortsPanel panel(*c, nullptr, PanelTones{}, [] {}, std::move(env));
  panel.resize(1320, 880);
  panel.show();
  QApplication::processEvents();
  const int before = loads;
  auto* card = panel.findChild<CandidateCard*>();
  ASSERT_TRUE(card);
  QAbstractButton* boxTile = nullptr;
  for (auto* tile : card->findChildren<QAbstractButton*>("presetTile"))
    if (tile->text() == "Kutulu") boxTile = tile;
  ASSERT_TRUE(boxTile);
  boxTile->click();
  QApplication::processEvents();
  EXPECT_EQ(c->captionPreset(), Preset::box);
  EXPECT_EQ(preview.captionStyle().preset, Preset::box);
  EXPECT_EQ(loads, before);  // restyled, not loaded again
  // The studio's results slots are these views.
  EXPECT_TRUE(qobject_cast<CandidateList*>(panel.findChild<QWidget*>("candidateList")));
  EXPECT_TRUE(qobject_cast<VideoMap*>(panel.findChild<QWidget*>("videoMap")));
  EXPECT_TRUE(panel.findChild<PreviewArea*>());
}

// Holds the shared pool's only thread, so that a make started meanwhile is
// still being made when the test looks: a worker that ends at once would
// otherwise finish it inside the click that started it.
class HeldPool {
 public:
  HeldPool() : was_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this] {
      started_.release();
      gate_.acquire();
    });
    started_.acquire();
  }
  ~HeldPool() {
    release();
    QThreadPool::globalInstance()->setMaxThreadCount(was_);
  }
  void release() {
    if (released_) return;
    released_ = true;
    gate_.release();
  }

 private:
  int was_;
  bool released_ = false;
  QSemaphore started_, gate_;
};

TEST_F(ShortsResultsTest, MakingBarMakesThenOpens) {
  CandidateCard card(*c, preview, PanelTones{}, nullptr);
  card.show();
  QApplication::processEvents();
  const auto make = [&] { return card.findChild<ShortsButton*>("makeButton"); };
  ASSERT_TRUE(make());
  EXPECT_EQ(make()->text(), "Oluştur");
  HeldPool held;
  make()->click();
  // While it is made there is no button to press a second time.
  ASSERT_TRUE(c->making.contains(c->results[0].id));
  card.rebuild();
  EXPECT_TRUE(card.findChild<QWidget*>("making"));
  EXPECT_FALSE(make());
  held.release();
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return c->making.isEmpty(); }));
  QApplication::processEvents();
  ASSERT_TRUE(c->made.contains(c->results[0].id));
  EXPECT_EQ(opened, QStringList{c->made.value(c->results[0].id)});  // "Oluştur" makes and opens
  ASSERT_TRUE(make());
  EXPECT_EQ(make()->text(), "Düzenleyicide Aç");
  make()->click();
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(opened.back(), opened.front());
}

TEST_F(ShortsResultsTest, MakeAllShowsProgressAndEndsAllMade) {
  CandidateCard card(*c, preview, PanelTones{Appearance::light}, nullptr);
  card.show();
  QApplication::processEvents();
  auto* all = card.findChild<ShortsButton*>("makeAllButton");
  ASSERT_TRUE(all);
  HeldPool held;
  all->click();
  EXPECT_TRUE(c->creatingAll);
  card.rebuild();
  auto* count = card.findChild<DigitLabel*>("madeCount");
  ASSERT_TRUE(count);
  EXPECT_EQ(count->text(), QStringLiteral("%1/3").arg(c->made.size()));
  held.release();
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return !c->creatingAll && c->making.isEmpty(); }));
  QApplication::processEvents();
  EXPECT_EQ(c->made.size(), 3);
  EXPECT_TRUE(card.findChild<QWidget*>("allMade"));
  EXPECT_FALSE(card.findChild<ShortsButton*>("makeAllButton"));
  EXPECT_TRUE(opened.isEmpty());  // making all opens no window
}

TEST_F(ShortsResultsTest, ABusyCandidateHasNoButtonAndTheCountIncludesEveryMadeShort) {
  c->making.insert(c->results[0].id);
  c->creatingAll = true;
  CandidateCard card(*c, preview, PanelTones{}, nullptr);
  card.show();
  QApplication::processEvents();
  EXPECT_TRUE(card.findChild<QWidget*>("making"));
  EXPECT_FALSE(card.findChild<ShortsButton*>("makeButton"));
  EXPECT_EQ(card.findChild<DigitLabel*>("madeCount")->text(), "0/3");
}

TEST_F(ShortsResultsTest, MapBlocksSelectAndMarksTakeTheirColours) {
  c->results[1] = pieces(c->results[1], {{30, 35}, {60, 80}});
  c->marks = {{20, "laugh"}, {50, "support"}, {90, "chat"}};
  VideoMap map(*c, PanelTones{}, selector(), nullptr);
  map.resize(1000, 61);
  map.show();
  QApplication::processEvents();
  const auto blocks = mapBlocks(c->results);
  ASSERT_EQ(blocks.size(), 4u);
  // The second piece of the second candidate selects it.
  QTest::mouseClick(&map, Qt::LeftButton, {}, map.blockRect(blocks[2]).center().toPoint());
  EXPECT_EQ(c->selected, c->results[1].id);
  EXPECT_DOUBLE_EQ(map.blockRect(blocks[2]).left(), 600);
  // A narrow piece is still 6 wide.
  c->results[2] = pieces(c->results[2], {{95, 95.1}});
  EXPECT_DOUBLE_EQ(map.blockRect(mapBlocks(c->results)[3]).width(), 6);
  const QImage shot = map.grab().toImage();
  const QColor laugh(shot.pixel(200, 43)), support(shot.pixel(500, 43)), other(shot.pixel(900, 43));
  EXPECT_GT(laugh.red(), 200);
  EXPECT_GT(laugh.green(), 150);
  EXPECT_LT(laugh.blue(), 120);
  EXPECT_GT(support.green(), 150);
  EXPECT_LT(support.red(), 120);
  EXPECT_GT(other.red(), 150);
  EXPECT_NEAR(other.red(), other.blue(), 10);  // plain ink, neither yellow nor green
}

TEST_F(ShortsResultsTest, PreviewHeaderCountsTheFirstWhenNothingIsChosen) {
  PreviewArea area(*c, preview, nullptr);
  area.resize(400, 700);
  area.show();
  QApplication::processEvents();
  EXPECT_EQ(area.numberText(), "01 / 03");
  EXPECT_FALSE(area.findChild<QWidget*>("previewHeader")->isHidden());
  // No crop (nothing loaded): no layout name and no switch.
  EXPECT_TRUE(area.findChild<QWidget*>("safeZoneSwitch")->isHidden());
  EXPECT_TRUE(area.layoutName().isEmpty());
  c->selected = c->results[2].id;
  changed();
  EXPECT_EQ(area.numberText(), "03 / 03");
  // Before results the placeholder shows and the header is empty.
  c->state = ShortsState{};
  changed();
  EXPECT_TRUE(area.findChild<QWidget*>("previewHeader")->isHidden());
  EXPECT_TRUE(area.playerView()->isHidden());
}

TEST_F(ShortsResultsTest, TheScrubberSeeksAndTheSafeZonesCoverTheBands) {
  const QString movie = QDir(f.home.path()).filePath("pattern.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(movie, 4, 320, 180, 30));
  ShortPreviewModel::LoadArgs args;
  args.pieces = {ShortPreviewModel::Segment{movie, 0, 4, 0, 1}};
  args.vertical = ShortPreviewModel::Vertical{16.0 / 9, std::nullopt};
  args.framingLength = 4;
  preview.load(args);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return preview.ready(); }));
  PreviewArea area(*c, preview, nullptr);
  area.resize(400, 700);
  area.show();
  QApplication::processEvents();
  auto* slider = area.findChild<QSlider*>("scrubber");
  ASSERT_TRUE(slider->isEnabled());
  slider->setValue(500);  // the middle of the short
  EXPECT_NEAR(preview.time(), preview.duration() / 2, 0.05);
  EXPECT_EQ(area.findChild<DigitLabel*>("timeNow")->text(), formatMinutesSeconds(preview.time()));
  // The switch darkens the three covered bands and leaves the safe middle alone.
  EXPECT_FALSE(area.findChild<QWidget*>("safeZoneSwitch")->isHidden());
  EXPECT_EQ(area.layoutName(), "Yüz kadrajı");
  auto* overlay = area.findChild<QWidget*>("playerOverlay");
  const auto shade = [&](QPoint at) {
    QImage shot(overlay->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    overlay->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(shot.pixel(at));
  };
  const QPoint top(overlay->width() / 2, 3), middle(overlay->width() / 3, overlay->height() / 2);
  EXPECT_EQ(shade(top), 0);
  area.findChild<QAbstractButton*>("safeZoneSwitch")->click();
  EXPECT_TRUE(area.safeZones());
  EXPECT_GT(shade(top), 90);
  EXPECT_EQ(shade(middle), 0);
}

// The spoken lines' own scroll bar is the studio's capsule on no track in the
// window's look, also where the application runs a stock style: in the dark
// look the bar away from its knob is the panel behind, never a light groove.
TEST_F(ShortsResultsTest, SpokenLinesScrollBarKeepsTheWindowsLook) {
  const QString movie = QDir(f.home.path()).filePath("talk.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(movie, 30, 320, 180, 30));
  ShortPreviewModel::LoadArgs args;
  args.pieces = {ShortPreviewModel::Segment{movie, 0, 30, 0, 1}};
  for (int i = 0; i < 60; ++i)
    args.words.push_back({i * 0.5, i * 0.5 + 0.4, QStringLiteral("kelime%1").arg(i), {}, {}});
  args.wordsSource = movie;
  preview.load(args);
  ASSERT_GT(preview.transcript().size(), 8u);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const PanelTones palette{dark ? Appearance::dark : Appearance::light};
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, palette.sidePanel());
    host.setPalette(pal);
    host.resize(300, 140);
    setWindowAppearance(&host, dark ? Appearance::dark : Appearance::light);
    auto* lines = new SpokenLines(preview, palette, &host);
    lines->setGeometry(host.rect());
    host.show();
    QApplication::processEvents();
    QScrollBar* bar = lines->scrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);
    const QImage shot = host.grab().toImage();
    const double ratio = shot.devicePixelRatio();
    // The knob starts at the top; the bottom of the bar is bare.
    const QPoint bare = QPointF(QPointF(bar->geometry().center().x(), bar->geometry().bottom() - 3) * ratio).toPoint();
    const int behind = palette.sidePanel().lightness(), shown = QColor(shot.pixel(bare)).lightness();
    EXPECT_LE(std::abs(shown - behind), 12) << shown << " over " << behind;
  }
}

// The spoken lines are as tall as their words: a short talk leaves no empty
// band under it, a long one stops at the most height and scrolls.
TEST_F(ShortsResultsTest, SpokenLinesAreAsTallAsTheirWords) {
  const QString movie = QDir(f.home.path()).filePath("talk.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(movie, 30, 320, 180, 30));
  struct Case { const char* name; int words; bool scrolls; };
  for (const Case& k : {Case{"a few words", 4, false}, Case{"a long talk", 60, true}}) {
    SCOPED_TRACE(k.name);
    ShortPreviewModel::LoadArgs args;
    args.pieces = {ShortPreviewModel::Segment{movie, 0, 30, 0, 1}};
    for (int i = 0; i < k.words; ++i)
      args.words.push_back({i * 0.5, i * 0.5 + 0.4, QStringLiteral("kelime%1").arg(i), {}, {}});
    args.wordsSource = movie;
    preview.load(args);
    ASSERT_FALSE(preview.transcript().empty());
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* lines = new SpokenLines(preview, PanelTones{}, &host);
    column->addWidget(lines);
    column->addStretch(1);
    host.resize(300, 400);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(lines->scrollBar()->isVisible(), k.scrolls);
    if (k.scrolls) {
      EXPECT_EQ(lines->height(), SpokenLines::kMostHeight);
    } else {
      // The last row of words ends at the widget's bottom edge.
      double bottom = 0;
      for (int i = 0; i < int(preview.transcript().size()); ++i) bottom = std::max(bottom, lines->lineRect(i).bottom());
      EXPECT_GT(bottom, 0);
      EXPECT_EQ(lines->height(), int(std::ceil(bottom)));
    }
  }
}

}  // namespace
}  // namespace pellavo::shorts

namespace pellavo::shorts {
namespace {

TEST(ShortsResultsPreview, ATakesCandidatePlaysUprightInTheNineBySixteenBox) {
  FrameStore frames;
  StudioMotion::setInstant(true);
  Fixture f;
  ShortsCenter& c = f.takeCenter();
  c.results = {test::candidate("Bir an", 80, 10, 40)};
  c.state = {ShortsState::Kind::done, {}};
  ShortPreviewModel preview{frames};
  ShortsPanel::Environment env;
  env.whisper = &f.makeWhisper();
  env.engines = [&f] { return f.engines; };
  env.run = [](ShortsCenter&) {};
  installResults(env, c, preview, PanelTones{});  // the studio's own preview loading
  ShortsPanel panel(c, nullptr, PanelTones{}, [] {}, std::move(env));
  panel.resize(1320, 880);
  panel.show();
  QApplication::processEvents();
  ASSERT_EQ(panel.content(), ShortsPanel::Content::results);
  ASSERT_TRUE(preview.crop()) << "the take's candidate is framed as its short";
  auto* player = panel.findChild<QWidget*>("previewPlayer");
  ASSERT_TRUE(player);
  ASSERT_GT(player->width(), 0);
  EXPECT_NEAR(double(player->height()) / player->width(), 16.0 / 9.0, 0.02) << player->width() << "×" << player->height();
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo::shorts
