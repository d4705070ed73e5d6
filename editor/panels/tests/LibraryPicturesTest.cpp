// Pictures of every tab of the library panel, dark and light, for the eye
// (written to PELLAVO_SNAPSHOTS when it names a folder), with a few pixel probes.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/tests/PanelProject.h"
#include "editor/panels/EditorLibraryPanel.h"
#include "editor/panels/LibraryLists.h"
#include "editor/panels/EditorMediaShelf.h"
#include "editor/panels/EffectTile.h"
#include "editor/panels/FadingScroll.h"
#include "editor/panels/MediaPosters.h"
#include "editor/panels/MediaTile.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QPainter>
#include <QLinearGradient>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;
using namespace pellavo::paneltest;
using Category = EditorLibraryPanel::Category;

namespace {

// Renders the library panel tab by tab, first dark and then light, and saves each grab as a PNG,
// into a temporary folder that is deleted again unless the environment names one. Sample kits and
// a store with one moment fill the effects, one project gives the media, and a take on disk gives
// the recording's tab. A host builds a panel on its card for one document and one appearance, and
// its shot runs pending events before it grabs. Posters, skims and store pictures arrive later, so
// the test waits for each before the picture that needs it.
QString snapshotFolder(QTemporaryDir& fallback) {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : fallback.path();
}

// Fills five kit lists, so that the grids drawn from them have something to show. Some items leave
// the icon empty and others name one, which brings both cases into the pictures.
EditorKitItems sampleKits() {
  EditorKitItems items;
  items.transitions = [] {
    return std::vector<EditorKitItem>{{"kit:a/wipe", "Silme", {}, 0, 1.0}, {"kit:a/zoom", "Yakınlaş", {}, 0, 0.6},
                                      {"kit:a/spin", "Dönüş", {}, 0, 0.8}, {"kit:a/flash", "Flaş Geçişi", {}, 0, 0.5}};
  };
  items.moments = [] {
    return std::vector<EditorKitItem>{{"kit:a/boom", "Patlama", "bolt", 0, {}}, {"kit:a/clap", "Alkış", "sparkles", 0, {}}};
  };
  items.looks = [] {
    return std::vector<EditorKitItem>{{"kit:a/warm", "Sıcak", {}, 0, {}}, {"kit:a/cold", "Soğuk", {}, 0, {}},
                                      {"kit:a/noir", "Kara Film", {}, 0, {}}};
  };
  items.lenses = [] { return std::vector<EditorKitItem>{{"kit:a/glass", "Cam", "face.smiling", 0, {}}}; };
  items.pages = [] {
    return std::vector<EditorKitItem>{{"kit:p/yt", "İzleme sayfası", "play.fill", 0xFF8000, {}},
                                      {"kit:p/tw", "Yayın sayfası", "person.2.wave.2.fill", 0x9146FF, {}}};
  };
  return items;
}

// The store as the library sees it: one moment for sale, whose picture is a
// warm gradient with the store's mark of a white disc.
class PictureStore final : public EditorStoreSource {
 public:
  // Kinds other than moment get an empty list, not an absent one. The co_return makes this a
  // coroutine, so callers have to await the list.
  QCoro::Task<std::optional<std::vector<EditorEffects::StoreItem>>> fetch(EditorEffects::Kind kind) override {
    std::vector<EditorEffects::StoreItem> items;
    if (kind == EditorEffects::Kind::moment)
      items.push_back({QStringLiteral("kivilcim-1"), std::nullopt,
                       {{QStringLiteral("moment"), QStringLiteral("moments/kivilcim.json"), QStringLiteral("Kıvılcım"),
                         QStringLiteral("https://store.example/kivilcim.png"), std::nullopt}}});
    co_return items;
  }
  void rebuildInstalled() override {}
  QHash<QString, QString> installed() const override { return {}; }
  bool signedIn() const override { return true; }
  QCoro::Task<void> acquire(EditorEffects::StoreItem) override { co_return; }
  std::optional<QString> problem(const QString&) const override { return std::nullopt; }
  // Ignores the address and the flag and paints at the size asked for, so no network is needed. A
  // largest of 180 gives an image of 180 by 162.
  QCoro::Task<std::optional<QImage>> picture(QString, bool, int largest) override {
    QImage image(largest, largest * 9 / 10, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    g.setColorAt(0, QColor(255, 140, 40));
    g.setColorAt(1, QColor(200, 30, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // The radius is a sixth of the width, 30 for a width of 180. The white check in the test
    // probes near the middle and relies on the disc being large enough to cover that point; the
    // gradient itself has no white.
    p.drawEllipse(image.rect().center(), image.width() / 6, image.width() / 6);
    co_return image;
  }
};

// The side panel's card under the panel, on the window's colour, as the editor window draws them.
class Card final : public QWidget {
 public:
  QColor fill;
  // Paints the rounded shape only. The corners outside it keep the window colour that the host has
  // filled in, so the card's edge can be seen in the pictures.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// Members are destroyed in reverse order: the widget goes first and deletes the panel, its child,
// while the requests the panel refers to still exist. The document, effects and kits are only
// borrowed and must outlive the host.
struct Host {
  EditorLibraryRequests requests;
  Card widget;
  EditorLibraryPanel* panel;
  Host(EditorDocument& doc, bool dark, EditorEffects& fx, EditorKitItems& items) {
    PanelTones p;
    p.appearance = dark ? Appearance::dark : Appearance::light;
    QPalette pal = widget.palette();
    widget.fill = p.sidePanel();
    // The window's colour, which must not show through the panel.
    pal.setColor(QPalette::Window, p.window());
    pal.setColor(QPalette::WindowText, p.text());
    // A light tint with an alpha of 20 or 10 out of 255, so the card's colour shows through the
    // base.
    pal.setColor(QPalette::Base, p.dark() ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 10));
    pal.setColor(QPalette::Text, p.text());
    widget.setPalette(pal);
    widget.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&widget);
    column->setContentsMargins(0, 0, 0, 0);
    panel = new EditorLibraryPanel(doc, p, fx, items, requests, &widget);
    column->addWidget(panel);
    // Narrow enough that the category chips do not fit, which the rail checks in the test depend
    // on.
    widget.resize(264, 620);
    // The panel has to be shown, because the search for the store tile skips tiles that are not
    // visible.
    widget.show();
  }
  QImage shot(const QString& folder, const QString& name) {
    // Lets queued layout and update events run first, or the grab could show the state before the
    // last change of tab or category.
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
};

}  // namespace

TEST(LibraryPictures, EveryTabDarkAndLight) {
  QTemporaryDir fallback, files;
  const QString folder = snapshotFolder(fallback);
  EditorKitItems items = sampleKits();
  EditorEffects fx(items);
  // Set before the load, so that the store is already there when the effects are loaded.
  fx.setStore(std::make_shared<PictureStore>());
  fx.load();

  const QString video = files.filePath("Röportaj.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(video, 8, 320, 180, 30));
  Project p(kNoClips);
  // One change adds all the media and the clip. The three items share the video's fields except
  // where they are set again: the second names a file that is never made, and the third uses the
  // same file but is marked as sound only, so no audio file is needed.
  p->history().change([&](EditorEdit& e) {
    EditorEdit::MediaItem v;
    v.id = QUuid::createUuid();
    v.path = video;
    v.name = "Röportaj";
    v.duration = 8;
    v.width = 320;
    v.height = 180;
    v.hasVideo = true;
    EditorEdit::MediaItem gone = v;
    gone.id = QUuid::createUuid();
    gone.path = files.filePath("taşınan.mp4");
    gone.name = "taşınan";
    EditorEdit::MediaItem sound = v;
    sound.id = QUuid::createUuid();
    sound.path = video;
    sound.name = "Müzik";
    sound.hasVideo = false;
    sound.hasAudio = true;
    sound.duration = 75;
    e.media = {v, gone, sound};
    // The clip refers to the video alone, so that item counts as used on the timeline and the
    // other two do not.
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.media = v.id;
    c.a = 2;
    c.b = 5;
    e.clips = {c};
  });

  QTemporaryDir take;
  writeTake(take.path(), {stateLine(0, QUuid::createUuid()), stateLine(1, QUuid::createUuid(), true, 1.0, true, 110)},
            {{100, 0}, {110, 0}, {111, 1}, {160, 1}}, {},
            {MomentEngine::Event{"fire", "boom", 104, 0, false, false, "", std::nullopt, std::nullopt, std::nullopt}});
  auto recording = EditorDocument::open(take.path(), EditorLibraries::none());
  ASSERT_TRUE(recording);

  for (bool dark : {true, false}) {
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // Built anew for each appearance, since the tones are handed over in the constructor.
    Host h(*p, dark, fx, items);
    // Media: a poster, a missing item, a sound, and a skim under way on the video.
    EditorMediaShelf* shelf = h.panel->mediaShelf();
    MediaTile* videoTile = nullptr;
    for (MediaTile* t : shelf->tiles())
      if (t->item().name == "Röportaj") videoTile = t;
    ASSERT_TRUE(videoTile);
    // The poster is made in the background. qWaitFor keeps the event loop running so it can
    // arrive, and gives up at the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return videoTile->hasPoster(); }, pellavo::test::kTestLimitMs));
    shelf->select(videoTile->item().id, false);
    // Six tenths of the way across the picture, far from both ends.
    videoTile->skimTo(videoTile->pictureRect().width() * 0.6);
    ASSERT_TRUE(videoTile->skimmer());
    // The spy is in place before events run again, so the end of the decode is not missed. Only
    // then does the tile hold the skimmed picture for the shot.
    QSignalSpy idle(videoTile->skimmer(), &MediaSkimmer::idle);
    ASSERT_TRUE(idle.wait(pellavo::test::kTestLimitMs));
    const QImage media = h.shot(folder, "library-media-" + mode);
    ASSERT_FALSE(media.isNull());

    h.panel->setTab(EditorLibraryPanel::titles);
    h.shot(folder, "library-titles-" + mode);

    h.panel->setTab(EditorLibraryPanel::effects);
    h.shot(folder, "library-effects-transitions-" + mode);
    EXPECT_TRUE(h.panel->railScrolls());
    EXPECT_TRUE(h.panel->rail()->atStart());
    // The rail is wider than the panel and nothing has scrolled it yet, so it rests at its start
    // with more to come at its end.
    EXPECT_FALSE(h.panel->rail()->atEnd());
    h.panel->setCategory(Category::look);
    h.shot(folder, "library-effects-looks-" + mode);
    h.panel->setCategory(Category::page);
    h.shot(folder, "library-pages-" + mode);
    h.panel->setCategory(Category::chat);
    h.shot(folder, "library-cards-" + mode);
    h.panel->setCategory(Category::audio);
    h.shot(folder, "library-sounds-" + mode);

    // A second host on the take, because the recording tab exists only for a document with a
    // recording.
    Host r(*recording, dark, fx, items);
    r.panel->setTab(EditorLibraryPanel::recording);
    r.shot(folder, "library-recording-" + mode);
    r.panel->setTab(EditorLibraryPanel::effects);
    r.panel->setCategory(Category::moment);
    // The store's moment shows the store's picture once it has come, in either language.
    const auto pictured = [](Host& host) {
      // Takes the first visible store tile and reads the pixel half its width in from the left and
      // equally far down, where the disc of the store's picture lies. Exact white means the
      // picture has come; no match, or no such tile yet, gives false and the wait asks again.
      for (EffectTile* t : host.panel->findChildren<EffectTile*>())
        if (t->tile().storeItem && t->isVisible() && t->width() > 0)
          return t->grab().toImage().pixelColor(t->width() / 2, t->width() / 2) == Qt::white;
      return false;
    };
    for (const char* language : {"tr", "en"}) {
      // Set before the host is built, so the whole panel is created in that language.
      forTesting::setRunningLanguage(QString::fromLatin1(language));
      Host shown(*recording, dark, fx, items);
      shown.panel->setTab(EditorLibraryPanel::effects);
      shown.panel->setCategory(Category::moment);
      // Expected, not asserted: on a timeout the picture is still saved for a look, and the
      // language is still set back below.
      EXPECT_TRUE(QTest::qWaitFor([&] { return pictured(shown); }, pellavo::test::kTestLimitMs)) << language;
      shown.shot(folder, QStringLiteral("library-effects-moments-%1-").arg(QString::fromLatin1(language)) + mode);
    }
    // The language belongs to the whole process, so without this the light pass and later tests
    // would go on in English.
    forTesting::setRunningLanguage(QStringLiteral("tr"));
  }
}
