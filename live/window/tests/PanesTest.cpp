// The window's parts over a real engine: destination cards and their
// switches, the bar's variants, the stage, the details pane, the cover card,
// the settings panel with its folder row and quality section, the health
// rows and the chat panel.

#include "platforms/feeds/CategoryCatalog.h"
#include "live/window/ChatPanel.h"
#include "live/window/ChatRow.h"
#include "live/window/CoverCard.h"
#include "live/window/DestinationCard.h"
#include "live/window/DestinationStrip.h"
#include "live/window/DetailsPane.h"
#include "live/window/LiveBottomBar.h"
#include "live/window/LiveInspector.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/LiveSettingsPanel.h"
#include "live/window/LiveStage.h"
#include "live/window/PaneRules.h"
#include "live/window/RecordFolderRow.h"
#include "live/window/SettingsSections.h"
#include "live/window/tests/WindowFixture.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace pellavo;
using test::WindowFixture;
using test::message;

namespace {

// Writes `bytes` to a new file at `path`.
bool writeFile(const QString& path, const QByteArray& bytes = {}) {
  // Opening for writing empties an existing file. A failed or short write makes the sizes differ
  // and returns false; with the default argument 0 equals 0, so an empty file counts as written.
  // The file is closed on return, before the caller uses it.
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// No format is passed to save(), so the suffix of `path` picks it: ".png" and ".jpg" yield real
// files of those kinds.
bool writePicture(const QString& path, int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(path);
}

}  // namespace

// All three destinations are ready and the phase is live, but only YouTube and Twitch get a
// publisher. Twitch therefore has to ask before it goes, while Kick has nothing running and can
// leave without a question.
TEST(DestinationCards, SwitchingOffWhileLiveAsksFirstAndKeepsTheSwitchOn) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.ready(Platform::twitch);
  f.ready(Platform::kick);
  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::youtube);
  f.onAir(Platform::twitch);
  QWidget host;
  host.resize(900, 600);
  DestinationStrip strip(*f.lc, f.links, {}, &host);
  host.show();
  DestinationCard* twitch = strip.card(Platform::twitch);
  ASSERT_TRUE(twitch);
  twitch->switchTo(false);
  // Opening the question must change nothing yet: the account stays enabled, the switch still
  // shows on and no removal has been requested.
  ASSERT_TRUE(twitch->confirmation());
  EXPECT_TRUE(f.a(Platform::twitch).enabled());
  EXPECT_TRUE(twitch->switchOn());
  EXPECT_TRUE(f.removed.empty());
  twitch->confirmation()->dismiss();  // declined
  EXPECT_TRUE(f.a(Platform::twitch).enabled());
  // Declining closed the first question, so the switch is used again to open a new one to confirm.
  twitch->switchTo(false);
  twitch->confirmRemove();
  EXPECT_FALSE(f.a(Platform::twitch).enabled());
  // Exactly one entry shows that the declined attempt requested no removal.
  EXPECT_EQ(f.removed, std::vector<Platform>{Platform::twitch});
  // A destination whose publisher has stopped goes at once.
  strip.card(Platform::kick)->switchTo(false);
  // Twitch is still first in the list, so the newest entry is the one to compare.
  EXPECT_EQ(f.removed.back(), Platform::kick);
  // Switching one on while live adds it to the stream.
  strip.card(Platform::kick)->switchTo(true);
  EXPECT_EQ(f.added, std::vector<Platform>{Platform::kick});
}

// Covers the idle phase first, where a switch works on the chats, and then a live phase with a
// failed destination, where the card offers a retry and later a progress ring.
TEST(DestinationCards, IdleSwitchesConnectOrStopChatsAndFailuresOfferARetry) {
  WindowFixture f;
  f.ready(Platform::twitch, true, false);
  f.ready(Platform::youtube);
  DestinationStrip strip(*f.lc, f.links, {});
  strip.card(Platform::twitch)->switchTo(true);
  // Twitch starts out connected but switched off, so this one connect comes from the switch and
  // not from the setup.
  EXPECT_EQ(f.chatConnects, 1);
  strip.card(Platform::twitch)->switchTo(false);
  EXPECT_EQ(f.stoppedChats, std::vector<Platform>{Platform::twitch});
  strip.card(Platform::youtube)->switchTo(false);
  EXPECT_EQ(f.stoppedChats.size(), 1u);  // YouTube stops nothing here

  // The idle part above switched YouTube off; a failed destination has to be open again to be
  // retried.
  f.a(Platform::youtube).setEnabled(true);
  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::twitch);
  f.status(Platform::youtube, test::EngineFixture::failed(QStringLiteral("YouTube yayını reddetti")));
  // onAir() writes the publisher map directly, which sends no signal, so the change is announced
  // by hand before the card is read.
  emit f.lc->changed();
  DestinationCard* youtube = strip.card(Platform::youtube);
  EXPECT_TRUE(youtube->showsRetry());
  EXPECT_EQ(youtube->statusText(), QStringLiteral("YouTube yayını reddetti"));
  youtube->retry();
  // A retry uses the same add link as switching a destination on, and leaves the account enabled.
  EXPECT_EQ(f.added, std::vector<Platform>{Platform::youtube});
  EXPECT_TRUE(f.a(Platform::youtube).enabled());
  // While the engine changes a destination, a progress ring stands in for the switch.
  f.lc->broadcast().setChanging({Platform::youtube});
  // With the ring shown the switch is disabled as well, so a second change can't be started on top
  // of the first.
  EXPECT_TRUE(youtube->showsProgress());
  EXPECT_FALSE(youtube->switchEnabled());
}

// A failure longer than the card's two lines ends in "…" instead of losing
// its end unseen, and its red reads on the card in both looks.
// The card's label whose shown text begins with `start`; none without one.
QLabel* labelStarting(const QWidget& card, const QString& start) {
  // Matching the start still works when the end has been cut off. The loop runs on after a match,
  // so with several the last one found is returned.
  QLabel* found = nullptr;
  for (QLabel* l : card.findChildren<QLabel*>())
    if (l->text().startsWith(start)) found = l;
  return found;
}

