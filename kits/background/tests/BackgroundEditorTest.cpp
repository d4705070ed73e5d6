// The scene background editor over a real background value and a fake set of
// installed items: tabs, presets, picture import, item choice, setting rows,
// speed, the store hint and the sound meter.

#include "kits/background/editor/BackgroundEditor.h"
#include "kits/background/editor/MotionBackgroundEditor.h"
#include "kits/background/editor/MotionTiles.h"
#include "kits/background/KitBackgroundThreeDraw.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/SegmentedTabs.h"
#include "engine/renderer/RendererServices.h"
#include "support/Localized.h"
#include "support/Paths.h"
#include "test/support/SettleMotions.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QStackedWidget>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Drives the editor, its custom colour and motion panels, the tile previews and the sound meter
// without a real library or a visible window. The fixture's binding reads and writes `bg` and
// counts the writes, so a test can tell an untouched value from one written again unchanged. Tests
// also change `bg` directly, behind an open panel, and call refresh() before they look at widgets
// that should follow. Colours are compared exactly, which works because both sides divide the same
// bytes by 255.
RGBA rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// The one palette, (1, 2, 3) with (4, 5, 6), differs from the base and accent passed in by the
// fakes, so a test can tell colours kept for matching a palette from colours taken from the item.
std::shared_ptr<const KitBackgroundItem> makeItem(const QString& id, const QString& title, RGBA base, RGBA accent,
                                                  double speed) {
  KitBackgroundItem item;
  item.id = id;
  item.title = title;
  item.base = base;
  item.accent = accent;
  item.speed = speed;
  item.accentName = QStringLiteral("Işıltı");
  item.palettes = {{QStringLiteral("Gece"), rgb(1, 2, 3), rgb(4, 5, 6)}};
  return std::make_shared<const KitBackgroundItem>(item);
}

// Three installed items; one legacy style ("codeRain") names an item that is not installed.
struct FakeItems : BackgroundItems {
  // The order counts: the first entry is what the motion tab applies when nothing is chosen, and
  // the tests pick tiles by index.
  std::vector<Ptr> list{makeItem("kit:p/aurora", "Aurora", rgb(10, 10, 10), rgb(200, 100, 0), 0.8),
                        makeItem("kit:p/waves", "Dalga", rgb(20, 20, 20), rgb(0, 100, 200), 1.5),
                        makeItem("kit:p/grid", "Izgara", rgb(30, 30, 30), rgb(0, 200, 100), 1)};
  // Resolvable but not in `list`: it stands for a chosen background that the library does not
  // offer, so item() and itemPath() find nothing for it.
  Ptr outside = makeItem("kit:q/own", "Kendi", rgb(5, 5, 5), rgb(9, 9, 9), 1);
  std::vector<Ptr> items() const override { return list; }
  Ptr item(const QString& id) const override {
    for (const auto& i : list)
      if (i->id == id) return i;
    return nullptr;
  }
  // The file name is all that follows the first slash of the id: "kit:p/aurora" gives
  // "/packages/p/backgrounds/aurora.json". An id not in `list` has no path.
  std::optional<QString> itemPath(const QString& id) const override {
    if (!item(id)) return std::nullopt;
    return QStringLiteral("/packages/p/backgrounds/") + id.section('/', 1) + ".json";
  }
  // Three outcomes: no id gives null, the outside id gives the unlisted item, and any other id is
  // looked up in `list`, giving null when it is not there.
  Ptr resolve(const Background& bg) const override {
    if (!bg.itemID) return nullptr;
    if (*bg.itemID == outside->id) return outside;
    return item(*bg.itemID);
  }
  std::optional<QString> legacyTitle(const QString& style) const override {
    if (style == QLatin1String("codeRain")) return QStringLiteral("Kod Yağmuru");
    return std::nullopt;
  }
};

// Sends just the release, at the middle of the segment, and straight to the widget, so the switch
// has happened on return. The tabs need a size first, or tabRect() has no useful centre to aim at.
void clickSegment(SegmentedTabs* tabs, int index) {
  const QPointF at = tabs->tabRect(index).center();
  QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(tabs, &release);
}

