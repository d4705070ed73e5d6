// The private chat with a guest over a real guest centre: reached from the
// tile's menu and from its unread count, the lines as the guest and the host
// wrote them, what the field lets through, and pictures of the panel and the
// tile in both appearances (written into $PELLAVO_BENCH when it is set).

#include "guests/tests/GuestFixture.h"
#include "guests/views/GuestChatView.h"
#include "guests/views/GuestFrame.h"
#include "guests/views/GuestMenu.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace pellavo::test {
namespace {

// Makes the guest centre with the first guest and keeps the RecordingPeer of each connected one in
// `peers`, so a test can look up what a guest was sent by id. Lines from a guest go straight into
// the controls, with no network between.
class GuestChatTest : public GuestFixture {
 protected:
  GuestCenter& centre() {
    if (!center) makeCenter();
    return *center;
  }
  // An admitted guest; with a connection that records what it is sent, or none yet.
  Guest& admitted(const QString& id, const QString& name, bool connected = true) {
    GuestCenter& c = centre();
    EXPECT_TRUE(c.door().admit(id, "oda", name, {}, {}, {}));
    Guest& g = *c.guest(id);
    if (connected) {
      g.setLink(Guest::Link::connected);
      auto p = std::make_shared<RecordingPeer>();
      peers.insert(id, p);
      g.peer = p;
    }
    return g;
  }
  void fromGuest(Guest& g, const QString& text) {
    centre().controls().receiveChat(g, QJsonObject{{"t", "chat"}, {"text", text}});
  }
  // Null when no chat appears in time, so callers assert on the result before they use it.
  static GuestChatView* shownChat(QWidget& window) {
    GuestChatView* view = nullptr;
    waitUntil([&] { return (view = window.findChild<GuestChatView*>()) != nullptr; });
    return view;
  }
  static bool chatGone(QWidget& window) {
    // Waits instead of looking once, so a view that is deleted through the event loop also counts
    // as gone.
    return waitUntil([&] { return window.findChild<GuestChatView*>() == nullptr; });
  }

  QHash<QString, std::shared_ptr<RecordingPeer>> peers;
};

TEST_F(GuestChatTest, MenuAndUnreadCountOpenTheChatWhichReadsTheGuestsLines) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  QWidget window;
  window.resize(700, 420);
  auto* frame = new GuestFrame(g, c, false, true, &window);
  // On this 240 by 135 tile the later clicks at width - 14 and height - 12 land on (226, 123),
  // where the unread count is; the click at (30, 30) is well away from it.
  frame->setGeometry(420, 20, 240, 135);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  fromGuest(g, "Merhaba");
  fromGuest(g, "  Sesim geliyor mu?  ");
  EXPECT_EQ(g.unread(), 2);
  EXPECT_EQ(frame->look().unread, 2);

  {
    // The menu is filled but not shown, and its action is triggered by hand. It lives only in this
    // block, so the chat has to outlast the menu that opened it.
    QMenu menu(frame);
    fillGuestMenu(menu, g, c);
    QAction* chat = nullptr;
    for (QAction* a : menu.actions())
      if (a->text() == localized("Özel Mesaj…")) chat = a;
    ASSERT_TRUE(chat);
    chat->trigger();
  }
  GuestChatView* view = shownChat(window);
  ASSERT_TRUE(view);
  EXPECT_EQ(g.unread(), 0);  // opening the panel reads them
  EXPECT_EQ(frame->look().unread, 0);
  EXPECT_EQ(view->shownLines(), (QStringList{"Ayşe: Merhaba", "Ayşe: Sesim geliyor mu?"}));
  // Asks the window for its focus child, which holds even when the window system has not made the
  // window active.
  EXPECT_EQ(window.focusWidget(), view->field());

  view->field()->setText("Geliyor");
  QTest::keyClick(view->field(), Qt::Key_Return);
  EXPECT_TRUE(view->field()->text().isEmpty());
  EXPECT_EQ(view->shownLines().back(), localized("Sen") + ": Geliyor");
  ASSERT_FALSE(peers["a"]->sent.isEmpty());
  // The guest is sent the host's name with the text, while the host's own panel heads the same
  // line with "Sen".
  EXPECT_EQ(peers["a"]->sent.back(), (QJsonObject{{"t", "chat"}, {"name", c.hostName()}, {"text", "Geliyor"}}));
  EXPECT_EQ(g.unread(), 0);

  // Lines that arrive while it is open are read, and the newest stays in view.
  for (int i = 1; i <= 40; ++i) fromGuest(g, QStringLiteral("Satır %1").arg(i));
  EXPECT_EQ(g.unread(), 0);
  // Two lines from the guest, one reply and forty more make 43.
  EXPECT_EQ(view->shownLines().size(), 43);
  EXPECT_EQ(view->shownLines().back(), "Ayşe: Satır 40");
  QScrollBar* bar = view->area()->verticalScrollBar();
  // The scroll range grows only once the new lines are laid out, hence the wait. Without maximum()
  // > 0 a panel that is not laid out yet would pass with 0 equal to 0.
  EXPECT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
      << bar->value() << " of " << bar->maximum();

