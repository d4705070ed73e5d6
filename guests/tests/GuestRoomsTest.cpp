#include "guests/tests/GuestFixture.h"

#include <QJsonDocument>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::StandInReply;

namespace {

class GuestRoomsTest : public GuestFixture {
 protected:
  QJsonObject lastBody(const QByteArray& method) const {
    // Searches from the newest request back, so a body is found even when other methods followed
    // it. With no such request the result is an empty object, the same as for a body of "{}".
    for (auto it = service.maker().requests().crbegin(); it != service.maker().requests().crend(); ++it)
      if (it->method == method) return QJsonDocument::fromJson(it->body).object();
    return {};
  }
  // Counts by path, so the account's own requests to the same service do not disturb the numbers.
  int roomRequests() const {
    int n = 0;
    for (const auto& r : service.maker().requests()) n += r.path.startsWith("/v1/guests/rooms") ? 1 : 0;
    return n;
  }
  // A room with all the keys a listing needs and no "startsAt"; tests add or remove single keys
  // from there.
  static QJsonObject room(const char* id) {
    return {{"id", id}, {"code", "k"}, {"url", "https://pellavo.example/k/k"}, {"title", "T"}, {"host", "Deniz"}};
  }
};

}  // namespace

TEST_F(GuestRoomsTest, ListingKeepsTheChosenRoomOnlyWhileItIsListed) {
  (void)defaults->set(QStringLiteral("guests.room"), QStringLiteral("oda-x"));
  {
    // The choice is read from the settings, and without a login nothing can contradict it, so it
    // stays.
    GuestCenter& c = makeCenter();  // signed out: nothing is asked
    finish(c.rooms().refresh());
    EXPECT_EQ(roomRequests(), 0);
    EXPECT_EQ(c.rooms().roomID(), QStringLiteral("oda-x"));
  }
  storeLogin();
  makeAccount();
  GuestCenter& c = makeCenter();
  QJsonObject nullStart = room("oda-1");
  // An explicit null has to read the same as a missing start, not as a broken room.
  nullStart.insert("startsAt", QJsonValue::Null);
  service.rooms = {nullStart};
  finish(c.rooms().refresh());
  ASSERT_EQ(c.rooms().list().size(), 1);
  EXPECT_FALSE(c.rooms().list()[0].startsAt);
  // The list arrived without oda-x, so the choice is cleared both in memory and in the settings.
  EXPECT_FALSE(c.rooms().roomID());
  EXPECT_FALSE(defaults->contains(QStringLiteral("guests.room")));

  // One room without "url" fails the whole list; the old list stays.
  LogCapture log;
  QJsonObject broken = room("oda-2");
  broken.remove("url");
  // The status is 200, so it is the reading that fails, not the request. oda-3 is complete but is
  // not taken over either.
  service.roomsReply = StandInReply{200, QJsonDocument(QJsonObject{{"rooms", QJsonArray{room("oda-3"), broken}}}).toJson()};
  finish(c.rooms().refresh());
  EXPECT_TRUE(log.contains(QStringLiteral("[konuk] odalar okunamadı: ")));
  ASSERT_EQ(c.rooms().list().size(), 1);
  EXPECT_EQ(c.rooms().list()[0].id, QStringLiteral("oda-1"));
}