class BackgroundEditorTest : public ::testing::Test {
 protected:
  // Both functions capture the fixture, so an editor made with this binding must not outlive the
  // test. `writes` counts calls, not changes: writing an equal value still adds one.
  ValueBinding<Background> binding() {
    return {[this] { return bg; },
            [this](const Background& b) {
              bg = b;
              ++writes;
            }};
  }
  // Without an argument the editor gets the three fake items. It is sized but not shown, so its
  // children have geometry to measure and click.
  std::unique_ptr<BackgroundEditor> editor(std::shared_ptr<BackgroundItems> with = nullptr) {
    auto e = std::make_unique<BackgroundEditor>(binding(), with ? with : items, nullptr);
    e->resize(300, 600);
    return e;
  }
  // Writes a real 32 × 18 image into the temporary folder; the format comes from the suffix of
  // `name`.
  QString picture(const QString& name) {
    const QString path = dir.filePath(name);
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path);
    return path;
  }
  TextLookupPause turkish;  // the texts compared are the source texts
  Background bg;
  int writes = 0;
  std::shared_ptr<FakeItems> items = std::make_shared<FakeItems>();
  QTemporaryDir dir;
};

TEST_F(BackgroundEditorTest, TabFollowsKindAndSwitchingWritesWhatEachTabNeeds) {
  using K = Background::Kind;
  using T = BackgroundEditor::Tab;
  // `opens` is the tab chosen at construction, `picked` the one switched to. `after`, `written`
  // and `choosing` then tell the kind left in the background, whether the binding was written and
  // whether the editor waits for a picture.
  struct Case {
    const char* name;
    K kind;
    std::optional<QString> imagePath;
    bool emptyLibrary;
    T opens;
    T picked;
    K after;
    bool written;
    bool choosing;
  };
  // A tab writes only when the kind has to change. Leaving a picture for colour gives a gradient,
  // not a plain colour; going back needs the kept path. With no path, the picture tab opens and
  // the background keeps its kind until a file arrives. Motion on an empty library still turns the
  // kind to animated, with no item to apply.
  const Case cases[] = {
      {"shader opens on motion and stays", K::shader, std::nullopt, false, T::motion, T::motion, K::shader, false, false},
      {"picture to colour becomes a gradient", K::image, "/x.png", false, T::customImage, T::color, K::gradient, true,
       false},
      {"gradient back to the picture", K::gradient, "/x.png", false, T::color, T::customImage, K::image, true, false},
      {"picture tab without a picture waits", K::color, std::nullopt, false, T::color, T::customImage, K::color, false,
       true},
      {"motion on an empty library", K::color, std::nullopt, true, T::color, T::motion, K::animated, true, false},
      {"colour on colour writes nothing", K::color, std::nullopt, false, T::color, T::color, K::color, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled in before the editor is built, because construction picks the open tab from the kind.
    // The counter restarts too, so `written` covers this row alone.
    bg = Background{};
    bg.kind = c.kind;
    bg.imagePath = c.imagePath;
    bg.color = rgb(1, 2, 3);
    bg.color2 = rgb(4, 5, 6);
    writes = 0;
    auto e = editor(c.emptyLibrary ? std::make_shared<BackgroundItems>() : items);
    EXPECT_EQ(e->currentTab(), c.opens);
    e->pickTitle(BackgroundEditor::title(c.picked));
    EXPECT_EQ(bg.kind, c.after);
    EXPECT_EQ(writes > 0, c.written);
    EXPECT_EQ(e->choosingImage(), c.choosing);
    EXPECT_EQ(e->currentTab(), c.picked);
    EXPECT_EQ(e->tabs()->selected(), BackgroundEditor::title(c.picked));
    EXPECT_EQ(bg.color, rgb(1, 2, 3));
    EXPECT_EQ(bg.imagePath, c.imagePath);  // never cleared by a tab switch
  }
}

// Motions are moved by the test helpers, not by waiting: halfwayMotions() stops them midway and
// reports how many it found, settleMotions() brings them to their ends. A count of 0 would mean
// the switch jumped, and the checks between the two ends would prove nothing.
TEST_F(BackgroundEditorTest, TabSwitchAndPaletteHoverEaseToTheirEnds) {
  bg.kind = Background::Kind::color;
  auto e = editor();
  auto* tabs = e->tabs();
  auto* stack = e->findChild<QStackedWidget*>();
  ASSERT_TRUE(stack);
  QWidget* motionPage = stack->widget(int(BackgroundEditor::Tab::motion));
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::motion));
  ASSERT_GT(test::halfwayMotions(e.get()), 0);
  // Strictly between the two segments: equal to either edge would mean the highlight had not
  // started or had already arrived.
  const double left = tabs->highlightRect().left();
  EXPECT_GT(left, tabs->tabRect(0).left());
  EXPECT_LT(left, tabs->tabRect(1).left());
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(motionPage->graphicsEffect());
  ASSERT_TRUE(fade) << "the new tab fades in";
  EXPECT_GT(fade->opacity(), 0);
  EXPECT_LT(fade->opacity(), 1);
  test::settleMotions(e.get());
  EXPECT_EQ(tabs->highlightRect(), tabs->tabRect(1));
  EXPECT_EQ(motionPage->graphicsEffect(), nullptr) << "a finished fade leaves the page as it was";

  // Cut short by an outside change: the page shown now is drawn whole at once.
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::color));
  // Changed while the slide towards the colour tab is still running. refresh() then has to drop
  // that slide and put the highlight on segment 1 at once, with no fade left on either page.
  bg.kind = Background::Kind::animated;
  e->refresh();
  EXPECT_EQ(tabs->highlightRect(), tabs->tabRect(1));
  EXPECT_EQ(motionPage->graphicsEffect(), nullptr);
  EXPECT_EQ(stack->widget(int(BackgroundEditor::Tab::color))->graphicsEffect(), nullptr);
  // Settling once more shows that the cut motion is really gone: one still running would carry the
  // highlight back to segment 0 here.
  test::settleMotions(e.get());
  EXPECT_EQ(tabs->highlightRect(), tabs->tabRect(1));

  auto* dot = e->findChild<PaletteDot*>();
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->hoverAmount(), 0);
  // There is no real pointer in the test, so entering and leaving are sent as events. The amount
  // runs from 0 to 1 on entering and back to 0 on leaving.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), dot->mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(dot, &enter);
  ASSERT_GT(test::halfwayMotions(e.get()), 0);
  EXPECT_GT(dot->hoverAmount(), 0);
  EXPECT_LT(dot->hoverAmount(), 1);
  test::settleMotions(e.get());
  EXPECT_EQ(dot->hoverAmount(), 1);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(dot, &leave);
  test::settleMotions(e.get());
  EXPECT_EQ(dot->hoverAmount(), 0);
}