// Two texts are compared here: statusText() and the tool tip keep the whole failure, while the
// label on the card holds the shortened one.
TEST(DestinationCards, ALongFailureFitsTwoLinesAndReads) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.a(Platform::youtube).setEnabled(true);
  f.lc->broadcast().setPhase(LivePhase::live());
  const QString text = QStringLiteral("Sunucu bağlantıyı kapattı; yayın anahtarı bu kanal için artık geçerli değil · 3 kez denendi");
  f.status(Platform::youtube, test::EngineFixture::failed(text));
  emit f.lc->changed();
  DestinationStrip strip(*f.lc, f.links, {});
  strip.resize(600, 80);
  strip.show();
  // Lets the strip be laid out, since the text can only be cut once the label has its width.
  QApplication::processEvents();
  DestinationCard* card = strip.card(Platform::youtube);
  EXPECT_EQ(card->statusText(), text);
  QLabel* status = labelStarting(*card, QStringLiteral("Sunucu"));
  ASSERT_TRUE(status);
  // One line break at most means two lines at most.
  EXPECT_LE(status->text().count(QLatin1Char('\n')), 1) << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  EXPECT_EQ(status->toolTip(), text);
  for (const Appearance a : {Appearance::dark, Appearance::light}) {
    // The grab that follows paints the card in this appearance, so a colour chosen while painting,
    // as TintLabel does it, is in the palette before it is read.
    setWindowAppearance(&strip, a);
    (void)card->grab();
    // The card's ground is a faint tint, so it is laid over the window colour first; contrast with
    // the bare tint would mean nothing.
    const QColor ground = paintedOver(Palette::primary(a, 0.075), Palette::window.in(a));
    // 4.5 to 1 is the WCAG AA minimum for text of normal size.
    EXPECT_GE(contrastRatio(status->palette().color(QPalette::WindowText), ground), 4.5)
        << (a == Appearance::dark ? "dark" : "light");
  }
}