  // Escape in the field closes it; later lines count again.
  QTest::keyClick(view->field(), Qt::Key_Escape);
  ASSERT_TRUE(chatGone(window));
  fromGuest(g, "Orada mısın?");
  EXPECT_EQ(g.unread(), 1);

  // The count on the tile opens the chat too.
  QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 14, frame->height() - 12));
  view = shownChat(window);
  ASSERT_TRUE(view);
  EXPECT_EQ(g.unread(), 0);
  // The line came while no panel was open: the guest keeps the chat, and a new view shows all of
  // it.
  EXPECT_EQ(view->shownLines().back(), "Ayşe: Orada mısın?");
  // Elsewhere on the tile a click opens nothing.
  QTest::keyClick(view->field(), Qt::Key_Escape);
  ASSERT_TRUE(chatGone(window));
  fromGuest(g, "Hâlâ burada");
  QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(30, 30));
  // Gives a chat that opens through the event loop its chance to appear, so that finding none
  // means something.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.findChild<GuestChatView*>());
  EXPECT_EQ(g.unread(), 1);

  // A guest who leaves takes the open chat away with them.
  QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 14, frame->height() - 12));
  // The line "Hâlâ burada" is still unread, so the count is there to be clicked again.
  ASSERT_TRUE(shownChat(window));
  c.kick(&g, false);
  EXPECT_TRUE(chatGone(window));
}

// Builds the view directly, without tile or menu, and tries both ways of sending, the button and
// Return, on each text.
TEST_F(GuestChatTest, FieldSendsOnlyRealTextAndNoMoreThanTheGuestTakes) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  QWidget window;
  window.resize(400, 420);
  auto* view = new GuestChatView(g, c, &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(view->note()->isHidden());

  struct Case {
    const char* label;
    QString typed;
    std::optional<QString> sent;  // none: refused
  };
  // 320 and 280 make 600 characters, so the first 500 are all of the ş and 180 of the a. As ş
  // takes two bytes in UTF-8, a cut counted in bytes would leave a different text.
  const QString longText = QString(320, QChar(u'ş')) + QString(280, QChar(u'a'));
  const Case cases[] = {
      {"nothing", QString(), std::nullopt},
      {"only white space", QStringLiteral("   \t  "), std::nullopt},
      {"trimmed at both ends", QStringLiteral("  Hazır mısın?  "), QStringLiteral("Hazır mısın?")},
      {"600 characters: the first 500", longText, longText.left(500)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    // The cases share one guest and their lines pile up, so each is measured against the counts
    // just before it.
    const qsizetype lines = g.chat().size();
    const qsizetype messages = peers["a"]->sent.size();
    view->field()->setText(k.typed);
    EXPECT_EQ(view->sendButton()->isEnabled(), k.sent.has_value());
    // A disabled button ignores the click. Return follows on the same field and must neither send
    // a refused text nor repeat one the button has sent.
    QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    QTest::keyClick(view->field(), Qt::Key_Return);
    if (!k.sent) {
      EXPECT_EQ(g.chat().size(), lines);
      EXPECT_EQ(peers["a"]->sent.size(), messages);
      continue;
    }
    ASSERT_EQ(g.chat().size(), lines + 1);  // once, though both the button and Return were used
    EXPECT_TRUE(g.chat().back().mine);
    EXPECT_EQ(g.chat().back().text, *k.sent);
    ASSERT_EQ(peers["a"]->sent.size(), messages + 1);
    EXPECT_EQ(peers["a"]->sent.back().value("text").toString(), *k.sent);
  }
  // The characters left show near the end only.
  view->field()->setText(QString(480, QChar(u'a')));
  // 500 - 480 leaves 20. Any visible label with exactly this text will do, so the test does not
  // depend on which label shows it.
  bool counted = false;
  for (QLabel* l : view->findChildren<QLabel*>()) counted |= !l->isHidden() && l->text() == QStringLiteral("20");
  EXPECT_TRUE(counted);
  view->field()->setText(QStringLiteral("kısa"));
  // "kısa" has four characters, so the count would read 500 - 4 = 496 if it were shown.
  for (QLabel* l : view->findChildren<QLabel*>()) EXPECT_FALSE(!l->isHidden() && l->text() == QStringLiteral("496"));

  // A guest not connected yet cannot be written to: nothing is kept that would never reach them.
  Guest& b = admitted("b", "Bora", false);
  auto* waiting = new GuestChatView(b, c, &window);
  waiting->move(0, 200);
  // The window is already visible, and a child added to a visible window stays hidden until it is
  // shown itself.
  waiting->show();
  EXPECT_FALSE(waiting->note()->isHidden());
  waiting->field()->setText(QStringLiteral("Selam"));
  EXPECT_FALSE(waiting->sendButton()->isEnabled());
  QTest::keyClick(waiting->field(), Qt::Key_Return);
  EXPECT_TRUE(b.chat().isEmpty());
  auto peer = std::make_shared<RecordingPeer>();
  b.peer = peer;
  b.setLink(Guest::Link::connected);
  // The change of link alone has to update the open view: the note goes and the button wakes
  // without another key being typed.
  EXPECT_TRUE(waiting->note()->isHidden());
  EXPECT_TRUE(waiting->sendButton()->isEnabled());
  // Nothing is typed again: the refused Return left "Selam" in the field, and it goes out now.
  QTest::keyClick(waiting->field(), Qt::Key_Return);
  ASSERT_EQ(b.chat().size(), 1);
  EXPECT_EQ(peer->sent.size(), 1);
}

// --- Pictures ------------------------------------------------------------------

void writeChatPng(QWidget* w, const QString& name, const QTemporaryDir& fallback) {
  // When the variable is unset or empty the picture goes into the temporary folder, which is
  // deleted with the test, so the writing is checked either way.
  const QByteArray bench = qgetenv("PELLAVO_BENCH");
  const QString file = (bench.isEmpty() ? fallback.path() : QString::fromLocal8Bit(bench)) + QLatin1Char('/') + name +
                       QStringLiteral(".png");
  EXPECT_TRUE(gfx::writeWindowPng(w, file).ok()) << name.toStdString();
}

// A plain figure in place of a camera picture: a head, and shoulders that run from 110 to 200 and
// so are cut off by the lower edge at 180.
PixelBufferRef chatTilePicture() {
  QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x8a5a3a));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x8a5a3a).lighter(160));
  p.drawEllipse(QRectF(130, 40, 60, 60));
  p.drawRoundedRect(QRectF(100, 110, 120, 90), 40, 40);
  // Painting has to end before the pixels are read below.
  p.end();
  auto buffer = PixelBuffer::make(320, 180, PixelFormat::bgra);
  // Copied row by row, 320 * 4 = 1280 bytes each, since the rows of the two buffers may lie at
  // different distances. On a little-endian machine ARGB32 lies in memory as blue, green, red,
  // alpha, which is the order of bgra.
  for (int y = 0; y < 180; ++y) memcpy(buffer->row(y), image.constScanLine(y), 320 * 4);
  return buffer;
}

