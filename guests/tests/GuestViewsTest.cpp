// The guest views over a real guest centre: tile overlays, menu items,
// buttons, knock rows, notices, the layout strip, the invitation and the
// section's pictures in both appearances (written into $PELLAVO_BENCH when it
// is set, to look at).

#include "guests/tests/GuestFixture.h"
#include "guests/views/GuestButtons.h"
#include "guests/views/GuestDoorPanel.h"
#include "guests/views/GuestFrame.h"
#include "guests/views/GuestInviteView.h"
#include "guests/views/GuestLayoutStrip.h"
#include "guests/views/GuestMenu.h"
#include "guests/views/GuestNotices.h"
#include "guests/views/GuestPane.h"
#include "guests/views/GuestSection.h"
#include "guests/views/KnockRow.h"
#include "guests/views/LiveGuestDeck.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/TextLink.h"
#include "studio/widgets/monitor/FrameView.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"
#include "test/support/SettleMotions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <qrencode.h>

namespace pellavo::test {
namespace {

// Each test works on a guest centre made on first use, with guests put straight through its door
// and given a recording peer, so a click on a view can be checked by the message it leaves in that
// peer. Views are read right after a state change, or after an explicit rebuild or refresh.
class GuestViewsTest : public GuestFixture {
 protected:
  // Makes the centre on the first call and returns the same one afterwards. The isLive callback
  // reads the live field each time it is asked, not a copy taken here. A test that binds *center
  // directly needs an earlier call that has made it, such as admitted().
  GuestCenter& centre() {
    if (!center) {
      GuestServices links;
      links.isLive = [this] { return live; };
      makeCenter(std::move(links));
    }
    return *center;
  }
  // Admits without a knock, then marks the link connected, because a connecting guest has a veil
  // over its tile and a disabled stage button. The admission is checked with EXPECT since gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  Guest& admitted(const QString& id, const QString& name) {
    GuestCenter& c = centre();
    EXPECT_TRUE(c.door().admit(id, "oda", name, {}, {}, {}));
    Guest& g = *c.guest(id);
    g.setLink(Guest::Link::connected);
    auto p = std::make_shared<RecordingPeer>();
    // The peer is held here as well as by the guest, so what was sent can still be read after the
    // guest has been removed, as the block-and-remove check does.
    peers.insert(id, p);
    g.peer = p;
    return g;
  }
  // The name goes in last, so it wins over a "name" key in extra.
  void knockAt(const QString& id, const QString& name, const QJsonObject& extra = {}) {
    QJsonObject m = extra;
    m.insert("name", name);
    centre().door().knock("oda", id, m);
  }
  // The menu's items as their Turkish source texts would read in the running language.
  static QStringList loc(const QStringList& source) {
    QStringList list;
    // The dash stands for a separator in titles() and must stay as it is; all other entries are
    // translated, so the expected lists hold in whichever language the tests run.
    for (const QString& t : source) list.append(t == QStringLiteral("—") ? t : localized(t.toUtf8().constData()));
    return list;
  }
  // Separators have no text to compare, so each becomes a dash. Disabled items are listed too, and
  // a submenu counts as one entry under its own title.
  static QStringList titles(const QMenu& menu) {
    QStringList list;
    for (QAction* a : menu.actions()) list.append(a->isSeparator() ? QStringLiteral("—") : a->text());
    return list;
  }