// A custom server's line names its host (the title names the server); a
// line longer than the card ends in "…", the whole of it in its tool tip.
TEST(DestinationCards, AOneLineStatusTooLongForTheCardEndsInAnEllipsis) {
  WindowFixture f;
  const QString host = QStringLiteral("ingest-eu-west.stream-relay.broadcast-provider.example.org");
  // ready() fills in a short server address, which is replaced by one whose host can't fit a strip
  // 320 wide.
  f.ready(Platform::custom, false).setServer(QStringLiteral("rtmp://%1:1935/live").arg(host));
  f.a(Platform::custom).setEnabled(true);
  emit f.lc->changed();
  DestinationStrip strip(*f.lc, f.links, {});
  strip.resize(320, 80);
  strip.show();
  QApplication::processEvents();
  DestinationCard* card = strip.card(Platform::custom);
  ASSERT_TRUE(card);
  // Only the host is left of the address: scheme, port and path are dropped.
  EXPECT_EQ(card->statusText(), host);
  QLabel* status = labelStarting(*card, QStringLiteral("ingest"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  // Measured with the label's own font, so the shortened text really fits and isn't merely marked
  // as cut.
  EXPECT_LE(QFontMetricsF(status->font()).horizontalAdvance(status->text()), status->width());
  EXPECT_EQ(status->toolTip(), host);
}

// Retrying after the caller's links were replaced must still reach the functions that the strip
// was built with.
TEST(DestinationCards, StripKeepsItsOwnLinks) {
  WindowFixture f;
  f.ready(Platform::youtube);
  // A caller may hand over links that go before the strip (a temporary): the
  // strip's cards must not call into whatever takes their place.
  std::optional<LiveWindowServices> links(f.links);
  DestinationStrip strip(*f.lc, *links, {});
  // emplace() destroys the old links and builds new ones in the same storage. A strip that had
  // kept only a reference would now see the new object and call the function set below.
  links.emplace();
  std::vector<Platform> strayCalls;
  links->addDestination = [&strayCalls](Platform p) -> QCoro::Task<> {
    strayCalls.push_back(p);
    co_return;
  };
  strip.card(Platform::youtube)->retry();
  // The call landed in the fixture's list, so the strip used its own copy.
  EXPECT_EQ(f.added, std::vector<Platform>{Platform::youtube});
  EXPECT_TRUE(strayCalls.empty());
}

// Follows one strip from no destinations to all of them, without rebuilding it: cards, count text,
// add tile and card menus have to keep up with the accounts.
TEST(DestinationCards, StripListsReadyOrOpenDestinationsAndTheAddTile) {
  WindowFixture f;
  DestinationStrip strip(*f.lc, f.links, {});
  EXPECT_TRUE(strip.showsEmptyCard());
  EXPECT_EQ(strip.countText(), QString()) << "nothing to count beside the empty card";
  f.ready(Platform::youtube);
  // Connected but switched off, which is enough for a card.
  f.ready(Platform::x, true, false);
  EXPECT_FALSE(strip.showsEmptyCard());
  EXPECT_EQ(strip.cards().size(), 2);
  EXPECT_TRUE(strip.showsAddTile());
  // Two cards are listed and only YouTube is on, hence 1 of 2.
  EXPECT_EQ(strip.countText(), QStringLiteral("1/2 açık"));
  // The condition picks the kind of connection: YouTube, Twitch, Kick and X use an account token,
  // the others a server and key.
  for (Platform p : kAllPlatforms) f.ready(p, p != Platform::youtube && p != Platform::twitch && p != Platform::kick && p != Platform::x ? false : true);
  EXPECT_EQ(strip.cards().size(), 11);
  // With a card for every platform there is nothing left to add, so the tile goes.
  EXPECT_FALSE(strip.showsAddTile());
  // Format picker only in "both", never for Twitch.
  EXPECT_EQ(strip.card(Platform::youtube)->menuEntries().size(), 3);  // settings, divider, disconnect
  f.lc->setFormat(OutputFormat::both);
  // The label stands for sending both formats. The same switch to "both" leaves it out of the
  // Twitch and TikTok menus.
  EXPECT_TRUE(strip.card(Platform::youtube)->menuEntries().contains(QStringLiteral("İkisi")));
  EXPECT_FALSE(strip.card(Platform::twitch)->menuEntries().contains(QStringLiteral("Yatay 16:9")));
  EXPECT_FALSE(strip.card(Platform::tiktok)->menuEntries().contains(QStringLiteral("İkisi")));
}

// Variant 0 says the most and higher numbers say less, until the row fits. The second half walks
// through the phases and checks which buttons, keys and texts each one allows.
TEST(BottomBar, ReadinessVariantsFollowTheWidthAndButtonsThePhase) {
  WindowFixture f;
  f.ready(Platform::youtube);
  f.ready(Platform::twitch);
  f.lc->setRecord(true);
  // The second action does nothing, but being set is enough for the plan button to show; without
  // it the button is missing.
  LiveBottomBar bar(*f.lc, {{}, [] {}, {}}, {});
  bar.show();
  EXPECT_TRUE(bar.planShown());
  EXPECT_TRUE(bar.goLiveKeyEnabled());
  EXPECT_FALSE(bar.endKeyEnabled());
  EXPECT_EQ(bar.readinessTexts(0),
            (QStringList{QStringLiteral("YouTube, Twitch hazır"), QStringLiteral("1080p · 6 Mbit/sn"), QStringLiteral("Kayıt: Videolar")}));
  // The second variant replaces the names by their number, and the next two drop whole texts,
  // leaving two and then one.
  EXPECT_EQ(bar.readinessTexts(1).front(), QStringLiteral("2 hedef hazır"));
  EXPECT_EQ(bar.readinessTexts(2).size(), 2);
  EXPECT_EQ(bar.readinessTexts(3).size(), 1);
  std::vector<int> shown;
  // The widths run from wide to narrow, so the variant numbers may stay equal or rise but never
  // fall.
  for (int width : {1400, 700, 560, 470, 330}) {
    bar.resize(width, 62);
    QCoreApplication::processEvents();
    shown.push_back(bar.readinessVariant());
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << shown[0] << shown[1] << shown[2] << shown[3] << shown[4];
  EXPECT_EQ(shown.front(), 0);
  // The narrowest bar reaches variant 4, one beyond the last with a text checked above.
  EXPECT_EQ(shown.back(), 4);
  EXPECT_TRUE(bar.goLiveEnabled());
  // The shortcut is written in Mac symbols in the source text and translated for Linux keyboards.
  EXPECT_EQ(bar.goLiveToolTip(), QStringLiteral("Açık bütün hedeflerde yayını başlat (Ctrl+Return)"));
  f.lc->broadcast().setLastError(QStringLiteral("Twitch anahtarı reddetti"));
  // An error takes the place of the readiness text even though both destinations are still ready.
  EXPECT_EQ(bar.readinessTexts(3).front(), QStringLiteral("Twitch anahtarı reddetti"));
  f.lc->broadcast().setPhase(LivePhase::starting(QStringLiteral("YouTube hazırlanıyor…")));
  EXPECT_EQ(bar.progressText(), QStringLiteral("YouTube hazırlanıyor…"));
  EXPECT_FALSE(bar.goLiveShown());
  // Once a start is under way the error no longer stands in the row.
  EXPECT_EQ(bar.readinessTexts(3).back(), QStringLiteral("Bağlantıyı tamamla"));
  f.lc->broadcast().setPhase(LivePhase::ending());
  EXPECT_EQ(bar.progressText(), QStringLiteral("Bitiriliyor…"));
  // Ending locks the start key as well, so a new start can't overlap the old stream's end.
  EXPECT_FALSE(bar.goLiveKeyEnabled());
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_TRUE(bar.endShown());
  EXPECT_TRUE(bar.endKeyEnabled());
  // No destination has a status entry yet, so the figures fall back to a dash and zeros.
  EXPECT_EQ(bar.liveNumbers(), (QStringList{QStringLiteral("—"), QStringLiteral("0"), QStringLiteral("0")}));
}

// Counts the calls to the factory: two for each stream, however often the bar refreshes while that
// stream runs.
TEST(BottomBar, StudioControlsAreMadeOncePerStream) {
  WindowFixture f;
  f.ready(Platform::youtube);
  int made = 0;
  LiveBottomBar bar(*f.lc, {}, [&made](bool, QWidget*) {
    ++made;
    return new QWidget;
  });
  // Building an idle bar must not make the controls yet.
  EXPECT_EQ(made, 0);
  f.onAir(Platform::youtube);
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_EQ(made, 2);  // full and compact
  // A new status and a new title both refresh the bar, but they are no reason to rebuild controls
  // that may be in use.
  f.status(Platform::youtube, WindowFixture::ok(5000));
  f.lc->setTitle(QStringLiteral("Yeni başlık"));
  EXPECT_EQ(made, 2);
  f.lc->broadcast().setPhase(LivePhase::idle());
  f.lc->broadcast().setPhase(LivePhase::live());
  // Going idle ends the stream, so the next live phase makes a fresh pair: 2 + 2.
  EXPECT_EQ(made, 4);
}

// Goes through the layout for each format, then the picker and the corner text as the phase
// changes. The sizes allow 1.5 pixels for rounding.
TEST(Stage, MonitorsPickerAndCorners) {
  WindowFixture f;
  LiveStage stage(*f.lc, nullptr, f.timers, f.frames, {});
  stage.resize(800, 600);
  stage.show();
  f.lc->setFormat(OutputFormat::both);
  // A 16:9 picture 580 wide is 326 high, the same height as the tall monitor beside it.
  EXPECT_NEAR(stage.wideRect().width(), 580, 1.5);
  EXPECT_NEAR(stage.tallRect().height(), 326, 1.5);
  f.lc->setFormat(OutputFormat::wide);
  stage.resize(800, 300);
  // Here the height is the limit: 300 × 16 / 9 is 533.
  EXPECT_NEAR(stage.wideRect().width(), 533, 1.5);
  EXPECT_TRUE(stage.tallRect().isEmpty());
  f.lc->setFormat(OutputFormat::tall);
  EXPECT_TRUE(stage.wideRect().isEmpty());
  // On its own the tall monitor stays 24 below the stage's height of 300.
  EXPECT_NEAR(stage.tallRect().height(), 276, 1.5);
  EXPECT_FALSE(stage.cornerText());  // nothing switched on
  // Switched on is enough for the corner text; the account isn't connected here.
  f.a(Platform::instagram).setEnabled(true);
  EXPECT_EQ(stage.cornerText(), QStringLiteral("Dikey 1080 × 1920"));
  EXPECT_TRUE(stage.showsPicker());
  EXPECT_TRUE(stage.pickerEnabled());
  stage.choose(OutputFormat::wide);
  EXPECT_EQ(f.lc->format(), OutputFormat::wide);
  f.lc->broadcast().setPhase(LivePhase::starting(QStringLiteral("…")));
  EXPECT_FALSE(stage.pickerEnabled());
  // The disabled picker isn't the only guard: a choice made by a direct call is ignored too once
  // the start has begun.
  stage.choose(OutputFormat::both);
  EXPECT_EQ(f.lc->format(), OutputFormat::wide);
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_FALSE(stage.showsPicker());
  EXPECT_TRUE(stage.showsLiveFrame());
  EXPECT_EQ(stage.clockText(), QStringLiteral("00:00"));
  EXPECT_FALSE(stage.cornerText());  // live without viewer counts
  LiveStatus yt = test::EngineFixture::ok();
  yt.viewers = 1200;
  LiveStatus kick = test::EngineFixture::ok();
  kick.viewers = 35;
  f.status(Platform::youtube, yt);
  f.status(Platform::kick, kick);
  // The viewers of both platforms are added, 1200 + 35, and grouped in the Turkish manner.
  EXPECT_EQ(stage.cornerText(), QStringLiteral("1.235"));
  // 3599 seconds are 59 minutes and 59 seconds, the last value before the clock needs hours.
  f.lc->broadcast().setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-3599));
  EXPECT_EQ(stage.clockText(), QStringLiteral("59:59"));
  stage.setCountdown(2);
  EXPECT_FALSE(stage.showsLiveFrame() && stage.showsPicker());
  int cancels = 0;
  // The first stage was given no cancel function, so a second one is built to count the calls.
  LiveStage counting(*f.lc, nullptr, f.timers, f.frames, [&] { ++cancels; });
  counting.setCountdown(3);
  counting.cancelCountdown();
  EXPECT_EQ(cancels, 1);
}

// Starts with nothing open, then adds platforms one by one and checks which rows each brings.
TEST(Details, WarningsRowsChatRowsAndLanguages) {
  WindowFixture f;
  CategoryCatalog catalog{Defaults::shared()};
  std::optional<bool> scope;
  DetailsPane pane(*f.lc, catalog, f.links, [&] { return scope; });
  EXPECT_TRUE(pane.titleWarnings().isEmpty());
  EXPECT_TRUE(pane.destinationRowTitles().isEmpty());
  EXPECT_TRUE(pane.chatRowTitles().isEmpty());
  EXPECT_EQ(pane.languageCodes().size(), 29);
  EXPECT_TRUE(pane.formEnabled());
  f.ready(Platform::youtube);
  // 123 characters with an angle bracket break two YouTube title rules at once, the limit of 100
  // and the ban on that sign, so two warnings are due.
  f.lc->setTitle(QString(120, QLatin1Char('a')) + QStringLiteral(" <3"));
  EXPECT_EQ(pane.titleWarnings().size(), 2);
  EXPECT_EQ(pane.destinationRowTitles(), (QStringList{QStringLiteral("Görünürlük"), QStringLiteral("Kategori")}));
  f.ready(Platform::kick, false);  // Kick by key still has its category field
  f.ready(Platform::twitch);
  f.ready(Platform::x);
  // Kick was made ready before Twitch but its row comes after, so the rows follow the platform
  // order and not the order of connecting.
  EXPECT_EQ(pane.destinationRowTitles(),
            (QStringList{QStringLiteral("Görünürlük"), QStringLiteral("Kategori"), QStringLiteral("Twitch kategorisi"),
                         QStringLiteral("Kick kategorisi"), QStringLiteral("Kategori"), QStringLiteral("Duyuru gönderisi")}));
  // Kick is connected by key here and has no chat row, and neither has YouTube.
  EXPECT_EQ(pane.chatRowTitles(), (QStringList{QStringLiteral("Twitch"), QStringLiteral("X")}));
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_FALSE(pane.formEnabled());
  f.lc->broadcast().setPhase(LivePhase::idle());
  EXPECT_TRUE(pane.formEnabled());
  // A stored category the catalogue does not hold stays visible as its id.
  f.lc->setYoutubeCategory(QStringLiteral("99"));
  bool found = false;
  // The combo box has no name to look up, so every box is searched for one that holds the id and
  // also shows it.
  for (QComboBox* box : pane.findChildren<QComboBox*>())
    if (box->findData(QStringLiteral("99")) >= 0 && box->currentText() == QStringLiteral("99")) found = true;
  EXPECT_TRUE(found);
  // "Belirtilmedi" stores no language.
  f.lc->setLanguage(QStringLiteral("de"));
  // QComboBox sends activated() only for a user's choice, not when code sets the index, so the
  // signal is sent by hand to act as a pick of the first entry.
  emit pane.languageMenu()->activated(0);
  EXPECT_FALSE(f.lc->language());
}

// On a short window the details run below the pane: its bar shows there is
// more, and goes when everything fits.
TEST(Details, AShortPaneShowsItsScrollBar) {
  WindowFixture f;
  CategoryCatalog catalog{Defaults::shared()};
  DetailsPane pane(*f.lc, catalog, f.links, [] { return std::optional<bool>(); });
  // The scroll area is found by type, since the pane has no accessor for it.
  auto* scroll = pane.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // At 360 the details can't fit and at 1600 they do, so the same pane is checked in both
  // directions.
  for (const auto& [height, shown] : {std::pair{360, true}, std::pair{1600, false}}) {
    pane.resize(320, height);
    pane.show();
    // The bar's range is only up to date after the resize and layout events have run.
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), shown) << "a pane " << height << " high";
  }
}

