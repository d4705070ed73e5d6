// The pairing sheet's motions, stepped by hand: the card's turn with the
// step, the fade of blocks that change identity, the swap of the card for the
// key grid, the mark drawing in, the blurred dim face, and the side-rail
// cell's hover and popover.

#include "control/remote/tests/RemoteServerFixture.h"
#include "control/remote/views/DeckConnect.h"
#include "control/remote/views/DeckRailCell.h"
#include "platform/gfx/QrImage.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioStyle.h"
#include "test/support/SettleMotions.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace pellavo::test {
namespace {

using Kind = DeckPhase::Kind;

QVariantAnimation* motionOf(QObject* owner, const char* key) {
  return owner->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_") + QLatin1String(key),
                                              Qt::FindDirectChildrenOnly);
}

QString snapshotDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// The popover's sheet on its ground, on screen so that its changes move.
struct ShownSheet {
  QWidget frame;
  DeckConnect* sheet;
  ShownSheet(RemoteServer& server, DeckPlace place, DeckFlowStep first, std::function<void()> done = [] {}) {
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
    const Appearance a = StudioAppearance::shared().appearance();
    QPalette ground = qtPalette(a);
    ground.setColor(QPalette::Window, Palette::raised.in(a));
    frame.setPalette(ground);
    frame.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet = new DeckConnect(place, server, first, std::move(done));
    layout->addWidget(sheet);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    QApplication::processEvents();
  }
  void keep(const char* name) {
    ASSERT_TRUE(gfx::writeWidgetPng(&frame, snapshotDir() + QLatin1Char('/') + QLatin1String(name) +
                                                QStringLiteral(".png"))
                    .ok());
  }
};

// Every motion under `root` as it stands `ms` after its start (a finished
// one at its end): one moment of the whole sheet.
void stepMotions(QObject* root, int ms) {
  for (auto* motion : root->findChildren<QVariantAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) motion->setCurrentTime(std::min(ms, motion->duration()));
}

class WhiteCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

class DeckMotionTest : public RemoteServerTest {};

TEST_F(DeckMotionTest, TheCardTurnsWithTheStepsSpringAndTheTextsFadeAcross) {
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  ShownSheet shown(*server, DeckPlace::popover, DeckFlowStep::get);
  QWidget* storeTexts = shown.sheet->textsBlock();
  QWidget* storeActions = shown.sheet->actionsBlock();
  shown.sheet->setStep(DeckFlowStep::pair);

  QVariantAnimation* turn = motionOf(shown.sheet->card(), "turn");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->duration(), int(std::lround(DeckConnect::kStepSpring.settleSeconds() * 1000)));
  // Both blocks changed identity: new ones, which wait out the delay unseen.
  QWidget* pairTexts = shown.sheet->textsBlock();
  ASSERT_NE(pairTexts, storeTexts);
  EXPECT_NE(shown.sheet->actionsBlock(), storeActions);
  auto* veil = qobject_cast<QGraphicsOpacityEffect*>(pairTexts->graphicsEffect());
  ASSERT_NE(veil, nullptr);
  QVariantAnimation* enter = motionOf(pairTexts, "enter");
  ASSERT_NE(enter, nullptr);
  EXPECT_EQ(enter->duration(), 320);
  enter->setCurrentTime(110);
  EXPECT_EQ(veil->opacity(), 0.0);
  enter->setCurrentTime(220);
  EXPECT_GT(veil->opacity(), 0.3);
  EXPECT_LT(veil->opacity(), 1.0);
  enter->setCurrentTime(0);
  // The leaving texts, as a picture over the new ones, are gone by then.
  auto* ghostFade = pairTexts->parentWidget()->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_leave"));
  ASSERT_NE(ghostFade, nullptr);
  EXPECT_EQ(ghostFade->duration(), 100);

  // The whole sheet 60 ms and 250 ms after the choice: the card on its way
  // round, the old texts fading out before the new ones come in.
  stepMotions(&shown.frame, 60);
  const double early = shown.sheet->card()->angle();
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 90);
  shown.keep("deck-ara-cevriliyor-on");
  stepMotions(&shown.frame, 250);
  const double late = shown.sheet->card()->angle();
  EXPECT_GT(late, 90);
  EXPECT_TRUE(QRFlip::showsBack(late));
  EXPECT_GT(veil->opacity(), 0.3);
  shown.keep("deck-ara-cevriliyor-arka");

  settleMotions(&shown.frame);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shown.sheet->card()->angle(), 180);
  EXPECT_EQ(pairTexts->graphicsEffect(), nullptr);
  EXPECT_TRUE(pairTexts->parentWidget()->findChildren<QVariantAnimation*>().isEmpty());
}

