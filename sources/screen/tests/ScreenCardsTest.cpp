// The layer inspector's cards of a captured screen: the status line's words,
// committing the always-hidden words, the blur-all button, the guard's change
// notice, the own-window warning, and pictures of the cards in both
// appearances.

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "sources/screen/cards/ScreenCards.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/guard/SecretGuard.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellavo::screen {
namespace {

// Drives the inspector cards as widgets over real models, with settings and files kept in a
// temporary folder and recognition stubbed to find nothing. GuardWorld supplies the SecretGuard
// and SourcesWorld the ScreenSources; cards are built on references to them, so a click lands in
// the model and a model change comes back to the card. The guard's state is shared, and its fields
// are read or written here only under its lock. Expected words are Turkish, so the tests that
// compare or picture them set the running language first. The last test writes PNG files and
// checks only the layout of the blur-all button.
TEST(GuardStatus, WordsOfTheStatusLine) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    bool ready;
    int count;
    double ms;
    QString symbol, title, subtitle;
  };
  const QString plainDelay = QStringLiteral("Ekran paylaşımı çözümleme süresi kadar geriden gelir.");
  // Until the guard is ready, count and delay are ignored: 3 and 20 ms still give the hourglass. A
  // delay of exactly 0 leaves out the bracketed figure, while 0.4 shows as 0 and 37.9 as 37, so
  // the figure is cut down, not rounded.
  const Case cases[] = {
      {false, 3, 20, "hourglass", "Hazırlanıyor…", "Hazır olana kadar ekran paylaşımı bulanık görünür."},
      {true, 0, 0, "checkmark.shield", "Ekranda gizli bilgi görünmüyor", plainDelay},
      {true, 0, 0.4, "checkmark.shield", "Ekranda gizli bilgi görünmüyor",
       "Ekran paylaşımı çözümleme süresi kadar geriden gelir (şu an 0 ms)."},
      {true, 3, 37.9, "lock.shield.fill", "3 gizli bilgi maskeleniyor",
       "Ekran paylaşımı çözümleme süresi kadar geriden gelir (şu an 37 ms)."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title.toStdString());
    const GuardStatusText t = guardStatusText(k.ready, k.count, k.ms);
    EXPECT_EQ(t.symbol, k.symbol);
    EXPECT_EQ(t.title, k.title);
    EXPECT_EQ(t.subtitle, k.subtitle);
  }
}

// A guard over a private settings file and frame store, without recognition.
struct GuardWorld {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  FrameStore store;
  // Declared last so that it is destroyed first: the guard holds pointers to the defaults and the
  // store above it.
  std::unique_ptr<SecretGuard> guard;
  GuardWorld() {
    SecretGuard::Services s;
    s.defaults = &defaults;
    s.store = &store;
    s.keychain = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    s.recognize = [](const PixelBufferRef&, std::optional<RectF>) { return std::vector<SecretScanner::Line>{}; };
    guard = std::make_unique<SecretGuard>(std::move(s));
  }
};

TEST(SecretGuardCard, WordsBlurAllAndTheChangeNotice) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  GuardWorld world;
  SecretGuard& guard = *world.guard;
  SecretGuardCard card(guard);
  card.show();
  EXPECT_TRUE(card.maskingShown());

  struct Case {
    QString typed;
    QString shown;
  };
  // Text is split at commas, trimmed and filtered by length on commit. "a,  abcdef ,,abc" gives a,
  // abcdef, an empty piece and abc; one and three characters are too short, so only abcdef comes
  // back into the field. Spaces inside a piece, as in "müşteri adı", survive.
  const Case cases[] = {
      {"a,  abcdef ,,abc", "abcdef"},
      {",,,", ""},
      {"abc", ""},
      {"müşteri adı, e-posta", "müşteri adı, e-posta"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed.toStdString());
    card.wordsField()->setText(k.typed);
    card.commitWords();
    EXPECT_EQ(card.wordsField()->text(), k.shown);
  }
  // The splitter alone drops only empty pieces. The lone x and the spaces around y are still
  // there, so trimming and the length rule belong to a later step of the commit.
  EXPECT_EQ(wordPieces(QStringLiteral(",x,, y ,")), (QStringList{"x", " y "}));

  int64_t generation = 0;
  {
    // Read before the click and in a scope of its own, so the lock is released before the button's
    // handler needs the guard.
    std::lock_guard hold(guard.lock);
    generation = guard.generation;
  }
  card.blurAllButton()->click();
  EXPECT_EQ(card.blurAllButton()->label(), QStringLiteral("Bulanıklığı kaldır"));
  {
    std::lock_guard hold(guard.lock);
    EXPECT_TRUE(guard.all);
    // One click raises the generation by exactly one, so the change is counted once.
    EXPECT_EQ(guard.generation, generation + 1);
  }

  // Masking off hides the status, the switch and the words; blur-all stays.
  card.maskingSwitch()->control()->click();
  {
    std::lock_guard hold(guard.lock);
    EXPECT_FALSE(guard.on);
  }
  EXPECT_FALSE(card.maskingShown());
  EXPECT_TRUE(card.blurAllButton()->isVisible());

  // Changes made elsewhere arrive through the notice; an uncommitted field keeps its text.
  card.wordsField()->setText(QStringLiteral("yazılıyor"));
  guard.setEnabled(true);
  guard.setBlurAll(false);
  // Sent by hand after both setters, so whatever the setters themselves announce, the card has had
  // a notice with the final state before it is checked.
  emit guard.changed();
  EXPECT_TRUE(card.maskingSwitch()->isOn());
  EXPECT_TRUE(card.maskingShown());
  EXPECT_FALSE(card.blurAllButton()->panic());
  EXPECT_EQ(card.wordsField()->text(), QStringLiteral("yazılıyor"));
}