// A refused file must leave the present cover in place, whether it was offered directly or picked
// in the chooser.
TEST(Cover, RefusesFilesThatAreNotPicturesAndKeepsTheCover) {
  WindowFixture f;
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("kapak.png"));
  ASSERT_TRUE(writePicture(picture, 64, 36, Qt::red));
  // The name ends in ".png" but the content is text, so a check of the suffix alone would let it
  // through.
  const QString notPicture = dir.filePath(QStringLiteral("notlar.png"));
  ASSERT_TRUE(writeFile(notPicture, "bu bir resim değil"));
  CoverCard card(*f.lc, f.links);
  EXPECT_FALSE(card.showsPicture());
  EXPECT_TRUE(card.offer(picture));
  EXPECT_EQ(f.lc->thumbnailPath(), picture);
  EXPECT_TRUE(card.showsPicture());
  EXPECT_FALSE(card.offer(notPicture));
  // A path without a file behind it is refused in the same way.
  EXPECT_FALSE(card.offer(dir.filePath(QStringLiteral("yok.png"))));
  EXPECT_EQ(f.lc->thumbnailPath(), picture);
  std::optional<QString> chosen = notPicture;
  f.links.chooseCover = [&](QWidget*) { return chosen; };
  // Built after chooseCover is set, so it has the new link even if a card copies its links when it
  // is made.
  CoverCard chooser(*f.lc, f.links);
  chooser.choose();
  EXPECT_EQ(f.lc->thumbnailPath(), picture);
  card.remove();
  // Removing clears only the stored path.
  EXPECT_FALSE(f.lc->thumbnailPath());
  EXPECT_FALSE(card.showsPicture());
  EXPECT_TRUE(QFile::exists(picture));  // the file itself stays
  // The channel line.
  EXPECT_EQ(card.channelName(), QStringLiteral("Pellavo"));
  f.a(Platform::kick).setServer(QStringLiteral("rtmps://x"));
  f.a(Platform::kick).setDisplayName(QStringLiteral("kanalim"));
  f.a(Platform::kick).setEnabled(true);
  // An open destination's display name replaces the program's own name.
  EXPECT_EQ(card.channelName(), QStringLiteral("kanalim"));
  // YouTube comes ahead of Kick in the platform order, so it takes over the line; without a
  // display name the platform's name stands in.
  f.ready(Platform::youtube).setDisplayName(std::nullopt);
  EXPECT_EQ(card.channelName(), QStringLiteral("YouTube"));
  EXPECT_EQ(card.previewTitle(), QStringLiteral("Yayın başlığı burada görünür"));
}