TEST_F(GuestRoomsTest, BodiesAreExactlyWhatTheServiceIsPromised) {
  storeLogin();
  makeAccount();
  GuestCenter& c = makeCenter();
  auto created = finish(c.rooms().create(QStringLiteral("Sohbet")));
  ASSERT_TRUE(created);
  // Compares the whole object: without a start the key has to be absent, not null or empty.
  EXPECT_EQ(lastBody("POST"), (QJsonObject{{"title", "Sohbet"}, {"host", "Deniz"}}));
  EXPECT_EQ(created->url, QStringLiteral("https://pellavo.example/k/kod1"));
  // The 250 ms are there to be dropped: the service gets whole seconds in UTC.
  const QDateTime start(QDate(2026, 3, 1), QTime(18, 30, 5, 250), Qt::UTC);
  ASSERT_TRUE(finish(c.rooms().create(QStringLiteral("Plan"), start)));
  EXPECT_EQ(lastBody("POST").value("startsAt").toString(), QStringLiteral("2026-03-01T18:30:05Z"));
  ASSERT_EQ(c.rooms().list().size(), 2);

  // The start has three states: no value leaves the key out and the start untouched, a null
  // QDateTime sends "" to clear it, and a real time sets it. The title works the same way with its
  // no value.
  finish(c.rooms().update(created->id, std::nullopt, QDateTime()));  // clear the start
  EXPECT_EQ(lastBody("PATCH"), (QJsonObject{{"host", "Deniz"}, {"startsAt", ""}}));
  finish(c.rooms().update(created->id, std::nullopt, std::nullopt));
  EXPECT_EQ(lastBody("PATCH"), (QJsonObject{{"host", "Deniz"}}));
  // A failed change touches nothing.
  const auto before = c.rooms().list();
  // The service does not know this id. A failed update stays silent, while a failed reset, at the
  // end, shows the service's message.
  finish(c.rooms().update(QStringLiteral("yok"), QStringLiteral("X"), std::nullopt));
  EXPECT_EQ(c.rooms().list(), before);
  EXPECT_FALSE(c.error());
  // The busy mark has to be cleared after a failure too.
  EXPECT_FALSE(c.rooms().busy());

  // Renewing sends "{}" and replaces the room where it stood.
  finish(c.rooms().reset(created->id));
  // Compared as raw bytes, because lastBody() could not tell "{}" from a missing body.
  EXPECT_EQ(service.maker().requests().last().body, QByteArray("{}"));
  EXPECT_EQ(c.rooms().list()[0].id, created->id);
  // `created` still holds the code from before the reset, so the two have to differ.
  EXPECT_NE(c.rooms().list()[0].code, created->code);
  finish(c.rooms().reset(QStringLiteral("yok")));
  EXPECT_EQ(c.error(), QStringLiteral("Oda yok"));
}

TEST_F(GuestRoomsTest, EnsureMakesTheRoomBehindTheInvitationAndBringsItOnline) {
  storeLogin();
  makeAccount();
  GuestServices links;
  // The show's title names the room that ensure() makes when there is none.
  links.title = [] { return QStringLiteral("Akşam yayını"); };
  GuestCenter& c = makeCenter(links);
  auto room = finish(c.rooms().ensure());
  ASSERT_TRUE(room);
  EXPECT_EQ(room->title, QStringLiteral("Akşam yayını"));
  EXPECT_EQ(c.rooms().roomID(), room->id);
  // ensure() returns when the room exists; its connection may take longer.
  EXPECT_TRUE(waitUntil([&] { return c.online().contains(room->id); }));
  // Counted before the second call, which has to return the room at hand without asking the
  // service again.
  const int asked = roomRequests();
  EXPECT_EQ(finish(c.rooms().ensure()), room);
  EXPECT_EQ(roomRequests(), asked);
}

TEST_F(GuestRoomsTest, DeletingTheChosenRoomTearsDownFirst) {
  const QString room = onlineRoom();
  GuestCenter& c = *center;
  ASSERT_TRUE(c.door().admit("a", room, "A", {}, {}, {}));
  ASSERT_TRUE(c.door().admit("b", room, "B", {}, {}, {}));
  // The service now refuses the session, which shows that clearing up here does not depend on its
  // answer.
  service.maker().sessionToken = QStringLiteral("başka");  // the request itself fails
  // Left unfinished on purpose: the checks that follow look at the state after the call and before
  // the answer.
  auto deleting = c.rooms().remove(room);
  // Before the request has any answer, everything local is gone.
  EXPECT_TRUE(c.guests().isEmpty());
  EXPECT_FALSE(c.signalsByRoom().count(room));
  EXPECT_FALSE(c.online().contains(room));
  EXPECT_TRUE(c.rooms().list().isEmpty());
  EXPECT_FALSE(c.rooms().roomID());
  EXPECT_FALSE(audio.channel(QStringLiteral("guest:1")));
  finish(std::move(deleting));
  EXPECT_EQ(service.maker().requests().last().method, QByteArray("DELETE"));
  // The refused request is not reported; for the user the room is gone.
  EXPECT_FALSE(c.error());
}