  // Stays false in these tests; they go on air with setDemoOnAir() instead.
  bool live = false;
  QHash<QString, std::shared_ptr<RecordingPeer>> peers;
};

TEST_F(GuestViewsTest, TileOverlaysFollowTheGuest) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  using M = GuestTileLook::Mic;
  using B = GuestTileLook::Badge;
  // One row of the table: set changes the neutral guest that the loop below prepares, and check
  // looks at the tile that results. The set functions capture g and c by reference, so they act on
  // the one guest all rows share.
  struct Case {
    const char* label;
    std::function<void()> set;
    std::function<void(const GuestTileLook&)> check;
  };
  const Case cases[] = {
      {"connecting: veil, no badge", [&] { g.setLink(Guest::Link::connecting); },
       [](const GuestTileLook& l) {
         EXPECT_TRUE(l.linkVeil);
         EXPECT_EQ(l.badge, B::none);
       }},
      {"countdown: number, no chip", [&] { g.setStage({GuestStage::Kind::countdown, 3}); },
       [](const GuestTileLook& l) {
         EXPECT_EQ(l.countdown, 3);
         EXPECT_FALSE(l.chip);
       }},
      {"live: red border and chip", [&] { g.setStage(GuestStage::live()); },
       [](const GuestTileLook& l) {
         EXPECT_TRUE(l.liveBorder);
         ASSERT_TRUE(l.chip);
         EXPECT_EQ(l.chip->longLabel, localized("YAYINDA"));
         EXPECT_FALSE(l.speakerRing);  // not the stage speaker
       }},
      {"backstage off air: no chip", [] {}, [](const GuestTileLook& l) { EXPECT_FALSE(l.chip); }},
      {"backstage on air: KULİSTE", [&] { c.staging().setDemoOnAir(true); },
       [](const GuestTileLook& l) {
         // The same backstage guest has no chip off the air, as the row before shows; the chip
         // appears once there is a broadcast to be kept apart from. Private talk in the next row
         // replaces its text.
         ASSERT_TRUE(l.chip);
         EXPECT_EQ(l.chip->longLabel, localized("KULİSTE"));
         EXPECT_FALSE(l.liveBorder);
       }},
      {"talk on air: green chip", [&] { c.staging().setDemoOnAir(true), g.setTalk(true); },
       [](const GuestTileLook& l) {
         ASSERT_TRUE(l.chip);
         EXPECT_EQ(l.chip->longLabel, localized("SENİNLE KONUŞUYOR"));
         EXPECT_EQ(l.chip->shortLabel, localized("KONUŞUYOR"));
       }},
      {"hand", [&] { g.hand = true; }, [](const GuestTileLook& l) { EXPECT_TRUE(l.hand); }},
      {"unstable: yellow weak badge", [&] { g.setLink(Guest::Link::unstable); },
       [](const GuestTileLook& l) {
         EXPECT_EQ(l.badge, B::weak);
         EXPECT_TRUE(l.badgePoor);
       }},
      {"lost: lost badge", [&] { g.setLink(Guest::Link::lost); },
       [](const GuestTileLook& l) { EXPECT_EQ(l.badge, B::lost); }},
      {"3 % loss: white weak badge",
       [&] {
         // The loss is a fraction, so 0.03 is 3 %. The link itself stays connected, which is why
         // the badge is weak without being marked poor; an unstable link gives the same badge with
         // badgePoor set.
         GuestLinkStats s;
         s.lossIn = 0.03;
         g.setStats(s);
       },
       [](const GuestTileLook& l) {
         EXPECT_EQ(l.badge, B::weak);
         EXPECT_FALSE(l.badgePoor);
       }},
      {"muted by the host: red mark", [&] { g.setMuted(true); },
       [](const GuestTileLook& l) { EXPECT_EQ(l.mic, M::hostMuted); }},
      {"own microphone off: white mark", [&] { g.micOn = false; },
       [](const GuestTileLook& l) { EXPECT_EQ(l.mic, M::guestOff); }},
      {"nothing to mark", [] {}, [](const GuestTileLook& l) {
         EXPECT_EQ(l.mic, M::none);
         EXPECT_FALSE(l.linkVeil || l.countdown || l.hand || l.liveBorder);
         EXPECT_EQ(l.badge, B::none);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    // Everything a row may have changed is put back first, so rows do not depend on their order.
    // Without the reset of the statistics, for example, the 3 % loss would still give the last row
    // a weak badge where it expects none.
    g.setLink(Guest::Link::connected);
    g.setStage(GuestStage::backstage());
    g.setStats(std::nullopt);
    g.setTalk(false);
    g.setMuted(false);
    g.micOn = true;
    g.hand = false;
    c.staging().setDemoOnAir(false);
    k.set();
    k.check(guestTileLook(g, c, true));
  }
  // The guest still stands as the last row left it: connected, backstage and off the air. A link
  // that is still connecting then takes precedence over the stage in the status text.
  EXPECT_EQ(guestStatusText(g, c), localized("Kuliste"));
  g.setLink(Guest::Link::connecting);
  EXPECT_EQ(guestStatusText(g, c), localized("Bağlanıyor…"));
}

TEST_F(GuestViewsTest, MenuItemsFollowTheGuestsState) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  {
    QMenu menu;
    fillGuestMenu(menu, g, c);
    // The shortest form of the menu: off the air there is no backstage talk to offer, no screen is
    // shared, and with an empty camera list there is no device submenu.
    EXPECT_EQ(titles(menu), loc(QStringList{"Yayına Al", "—", "Sustur", "Özel Mesaj…", "Mikrofonunu Kapat",
                                         "Kamerasını Kapat", "Arka Planı", "—", "Çıkar", "Çıkar ve Engelle"}));
    EXPECT_TRUE(menu.actions().back()->property("destructive").toBool());
  }
  c.staging().setDemoOnAir(true);
  g.setMuted(true);
  g.screenOn = true;
  g.camOn = false;
  g.cams = {{"c1", "Dahili"}, {"c2", "USB Kamera"}};
  g.camID = "c1";
  {
    QMenu menu;
    fillGuestMenu(menu, g, c);
    const QStringList t = titles(menu);
    // Each change above shows in one place: the shared screen adds the second item, the mute turns
    // "Sustur" into "Sesini Aç", being on air adds "Kuliste Konuş", the camera that is off turns
    // its item into a request to open it, and the two cameras bring the device submenu.
    EXPECT_EQ(t, loc(QStringList{"Yayına Al", "Ekranını Yayına Al", "—", "Sesini Aç", "Kuliste Konuş",
                              "Özel Mesaj…", "Mikrofonunu Kapat", "Kamerasını Açmasını İste", "Arka Planı", "—",
                              "Kamerasını Değiştirmesini İste", "—", "Çıkar", "Çıkar ve Engelle"}));
    EXPECT_FALSE(t.contains(localized("Sustur")));
    // The camera item asks for the opposite of what the guest has.
    for (QAction* a : menu.actions())
      if (a->text() == localized("Kamerasını Açmasını İste")) a->trigger();
    // Stops the test here if nothing was sent, because back() on an empty list is undefined.
    ASSERT_FALSE(peers["a"]->sent.isEmpty());
    EXPECT_EQ(peers["a"]->sent.back(), (QJsonObject{{"t", "cam"}, {"on", true}}));
    // The device choices: the one in use ticked and disabled, the other asks.
    for (QAction* a : menu.actions()) {
      if (!a->menu() || a->text() != localized("Kamerasını Değiştirmesini İste")) continue;
      const QList<QAction*> items = a->menu()->actions();
      // The indexes below rest on this size: 0 is the header, 1 is "c1", which camID names as the
      // camera in use, and 2 is "c2".
      ASSERT_EQ(items.size(), 3);  // the section header and two devices
      EXPECT_TRUE(items[1]->isChecked());
      EXPECT_FALSE(items[1]->isEnabled());
      items[2]->trigger();
    }
    // Choosing a device only leaves a request on the guest, labelled with the device's name. This
    // also fails when the loop above found no submenu at all, which would otherwise pass
    // unnoticed.
    ASSERT_TRUE(g.request());
    EXPECT_EQ(g.request()->label, "USB Kamera");
  }
  g.setStage(GuestStage::live());
  c.setFeatured(QStringLiteral("a"));
  {
    QMenu menu;
    fillGuestMenu(menu, g, c);
    const QStringList t = titles(menu);
    EXPECT_EQ(t.mid(0, 2), loc(QStringList{"Yayından Al", "Öne Almayı Bırak"}));
    // The broadcast is still on, but talk is offered only to a guest who is backstage, and this
    // one is now live.
    EXPECT_FALSE(t.contains(localized("Kuliste Konuş")));
    menu.actions()[1]->trigger();
    EXPECT_FALSE(c.featured());
  }
  QMenu menu;
  fillGuestMenu(menu, g, c);
  // Blocking is the last item in the menu. The guest is gone from the centre afterwards, so from
  // here on only its id is used, not g.
  menu.actions().back()->trigger();  // "Çıkar ve Engelle"
  ASSERT_FALSE(peers["a"]->sent.isEmpty());
  EXPECT_EQ(peers["a"]->sent.back(), (QJsonObject{{"t", "kick"}, {"blocked", true}}));
  EXPECT_FALSE(c.guest("a"));
}

TEST_F(GuestViewsTest, ButtonsCallTheCentreAndTheExplainerComesOnce) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  QWidget window;
  window.resize(400, 300);
  // The buttons belong to the window, which is declared after the guest and the centre are bound
  // and is destroyed at the end of the test, while the fixture's centre is still there.
  auto* stage = new StageButton(g, c, false, &window);
  auto* talk = new TalkButton(g, c, *defaults, false, &window);
  talk->move(0, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(stage->title(), localized("Yayına Al"));
  stage->click();
  // Accepts a countdown as well as live; the title has to offer the way back in either case.
  EXPECT_NE(g.stage().kind, GuestStage::Kind::backstage);
  EXPECT_EQ(stage->title(), localized("Yayından Al"));
  stage->click();
  EXPECT_EQ(g.stage().kind, GuestStage::Kind::backstage);
  g.setLink(Guest::Link::connecting);
  // Read straight after setLink(), with no event loop in between, so the button has to follow the
  // guest's change at once.
  EXPECT_FALSE(stage->isEnabled());
  g.setLink(Guest::Link::connected);

  c.staging().setDemoOnAir(true);
  // First tap: the explainer, talk unchanged; cancelling leaves both as they were.
  talk->click();
  EXPECT_TRUE(talk->asking());
  EXPECT_FALSE(g.talk());
  // Answers the explainer directly instead of through its buttons. A cancelled explainer does not
  // count as explained, so the next click has to ask again; only the accepted one below starts the
  // talk and is remembered.
  talk->explainerDone(false);
  EXPECT_FALSE(g.talk());
  EXPECT_FALSE(talk->explained());
  talk->click();
  talk->explainerDone(true);
  EXPECT_TRUE(g.talk());
  EXPECT_TRUE(c.staging().privateTalk());
  EXPECT_TRUE(talk->explained());
  EXPECT_EQ(talk->title(), localized("Konuşmayı Bitir"));
  talk->click();  // ends at once
  EXPECT_FALSE(g.talk());
  EXPECT_FALSE(c.staging().privateTalk());
  talk->click();  // explained: starts at once
  EXPECT_FALSE(talk->asking());
  EXPECT_TRUE(g.talk());
}

TEST_F(GuestViewsTest, KnockRowsAdmitTurnAwayAndTellTheWait) {
  GuestCenter& c = centre();
  knockAt("k1", "ayşe", {{"handle", "ayse"}});
  knockAt("k2", "Bora", {{"device", "mobile"}});
  knockAt("k3", "Cem", {{"device", "desktop"}, {"browser", "Firefox"}});
  ASSERT_EQ(c.door().knocks().size(), 3);
  // The handle is preferred when there is one; otherwise a phone is named as such, and a desktop
  // knock shows its browser.
  EXPECT_EQ(knockJoinText(c.door().knocks()[0]), "@ayse");
  EXPECT_EQ(knockJoinText(c.door().knocks()[1]), localized("Telefondan"));
  EXPECT_EQ(knockJoinText(c.door().knocks()[2]), "Firefox");
  // Within 45 s "şimdi" ("now" in English), later the minutes, both from the shared phrase.
  const QDateTime at = c.door().knocks()[0].at;
  EXPECT_EQ(knockWaitText(c.door().knocks()[0], c, clock.wallNow()), localized("Kapıda · %@", relativeTime(at, at)));
  const QString later = knockWaitText(c.door().knocks()[0], c, clock.wallNow().addSecs(180));
  EXPECT_EQ(later, localized("Kapıda · %@", relativeTime(at, at.addSecs(180))));
  // 180 s are three minutes, so the digit must appear in any language. The comparison above alone
  // would also pass if both sides were wrong in the same way.
  EXPECT_TRUE(later.contains(QLatin1Char('3'))) << later.toStdString();

  KnockRow first(c, "k1", 72, true);
  // The row is tied to its knock by id. Admitting turns the knock into a guest and takes it off
  // the door's list, and this guest also fills one of the four places counted further down.
  first.admitButton()->click();
  EXPECT_TRUE(c.guest("k1"));
  EXPECT_EQ(c.door().knocks().size(), 2);
  KnockRow second(c, "k2", 72, true);
  second.rejectButton()->click();
  EXPECT_FALSE(c.guest("k2"));
  ASSERT_EQ(c.door().knocks().size(), 1);
  QMenu menu;
  fillKnockMenu(menu, c, "k3");
  EXPECT_EQ(titles(menu), loc(QStringList{"İçeri Al", "Reddet", "Reddet ve Engelle"}));
  // Rejecting and blocking from the menu clears the knock just as the plain rejection does, and
  // admits nobody.
  menu.actions()[2]->trigger();
  EXPECT_TRUE(c.door().knocks().isEmpty());
  EXPECT_FALSE(c.guest("k3"));

  // Four admitted: the admit controls are off and the knock stays.
  for (const char* id : {"g2", "g3", "g4"}) admitted(id, "X");
  // k1 from above and g2 to g4 fill all four places. Somebody may still knock; only the admission
  // is refused, both by the disabled button and by admitKnock(), which returns false and leaves
  // the knock where it is.
  knockAt("k5", "Deniz");
  KnockRow full(c, "k5", 72, true);
  EXPECT_FALSE(full.admitButton()->isEnabled());
  EXPECT_FALSE(admitKnock(c, c.door().knocks()[0]));
  EXPECT_EQ(c.door().knocks().size(), 1);
  // Hiding the IP while the relay cannot be reached: the wait line warns.
  c.setHideIP(true);
  EXPECT_EQ(knockWaitText(c.door().knocks()[0], c, clock.wallNow()), localized("IP gizlenemiyor, içeri alınamaz"));
}

TEST_F(GuestViewsTest, NoticesByStateAndTheSpeakerNoteDismissedForGood) {
  GuestCenter& c = centre();
  // Reduces the notices to their kinds in the order they are shown, so the comparisons below check
  // the order as well. The argument says whether the host is listening on speakers.
  auto kinds = [&](bool speakers) {
    QList<GuestNotice::Kind> list;
    for (const GuestNotice& n : guestNotices(c, speakers, *defaults, nullptr)) list.append(n.kind);
    return list;
  };
  using K = GuestNotice::Kind;
  EXPECT_TRUE(kinds(true).isEmpty());  // no guest: no speaker warning either
  Guest& g = admitted("a", "Ayşe");
  EXPECT_EQ(kinds(false), QList<K>{});
  EXPECT_EQ(kinds(true), QList<K>{K::speakers});
  c.staging().setDemoOnAir(true);
  g.setTalk(true);
  // The talk flag is set after going on air here, so the centre's private-talk state is brought up
  // to date by hand before the notices are read.
  c.staging().updatePrivateTalk();
  Guest& h = admitted("b", "Bora");
  h.setStage(GuestStage::live());
  // No switcher: the program shows no guest.
  EXPECT_EQ(kinds(false), (QList<K>{K::privateTalk, K::notShown}));
  // "Tamam" stores the dismissal; it holds for a new centre on the same defaults.
  for (const GuestNotice& n : guestNotices(c, true, *defaults, nullptr))
    if (n.kind == K::speakers) n.action->second();
  // The dismissal lives in the defaults and not in the centre or a view. With speakers still in
  // use, the list from now on lacks only that notice.
  EXPECT_EQ(defaults->boolean("guests.speakerNoteOff"), true);
  EXPECT_EQ(kinds(true), (QList<K>{K::privateTalk, K::notShown}));
  c.guestLeft(&h);
  EXPECT_EQ(kinds(false).back(), K::left);
}

TEST_F(GuestViewsTest, LayoutStripOffersAutoFirstAndScreenOnlyWhileShared) {
  Guest& g = admitted("a", "Ayşe");
  GuestCenter& c = *center;
  g.setStage(GuestStage::live());
  // No value means the automatic choice and comes first. The screen layout is missing because
  // nothing is shared yet.
  QList<std::optional<GuestLayout>> expected{std::nullopt,          GuestLayout::side,    GuestLayout::grid,
                                             GuestLayout::guestBig, GuestLayout::hostBig, GuestLayout::solo,
                                             GuestLayout::speaker};
  EXPECT_EQ(layoutChoices(c), expected);
  g.screenOn = true;
  c.staging().setScreenLive(g, true);
  ASSERT_TRUE(c.staging().screenGuest());
  // The seven choices above and the screen layout.
  EXPECT_EQ(layoutChoices(c).size(), 8);
  GuestLayoutStrip strip(c, 26);
  // The buttons stand in the order of layoutChoices(): index 1 is the side layout, which is also
  // stored in the defaults, and index 0 is automatic, which clears the chosen layout again.
  strip.buttons()[1]->click();
  EXPECT_EQ(c.layout(), GuestLayout::side);
  EXPECT_EQ(defaults->string("guests.layout"), "side");
  strip.buttons()[0]->click();
  EXPECT_FALSE(c.layout());
  c.setLayout(GuestLayout::screen);
  c.staging().setScreenLive(g, false);
  EXPECT_EQ(layoutChoices(c).size(), 8);  // the chosen one stays offered
}

TEST_F(GuestViewsTest, InvitationMasksCopiesRenewsAndDrawsItsCode) {
  // The scheme is dropped and the path is replaced by ten bullets whatever its length: the five
  // characters of "k/abc" also become ten, so the mask does not tell how long the code is. A link
  // without a path has nothing to mask and shows its host alone.
  EXPECT_EQ(inviteLinkText("https://host/k/abc", false), "host/" + QString(10, QChar(0x2022)));
  EXPECT_EQ(inviteLinkText("https://host/k/abc", true), "host/k/abc");
  EXPECT_EQ(inviteLinkText("http://host", false), "host");

  const QString room = onlineRoom();
  // Read only after onlineRoom(), since nothing before it in this test makes the centre.
  GuestCenter& c = *center;
  GuestInviteView view(c, account.get());
  EXPECT_EQ(view.linkText(), "pellavo.example/" + QString(10, QChar(0x2022)));
  view.toggleShown();
  EXPECT_EQ(view.linkText(), "pellavo.example/k/k1");
  view.copyLink();
  // The copy holds the complete address with its scheme, which the visible text leaves out.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://pellavo.example/k/k1");
  EXPECT_TRUE(view.copied());
  // A copy of the old address to compare with. The renewal finishes later, and there may be no
  // current room in the meantime, so the wait below checks for a room before it reads the address.
  const QString before = c.rooms().currentRoom()->url;
  view.renew();
  EXPECT_TRUE(waitUntil([&] { return c.rooms().currentRoom() && c.rooms().currentRoom()->url != before; }));

  const QString text = QStringLiteral("https://pellavo.example/k/k1");
  const std::optional<QImage> image = makeQRImage(text);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(190, 190));
  const QByteArray bytes = text.toUtf8();
  // The reference code to compare the picture with. Version 0 lets libqrencode take the smallest
  // size that fits; the correction level must be the one the picture was made with, or the modules
  // would differ. The caller owns the result and frees it below.
  QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  ASSERT_TRUE(code);
  int wrong = 0;
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) {
      // Samples the middle of each module, away from its edges, where scaling could blur. These 28
      // bytes give 29 modules a side, about 6.55 pixels each: module 0 is read at pixel 3 and
      // module 28 at pixel 186. The code has to fill the image without a margin for this to match.
      const QPoint at(int((x + 0.5) * 190 / code->width), int((y + 0.5) * 190 / code->width));
      const bool dark = qGray(image->pixel(at)) < 128;
      // Only the lowest bit of each libqrencode byte tells dark from light; the other bits
      // describe what the module is for.
      if (dark != bool(code->data[y * code->width + x] & 1)) ++wrong;
    }
  QRcode_free(code);
  EXPECT_EQ(wrong, 0);
}