// A model with one display and one window of another program (xterm), the two cases in which
// including the studio's own windows does and does not cause a mirror.
struct SourcesWorld {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  std::unique_ptr<ScreenSources> sources;
  SourcesWorld() {
    ScreenSources::Services s;
    s.defaults = &defaults;
    s.filePath = dir.filePath(QStringLiteral("screens.json"));
    sources = std::make_unique<ScreenSources>(std::move(s));
    ScreenSource display;
    display.id = QStringLiteral("screen:D");
    display.name = QStringLiteral("Ekran 1");
    ScreenSource other;
    other.id = QStringLiteral("screen:W");
    other.name = QStringLiteral("bash");
    other.kind = ScreenSource::Kind::window;
    other.bundleID = QStringLiteral("xterm");
    sources->add(display);
    sources->add(other);
  }
};

TEST(SelfShareCard, TheMirrorWarningFollowsTheSwitchAndTheSource) {
  SourcesWorld world;
  SelfShareCard display(QStringLiteral("screen:D"), *world.sources);
  SelfShareCard window(QStringLiteral("screen:W"), *world.sources);
  // An id that is not in the list must still give a working card, just without a warning.
  SelfShareCard unknown(QStringLiteral("screen:X"), *world.sources);
  for (QWidget* w : {static_cast<QWidget*>(&display), static_cast<QWidget*>(&window), static_cast<QWidget*>(&unknown)})
    w->show();
  EXPECT_FALSE(display.warning()->isVisible());
  display.shareSwitch()->control()->click();
  EXPECT_TRUE(world.sources->includeSelf());
  EXPECT_TRUE(display.warning()->isVisible());
  // The click was on the display's card; the window's card follows because the switch is one
  // setting shared through the model. Its warning stays hidden since a window of xterm cannot show
  // the studio.
  EXPECT_TRUE(window.shareSwitch()->isOn());
  EXPECT_FALSE(window.warning()->isVisible());
  EXPECT_FALSE(unknown.warning()->isVisible());
  // The way back: changed in the model, not on a card, and the switch and warning still follow.
  world.sources->setIncludeSelf(false);
  EXPECT_FALSE(display.shareSwitch()->isOn());
  EXPECT_FALSE(display.warning()->isVisible());
}

QString cardsSnapshotDir() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
}

// Stands in for the inspector's column: 300 wide without margins, painting the panel colour itself
// so the pictures have the right background in either appearance.
struct Column : QWidget {
  explicit Column(Appearance a) : appearance(a) {
    setWindowAppearance(this, a);
    setFixedWidth(300);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::panel.in(appearance)); }
  Appearance appearance;
};

TEST(ScreenCards, PicturesInBothAppearances) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  // Without this a picture could catch a switch or a card halfway through its motion.
  StudioMotion::setInstant(true);
  QApplication::setFont(gfx::uiFont(13));
  GuardWorld guardWorld;
  SourcesWorld sourcesWorld;
  SecretGuard& guard = *guardWorld.guard;
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    SCOPED_TRACE(suffix);
    struct Shot {
      const char* name;
      bool on, all, warm, includeSelf;
      int masks;
    };
    const Shot shots[] = {{"acik-uyari", true, false, true, true, 2},
                          {"hazirlaniyor", true, false, false, false, 0},
                          {"kapali", false, false, true, false, 0},
                          {"bulanik", true, true, true, false, 0}};
    for (const Shot& s : shots) {
      guard.setEnabled(s.on);
      guard.setBlurAll(s.all);
      {
        std::lock_guard hold(guard.lock);
        guard.warm = s.warm;
        // The guard is shared by all the shots, so the masks of the previous one are removed
        // before this shot's entry is made anew.
        guard.sources.clear();
        SecretGuard::Source& source = guard.sourceFor(QStringLiteral("screen:D"));
        // Only the number of masks matters for the status line, so default ones will do.
        source.masks.resize(size_t(s.masks));
        source.ms = 37.9;
      }
      sourcesWorld.sources->setIncludeSelf(s.includeSelf);
      Column column(appearance);
      auto* self = new SelfShareCard(QStringLiteral("screen:D"), *sourcesWorld.sources, &column);
      auto* card = new SecretGuardCard(guard, &column);
      card->wordsField()->setText(s.masks ? QStringLiteral("müşteri adı, e-posta") : QString());
      column.layout()->addWidget(self);
      column.layout()->addWidget(card);
      column.show();
      // Its whole height (adjustSize would stop at two thirds of the screen).
      QApplication::processEvents();
      // The events handled before this let the layout settle; those after it deliver the new size,
      // which the height checks below rely on.
      column.resize(300, column.layout()->totalHeightForWidth(300));
      QApplication::processEvents();
      // The long label of the blur-all button wraps in this column instead of being cut short.
      const BlurAllButton* blurAll = card->blurAllButton();
      EXPECT_EQ(blurAll->height(), blurAll->heightForWidth(blurAll->width()));
      // With blur-all on, the button carries its shorter label, which need not wrap, so the lower
      // bound is left out.
      if (!s.all) {
        EXPECT_GT(blurAll->height(), 30);
      }
      ASSERT_TRUE(gfx::writeWidgetPng(&column, QDir(cardsSnapshotDir()).filePath(QStringLiteral("ekran-kartlari-%1-%2.png").arg(s.name, suffix))));
    }
  }
}

}  // namespace
}  // namespace pellavo::screen
