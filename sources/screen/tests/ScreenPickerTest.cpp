// The screen picker: what each tab offers and what a pick makes (plain rules
// over a described desktop), then the sheet itself over a private X server:
// loading, thumbnails, the own-window switch, picking and closing, and its
// pictures in both appearances.

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "sources/screen/capture/X11ScreenCapture.h"
#include "sources/screen/picker/PickerLists.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "sources/screen/tests/PrivateDesktop.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace pellavo::screen {
namespace {

// Checks the picker from rules to widget. The first two tests need no server: desktop() describes
// displays, windows and applications, pickItems turns them into the cards of a tab, and
// pickedSource turns a chosen card into a new source. The PickerDesktop tests then make real X
// windows and let ScreenPickerView load them through an X11ScreenCapture. Loading is asynchronous,
// so they wait for the ready state or for finished thumbnails before looking at cards. Tabs are
// numbered 0 for displays, 1 for applications and 2 for windows.
ContentWindow window(uint32_t id, QRectF frame, std::optional<QString> owner, std::optional<QString> title,
                     int layer = 0, bool onScreen = true) {
  ContentWindow w;
  w.id = id;
  w.frame = frame;
  w.bundleID = std::move(owner);
  w.title = std::move(title);
  w.layer = layer;
  w.onScreen = onScreen;
  return w;
}

// Built to tell the rules apart. Display 7 comes before display 3, so numbering by place differs
// from ordering by identifier. Window 2 is 121 by 81, one over the limit on both sides, while
// windows 3 and 4 each sit exactly on one limit. Windows 5 and 6 have a fitting size and fail only
// by layer and by not being on screen.
ShareableContent desktop() {
  ShareableContent c;
  c.displays = {{7, QRectF(1920, 0, 1280, 800)}, {3, QRectF(0, 0, 1920, 1080)}};
  c.windows = {
      window(1, QRectF(100, 100, 800, 600), QStringLiteral("zeta"), QStringLiteral("Zeta belgesi")),
      window(2, QRectF(0, 0, 121, 81), QStringLiteral("alpha"), QStringLiteral("")),       // empty title
      window(3, QRectF(0, 0, 120, 300), QStringLiteral("narrow"), QStringLiteral("dar")),  // 120 wide: out
      window(4, QRectF(0, 0, 300, 80), QStringLiteral("flat"), QStringLiteral("yassı")),   // 80 high: out
      window(5, QRectF(0, 0, 400, 300), QStringLiteral("menu"), QStringLiteral("menü"), 1),
      window(6, QRectF(0, 0, 400, 300), QStringLiteral("hidden"), QStringLiteral("gizli"), 0, false),
      window(7, QRectF(200, 200, 700, 500), QStringLiteral("pellavo"), QStringLiteral("Pellavo")),
      window(8, QRectF(1950, 50, 600, 400), std::nullopt, std::nullopt),  // no owner, no title
      window(9, QRectF(1900, 0, 200, 100), QStringLiteral("beta"), QStringLiteral("kenar")),
  };
  // The application "idle" owns no window, and narrow, flat, menu and hidden own only windows that
  // are not offered, so none of them may appear in the applications tab.
  c.applications = {QStringLiteral("zeta"),  QStringLiteral("alpha"),   QStringLiteral("narrow"),
                    QStringLiteral("flat"),  QStringLiteral("menu"),    QStringLiteral("hidden"),
                    QStringLiteral("pellavo"), QStringLiteral("beta"),  QStringLiteral("idle")};
  // The owner beta is also called "Zeta" on purpose: two equal names show whether the sorting
  // keeps the content's order.
  c.applicationNames = {{QStringLiteral("zeta"), QStringLiteral("Zeta")},
                        {QStringLiteral("alpha"), QStringLiteral("alpha")},
                        {QStringLiteral("pellavo"), QStringLiteral("Pellavo")},
                        {QStringLiteral("beta"), QStringLiteral("Zeta")}};
  return c;
}

QStringList titles(const std::vector<PickItem>& items) {
  QStringList out;
  for (const PickItem& i : items) out << i.title;
  return out;
}

TEST(PickerLists, TabsOfferWhatIsListedInTheirOrder) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const ShareableContent c = desktop();
  const QString own = QStringLiteral("pellavo");
  const auto displays = pickItems(PickItem::Tab::displays, c, false, own);
  // Named by their place in the content, not by their identifiers.
  EXPECT_EQ(titles(displays), (QStringList{"Ekran 1", "Ekran 2"}));
  EXPECT_EQ(displays[0].sub, QStringLiteral("1280×800"));
  // The key is made from the identifier, not the place: the second display has identifier 3.
  EXPECT_EQ(displays[1].thumbKey, QStringLiteral("d3"));