TEST_F(GuestViewsTest, DoorPanelShowsForAKnockUnseenAndStaysClosedUntilTheNext) {
  GuestCenter& c = centre();
  GuestDoorPanel door(c);
  bool liveWindow = false;
  // Captures the flag by reference, so the test can open and close the live window between
  // refreshes. The panel is asked to refresh() after each change before it is checked.
  door.liveWindowOpen = [&] { return liveWindow; };
  door.appActive = [] { return true; };
  door.refresh();
  EXPECT_FALSE(door.shown());  // nobody knocks
  knockAt("k1", "Selin");
  door.refresh();  // no switcher: the guest section is not seen
  EXPECT_TRUE(door.shown());
  EXPECT_EQ(door.panel()->height(), GuestDoorPanel::heightFor(1));
  liveWindow = true;
  door.refresh();
  EXPECT_FALSE(door.shown());
  liveWindow = false;
  // The live window only hides the panel for as long as it is open: the same knock brings it back.
  // A dismissal, tested next, lasts for the knocks that were at the door when it was made, and
  // only a new one opens the panel again.
  door.refresh();
  ASSERT_TRUE(door.shown());
  door.dismiss();
  door.refresh();
  EXPECT_FALSE(door.shown());
  knockAt("k2", "Bora");
  door.refresh();
  EXPECT_TRUE(door.shown());
  EXPECT_EQ(door.panel()->height(), 178);
  c.door().removeKnock("k1");
  c.door().removeKnock("k2");
  door.refresh();
  EXPECT_FALSE(door.shown());
  // Dismissals are forgotten once their knocks are gone.
  EXPECT_TRUE(door.dismissed().isEmpty());
}