TEST_F(GuestChatTest, ChatPictures) {
  QTemporaryDir out;
  Guest& g = admitted("a", "Ayşe Yılmaz");
  GuestCenter& c = *center;
  frames.put(chatTilePicture(), QStringLiteral("guestpv:") + QString::number(g.slot));
  const std::pair<Appearance, const char*> appearances[] = {{Appearance::dark, "koyu"}, {Appearance::light, "acik"}};
  // Takes one picture for each appearance, each in a new window whose palette is set before its
  // children are made. ASSERT_TRUE in here leaves only the lambda, so a failed shot does not end
  // the test by itself.
  auto shoot = [&](const QString& name, bool open, const QString& typed = {}) {
    for (const auto& [appearance, word] : appearances) {
      QWidget window;
      setWindowAppearance(&window, appearance);
      window.setPalette(qtPalette(appearance));
      window.setAutoFillBackground(true);
      // The width leaves a margin of 20 to the right of the tile: 360 + 240 + 20 = 620 with the
      // chat open, 20 + 240 + 20 = 280 without.
      window.resize(open ? 620 : 280, open ? 420 : 270);
      auto* frame = new GuestFrame(g, c, false, true, &window);
      frame->setGeometry(open ? 360 : 20, 20, 240, 135);
      if (!open) {
        // As small as a tile of the side panel's two-column grid.
        auto* small = new GuestFrame(g, c, false, true, &window);
        small->setGeometry(20, 170, 134, 75);
      }
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      if (open) {
        openGuestChat(frame, g, c);
        GuestChatView* view = shownChat(window);
        ASSERT_TRUE(view);
        view->field()->setText(typed);
      }
      writeChatPng(&window, QStringLiteral("konuk-sohbet-%1-%2").arg(name, QString::fromLatin1(word)), out);
    }
  };
  // The order of the shots matters, as they share one guest: this one needs the chat while it is
  // still empty.
  shoot("bos", true);
  fromGuest(g, "Merhaba! Sesim geliyor mu?");
  c.controls().sendChat(g, "Geliyor, çok net.");
  c.controls().sendChat(g, "Bir dakika sonra seni yayına alıyorum.");
  fromGuest(g, "Tamam, hazırım.");
  // Brings both wrapping cases into one line: ordinary sentences, and an address with no space to
  // break at.
  fromGuest(g, "Kameramın ışığı biraz karanlık kalıyor olabilir, ayarlamamı ister misin? Bir de "
               "https://ornek.example/cok-uzun-bir-adres-bolunmeden-sigmayacak-kadar-uzun");
  shoot("satirlar", true, QStringLiteral("Işığı biraz aç, yeter"));
  for (int i = 0; i < 3; ++i) fromGuest(g, QStringLiteral("Yeni %1").arg(i + 1));
  // The open shots have read all earlier lines, so just the three "Yeni" ones count.
  ASSERT_EQ(g.unread(), 3);
  // Muted as well, so that the last shot has a mute and an unread count on both sizes of tile.
  g.setMuted(true);
  shoot("kare", false);
}

}  // namespace
}  // namespace pellavo::test