  struct Case {
    bool includeSelf;
    QStringList windows;
    QStringList apps;
  };
  // The windows keep the content's order and the applications are sorted by name. An empty title
  // falls back to the application's name ("alpha"), and a window with neither becomes "Pencere".
  // The switch adds the studio's own entry to both lists and changes nothing else.
  const Case cases[] = {
      {false, {"Zeta belgesi", "alpha", "Pencere", "kenar"}, {"Zeta", "Zeta", "alpha"}},
      {true, {"Zeta belgesi", "alpha", "Pellavo", "Pencere", "kenar"}, {"Pellavo", "Zeta", "Zeta", "alpha"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.includeSelf);
    EXPECT_EQ(titles(pickItems(PickItem::Tab::windows, c, k.includeSelf, own)), k.windows);
    // Code points: upper case before lower case; the two "Zeta"s keep the content's order.
    const auto apps = pickItems(PickItem::Tab::apps, c, k.includeSelf, own);
    EXPECT_EQ(titles(apps), k.apps);
    // Counted from the end because the studio's entry shifts the front: index 0 of three, index 1
    // of four. Both times it is the first of the two entries called "Zeta".
    EXPECT_EQ(apps[apps.size() - 3].bundleID, QStringLiteral("zeta"));
    EXPECT_EQ(apps.back().sub, QStringLiteral("Tüm pencereleri"));
  }
  const auto windows = pickItems(PickItem::Tab::windows, c, false, own);
  EXPECT_EQ(windows[1].sub, QStringLiteral("alpha"));
  EXPECT_EQ(windows[2].sub, QString());  // no owner: an empty second line and no icon
  EXPECT_FALSE(windows[2].iconWindow);
  EXPECT_EQ(windows[0].iconWindow, 1u);
  // Upper case Z is U+005A and lower case a is U+0061, so this order differs from that of a
  // dictionary.
  EXPECT_TRUE(codePointLess(QStringLiteral("Zeta"), QStringLiteral("alpha")));
  // Composed and decomposed forms compare equal.
  EXPECT_FALSE(codePointLess(QStringLiteral("e\u0301"), QStringLiteral("\u00e9")));
  EXPECT_FALSE(codePointLess(QStringLiteral("\u00e9"), QStringLiteral("e\u0301")));
}

TEST(PickerLists, PicksMakeNewSourcesWithTheirSizes) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const ShareableContent c = desktop();
  const auto displays = pickItems(PickItem::Tab::displays, c, false, QStringLiteral("pellavo"));
  const ScreenSource first = pickedSource(displays[1], c);
  const ScreenSource again = pickedSource(displays[1], c);
  // Picking the same card twice gives two separate sources, since the identifier is made at the
  // pick.
  EXPECT_NE(first.id, again.id);
  // Seven characters of "screen:" and the 36 of a UUID.
  EXPECT_EQ(first.id.size(), 43);
  EXPECT_EQ(first.name, QStringLiteral("Ekran 2"));
  EXPECT_EQ(first.kind, ScreenSource::Kind::display);
  EXPECT_EQ(first.displayID, 3u);
  EXPECT_EQ(first.contentSize, QSizeF(1920, 1080));
  EXPECT_EQ(first.displaySize, QSizeF(1920, 1080));

  const auto windows = pickItems(PickItem::Tab::windows, c, false, QStringLiteral("pellavo"));
  const ScreenSource empty = pickedSource(windows[1], c);
  EXPECT_EQ(empty.name, QStringLiteral("alpha"));
  EXPECT_EQ(empty.windowTitle, QString(""));  // kept empty, not absent
  EXPECT_EQ(empty.bundleID, QStringLiteral("alpha"));
  const ScreenSource ownerless = pickedSource(windows[2], c);
  EXPECT_EQ(ownerless.name, QStringLiteral("Pencere"));
  EXPECT_FALSE(ownerless.bundleID);
  EXPECT_FALSE(ownerless.windowTitle);
  // Measured against the display that holds the larger part: the second one.
  EXPECT_EQ(ownerless.contentSize, QSizeF(600, 400));
  // The window runs from x 1950 to 2550 and y 50 to 450, inside the display that starts at x 1920,
  // so 1280 by 800 is taken and not the 1920 by 1080 of the other display.
  EXPECT_EQ(ownerless.displaySize, QSizeF(1280, 800));

  const auto apps = pickItems(PickItem::Tab::apps, c, false, QStringLiteral("pellavo"));
  const ScreenSource app = pickedSource(apps.back(), c);
  EXPECT_EQ(app.kind, ScreenSource::Kind::app);
  EXPECT_EQ(app.bundleID, QStringLiteral("alpha"));
  EXPECT_FALSE(app.windowTitle);
  // An application is measured by its window; alpha has just the one of 121 by 81.
  EXPECT_EQ(app.contentSize, QSizeF(121, 81));