TEST_F(GuestViewsTest, SectionShowsWhatTheCentreHolds) {
  GuestCenter& c = centre();
  QWidget window;
  window.resize(300, 700);
  auto* column = new QVBoxLayout(&window);
  GuestSectionParts parts;
  parts.defaults = defaults.get();
  auto* section = new GuestSection(c, [] {}, parts, &window);
  column->addWidget(section);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The type to look for is deduced from a typed null pointer, since a template lambda cannot be
  // called with the type in plain angle brackets. The pointer itself is never used.
  auto count = [&]<class T>(T*) {
    // Rebuilds first, so the count reflects the state just set and not one the section has yet to
    // catch up with. Without content the count is 0.
    section->rebuild();
    return section->content() ? section->content()->findChildren<T*>().size() : 0;
  };
  EXPECT_FALSE(section->content());  // only the header
  Guest& a = admitted("a", "Ayşe");
  EXPECT_EQ(count((GuestFrame*)nullptr), 1);
  EXPECT_EQ(count((IconButton*)nullptr), 2);  // the mute and options buttons of the single view
  EXPECT_EQ(count((TalkButton*)nullptr), 0);  // not on the air
  c.staging().setDemoOnAir(true);
  EXPECT_EQ(count((TalkButton*)nullptr), 1);
  EXPECT_EQ(count((GuestLayoutStrip*)nullptr), 0);
  a.setStage(GuestStage::live());
  // A live guest loses the talk button, since private talk is for backstage, and the layout strip
  // appears because there is now somebody on stage to arrange.
  EXPECT_EQ(count((TalkButton*)nullptr), 0);
  EXPECT_EQ(count((GuestLayoutStrip*)nullptr), 1);
  admitted("b", "Bora");
  admitted("d", "Cem");
  EXPECT_EQ(count((GuestFrame*)nullptr), 3);
  EXPECT_EQ(count((IconButton*)nullptr), 3);  // the grid has options buttons, no mute buttons
  knockAt("k1", "Selin");
  EXPECT_EQ(count((KnockRow*)nullptr), 1);
  // The invitation opens on the section's button when the centre asks for it.
  c.door().setShowInvite(true);
  EXPECT_TRUE(waitUntil([&] { return section->invitePopover() != nullptr; }));
  // Closing the popover has to clear the request in the centre too, otherwise the two would
  // disagree about whether the invitation is open.
  section->invitePopover()->dismiss();
  EXPECT_FALSE(c.door().showInvite());
}