TEST_F(BackgroundEditorTest, MotionTabAppliesTheFirstItemOnlyWhenNothingResolves) {
  auto e = editor();
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::motion));
  EXPECT_EQ(bg.kind, Background::Kind::animated);
  EXPECT_EQ(bg.itemID, QStringLiteral("kit:p/aurora"));
  // An id that resolves must survive a round trip through the colour tab; applying the first item
  // again would turn it back into aurora.
  bg.itemID = QStringLiteral("kit:p/grid");
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::color));
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::motion));
  EXPECT_EQ(bg.itemID, QStringLiteral("kit:p/grid"));
  // An unknown title is not ignored: the motion tab was open just before, and the editor falls
  // back to the colour tab.
  e->pickTitle(QStringLiteral("no such title"));
  EXPECT_EQ(e->currentTab(), BackgroundEditor::Tab::color);
}

TEST_F(BackgroundEditorTest, PresetsMarkByKindAndColoursAndApplyOnlyTheirFields) {
  const auto& presets = BackgroundPreset::all();
  ASSERT_EQ(presets.size(), 9u);
  const BackgroundPreset& black = presets[0];
  const BackgroundPreset& night = presets[2];
  EXPECT_EQ(night.name, BackgroundPreset::all()[2].name);
  auto e = editor();
  // Fields a preset must leave alone. They are set after the editor exists, so the preset is
  // applied to the value read through the binding at that moment.
  bg.imagePath = QStringLiteral("/kept.png");
  bg.motion = BackgroundMotion{QStringLiteral("flow"), 2, true};
  e->applyPreset(night);
  EXPECT_EQ(bg.kind, Background::Kind::gradient);
  EXPECT_EQ(bg.color, rgb(0x0A, 0x10, 0x20));
  EXPECT_EQ(bg.color2, rgb(0x1A, 0x24, 0x40));
  EXPECT_EQ(bg.angle, 110);
  EXPECT_EQ(bg.imagePath, QStringLiteral("/kept.png"));
  EXPECT_EQ(bg.motion->style, QStringLiteral("flow"));
  EXPECT_TRUE(e->presetSwatches()[2]->selected());
  // A colour preset ignores the second colour; a gradient one does not.
  e->applyPreset(black);
  // The second colour now differs from the preset's. The plain black one stays marked, since a
  // solid colour does not show it; for the gradient below the same change removes the mark.
  bg.color2 = rgb(9, 9, 9);
  EXPECT_TRUE(e->presetSelected(black));
  e->applyPreset(night);
  bg.color2 = rgb(9, 9, 9);
  EXPECT_FALSE(e->presetSelected(night));
  // Makes the colours match again, so the missing mark in the next check comes from the open
  // custom panel and nothing else.
  bg.color2 = night.bg.color2;
  // The custom panel open marks none.
  e->setCustom(true);
  EXPECT_FALSE(e->presetSelected(night));
  EXPECT_TRUE(e->customSwatch()->selected());
  EXPECT_FALSE(e->customPanel()->isHidden());
  // Applying a preset also closes the custom panel, which lets presets be marked again.
  e->applyPreset(night);
  EXPECT_FALSE(e->custom());
}