  // A window that is gone is handed over without sizes.
  ShareableContent gone = c;
  // The card was made from the full content, so its name survives, but the sizes are looked up at
  // the pick and the window is no longer there.
  gone.windows.erase(gone.windows.begin());
  const ScreenSource vanished = pickedSource(windows[0], gone);
  EXPECT_EQ(vanished.name, QStringLiteral("Zeta belgesi"));
  EXPECT_FALSE(vanished.contentSize);
  EXPECT_FALSE(vanished.displaySize);
}

QString pickerSnapshotDir() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
}

// Adds to the private desktop what the sheet needs: language, font, no motion, and services whose
// own-window answer is the includeSelf field.
class PickerDesktop : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    StudioMotion::setInstant(true);
    QApplication::setFont(gfx::uiFont(13));
  }
  ScreenPickerView::Services services(std::shared_ptr<ScreenCapture> capture) {
    ScreenPickerView::Services s;
    s.capture = std::move(capture);
    // Reads the field at each call, so a test can flip it while a view is open and then call
    // refreshLists.
    s.includeSelf = [this] { return includeSelf; };
    return s;
  }
  void icon(xcb_window_t w, uint32_t argb) {
    // The icon property is a list of 32-bit words: width, height, then the pixels row by row. The
    // resize keeps the two 16s and fills the 256 pixels with one colour.
    std::vector<uint32_t> words{16, 16};
    words.resize(2 + 256, argb);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xcb::intern(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                        uint32_t(words.size()), words.data());
    settle();
  }
  bool includeSelf = false;
};

TEST_F(PickerDesktop, LoadsThumbnailsPicksAndCloses) {
  // The class is two strings, each ended by a zero byte, so its length is passed by hand: 6 + 6 =
  // 12. A plain string length would stop at the first zero and lose "XTerm".
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash", QRect(100, 50, 300, 200));
  paint(term, 0x3366CC, QRect(0, 0, 300, 200));
  icon(term, 0xFFFF8800);
  // Placed clear of the first window, which ends at x 400 and y 250, so it does not cover the
  // point whose colour is checked below.
  const xcb_window_t self = makeWindow("pellavo\0pellavo\0", 16, "Pellavo", QRect(450, 300, 300, 200));
  paint(self, 0x00AA00, QRect(0, 0, 300, 200));
  auto capture = std::make_shared<X11ScreenCapture>(display);
  ASSERT_TRUE(capture->connected());

  std::vector<ScreenSource> picked;
  {
    ScreenPickerView view(services(capture), [&](const ScreenSource& s) { picked.push_back(s); });
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.thumbnailsDone(); }, 10000));
    EXPECT_EQ(view.state(), ScreenPickerView::State::ready);
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->item().title, QStringLiteral("Ekran 1"));
    EXPECT_TRUE(view.cards()[0]->hasThumb());
    const QImage screenThumb = view.thumbs().value(view.cards()[0]->item().thumbKey);
    // The scale is the smaller of 480 / 800 = 0.6 and 300 / 600 = 0.5.
    ASSERT_EQ(screenThumb.size(), QSize(400, 300));  // 800 × 600 fitted into 480 × 300
    // Screen point (200, 100) lies inside the blue window and lands at (100, 50) in the thumbnail.
    // The mask drops the alpha byte, which the painted colour does not have.
    EXPECT_EQ(screenThumb.pixel(200 * 400 / 800, 100 * 300 / 600) & 0xFFFFFF, 0x3366CCu);

    // The studio's own window is left out until the switch lets it in.
    view.setTab(2);
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->item().title, QStringLiteral("bash"));
    EXPECT_EQ(view.cards()[0]->item().sub, QStringLiteral("XTerm"));
    EXPECT_TRUE(view.cards()[0]->hasThumb());
    EXPECT_TRUE(view.cards()[0]->hasIcon());
    includeSelf = true;
    // Flipping the field alone does not touch the open sheet; the lists are rebuilt here.
    view.refreshLists();
    EXPECT_EQ(view.cards().size(), 2u);
    view.setTab(1);
    ASSERT_EQ(view.cards().size(), 2u);
    EXPECT_EQ(view.cards()[0]->item().title, QStringLiteral("XTerm"));  // "X" before "p"
    view.setTab(2);

    // With the own window let in, that one comes first and bash second, although bash was made
    // first.
    view.cards()[1]->click();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].kind, ScreenSource::Kind::window);
    EXPECT_EQ(picked[0].name, QStringLiteral("bash"));
    EXPECT_EQ(picked[0].windowTitle, QStringLiteral("bash"));
    EXPECT_EQ(picked[0].bundleID, QStringLiteral("xterm"));
    EXPECT_EQ(picked[0].contentSize, QSizeF(300, 200));
    EXPECT_EQ(picked[0].displaySize, QSizeF(800, 600));
    EXPECT_FALSE(view.isVisible());
    // The sheet has already handed over a source and closed, so a late second pick must not add
    // another one.
    view.pick(view.cards()[0]->item());  // at most once
    EXPECT_EQ(picked.size(), 1u);
  }
  {
    ScreenPickerView view(services(capture), [&](const ScreenSource& s) { picked.push_back(s); });
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.state() == ScreenPickerView::State::ready; }, 10000));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_FALSE(view.isVisible());
    // Still the one from the first sheet: Escape closes without picking.
    EXPECT_EQ(picked.size(), 1u);
  }
  // Without a capture the sheet is in its failed state from construction on; it need not be shown
  // and there is nothing to wait for.
  ScreenPickerView refused(services(nullptr), [&](const ScreenSource& s) { picked.push_back(s); });
  EXPECT_EQ(refused.state(), ScreenPickerView::State::failed);
}