TEST_F(GuestViewsTest, TheAllLinkShowsOnlyWhereItLeads) {
  GuestCenter& c = centre();
  admitted("a", "Ayşe");
  GuestSectionParts parts;
  parts.defaults = defaults.get();
  struct Case {
    const char* where;
    std::function<QWidget*(QWidget*)> make;
    bool link;
  };
  const Case cases[] = {
      {"side panel", [&](QWidget* p) { return new GuestSection(c, [] {}, parts, p); }, true},
      {"go-live window", [&](QWidget* p) { return new GuestPane(c, parts, p); }, false},
  };
  for (const Case& k : cases) {
    QWidget window;
    window.resize(320, 600);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(k.make(&window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool shown = false;
    // Looks at visibility and not at mere presence, so a link that exists but is hidden counts as
    // not shown. One visible link is enough.
    for (TextLink* link : window.findChildren<TextLink*>())
      if (link->text() == localized("Tümü")) shown = shown || link->isVisible();
    EXPECT_EQ(shown, k.link) << k.where;
  }
}

TEST_F(GuestViewsTest, PaneSaysWhatComesWhileNobodyIsThere) {
  GuestCenter& c = centre();
  QWidget window;
  window.resize(320, 600);
  auto* column = new QVBoxLayout(&window);
  GuestSectionParts parts;
  parts.defaults = defaults.get();
  auto* pane = new GuestPane(c, parts, &window);
  column->addWidget(pane);
  window.show();
  // The window has to be up first: a widget reports itself visible only when its parents are
  // shown. The checks below follow each change directly, without a refresh, so the pane must react
  // by itself.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(pane->emptyHint()->isVisible());
  knockAt("k1", "Selin");
  EXPECT_FALSE(pane->emptyHint()->isVisible());
  c.door().removeKnock("k1");
  EXPECT_TRUE(pane->emptyHint()->isVisible());
  admitted("a", "Ayşe");
  EXPECT_FALSE(pane->emptyHint()->isVisible());
}

// --- Pictures ------------------------------------------------------------------

class GuestPictures {
 public:
  // Writes into the bench folder when it is set. Otherwise the picture goes into a temporary
  // folder that disappears with this object, and the test shows only that the view can be drawn
  // and saved.
  void write(QWidget* w, const QString& name) {
    const QByteArray bench = qgetenv("PELLAVO_BENCH");
    const QString file = (bench.isEmpty() ? dir_.path() : QString::fromLocal8Bit(bench)) + QLatin1Char('/') + name +
                         QStringLiteral(".png");
    EXPECT_TRUE(gfx::writeWindowPng(w, file).ok()) << name.toStdString();
  }

 private:
  QTemporaryDir dir_;
};

// The word becomes part of each file name, so the dark and light pictures do not overwrite each
// other.
const std::pair<Appearance, const char*> kGuestAppearances[] = {{Appearance::dark, "koyu"},
                                                                 {Appearance::light, "acik"}};

// A fixed picture of a person-like shape on a coloured ground.
PixelBufferRef guestPicture(QColor ground) {
  QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(ground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ground.lighter(160));
  p.drawEllipse(QRectF(130, 40, 60, 60));
  // Reaches down to 200 in a picture 180 high, so the lower rounded corners are cut off and the
  // shape reads as shoulders.
  p.drawRoundedRect(QRectF(100, 110, 120, 90), 40, 40);
  p.end();
  auto buffer = PixelBuffer::make(320, 180, PixelFormat::bgra);
  // Copied row by row because the two buffers may pad their rows differently; a row holds 320
  // pixels of 4 bytes. On a little-endian machine this image format lies in memory as blue, green,
  // red, alpha, which is what the buffer expects.
  for (int y = 0; y < 180; ++y) memcpy(buffer->row(y), image.constScanLine(y), 320 * 4);
  return buffer;
}

// Before a picture is written: every frame view under `w` that was handed a
// picture shows it, and every running motion stands at its end.
void settleForPicture(QWidget* w) {
  QApplication::sendPostedEvents();
  // Only a visible view that has a frame but does not show it yet holds up the wait; a view
  // without a frame is left alone. Running out of time fails the test, but the picture is still
  // taken.
  EXPECT_TRUE(waitUntil([w] {
    for (FrameView* v : w->findChildren<FrameView*>())
      if (v->isVisible() && v->currentFrame() && !v->showsPicture()) return false;
    return true;
  }));
  test::settleMotions(w);
  // Moving the motions to their end can post further updates, which must be delivered before the
  // picture is taken.
  QApplication::sendPostedEvents();
}

// One centre is taken through a series of states, so each picture builds on what the steps before
// it left behind. Steps that remove knocks or guests keep them out of the next picture.
TEST_F(GuestViewsTest, SectionPictures) {
  GuestPictures pictures;
  GuestCenter& c = centre();
  auto feed = [&] {
    // The ground follows the slot, so a guest keeps the same colour in every picture: slot 1 takes
    // the first and slot 4 the last.
    const QColor grounds[] = {QColor(0x3a5f8a), QColor(0x8a5a3a), QColor(0x3a8a5f), QColor(0x6a3a8a)};
    for (Guest* g : c.guests())
      frames.put(guestPicture(grounds[(g->slot - 1) % 4]), QStringLiteral("guestpv:") + QString::number(g->slot));
  };
  // Builds a new window and section for each appearance, so nothing carries over from the dark
  // picture to the light one except the centre's state.
  auto shoot = [&](const QString& name, int height) {
    for (const auto& [appearance, word] : kGuestAppearances) {
      QWidget window;
      setWindowAppearance(&window, appearance);
      window.setPalette(qtPalette(appearance));
      window.setAutoFillBackground(true);
      window.resize(300, height);
      auto* column = new QVBoxLayout(&window);
      column->setContentsMargins(0, 12, 0, 12);
      GuestSectionParts parts;
      parts.defaults = defaults.get();
      parts.account = account.get();
      column->addWidget(new GuestSection(c, [] {}, parts, &window));
      column->addStretch(1);
      window.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
      feed();
      settleForPicture(&window);
      pictures.write(&window, QStringLiteral("konuklar-%1-%2").arg(name, QString::fromLatin1(word)));
    }
  };
  shoot("bos", 120);
  knockAt("k1", "Selin", {{"handle", "selin"}});
  knockAt("k2", "Bora", {{"device", "mobile"}});
  shoot("kapida", 300);
  c.door().removeKnock("k1");
  c.door().removeKnock("k2");
  Guest& a = admitted("a", "Ayşe Yılmaz");
  a.hand = true;
  shoot("tek", 330);
  c.staging().setDemoOnAir(true);
  a.setStage(GuestStage::live());
  Guest& b = admitted("b", "Bora");
  b.setTalk(true);
  c.staging().updatePrivateTalk();
  Guest& d = admitted("d", "Cem");
  d.setLink(Guest::Link::unstable);
  d.setMuted(true);
  Guest& e = admitted("e", "Deniz");
  e.setRequest(GuestDeviceRequest{"12345678", GuestDeviceRequest::Kind::cam, "USB Kamera",
                                  GuestDeviceRequest::State::waiting});
  // Four guests in four different states: one live with a raised hand, one in private talk, one
  // muted on an unstable link and one with a device request waiting.
  shoot("dort", 520);

  // A backstage guest's menu while on the air, and the talk explainer.
  for (const auto& [appearance, word] : kGuestAppearances) {
    QWidget window;
    setWindowAppearance(&window, appearance);
    window.setPalette(qtPalette(appearance));
    window.setAutoFillBackground(true);
    window.resize(420, 460);
    d.cams = {{"c1", "Dahili Kamera"}, {"c2", "USB Kamera"}};
    d.camID = "c1";
    QMenu menu(&window);
    fillGuestMenu(menu, d, c);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Returns at once, unlike exec(), so the test can go on to grab the open menu and close it
    // itself.
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    settleForPicture(&menu);
    // The menu is a window of its own and is grabbed directly. Without the bench folder it goes to
    // the system's temporary folder, not to the one GuestPictures removes.
    EXPECT_TRUE(menu.grab().save((qEnvironmentVariableIsEmpty("PELLAVO_BENCH") ? QDir::tempPath()
                                                                               : qEnvironmentVariable("PELLAVO_BENCH")) +
                                 QStringLiteral("/konuk-menusu-%1.png").arg(QString::fromLatin1(word))));
    menu.close();
    auto* talk = new TalkButton(e, c, *defaults, false, &window);
    talk->setGeometry(20, 20, 180, 24);
    talk->show();
    // The explainer opens only while it has not been accepted, so its mark is removed before each
    // click; otherwise the click would start the talk and the picture would lack the explainer.
    defaults->remove("guests.talkExplained");
    talk->click();
    settleForPicture(&window);
    pictures.write(&window, QStringLiteral("kulis-aciklama-%1").arg(QString::fromLatin1(word)));
    delete talk;
  }

  // The live deck: one knock and the four guests in a row.
  knockAt("k9", "Selin", {{"handle", "selin"}});
  for (const auto& [appearance, word] : kGuestAppearances) {
    QWidget window;
    setWindowAppearance(&window, appearance);
    window.setPalette(qtPalette(appearance));
    window.setAutoFillBackground(true);
    window.resize(1000, 300);
    auto* column = new QVBoxLayout(&window);
    // Shares 1000 pixels among n tiles after 40 for the sides and 10 for each gap: four tiles get
    // (1000 - 40 - 30) / 4 = 232. From eight on the share falls below 112, for eight to 111, and
    // the minimum applies.
    column->addWidget(new LiveGuestDeck(c, [](int n) { return std::max(112, (1000 - 40 - 10 * (n - 1)) / n); },
                                        nullptr, *defaults, &window));
    column->addStretch(1);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    feed();
    settleForPicture(&window);
    pictures.write(&window, QStringLiteral("deste-%1").arg(QString::fromLatin1(word)));
  }
  c.door().removeKnock("k9");

  // The door panel with two knocks, and one guest's menu.
  knockAt("k3", "Selin", {{"handle", "selin"}});
  c.door().removeKnock("k3");
  for (Guest* g : c.guests()) c.kick(g, false);
  knockAt("k4", "Selin", {{"handle", "selin"}});
  knockAt("k5", "Bora", {{"device", "mobile"}});
  for (const auto& [appearance, word] : kGuestAppearances) {
    GuestDoorView view(c, [] {});
    setWindowAppearance(&view, appearance);
    view.setPalette(qtPalette(appearance));
    // The view is shown by itself without its panel, so it is given the size the panel has for two
    // knocks.
    view.resize(GuestDoorPanel::kWidth, GuestDoorPanel::heightFor(2));
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    settleForPicture(&view);
    pictures.write(&view, QStringLiteral("kapi-%1").arg(QString::fromLatin1(word)));
  }

  // The invitation, masked and with its code open.
  onlineRoom();
  for (const auto& [appearance, word] : kGuestAppearances) {
    QWidget window;
    setWindowAppearance(&window, appearance);
    window.setPalette(qtPalette(appearance));
    window.setAutoFillBackground(true);
    window.resize(380, 720);
    auto* view = new GuestInviteView(*center, account.get(), &window);
    view->move(20, 20);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleForPicture(&window);
    pictures.write(&window, QStringLiteral("davet-%1").arg(QString::fromLatin1(word)));
    // Opened only after the masked picture has been written, because both pictures come from the
    // same view.
    view->openQR();
    settleForPicture(&window);
    pictures.write(&window, QStringLiteral("davet-karekod-%1").arg(QString::fromLatin1(word)));
  }
}

// The go-live window's guests tab as it opens at the inspector's usual width, in English.
TEST_F(GuestViewsTest, PanePictures) {
  // The language applies to the whole process, so it is put back at the end for the tests that
  // follow. The body uses no fatal assertion, which would return early and skip that.
  const QString language = appLanguage();
  setAppLanguage(QStringLiteral("en"));
  GuestPictures pictures;
  GuestCenter& c = centre();
  auto shoot = [&](const QString& name) {
    for (const auto& [appearance, word] : kGuestAppearances) {
      QWidget window;
      setWindowAppearance(&window, appearance);
      QPalette ground = qtPalette(appearance);
      // The window fills its background with this palette role, so the pane is drawn on the panel
      // colour and not on the appearance's default ground.
      ground.setColor(QPalette::Window, Palette::panel.in(appearance));
      window.setPalette(ground);
      window.setAutoFillBackground(true);
      window.resize(320, 560);
      auto* column = new QVBoxLayout(&window);
      column->setContentsMargins(0, 0, 0, 0);
      GuestSectionParts parts;
      parts.defaults = defaults.get();
      parts.account = account.get();
      column->addWidget(new GuestPane(c, parts, &window));
      window.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
      for (Guest* g : c.guests())
        frames.put(guestPicture(QColor(0x3a5f8a)), QStringLiteral("guestpv:") + QString::number(g->slot));
      settleForPicture(&window);
      pictures.write(&window, QStringLiteral("canli-konuklar-%1-%2").arg(name, QString::fromLatin1(word)));
    }
  };
  shoot("bos");
  knockAt("k1", "Selin", {{"handle", "selin"}});
  knockAt("k2", "Bora", {{"device", "mobile"}});
  admitted("a", "Ayşe Yılmaz");
  shoot("dolu");
  setAppLanguage(language);
}

}  // namespace
}  // namespace pellavo::test