// The panel and the engine are checked side by side: each switch has to reach the engine, and the
// engine's phase has to lock the switch.
TEST(Settings, RecordSwitchLastRecordingLookAndSamples) {
  WindowFixture f;
  QTemporaryDir dir;
  int looksChanged = 0;
  // Two looks and a counter for the change callback; the first look is the one expected while
  // nothing is stored.
  LiveSettingsPanel::Looks looks{[] { return QList<AlertLook>{{QStringLiteral("builtin:alert/kart"), QStringLiteral("Kart")},
                                                             {QStringLiteral("kit:neon"), QStringLiteral("Neon")}}; },
                                 [&] { ++looksChanged; }};
  LiveSettingsPanel panel(*f.lc, f.chat, f.links, f.defaults, looks, nullptr);
  panel.show();
  // Delivers only the waiting layout requests, so heights are current without running other
  // events.
  const auto laidOut = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
  laidOut();
  EXPECT_FALSE(panel.showsFolderRow());
  // The panel is as tall as its rows: no blank below the last one, and room for a row that appears.
  const int without = panel.height();
  // 460 is the upper bound for the panel with the folder row, so without it the panel must be
  // smaller.
  EXPECT_LT(without, 460);
  panel.setRecord(true);
  EXPECT_TRUE(f.lc->record());
  EXPECT_TRUE(panel.showsFolderRow());
  laidOut();
  EXPECT_GT(panel.height(), without) << "the folder row adds its height";
  EXPECT_LE(panel.height(), 460);
  f.lc->broadcast().setPhase(LivePhase::live());
  EXPECT_FALSE(panel.recordSwitchEnabled());
  // Ignored while live: neither the engine's setting nor the folder row may change during a
  // stream.
  panel.setRecord(false);
  EXPECT_TRUE(f.lc->record());
  EXPECT_TRUE(panel.showsFolderRow());
  f.lc->broadcast().setPhase(LivePhase::idle());
  EXPECT_FALSE(panel.lastRecordingName());
  f.lc->setLastRecording(dir.filePath(QStringLiteral("silindi.mp4")));
  EXPECT_FALSE(panel.lastRecordingName());  // gone from disk: no row
  const QString take = dir.filePath(QStringLiteral("yayin.mp4"));
  // The file is empty, as the row only needs it to exist.
  ASSERT_TRUE(writeFile(take));
  f.lc->setLastRecording(take);
  EXPECT_EQ(panel.lastRecordingName(), QStringLiteral("yayin.mp4"));
  EXPECT_EQ(panel.chosenLook(), QStringLiteral("builtin:alert/kart"));
  panel.chooseLook(QStringLiteral("kit:neon"));
  // The choice is stored at once under this key, and the callback runs once for it.
  EXPECT_EQ(f.defaults.string(QStringLiteral("live.alertLook")), QStringLiteral("kit:neon"));
  EXPECT_EQ(looksChanged, 1);
  panel.sampleAlert();
  // The sample goes out through the same push link as an alert, as a follow on Kick.
  ASSERT_EQ(f.pushedAlerts.size(), 1u);
  EXPECT_EQ(f.pushedAlerts[0].platform, Platform::kick);
  EXPECT_TRUE(std::holds_alternative<ChatMessage::Follow>(f.pushedAlerts[0].kind));
  EXPECT_EQ(panel.sampleMessageTitle(), QStringLiteral("Dene"));
  // The same button puts the sample message on air and takes it off, and its title tells which
  // comes next.
  panel.toggleSampleMessage();
  ASSERT_TRUE(f.chat.highlighted());
  EXPECT_EQ(f.chat.highlighted()->platform, Platform::youtube);
  EXPECT_EQ(panel.sampleMessageTitle(), QStringLiteral("Kaldır"));
  EXPECT_TRUE(f.chat.messages().isEmpty());  // samples never enter the chat list
  panel.toggleSampleMessage();
  EXPECT_FALSE(f.chat.highlighted());
  // One push for showing the message and one empty push for clearing it.
  ASSERT_EQ(f.pushedChats.size(), 2u);
  EXPECT_FALSE(f.pushedChats.back());
}