TEST_F(PickerDesktop, OnlyTheFirstFortyWindowsGetThumbnails) {
  for (int i = 0; i < 42; ++i) {
    const QByteArray title = "pencere " + QByteArray::number(i);
    // Each is 200 by 120, large enough to be listed, and the last starts at 174, so all of them
    // fit on the 800 by 600 screen.
    makeWindow("editor\0Editor\0", 14, title.constData(), QRect(10 + i * 4, 10 + i * 4, 200, 120));
  }
  settle();
  auto capture = std::make_shared<X11ScreenCapture>(display);
  ScreenPickerView view(services(capture), [](const ScreenSource&) {});
  view.show();
  ASSERT_TRUE(test::waitUntil([&] { return view.thumbnailsDone(); }, 20000));
  view.setTab(2);
  const auto cards = view.cards();
  // The limit is on thumbnails, not on cards: all 42 are listed, and indices 0 to 39 are the forty
  // with a picture.
  ASSERT_EQ(cards.size(), 42u);
  EXPECT_TRUE(cards[39]->hasThumb());
  EXPECT_FALSE(cards[40]->hasThumb());
  EXPECT_FALSE(cards[41]->hasThumb());
}

TEST_F(PickerDesktop, PicturesOfEachStateInBothAppearances) {
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash — ~/pellavo", QRect(60, 40, 420, 260));
  paint(term, 0x202428, QRect(0, 0, 420, 260));
  paint(term, 0x9BE29B, QRect(12, 14, 180, 10));
  paint(term, 0xDDDDDD, QRect(12, 34, 300, 10));
  icon(term, 0xFF4A90D9);
  const xcb_window_t notes = makeWindow("gedit\0Gedit\0", 12, "Notlar", QRect(380, 200, 360, 300));
  paint(notes, 0xF4F1E8, QRect(0, 0, 360, 300));
  paint(notes, 0x444444, QRect(20, 30, 200, 8));
  // The empty title makes the card fall back to the application's name, so the pictures show that
  // case too.
  makeWindow("nautilus\0Nautilus\0", 18, "", QRect(200, 380, 300, 180));
  auto capture = std::make_shared<X11ScreenCapture>(display);
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    SCOPED_TRACE(suffix);
    ScreenPickerView view(services(capture), [](const ScreenSource&) {});
    setWindowAppearance(&view, appearance);
    view.show();
    // Must come right after show and before the wait, which handles events and lets the loading
    // finish; this picture is of the loading state.
    ASSERT_TRUE(gfx::writeWidgetPng(&view, QDir(pickerSnapshotDir()).filePath(QStringLiteral("ekran-secici-yukleniyor-%1.png").arg(suffix))));
    ASSERT_TRUE(test::waitUntil([&] { return view.thumbnailsDone(); }, 10000));
    const char* names[] = {"ekranlar", "uygulamalar", "pencereler"};
    for (int tab = 0; tab < 3; ++tab) {
      view.setTab(tab);
      // One card is drawn as hovered so that the pictures include that look as well.
      if (tab == 2) view.cards()[0]->setHovered(true);
      ASSERT_TRUE(gfx::writeWidgetPng(&view, QDir(pickerSnapshotDir()).filePath(QStringLiteral("ekran-secici-%1-%2.png").arg(names[tab], suffix))));
    }
    ScreenPickerView refused(services(nullptr), [](const ScreenSource&) {});
    setWindowAppearance(&refused, appearance);
    refused.show();
    ASSERT_TRUE(gfx::writeWidgetPng(&refused, QDir(pickerSnapshotDir()).filePath(QStringLiteral("ekran-secici-izin-%1.png").arg(suffix))));
  }
}

}  // namespace
}  // namespace pellavo::screen