TEST_F(BackgroundEditorTest, CustomPanelSwitchesKindAndKeepsEverythingElse) {
  bg.kind = Background::Kind::image;
  bg.imagePath = QStringLiteral("/kept.png");
  CustomBackground panel(binding(), nullptr);
  panel.resize(280, 80);
  // A picture is neither plain nor a gradient; the tabs then stand on the gradient, while the
  // second colour stays hidden because that follows the real kind.
  EXPECT_EQ(panel.kindTabs()->selected(), QStringLiteral("Geçişli"));
  EXPECT_TRUE(panel.secondColor()->isHidden());
  clickSegment(panel.kindTabs(), 0);
  EXPECT_EQ(bg.kind, Background::Kind::color);
  EXPECT_EQ(bg.imagePath, QStringLiteral("/kept.png"));
  // "Siyah" switched to a gradient keeps its second colour and angle.
  bg = BackgroundPreset::all()[0].bg;
  // `bg` was replaced directly, so the panel has to be told to read it again.
  panel.refresh();
  EXPECT_EQ(panel.kindTabs()->selected(), QStringLiteral("Tek Renk"));
  clickSegment(panel.kindTabs(), 1);
  EXPECT_EQ(bg.kind, Background::Kind::gradient);
  EXPECT_EQ(bg.color, rgb(0, 0, 0));
  // The black preset carries a second colour and an angle of 90 though it is solid. The switch
  // changes just the kind, so these become the gradient's values.
  EXPECT_EQ(bg.color2, rgb(0x1C, 0x1C, 0x28));
  EXPECT_EQ(bg.angle, 90);
  panel.refresh();
  EXPECT_FALSE(panel.secondColor()->isHidden());
  // The angle is cut, not rounded: rounding 359.7 would show 360°.
  EXPECT_EQ(CustomBackground::angleText(359.7), QStringLiteral("359°"));
}