// Checks three things about the row: which folders it accepts, how long a free-space answer is
// reused, and what remains when the folder disappears.
TEST(FolderRow, RefusalKeepsTheChoiceAndTheDefaultStoresNone) {
  WindowFixture f;
  QTemporaryDir dir;
  const QString chosen = dir.filePath(QStringLiteral("Kayitlar"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  // The answer comes back asynchronously, so the counter is atomic and the test waits for results
  // instead of reading at once.
  std::atomic<int> reads{0};
  RecordFolderRow row(*f.lc, f.links, [&](const QString&) -> std::optional<int64_t> {
    ++reads;
    return int64_t(45'270'000'000);
  });
  EXPECT_EQ(row.menuEntries().size(), 5);  // default, divider, choose, divider, show
  row.chooseFolder(chosen);
  EXPECT_EQ(f.lc->recordFolder(), chosen);
  EXPECT_EQ(row.menuLabel(), QStringLiteral("Kayitlar"));
  const QString file = dir.filePath(QStringLiteral("dosya"));
  ASSERT_TRUE(writeFile(file));
  row.chooseFolder(file);  // not a folder: refused
  // The refused item is named by its last path part, while the engine keeps the earlier folder.
  EXPECT_EQ(row.refused(), QStringLiteral("dosya"));
  EXPECT_EQ(f.lc->recordFolder(), chosen);
  // The added slash makes the text differ from the default path, yet it is the same folder and
  // must count as the default.
  row.chooseFolder(f.lc->defaultRecordFolder() + QStringLiteral("/"));
  // The folder may not exist on the machine that runs the test, so the result is only checked when
  // it does.
  if (QFileInfo::exists(f.lc->defaultRecordFolder())) {
    EXPECT_FALSE(f.lc->recordFolder());
  }
  row.chooseFolder(chosen);
  // The line waits for this folder's own answer, the earlier reads' answers
  // arriving late or not.
  ASSERT_TRUE(test::waitUntil([&] { return row.freeSpaceLine().has_value(); }));
  // 45.27 thousand million bytes, counted in decimal gigabytes and rounded, written with a Turkish
  // comma.
  EXPECT_EQ(*row.freeSpaceLine(), QStringLiteral("45,3 GB boş"));
  const int before = row.reads();
  emit f.lc->changed();
  emit f.lc->changed();
  EXPECT_EQ(row.reads(), before);  // fresh for two seconds
  // The fixture's clock moves past the two seconds without a real wait, so the next change must
  // start one new read.
  f.clock.advance(2.5);
  emit f.lc->changed();
  EXPECT_EQ(row.reads(), before + 1);
  // Lets the read just started finish before the folder is deleted below.
  ASSERT_TRUE(test::waitUntil([&] { return reads.load() == row.reads(); }));
  // A chosen folder that has gone: warning, no free-space line.
  QDir(chosen).removeRecursively();
  emit f.lc->changed();
  // The folder is checked again on a change, so the warning appears without a new choice.
  EXPECT_TRUE(row.folderMissing());
  EXPECT_FALSE(row.freeSpaceLine());
  f.lc->broadcast().setPhase(LivePhase::live());
  // The folder can't be changed while a stream runs.
  EXPECT_FALSE(row.menuEnabled());
}

// With nothing open the section shows a hint. Opening Kick swaps the hint for the Kick note, with
// the same section reacting to the account's change.
TEST(Quality, RowsHintAndKickNote) {
  WindowFixture f;
  QualitySection section(*f.lc);
  EXPECT_TRUE(section.showsHint());
  EXPECT_FALSE(section.showsKickNote());
  f.a(Platform::kick).setEnabled(true);  // switched on, not connected: counts
  EXPECT_FALSE(section.showsHint());
  EXPECT_TRUE(section.showsKickNote());
  ASSERT_EQ(section.rows().size(), 1);
  EXPECT_EQ(section.rows()[0].first, QStringLiteral("Kalite"));
}

// Kick gets its status first and YouTube second, so the expected order proves that the rows follow
// the platforms and not the order of arrival.
TEST(Health, RowsInPlatformOrderWithChatProblems) {
  WindowFixture f;
  std::map<Platform, QString> chats{{Platform::kick, QStringLiteral("bağlantı koptu")},
                                    {Platform::youtube, QStringLiteral("Bağlanıyor…")}};
  HealthSection health(*f.lc, f.links, [&](Platform p) -> std::optional<QString> {
    const auto it = chats.find(p);
    // No value means that this platform has no chat status at all.
    if (it == chats.end()) return std::nullopt;
    return it->second;
  });
  EXPECT_TRUE(health.platforms().isEmpty());
  LiveStatus kick = test::EngineFixture::ok(6000, 12);
  kick.viewers = 1234;
  f.status(Platform::kick, kick);
  LiveStatus yt = test::EngineFixture::failed(QStringLiteral("reddedildi"));
  // A second text for the vertical stream splits the row in two, marked "Yatay" and "Dikey": here
  // one has failed and the other is live.
  yt.verticalText = QStringLiteral("Canlı");
  f.status(Platform::youtube, yt);
  EXPECT_EQ(health.platforms(), (QList<Platform>{Platform::youtube, Platform::kick}));
  const QStringList k = health.rowTexts(Platform::kick);
  // Kick's chat text reports a lost connection and gets a line. YouTube's says that it is still
  // connecting, which is no problem, so that row must have none.
  EXPECT_TRUE(k.contains(QStringLiteral("Sohbet: bağlantı koptu")));
  EXPECT_TRUE(k.contains(QStringLiteral("6.0 Mbit/sn")));
  EXPECT_TRUE(k.contains(QStringLiteral("12 kare atlandı")));
  const QStringList y = health.rowTexts(Platform::youtube);
  EXPECT_TRUE(y.contains(QStringLiteral("Yatay · reddedildi")));
  EXPECT_TRUE(y.contains(QStringLiteral("Dikey · Canlı")));
  EXPECT_FALSE(y.join(QString()).contains(QStringLiteral("Sohbet:")));
  EXPECT_FALSE(y.contains(QStringLiteral("0.0 Mbit/sn")));  // no figures unless ok
  EXPECT_FALSE(health.recordingLine());
  f.lc->setRecordingURL(QUrl::fromLocalFile(QStringLiteral("/tmp/yayin-1.mp4")));
  f.lc->broadcast().setPhase(LivePhase::live());
  // The line needs both a recording address and the live phase; it goes when ending begins
  // although the address is still set.
  EXPECT_EQ(health.recordingLine(), QStringLiteral("Kaydediliyor: yayin-1.mp4"));
  f.lc->broadcast().setPhase(LivePhase::ending());
  EXPECT_FALSE(health.recordingLine());
}

// Steps through one panel, each step building on the last: the event filter and the platform mark
// combine, and the message on air is independent of both.
TEST(Chat, FiltersMarksAndTheMessageOnAir) {
  WindowFixture f;
  // Two plain messages and two events, a follow and a tip, so the event filter has to leave t1 and
  // k1.
  f.chat.setMessages({message(QStringLiteral("y1"), Platform::youtube, QStringLiteral("Ada"), QStringLiteral("selam")),
                      message(QStringLiteral("t1"), Platform::twitch, QStringLiteral("Bora"), QString(), ChatMessage::Follow{}),
                      message(QStringLiteral("x1"), Platform::x, QStringLiteral("Cem"), QStringLiteral("merhaba")),
                      message(QStringLiteral("k1"), Platform::kick, QStringLiteral("Dila"), QString(),
                              ChatMessage::Tip{QStringLiteral("10 TL")})});
  f.chat.setStatus({{Platform::youtube, QStringLiteral("Bağlı")}, {Platform::twitch, QStringLiteral("Bağlanıyor…")},
                    {Platform::kick, QStringLiteral("Kick sohbeti: koptu; yeniden bağlanılıyor")}});
  ChatPanel panel(true, f.chat, f.links);
  panel.resize(340, 600);
  panel.show();
  EXPECT_EQ(panel.shown().size(), 4);
  EXPECT_EQ(panel.marks(), (QList<Platform>{Platform::youtube, Platform::twitch, Platform::kick}));  // no X status
  // The dot is derived from the status text alone, so these wordings are tied to its colour.
  EXPECT_EQ(markDot(QStringLiteral("Bağlı · 2 kanal")), MarkDot::connected);
  EXPECT_EQ(markDot(QStringLiteral("Bağlanıyor…")), MarkDot::connecting);
  EXPECT_EQ(markDot(QStringLiteral("koptu")), MarkDot::problem);
  panel.setOnlyEvents(true);
  EXPECT_EQ(panel.shown().size(), 2);
  panel.pressMark(Platform::twitch);
  // Both filters apply together: of the two events only the Twitch follow is left.
  EXPECT_EQ(panel.shown().size(), 1);
  EXPECT_EQ(panel.onlyText(), QStringLiteral("Yalnız Twitch"));
  panel.pressMark(Platform::youtube);  // switches straight to YouTube
  EXPECT_EQ(panel.only(), Platform::youtube);
  EXPECT_TRUE(panel.showsEmptyState());  // no YouTube events
  // Pressing the chosen mark again clears the platform filter.
  panel.pressMark(Platform::youtube);
  panel.setOnlyEvents(false);
  EXPECT_FALSE(panel.only());
  // On air: the strip stays even when the filters hide the row.
  panel.toggleOnAir(panel.shown()[2]);
  // With both filters off, index 2 is the X message.
  EXPECT_EQ(f.chat.highlighted()->id, QStringLiteral("x1"));
  EXPECT_EQ(panel.onAirText(), QStringLiteral("Cem: merhaba"));
  // This hides the X message from the list, and its strip must stay. The filter remains on YouTube
  // for the rest of the test.
  panel.pressMark(Platform::youtube);
  EXPECT_TRUE(panel.onAirText());
  panel.toggleOnAir(panel.shown()[0]);  // another message moves the card
  EXPECT_EQ(f.chat.highlighted()->id, QStringLiteral("y1"));
  panel.takeOffAir();
  EXPECT_FALSE(f.chat.highlighted());
  EXPECT_FALSE(panel.onAirText());
  // One push each for x1, for y1 and for taking the card off, the last of them empty.
  ASSERT_EQ(f.pushedChats.size(), 3u);
  EXPECT_FALSE(f.pushedChats.back());
  // A new message that passes the filter brings the list to its end.
  const int scrolls = panel.scrolls();
  // Passes the YouTube filter that is still set; the Twitch message after it doesn't.
  f.chat.post(message(QStringLiteral("y2"), Platform::youtube, QStringLiteral("Ece"), QStringLiteral("yeni")));
  EXPECT_EQ(panel.scrolls(), scrolls + 1);
  f.chat.post(message(QStringLiteral("t2"), Platform::twitch, QStringLiteral("Can"), QStringLiteral("gizli")));
  EXPECT_EQ(panel.scrolls(), scrolls + 1);  // filtered out: no scroll
}

// The three flags mean on air, event and hovered, and the first one that is set decides the fill.
TEST(Chat, RowFillsAndAuthorColours) {
  EXPECT_EQ(rowFill(true, true, true), RowFill::onAir);
  EXPECT_EQ(rowFill(false, true, true), RowFill::event);
  EXPECT_EQ(rowFill(false, false, true), RowFill::hover);
  EXPECT_EQ(rowFill(false, false, false), RowFill::none);
  EXPECT_EQ(authorColor(QStringLiteral("#FF0000")), QColor(255, 0, 0));
  // Only a hash sign and six hexadecimal digits are accepted. The short form, which QColor itself
  // would take, is refused, and so is a sign among the digits, which a number parser might let
  // through.
  for (const char* bad : {"#F00", "FF0000", "#GG0000", "#FF00001", "#-F0000"})
    EXPECT_FALSE(authorColor(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(authorColor(std::nullopt));
}

// Runs six colours through both appearances and four fills, 48 cases, so an adjustment that helps
// on one ground can't spoil another unseen.
TEST(ChatRows, AuthorColoursStayReadableOnEveryRowInBothAppearances) {
  // Colours chat platforms hand out, from near-white to near-black.
  for (const char* colour : {"#F5F5F5", "#FFFF00", "#00FF7F", "#1E90FF", "#FF0000", "#101010"})
    for (Appearance a : {Appearance::dark, Appearance::light})
      for (RowFill fill : {RowFill::onAir, RowFill::event, RowFill::hover, RowFill::none}) {
        const QColor shown = shownAuthorColor(QString::fromLatin1(colour), fill, a);
        // Rebuilds the row's ground as a tint over the panel colour. The strengths are written out
        // here, so a change to how the rows are filled needs the same change in this test.
        const QColor row = paintedOver(fill == RowFill::onAir  ? Palette::ink.in(a, 0.12)
                                       : fill == RowFill::event ? Palette::ink.in(a, 0.06)
                                       : fill == RowFill::hover ? Palette::primary(a, 0.04)
                                                                : QColor(Qt::transparent),
                                       Palette::panel.in(a));
        EXPECT_GE(contrastRatio(shown, row), 4.5) << colour << " " << int(a) << " " << int(fill);
      }
  // A colour that reads well already is drawn as given.
  EXPECT_EQ(shownAuthorColor(QStringLiteral("#1E90FF"), RowFill::none, Appearance::dark), QColor(0x1E, 0x90, 0xFF));
  // An author without a colour gets the appearance's ordinary text colour.
  EXPECT_EQ(shownAuthorColor(std::nullopt, RowFill::none, Appearance::light), Palette::primary(Appearance::light));
}

TEST(BottomBar, NoPlanButtonWithoutStreamPlanning) {
  WindowFixture f;
  // No actions are passed at all, and an unset plan action hides the button.
  LiveBottomBar bar(*f.lc, {}, {});
  EXPECT_FALSE(bar.planShown());
}

// A count of zero is left out of the label, and a positive one follows the name after a dot.
TEST(Inspector, SegmentLabelsCountMessagesAndGuests) {
  WindowFixture f;
  int guests = 0;
  LiveInspector::Panes panes;
  panes.guestCount = [&] { return guests; };
  LiveInspector inspector(*f.lc, f.chat, panes, {});
  EXPECT_EQ(inspector.segments(), (QStringList{QStringLiteral("Ayrıntılar"), QStringLiteral("Sohbet"), QStringLiteral("Konuklar")}));
  QList<ChatMessage> twelve;
  for (int i = 0; i < 12; ++i) twelve.append(message(QString::number(i), Platform::twitch, QStringLiteral("a"), QStringLiteral("b")));
  // Changing this number sends no signal, so it is set before the messages: labels rebuilt by
  // their signal then see both counts.
  guests = 3;
  f.chat.setMessages(twelve);
  EXPECT_EQ(inspector.segments(), (QStringList{QStringLiteral("Ayrıntılar"), QStringLiteral("Sohbet · 12"), QStringLiteral("Konuklar · 3")}));
}

// With no guests pane supplied, the tab has to show an explanation in its place.
TEST(Inspector, AGuestsTabWithoutGuestsSaysWhy) {
  WindowFixture f;
  LiveInspector inspector(*f.lc, f.chat, {}, {});
  inspector.setTab(InspectorTab::guests);
  // The pane may be null, and a null result then fails the check below instead of crashing the
  // test.
  auto* why = inspector.pane() ? inspector.pane()->findChild<QLabel*>(QStringLiteral("guestsUnavailable")) : nullptr;
  ASSERT_NE(why, nullptr);
  EXPECT_TRUE(why->text().contains(QStringLiteral("hesap hizmeti")));
  inspector.setTab(InspectorTab::chat);
  // The explanation belongs to the guests tab and must go when the tab changes.
  EXPECT_EQ(inspector.pane()->findChild<QLabel*>(QStringLiteral("guestsUnavailable")), nullptr);
}

// Covers an unencrypted address, a local file, a script and an https address with an empty host.
// The last has the right scheme, so checking the scheme alone wouldn't refuse it.
TEST(Services, WebLinksOpenOnlyOverHttps) {
  for (const char* address : {"http://youtube.example/watch", "file:///etc/passwd", "javascript:alert(1)", "https:///nohost"})
    EXPECT_FALSE(openWebLink(QUrl(QString::fromLatin1(address)))) << address;
}

// The lists are loaded when the set of open destinations changes, and then for the whole set.
TEST(Details, CategoryListsLoadForTheOpenDestinations) {
  WindowFixture f;
  std::vector<Platform> loads;
  // A QCoro task starts running as soon as it is called, so each load is recorded before the
  // triggering line returns.
  f.links.loadCatalog = [&](Platform p) -> QCoro::Task<void> {
    loads.push_back(p);
    co_return;
  };
  CategoryCatalog catalog{Defaults::shared()};
  DetailsPane pane(*f.lc, catalog, f.links);
  EXPECT_TRUE(loads.empty());  // nothing open
  f.a(Platform::youtube).setEnabled(true);
  EXPECT_EQ(loads, std::vector<Platform>{Platform::youtube});
  f.a(Platform::x).setEnabled(true);
  // Opening X loads YouTube's list again along with its own.
  EXPECT_EQ(loads, (std::vector<Platform>{Platform::youtube, Platform::youtube, Platform::x}));
  f.lc->setTitle(QStringLiteral("başka bir şey"));  // no change of the open destinations: no load
  EXPECT_EQ(loads.size(), 3u);
  f.a(Platform::youtube).setEnabled(false);
  f.a(Platform::youtube).setEnabled(true);
  // Switching YouTube off and on changed the set twice, but only the second change has it open: 2
  // + 1 loads.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), Platform::youtube), 3);
}

// Drops of several kinds are given to the same card, so each result also shows what the drops
// before it left behind.
TEST(Cover, ADropTakesOnlyTheFirstLocalFileAndOnlyAPicture) {
  WindowFixture f;
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("kapak.jpg"));
  ASSERT_TRUE(writePicture(picture, 32, 18, Qt::blue));
  const QString other = dir.filePath(QStringLiteral("betik.sh"));
  ASSERT_TRUE(writeFile(other, "#!/bin/sh\n"));
  CoverCard card(*f.lc, f.links);
  // Calls the card's drop handling with prepared data, with no real drag and drop involved.
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    card.takeDrop(data);
  };
  // The picture in second place must not be searched out.
  drop({QUrl::fromLocalFile(other), QUrl::fromLocalFile(picture)});  // the first item is not a picture
  EXPECT_FALSE(f.lc->thumbnailPath());
  drop({QUrl(QStringLiteral("https://example.org/kapak.jpg"))});  // not a local file
  EXPECT_FALSE(f.lc->thumbnailPath());
  // The same two files in the other order: now the picture comes first and is taken.
  drop({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(other)});
  EXPECT_EQ(f.lc->thumbnailPath(), picture);
  drop({QUrl::fromLocalFile(other)});
  EXPECT_EQ(f.lc->thumbnailPath(), picture);  // refused: the cover stays
}

namespace {
// Gives the test a suite name of its own on top of the switcher fixture, which supplies the
// scenes, timers and frames used below.
class ProgramNotice : public test::SwitcherTest {};
}  // namespace

// Uses a real switcher, unlike the other stage test, because the notice depends on what the
// program shows: a scene whose only source has no picture yet.
TEST_F(ProgramNotice, ABlackProgramMonitorSaysWhyUntilThePictureComes) {
  const StudioScene scene = test::makeScene(QStringLiteral("Kamera"), {test::sourceLayer(QStringLiteral("av:yok"))});
  writeScenes({scene});
  Switcher& s = start();
  // A cut has no blend, so the scene is on the program without a transition to wait for.
  s.program().setTransition(TransitionKind::cut);
  s.program().goToScene(scene.id);
  advance(1);
  test::EngineFixture engine;
  LiveStage stage(*engine.lc, &s, timers, s.frames(), {});
  stage.resize(900, 506);
  const auto* note = stage.findChild<QLabel*>(QStringLiteral("programNotice"));
  ASSERT_NE(note, nullptr);
  // isHidden() is asked because the stage is never shown: isVisible() would be false with or
  // without the notice.
  EXPECT_FALSE(note->isHidden());
  EXPECT_EQ(note->text(), QStringLiteral("Kameranı açman yeterli"));
  // The notice has to sit on the wide monitor it explains, not merely somewhere on the stage.
  EXPECT_TRUE(stage.wideRect().contains(QRectF(note->geometry()).center()));
  // The source's first picture arrives; after the next step of the clock the notice has no reason
  // left.
  test::putPicture(frames, QStringLiteral("av:yok"), 64, 36);
  advance(1);
  EXPECT_TRUE(note->isHidden());
}