TEST_F(DeckMotionTest, TheCardKeepsTurningWhenTheStepSwitchesTheServerOn) {
  ShownSheet shown(*server, DeckPlace::popover, DeckFlowStep::get);
  ASSERT_FALSE(server->enabled());
  shown.sheet->setStep(DeckFlowStep::pair);
  // The server's change redraws the sheet at once; the card must not jump to its end.
  ASSERT_TRUE(server->enabled());
  QVariantAnimation* turn = motionOf(shown.sheet->card(), "turn");
  ASSERT_NE(turn, nullptr);
  stepMotions(&shown.frame, 80);
  EXPECT_GT(shown.sheet->card()->angle(), 0);
  EXPECT_LT(shown.sheet->card()->angle(), 180);
  // The code line, made again as the server came up, still waits unseen behind the leaving button.
  auto* veil = qobject_cast<QGraphicsOpacityEffect*>(shown.sheet->actionsBlock()->graphicsEffect());
  ASSERT_NE(veil, nullptr);
  EXPECT_EQ(veil->opacity(), 0.0);
  settleMotions(&shown.frame);
  EXPECT_EQ(shown.sheet->card()->angle(), 180);
}

TEST_F(DeckMotionTest, AFadingBlockShowsTheCardUnderItNotTheWindowsGround) {
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  QPalette grey = window.palette();
  grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  window.setPalette(grey);
  window.setAutoFillBackground(true);
  // A card that paints itself, as the settings card does, over a window of another colour.
  auto* card = new WhiteCard(&window);
  auto* layout = new QHBoxLayout(card);
  auto* sheet = new DeckConnect(DeckPlace::settings, *server, DeckFlowStep::get, [] {});
  layout->addWidget(sheet);
  card->resize(660, 220);
  window.resize(700, 260);
  window.show();
  QApplication::processEvents();
  QWidget* leaving = sheet->textsBlock();
  const QPoint inside = leaving->mapTo(&window, QPoint(leaving->width() - 4, 4));
  sheet->setStep(DeckFlowStep::pair);
  // 40 ms on the old texts fade out over the new ones, which still wait.
  stepMotions(&window, 40);
  ASSERT_NE(sheet->textsBlock()->graphicsEffect(), nullptr);
  QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  window.render(&picture);
  // Right of the short title, inside the leaving block: the card's white.
  EXPECT_EQ(QColor(picture.pixel(inside)), QColor(Qt::white));
  settleMotions(&window);
}

TEST_F(DeckMotionTest, ConnectingSwapsTheCardForTheChasingKeys) {
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  ShownSheet shown(*server, DeckPlace::popover, DeckFlowStep::pair);
  QRFlip* card = shown.sheet->card();
  DeckKeys* keys = shown.sheet->keys();
  EXPECT_TRUE(card->isVisible());
  EXPECT_FALSE(keys->isVisible());
  EXPECT_FALSE(keys->animating());

  server->noteConnecting(true);
  EXPECT_EQ(shown.sheet->phase().kind, Kind::connecting);
  QVariantAnimation* swap = motionOf(shown.sheet, "box");
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(swap->duration(), int(std::lround(DeckConnect::kConnectSpring.settleSeconds() * 1000)));
  stepMotions(&shown.frame, 60);
  // Midway the card shrinks while it fades, and the keys come down from above their size.
  EXPECT_TRUE(card->isVisible());
  EXPECT_GT(card->presence().opacity, 0);
  EXPECT_LT(card->presence().scale, 1);
  EXPECT_GT(card->presence().scale, 0.9);
  EXPECT_GT(keys->presence().scale, 1);
  EXPECT_LT(keys->presence().scale, 1.08);
  shown.keep("deck-ara-baglaniyor");

  settleMotions(&shown.frame);
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(keys->presence(), (DeckPresence{1, 1}));
  EXPECT_EQ(keys->mode(), DeckKeys::Mode::chase);
  EXPECT_TRUE(keys->animating());

  // The connection ends without a word: after 1.5 s the card comes back and the chase stops.
  server->noteConnecting(false);
  ASSERT_TRUE(waitUntil([&] { return shown.sheet->phase().kind == Kind::idle; }));
  settleMotions(&shown.frame);
  EXPECT_TRUE(card->isVisible());
  EXPECT_FALSE(keys->isVisible());
  EXPECT_FALSE(keys->animating());
}