TEST_F(BackgroundEditorTest, ImportRefusesWhatIsNotAPictureAndTakesTheFirstDroppedFile) {
  auto e = editor();
  e->pickTitle(BackgroundEditor::title(BackgroundEditor::Tab::customImage));
  // Opening the picture tab without a picture writes nothing, so this copy equals the starting
  // value and `writes` is still 0.
  const Background before = bg;
  QFile pdf(dir.filePath("paper.pdf")), text(dir.filePath("note.txt"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4");
  text.write("hello");
  pdf.close();
  text.close();
  // Two existing files of other types, a name with no suffix and no file behind it, and an empty
  // path. Each has to be refused before the background is touched, and the editor keeps waiting
  // for a picture.
  for (const QString& refused : {dir.filePath("paper.pdf"), dir.filePath("note.txt"), dir.filePath("noext"), QString()})
    EXPECT_FALSE(e->importImage(refused)) << refused.toStdString();
  EXPECT_FALSE(e->importImage(std::nullopt));
  EXPECT_EQ(bg, before);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(e->choosingImage());

  // A failed copy writes nothing: the media folder's place is taken by a file.
  const QString media = Paths::supportDir() + "/Media";
  // The folder is cleared and an empty file put in its place, so the copy has nowhere to go. The
  // parent folder is made first, or the blocking file could not be created.
  QDir(media).removeRecursively();
  QDir().mkpath(Paths::supportDir());
  {
    QFile blocker(media);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(e->importImage(picture("a.png")));
  EXPECT_EQ(writes, 0);
  // Takes the blocking file away, so the import further down can create the folder.
  QFile::remove(media);

  QMimeData several;
  several.setUrls({QUrl::fromLocalFile(picture("first.png")), QUrl::fromLocalFile(picture("second.png"))});
  EXPECT_EQ(BackgroundEditor::droppedFile(&several), dir.filePath("first.png"));
  QMimeData remote;
  remote.setUrls({QUrl("https://example.org/a.png")});
  // Only a local file can be dropped: a web address gives nothing even when it ends in ".png", and
  // so does a missing mime object.
  EXPECT_FALSE(BackgroundEditor::droppedFile(&remote));
  EXPECT_FALSE(BackgroundEditor::droppedFile(nullptr));
  EXPECT_TRUE(e->importImage(BackgroundEditor::droppedFile(&several)));
  ASSERT_TRUE(bg.imagePath);
  // The background points to a copy whose name is a prefix, a dash and the original name, not to
  // the file that was dropped.
  EXPECT_TRUE(bg.imagePath->endsWith("-first.png"));
  EXPECT_TRUE(QFile::exists(*bg.imagePath));
  EXPECT_EQ(bg.kind, Background::Kind::image);
  EXPECT_FALSE(e->choosingImage());
  EXPECT_TRUE(e->showsPicture());

  // "Kaldır" leaves a gradient on the colour tab; the copy stays on disk.
  const QString copy = *bg.imagePath;
  e->removeImage();
  EXPECT_EQ(bg.kind, Background::Kind::gradient);
  EXPECT_FALSE(bg.imagePath);
  EXPECT_EQ(e->currentTab(), BackgroundEditor::Tab::color);
  EXPECT_TRUE(QFile::exists(copy));
}

TEST_F(BackgroundEditorTest, ApplyingAnItemKeepsMatchingColoursAndSpeedAndDropsSettings) {
  const auto& aurora = *items->list[0];
  struct Case {
    const char* name;
    RGBA color, color2;
    std::optional<BackgroundMotion> motion;
    RGBA wantColor;
    double wantSpeed;
  };
  // Row one has exactly the colours of the item's palette, so they stay; having no motion, it
  // takes the item's speed of 0.8. Row two is one step of blue away (7, not 6), so the base colour
  // (10, 10, 10) replaces them, while its own speed of 2.5 is kept.
  const Case cases[] = {
      {"palette match keeps the colours", rgb(1, 2, 3), rgb(4, 5, 6), std::nullopt, rgb(1, 2, 3), 0.8},
      {"other colours take the item's", rgb(1, 2, 3), rgb(4, 5, 7), BackgroundMotion{"flow", 2.5, true},
       rgb(10, 10, 10), 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Background b;
    b.kind = Background::Kind::image;
    b.imagePath = QStringLiteral("/kept.png");
    b.color = c.color;
    b.color2 = c.color2;
    b.motion = c.motion;
    // Values left from another item. Their ids may mean nothing to the new one, so both maps have
    // to be absent afterwards, not just emptied.
    b.itemNumbers = QMap<QString, double>{{"x", 1}};
    b.itemColors = QMap<QString, QString>{{"y", "#FFFFFF"}};
    applyBackgroundItem(aurora, b, *items);
    EXPECT_EQ(b.kind, Background::Kind::animated);
    EXPECT_EQ(b.itemID, aurora.id);
    EXPECT_EQ(b.itemPath, QStringLiteral("/packages/p/backgrounds/aurora.json"));
    EXPECT_FALSE(b.itemNumbers);
    EXPECT_FALSE(b.itemColors);
    EXPECT_EQ(b.color, c.wantColor);
    ASSERT_TRUE(b.motion);
    EXPECT_EQ(b.motion->speed, c.wantSpeed);
    EXPECT_TRUE(b.motion->style.isEmpty());
    // `multicolor` is optional, so this checks that no value is left, not that it is false. With
    // the empty style, nothing of the old motion but its speed remains.
    EXPECT_FALSE(b.motion->multicolor);
    EXPECT_EQ(b.imagePath, QStringLiteral("/kept.png"));
  }
  // An item with no library entry leaves no path.
  Background b;
  applyBackgroundItem(*items->outside, b, *items);
  EXPECT_FALSE(b.itemPath);
}

TEST_F(BackgroundEditorTest, SettingValuesReadAndWriteTheBackground) {
  using M = MotionBackgroundEditor;
  KitSetting choice;
  choice.id = "shape";
  choice.kind = KitSetting::Choice{{"a", "b", "c", "d"}};
  // A stored number is rounded to the nearest option, halves up, then held within the list: with 4
  // options 2.5 gives 3, 7 gives the last index 3, and -2 gives 0.
  EXPECT_EQ(M::choiceIndex(2.5, 4), 3);
  EXPECT_EQ(M::choiceIndex(7, 4), 3);
  EXPECT_EQ(M::choiceIndex(-2, 4), 0);
  EXPECT_EQ(M::choiceIndex(0.6, 4), 1);

  KitSetting multi;
  multi.id = "multicolor";
  multi.number = 0;
  Background b;
  b.motion = BackgroundMotion{"flow", 1, true};
  // The id "multicolor" is a special case: with nothing stored under the item's numbers, the flag
  // of the old motion counts, giving 1 although the setting's own default is 0.
  EXPECT_EQ(M::settingNumber(b, multi), 1);
  M::setSettingNumber(b, multi, 0);
  EXPECT_FALSE(b.motion->multicolor);
  EXPECT_EQ(M::settingNumber(b, multi), 0);

  KitSetting colour;
  colour.id = "tint";
  colour.kind = KitSetting::Color{};
  colour.color = "#00FF00";
  EXPECT_EQ(M::settingColor(Background{}, colour), rgb(0, 255, 0));
  b.itemColors = QMap<QString, QString>{{"tint", "nonsense"}};
  // A stored colour that cannot be read gives white, not the setting's default; the default green
  // is for when nothing is stored.
  EXPECT_EQ(M::settingColor(b, colour), kOpaqueWhite);
  M::setSettingColor(b, colour, RGBA{0.5, 1.0 / 255 * 10.5, 0, 0.2});
  // Channels are rounded to bytes and alpha is dropped: 0.5 × 255 = 127.5 becomes 80 in hex, 10.5
  // becomes 0B, and the 0.2 leaves no trace.
  EXPECT_EQ(b.itemColors->value("tint"), QStringLiteral("#800B00"));

  EXPECT_EQ(M::speed(Background{}), 1);
  EXPECT_EQ(M::speedText(1), QStringLiteral("1×"));
  EXPECT_EQ(M::speedText(0.25), QStringLiteral("0.25×"));
  // Two significant digits are shown, so 0.25 stays whole while 1.234 becomes 1.2.
  EXPECT_EQ(M::speedText(1.234), QStringLiteral("1.2×"));
  Background s;
  // A background without motion gets one made for the speed, with an empty style so that it names
  // no old animation.
  M::setSpeed(s, 2);
  EXPECT_EQ(s.motion->speed, 2);
  EXPECT_TRUE(s.motion->style.isEmpty());
}

TEST_F(BackgroundEditorTest, TilesHintsAndChoiceCaptions) {
  using M = MotionBackgroundEditor;
  Background b;
  b.kind = Background::Kind::animated;
  b.itemID = items->outside->id;
  const auto t = M::tiles(b, *items);
  // The chosen item is not in the library, so it gets a tile of its own in front of the three
  // listed ones. A chosen item that is listed adds none.
  ASSERT_EQ(t.tiles.size(), 4u);
  EXPECT_EQ(t.tiles[0]->id, items->outside->id);
  b.itemID = QStringLiteral("kit:p/waves");
  EXPECT_EQ(M::tiles(b, *items).tiles.size(), 3u);

  Background legacy;
  legacy.kind = Background::Kind::animated;
  legacy.motion = BackgroundMotion{"codeRain", 1, std::nullopt};
  // An old style with a known title is named in the hint; a background without one gets the
  // general text about the store.
  EXPECT_TRUE(M::storeHint(legacy, *items).startsWith("\"Kod Yağmuru\" kurulu değil"));
  EXPECT_TRUE(M::storeHint(Background{}, *items).startsWith("Hareketli arka planlar mağazada"));

  bg.kind = Background::Kind::shader;
  M own(binding(), std::make_shared<BackgroundItems>(), nullptr);
  EXPECT_EQ(own.notice()->text(), QStringLiteral("Bu sahnenin arka planı kendi paketinden geliyor."));
  EXPECT_FALSE(own.notice()->isHidden());
  EXPECT_FALSE(own.controls());

  // A chosen item with a three-option and a four-option choice.
  auto with = std::make_shared<FakeItems>();
  KitBackgroundItem item = *with->list[1];
  KitSetting three, four;
  three.id = "three";
  three.name = "Üç";
  three.kind = KitSetting::Choice{{"a", "b", "c"}};
  four.id = "four";
  four.name = "Dört";
  four.kind = KitSetting::Choice{{"a", "b", "c", "d"}};
  // Rounds to index 3, so the tabs built for this setting must open on "d".
  four.number = 2.5;
  item.settings = {three, four};
  with->list[1] = std::make_shared<const KitBackgroundItem>(item);
  bg = Background{};
  bg.kind = Background::Kind::animated;
  bg.itemID = item.id;
  M view(binding(), with, nullptr);
  ASSERT_TRUE(view.controls());
  QStringList captions;
  for (QLabel* label : view.controls()->findChildren<QLabel*>()) captions << label->text();
  EXPECT_TRUE(captions.contains("Dört"));
  // The captions are gathered from the labels: the four-option choice has one for its name, the
  // three-option choice does not.
  EXPECT_FALSE(captions.contains("Üç"));
  // The tabs of a choice carry the setting's id as their object name, which is how they are found
  // here.
  auto* fourTabs = view.controls()->findChild<SegmentedTabs*>("four");
  ASSERT_TRUE(fourTabs);
  EXPECT_EQ(fourTabs->selected(), QStringLiteral("d"));
  ASSERT_EQ(view.tileViews().size(), 3u);
  EXPECT_TRUE(view.tileViews()[1]->selected());
  // A click on another tile applies it.
  view.tileViews()[2]->click();
  EXPECT_EQ(bg.itemID, QStringLiteral("kit:p/grid"));
  EXPECT_TRUE(view.tileViews()[2]->selected());
}

// A three.js background's tile plays through the 3D host: its scene reaches
// the host through the link its items name, and without one goes nowhere.
TEST_F(BackgroundEditorTest, AThreeTileRegistersItsSceneThroughTheItemsLink) {
  struct ThreeItems : FakeItems {
    KitBackgroundThreeHost link;
    const KitBackgroundThreeHost* threeHost() const override { return &link; }
  };
  auto with = std::make_shared<ThreeItems>();
  KitBackgroundItem item = *with->list[0];
  // The scene has an id of its own, unlike the item's "kit:p/aurora", so the check below shows
  // which of the two is registered.
  item.three = KitBackgroundThree{QStringLiteral("bg3d:aurora"), item.title, {}, {}, {}, {}};
  item.threeSource = QStringLiteral("function frame(t) {}");
  with->list[0] = std::make_shared<const KitBackgroundItem>(item);
  QStringList registered;
  with->link.registerItem = [&registered](const KitBackgroundThree& three, const QString&) {
    registered << three.id;
  };
  MotionBackgroundEditor view(binding(), with, nullptr);
  ASSERT_EQ(view.tileViews().size(), 3u);
  (void)view.tileViews()[0]->preview()->renderFrame();
  // The picture itself is ignored: drawing is what makes the preview's runtime register its scene,
  // so a frame has to be asked for first.
  EXPECT_EQ(registered, QStringList{QStringLiteral("bg3d:aurora")});
  (void)view.tileViews()[1]->preview()->renderFrame();
  EXPECT_EQ(registered.size(), 1) << "a pixel background registers nothing";
}

// The 3D host's pictures, all one colour.
struct RedFrames : ThreeFrameSource {
  std::optional<Frame> frame(const QString&, const ThreeBox&, const AudioBands&, double width, double height, double,
                             double, bool) override {
    // The fill is cropped to the size asked for; scene, sound and time make no difference, so any
    // frame that arrives is plain red.
    return Frame{Picture::color({1, 0, 0, 1}).cropped(RectF{0, 0, width, height}), nullptr};
  }
};

// A 3D background's tile draws the pictures of the 3D frames its items hand over, and without
// them none.
TEST_F(BackgroundEditorTest, ATileOfA3DBackgroundShowsTheFramesItsItemsHandOver) {
  struct ThreeItems : FakeItems {
    std::shared_ptr<ThreeFrameSource> frames;
    std::shared_ptr<ThreeFrameSource> threeFrames() const override { return frames; }
  };
  KitBackgroundItem spin = *items->list[0];
  spin.three = KitBackgroundThree{spin.id, spin.title, {}, {}, {}, {}};
  spin.threeSource = QStringLiteral("function start() {}");
  bg.kind = Background::Kind::animated;
  bg.itemID = spin.id;
  for (const bool handed : {true, false}) {
    SCOPED_TRACE(handed ? "handed" : "none");
    auto with = std::make_shared<ThreeItems>();
    with->list[0] = std::make_shared<const KitBackgroundItem>(spin);
    if (handed) with->frames = std::make_shared<RedFrames>();
    MotionBackgroundEditor view(binding(), with, nullptr);
    ASSERT_EQ(view.tileViews().size(), 3u);
    const std::optional<QImage> frame = view.tileViews()[0]->preview()->renderFrame();
    // Without a frame source the preview gives no picture at all, not a blank one, so the caller
    // can tell the two apart.
    if (!handed) {
      EXPECT_FALSE(frame);
      continue;
    }
    ASSERT_TRUE(frame);
    const QColor middle = frame->pixelColor(frame->width() / 2, frame->height() / 2);
    // Red is 255 and the others 0 at the source; the limits leave room for small changes on the
    // way through drawing and conversion.
    EXPECT_GT(middle.red(), 220);
    EXPECT_LT(middle.green() + middle.blue(), 40);
  }
}

// A runtime that cannot draw: the tile shows its base colour.
struct NoPicture : KitBackgroundRuntime {};

TEST_F(BackgroundEditorTest, PreviewWithoutPictureAndMeterBars) {
  Background shown;
  shown.color = rgb(200, 10, 10);
  // The maker replaces the tile's own player and ignores the item it is given, so the preview runs
  // without a graphics device.
  MotionPreview preview(items->list[0], shown, nullptr, [](auto) { return std::make_unique<NoPicture>(); });
  EXPECT_FALSE(preview.renderFrame());
  EXPECT_FALSE(preview.analysed());  // an item that does not react never analyses sound
  preview.resize(96, 54);
  const QImage painted = preview.grab().toImage();
  // The colour comes from the background handed over, (200, 10, 10), not from the item, whose base
  // has a red of 10.
  EXPECT_EQ(painted.pixelColor(10, 10).red(), 200);

  // The value is held between 0 and 1 and the width never drops below 4, so a silent bar stays
  // visible: 0 and -1 both give 4, 1.7 fills the track of 100.
  EXPECT_EQ(AudioReactionMeter::barWidth(0, 100), 4);
  EXPECT_EQ(AudioReactionMeter::barWidth(-1, 100), 4);
  EXPECT_EQ(AudioReactionMeter::barWidth(1.7, 100), 100);
  EXPECT_EQ(AudioReactionMeter::barWidth(0.5, 100), 50);
  AudioReactionMeter meter;
  AudioAnalyzer::Bands bands;
  bands.b = {2, 0.2f, 0.4f, -1};
  meter.display(bands, false);
  EXPECT_FALSE(meter.soundPresent());
  // The middle bar is the mean of the second and third bands, (0.2 + 0.4) / 2 = 0.3, compared with
  // a tolerance because the bands are floats.
  EXPECT_NEAR(meter.values()[1], 0.3, 1e-6);
}

}  // namespace
}  // namespace pellavo