TEST_F(GuestRoomsTest, ASignInAfterTheStartReadsTheRoomsThen) {
  // No login is stored first, so this account starts signed out.
  makeAccount();
  GuestCenter& c = makeCenter();
  c.rooms().setRoomID(QStringLiteral("oda-1"));
  service.rooms.append(room("oda-1"));
  c.attach(nullptr);
  EXPECT_EQ(roomRequests(), 0);
  account->startSignIn(false, false);
  // The sign-in's request id, needed for the address below, is there once the account is waiting.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<phase::Waiting>(account->phase()); }));
  account->handleAuthURL(QUrl(QStringLiteral("pellavo://auth?request=%1&code=kod-1").arg(service.maker().lastRequest())));
  // Nothing asks for a refresh here: the finished sign-in itself has to read the rooms and connect
  // the chosen one.
  ASSERT_TRUE(waitUntil([&] { return c.online().contains(QStringLiteral("oda-1")); }));
  EXPECT_EQ(c.rooms().list().size(), 1);
}

TEST_F(GuestRoomsTest, WhichRoomsAreOnline) {
  storeLogin();
  makeAccount();
  GuestCenter& c = makeCenter();
  const QDateTime now = clock.wallNow();
  struct Case {
    const char* id;
    std::optional<double> hours;  // start relative to now; none: no start time
    bool online;
  };
  // A room goes online some time before its start and stays on for hours after: 0.5 h ahead is in
  // and 2 h is not, 5 h past is in and 7 h is not. "secili" has no start and is online as the
  // chosen room.
  const Case cases[] = {{"secili", std::nullopt, true}, {"yarim", 0.5, true},     {"iki", 2, false},
                        {"bes", -5, true},              {"yedi", -7, false},      {"bozuk", 0, false}};
  for (const Case& k : cases) {
    QJsonObject r = room(k.id);
    // This room gets a start that cannot be read, and its 0 in the table goes unused. It has to
    // stay offline, not count as a room without a start.
    if (QByteArray(k.id) == "bozuk") r.insert("startsAt", "yarın");
    else if (k.hours) r.insert("startsAt", guestTimeText(now.addSecs(qint64(*k.hours * 3600))));
    service.rooms.append(r);
  }
  // Chosen before the refresh, which keeps the choice because the room is in the list.
  c.rooms().setRoomID(QStringLiteral("secili"));
  finish(c.rooms().refresh());
  // Whether a connection is wanted is settled as soon as the refresh is done; being online takes
  // until it is up, hence the waits below.
  for (const Case& k : cases) EXPECT_EQ(c.signalsByRoom().count(k.id) == 1, k.online) << k.id;
  ASSERT_TRUE(waitUntil([&] { return c.online().size() == 3; }));
  // Every connection's first message is the live state.
  ASSERT_TRUE(waitUntil([&] { return service.received().size() == 3; }));
  for (const auto& r : service.received())
    EXPECT_EQ(r.message, (QJsonObject{{"t", "live"}, {"on", false}})) << r.room.toStdString();

  // A guest keeps its room connected after the room is no longer wanted.
  ASSERT_TRUE(c.door().admit("g", "bes", "G", {}, {}, {}));
  account->signOut();
  ASSERT_FALSE(account->token());
  // Signed out, no room is wanted any more, not even the chosen one. "bes" remains because of the
  // guest admitted to it.
  c.syncSignals();
  EXPECT_EQ(c.signalsByRoom().size(), 1u);
  EXPECT_TRUE(c.signalsByRoom().count(QStringLiteral("bes")));
  EXPECT_FALSE(c.online().contains(QStringLiteral("secili")));
  c.removeGuest(c.guest("g"), false);
  // With the guest gone nothing holds "bes", and the last connection is dropped.
  c.syncSignals();
  EXPECT_TRUE(c.signalsByRoom().empty());
}