TEST_F(DeckMotionTest, TheMarkDrawsInAfterItsDelayOnEachEntryIntoLit) {
  DeckKeys keys;
  keys.setAttribute(Qt::WA_DontShowOnScreen);
  keys.show();
  keys.setMode(DeckKeys::Mode::lit, false);
  EXPECT_EQ(keys.drawn(), 0);
  QVariantAnimation* mark = motionOf(&keys, "mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->duration(), 850);
  mark->setCurrentTime(140);
  EXPECT_EQ(keys.drawn(), 0);
  mark->setCurrentTime(500);
  EXPECT_GT(keys.drawn(), 0.3);
  EXPECT_LT(keys.drawn(), 1);
  ASSERT_TRUE(gfx::writeWidgetPng(&keys, snapshotDir() + QStringLiteral("/deck-ara-isaret.png")).ok());
  settleMotions(&keys);
  EXPECT_EQ(keys.drawn(), 1);

  // Staying lit keeps the mark; sleep and back draws it again.
  keys.setMode(DeckKeys::Mode::lit, false);
  EXPECT_EQ(keys.drawn(), 1);
  keys.setMode(DeckKeys::Mode::sleep, false);
  keys.setMode(DeckKeys::Mode::lit, false);
  EXPECT_EQ(keys.drawn(), 0);
  EXPECT_NE(motionOf(&keys, "mark"), nullptr);

  // A still grid stands drawn at once and never chases.
  DeckKeys still;
  still.setAttribute(Qt::WA_DontShowOnScreen);
  still.show();
  still.setMode(DeckKeys::Mode::lit, true);
  EXPECT_EQ(still.drawn(), 1);
  EXPECT_EQ(motionOf(&still, "mark"), nullptr);
  still.setMode(DeckKeys::Mode::chase, true);
  EXPECT_FALSE(still.animating());
  EXPECT_EQ(still.frameTime(), DeckKeys::kStillTime);
  still.setMode(DeckKeys::Mode::chase, false);
  EXPECT_TRUE(still.animating());
  still.hide();
  EXPECT_FALSE(still.animating());
}

// How many pixels are neither near black nor near white.
int greys(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int level = qGray(image.pixel(x, y));
      if (qAlpha(image.pixel(x, y)) > 200 && level > 40 && level < 215) ++count;
    }
  return count;
}

TEST_F(DeckMotionTest, TheDimBackFaceIsBlurredAndTheFrontNeverIs) {
  const std::optional<QImage> code = gfx::qrImage(server->pairingURL());
  ASSERT_TRUE(code);
  const QImage dimmed = QRFlip::dimmedFace(*code, 268, 2);
  // The blur spreads past the code and leaves soft edges everywhere.
  EXPECT_GT(dimmed.width(), 268);
  EXPECT_GT(greys(dimmed), dimmed.width() * dimmed.height() / 4);
  EXPECT_TRUE(QRFlip::dimmedFace(QImage(), 268, 2).isNull());

  QRFlip card;
  card.setAttribute(Qt::WA_DontShowOnScreen);
  card.setFaces(code, code, true);
  const auto picture = [&card] {
    QImage image(card.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    card.render(&image);
    return image;
  };
  card.turnTo(0, nullptr);
  const QImage front = picture();
  card.turnTo(180, nullptr);
  const QImage back = picture();
  // The front's modules are black, the dim back's at most 30 % grey.
  EXPECT_EQ(qGray(front.pixel(front.width() / 2 - 100, front.height() / 2 - 100)), 0);
  int darkest = 255;
  for (int y = 40; y < back.height() - 40; ++y)
    for (int x = 40; x < back.width() - 40; ++x) darkest = std::min(darkest, qGray(back.pixel(x, y)));
  EXPECT_GT(darkest, 150);
  ASSERT_TRUE(gfx::writeWidgetPng(&card, snapshotDir() + QStringLiteral("/deck-kart-soluk.png")).ok());
}

TEST_F(DeckMotionTest, TheRailCellFadesItsHoverAndOpensItsPopoverBesideItWithAnArrow) {
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(900, 700);
  auto* cell = new DeckRailCell(*server, &window);
  cell->setGeometry(0, 300, 72, 52);
  window.show();
  QApplication::processEvents();

  QEnterEvent enter(QPointF(20, 20), QPointF(20, 320), QPointF(20, 320));
  QApplication::sendEvent(cell, &enter);
  QVariantAnimation* hover = motionOf(cell, "hover");
  ASSERT_NE(hover, nullptr);
  EXPECT_EQ(hover->duration(), 140);
  hover->setCurrentTime(40);
  EXPECT_GT(cell->hoverAmount(), 0);
  EXPECT_LT(cell->hoverAmount(), 1);
  settleMotions(cell);
  EXPECT_EQ(cell->hoverAmount(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(cell, &leave);
  settleMotions(cell);
  EXPECT_EQ(cell->hoverAmount(), 0);

  cell->setOpen(true);
  ASSERT_TRUE(cell->isOpen());
  Popover* popover = cell->popover();
  // The rail is on the window's leading edge: the panel stands after the
  // cell, and the arrow spans the gap with its tip on the cell's trailing edge.
  const QRect panel = popover->panel()->geometry();
  const QRect cellBox(popover->mapFromGlobal(cell->mapToGlobal(QPoint(0, 0))), cell->size());
  EXPECT_GT(panel.left(), cellBox.right());
  QWidget* arrow = cell->popoverArrow();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->geometry().left(), cellBox.right() + 1);
  EXPECT_EQ(arrow->geometry().right(), panel.left());
  EXPECT_NEAR(arrow->geometry().center().y(), cellBox.center().y(), 1);
  ASSERT_TRUE(gfx::writeWidgetPng(&window, snapshotDir() + QStringLiteral("/deck-ray-acilir.png")).ok());
  cell->setOpen(false);
  QApplication::processEvents();
  EXPECT_FALSE(cell->isOpen());
}

}  // namespace
}  // namespace pellavo::test
