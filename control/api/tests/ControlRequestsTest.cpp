// The control API's requests, errors, actions and events, spoken by a real
// WebSocket client on loopback.

#include "control/api/tests/ControlFixture.h"
#include "test/support/LogCapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

// Starts the server for each test and gives short readers for a reply's "error" and "message". An
// absent member reads as an empty string, so an empty error stands for success in the tables
// below.
class ControlRequestsTest : public ControlTest {
 protected:
  ControlRequestsTest() {
    // Refused clients must go by their own 0.3 s drop, not by the hello deadline.
    control->helloSeconds = 60;
    // Started after helloSeconds is set, so no connection is timed by the 1.5 s default.
    control->start();
  }
  static QString error(const QJsonObject& r) { return r.value(QLatin1String("error")).toString(); }
  static QString message(const QJsonObject& r) { return r.value(QLatin1String("message")).toString(); }
};

TEST_F(ControlRequestsTest, MalformedRequestsAndTheHandshake) {
  auto t = tool();
  ASSERT_TRUE(t->waitOpen());
  // Five shapes without a usable op: no JSON, a list, no op, an op that is a number, a bare
  // string. They are answered alike, and even the ids 1 and 2 sent here are not copied back.
  for (const char* bad : {"not json", "[1,2]", R"({"id":1})", R"({"op":5,"id":2})", "\"hello\""}) {
    const QJsonObject r = t->request(bad);
    EXPECT_EQ(error(r), QStringLiteral("bad_request")) << bad;
    EXPECT_EQ(message(r), QStringLiteral("Each message is a JSON object with an \"op\" field.")) << bad;
    EXPECT_FALSE(r.contains(QLatin1String("re")) || r.contains(QLatin1String("id"))) << bad;
  }
  // A well-formed request before the hello is a different error: the reply names it by "re" and
  // "id", and the connection stays open so that a hello may still follow.
  const QJsonObject early = t->request(R"({"op":"state","id":"a"})");
  EXPECT_EQ(error(early), QStringLiteral("unauthorized"));
  EXPECT_EQ(early.value(QLatin1String("re")).toString(), QStringLiteral("state"));
  EXPECT_EQ(early.value(QLatin1String("id")).toString(), QStringLiteral("a"));
  EXPECT_EQ(message(early), QStringLiteral("Send {\"op\":\"hello\",\"token\":\"…\"} first."));
  EXPECT_FALSE(t->closed);
}

TEST_F(ControlRequestsTest, WrongTokenIsRefusedLoggedOnceAndClosedWithItsReason) {
  LogCapture log;
  auto t = tool();
  ASSERT_TRUE(t->waitOpen());
  // The error reply comes first and the close about 0.3 s later (kRefusedDropSeconds); the next
  // three messages are sent into that gap.
  const QJsonObject r = t->request(R"({"op":"hello","token":"NOPE"})");
  // After the refusal nothing is answered, the right token included.
  t->sendJson(R"({"op":"hello","token":42})");
  t->sendJson(QStringLiteral(R"({"op":"hello","token":"%1"})").arg(control->token()).toUtf8());
  t->sendJson(R"({"op":"ping"})");
  EXPECT_EQ(error(r), QStringLiteral("unauthorized"));
  EXPECT_EQ(message(r), QStringLiteral("The token is missing or wrong. Copy it from Settings › Control API."));
  EXPECT_TRUE(t->waitClosed());
  // One message in all, the refusal: the three sent after it got no reply, not even an error.
  EXPECT_EQ(t->received.size(), 1u);
  // 1008 shows that the server's close frame arrived; a connection merely cut would give 1006.
  EXPECT_EQ(t->closeCode, 1008);
  EXPECT_EQ(t->closeReason, QStringLiteral("unauthorized"));
  EXPECT_EQ(control->refusals(), 1);
  EXPECT_TRUE(control->clients().isEmpty());
  EXPECT_EQ(log.count(QStringLiteral("[api] bağlantı reddedildi: anahtar tutmuyor · 127.0.0.1\n")), 1);

  // Another refused connection within ten seconds is counted, not logged.
  auto again = tool();
  ASSERT_TRUE(again->waitOpen());
  EXPECT_EQ(error(again->request(R"({"op":"hello","token":"NOPE"})")), QStringLiteral("unauthorized"));
  EXPECT_TRUE(again->waitClosed());
  EXPECT_EQ(log.count(QStringLiteral("[api] bağlantı reddedildi")), 1);
  // Moves past the log's window without waiting, so the next refusal is written again and its line
  // also reports the one held back.
  clock.advance(net::RefusalLog::kWindowSeconds);
  auto later = tool();
  ASSERT_TRUE(later->waitOpen());
  later->request(R"({"op":"hello"})");
  EXPECT_TRUE(log.waitFor(
      QStringLiteral("[api] bağlantı reddedildi: anahtar tutmuyor · 127.0.0.1 · son satırdan beri 1 ret daha yazılmadı\n")));
  EXPECT_EQ(control->refusals(), 3);
}

TEST_F(ControlRequestsTest, HelloNamesEventsAndTheEightToolLimit) {
  std::vector<std::unique_ptr<ToolClient>> tools;
  for (int i = 0; i < 8; ++i) tools.push_back(readyTool(QStringLiteral("t%1").arg(i)));
  auto ninth = tool();
  ASSERT_TRUE(ninth->waitOpen());
  // The token is right, so the error is busy rather than unauthorized; the connection is closed
  // with 1008 all the same.
  const QJsonObject busy = ninth->request(QStringLiteral(R"({"op":"hello","token":"%1"})").arg(control->token()).toUtf8());
  EXPECT_EQ(error(busy), QStringLiteral("busy"));
  EXPECT_EQ(message(busy), QStringLiteral("Too many tools are connected (8). Close one and try again."));
  EXPECT_TRUE(ninth->waitClosed());
  EXPECT_EQ(ninth->closeCode, 1008);
  EXPECT_EQ(ninth->closeReason, QStringLiteral("busy"));
  // One of the eight may say hello again: it does not count against itself.
  const QString longName(80, QLatin1Char('n'));
  // The name goes in as 80 letters with spaces and a newline around them and comes out trimmed and
  // cut to 60. An empty list of events is accepted.
  const QJsonObject again = tools[0]->request(
      QStringLiteral(R"({"op":"hello","token":"%1","name":"  %2 \n","events":[]})").arg(control->token(), longName).toUtf8());
  EXPECT_EQ(again.value(QLatin1String("op")).toString(), QStringLiteral("welcome"));
  EXPECT_EQ(control->clients().front(), QString(60, QLatin1Char('n')));
  // Managing the stream is off until setAllowLive(true).
  EXPECT_EQ(again.value(QLatin1String("permissions")).toObject().value(QLatin1String("live")), QJsonValue(false));
  tools.clear();
  // The server learns of the closed sockets through the event loop, so the list empties a little
  // later.
  EXPECT_TRUE(waitUntil([&] { return control->clients().isEmpty(); }));
  auto blank = readyTool(QStringLiteral("   "));
  // A name of spaces only leaves nothing after trimming, and the default "client" is used.
  EXPECT_EQ(control->clients(), QStringList{QStringLiteral("client")});
}

TEST_F(ControlRequestsTest, RepliesCopyIdsAndNameUnknownOps) {
  auto t = readyTool();
  // The id is what the reply must carry: a number, a flag or a text comes back as sent, while an
  // object is left out, which value() reads as Undefined. Ops are matched with their case, so
  // "Ping" is unknown.
  struct Case {
    const char* request;
    QJsonValue id;
    QString error;
  } cases[] = {
      {R"({"op":"ping","id":7})", 7, {}},
      {R"({"op":"ping","id":true})", true, {}},
      {R"({"op":"ping","id":{"a":1}})", QJsonValue::Undefined, {}},
      {R"({"op":"Ping","id":"x"})", QStringLiteral("x"), QStringLiteral("unknown_op")},
      {R"({"op":"subscribe","events":"state"})", QJsonValue::Undefined, QStringLiteral("bad_request")},
      {R"({"op":"say","text":"hi"})", QJsonValue::Undefined, QStringLiteral("not_allowed")},
      {R"({"op":"platform","target":"nowhere","on":true})", QJsonValue::Undefined, QStringLiteral("not_allowed")},
  };
  // The platform row shows that the permission is tested before the target: "nowhere" gives
  // not_allowed here, and "No such platform." further down, once the permission is on.
  for (const Case& c : cases) {
    const QJsonObject r = t->request(c.request);
    EXPECT_EQ(r.value(QLatin1String("ok")).toBool(), c.error.isEmpty()) << c.request;
    EXPECT_EQ(error(r), c.error) << c.request;
    EXPECT_EQ(r.value(QLatin1String("id")), c.id) << c.request;
  }
  EXPECT_EQ(message(t->request(R"({"op":"Ping"})")), QStringLiteral("Unknown op \"Ping\"."));
  control->setAllowLive(true);
  ASSERT_TRUE(t->waitFor(QStringLiteral("permissions")).has_value());
  EXPECT_EQ(message(t->request(R"({"op":"platform","target":"nowhere","on":true})")), QStringLiteral("No such platform."));
  EXPECT_EQ(message(t->request(R"({"op":"say","text":"  "})")), QStringLiteral("say needs text."));
  EXPECT_EQ(error(t->request(R"({"op":"say","text":"merhaba"})")), QStringLiteral("not_ready"));  // no chat to write to
  fake.mod.say = QStringList{QStringLiteral("YouTube")};
  // With a chat to write to, the reason it is blocked is passed on as the message.
  fake.mod.sayBlocked = QStringLiteral("Sohbet bağlı değil.");
  EXPECT_EQ(message(t->request(R"({"op":"say","text":"merhaba"})")), QStringLiteral("Sohbet bağlı değil."));
  fake.mod.sayBlocked.reset();
  // " merhaba " is trimmed first and then cut to 4 characters, "merh". The single call in the list
  // also shows that none of the refused says got through.
  fake.mod.sayMax = 4;
  EXPECT_TRUE(t->request(R"({"op":"say","text":" merhaba "})").value(QLatin1String("ok")).toBool());
  EXPECT_EQ(fake.calls.filter(QStringLiteral("send ")), QStringList{QStringLiteral("send merh")});
}

TEST_F(ControlRequestsTest, ActionsByIdOrName) {
  auto t = readyTool();
  const auto run = [&](const QString& json) { return t->request(json.toUtf8()); };
  // The scene switch users script: by name, then again (already on program).
  QJsonObject r = run(QStringLiteral(R"({"op":"run","kind":"scene","target":"iki"})"));
  // The request said "iki" and found the scene spelled "İki": names are matched without regard to
  // case, the Turkish dotted letter included.
  EXPECT_TRUE(r.value(QLatin1String("ok")).toBool()) << message(r).toStdString();
  EXPECT_EQ(r.value(QLatin1String("changed")), QJsonValue(true));
  advance(1);
  EXPECT_EQ(fake.sw->program().programSceneUUID(), two.id);
  // An id works in upper case and without braces too. The scene is already on program, so the
  // request succeeds with changed false.
  r = run(QStringLiteral(R"({"op":"run","kind":"scene","target":"%1"})").arg(two.id.toString(QUuid::WithoutBraces).toUpper()));
  EXPECT_EQ(r.value(QLatin1String("changed")), QJsonValue(false));

  // A mute named after its volume knob, with Turkish casing.
  r = run(QStringLiteral(R"({"op":"run","kind":"mute","target":"MİKROFON","on":true})"));
  EXPECT_TRUE(r.value(QLatin1String("ok")).toBool()) << message(r).toStdString();
  EXPECT_EQ(r.value(QLatin1String("on")), QJsonValue(true));
  EXPECT_TRUE(fake.mix.front().muted);

  // Each row stops at the first test it fails, so the rows also fix the order of the tests. For
  // guest, seat 0 is outside 1 to 4, the number 2 is read as the text "2", and an unknown value is
  // reported although that seat is empty. For chat, "timeout:0" is rejected as a value although
  // the permission is off, while "ban" is a known value and so meets the missing permission.
  const struct {
    const char* request;
    const char* error;
    const char* message;
  } failures[] = {
      {R"({"op":"run"})", "bad_request", "run needs kind."},
      {R"({"op":"run","kind":"scene"})", "bad_request", "scene needs target."},
      {R"({"op":"run","kind":"page","target":"x"})", "unknown_target", "No such page. The catalog lists what can be controlled."},
      {R"({"op":"run","kind":"take"})", "unknown_kind", "Unknown kind \"take\"."},
      {R"({"op":"run","kind":"guest","target":"0"})", "unknown_target", "No such seat."},
      {R"({"op":"run","kind":"guest","target":2})", "not_ready", "No guest in that seat."},
      {R"({"op":"run","kind":"guest","target":"2","value":"dance"})", "bad_request", "guest value is live, off, mute or toggle."},
      {R"({"op":"run","kind":"chat","value":"timeout:0","target":"m"})", "bad_request", "Unknown chat value."},
      {R"({"op":"run","kind":"chat","value":"ban","target":"m"})", "not_allowed", "Managing the stream and chat is turned off in Settings › Control API."},
      {R"({"op":"run","kind":"live","value":"start"})", "not_allowed", "Managing the stream and chat is turned off in Settings › Control API."},
      {R"({"op":"run","kind":"backdrop","target":"paint"})", "bad_request", "backdrop target is keep, blur or remove."},
      {R"({"op":"hold","kind":"scene","target":"x","on":true})", "bad_request", "hold needs target (a moment) and on (true or false)."},
      {R"({"op":"hold","target":"x","on":true})", "unknown_target", "No such moment."},
      {R"({"op":"dial"})", "bad_request", "dial needs kind: volume, moments, lens or look."},
      {R"({"op":"dial","kind":"volume","target":"yok","value":1})", "unknown_target", "No such audio channel."},
      {R"({"op":"dial","kind":"pan"})", "unknown_kind", "Unknown dial \"pan\"."},
      {R"({"op":"dial","kind":"lens","value":1})", "not_ready", "Nothing is applied to the live camera."},
      {R"({"op":"dial","kind":"volume","target":"master"})", "bad_request", "dial needs delta, value (0…1) or db."},
      {R"({"op":"set","key":"title","value":"x"})", "not_allowed", "Managing the stream and chat is turned off in Settings › Control API."},
  };
  for (const auto& f : failures) {
    r = run(QString::fromUtf8(f.request));
    EXPECT_EQ(error(r), QString::fromUtf8(f.error)) << f.request;
    EXPECT_EQ(message(r), QString::fromUtf8(f.message)) << f.request;
  }

  // A switch reports what the studio shows afterwards: one that did not
  // change is no success.
  fake.captionsStuck = true;
  // captionsStuck keeps the captions as they are whatever is asked, so only a reply made from
  // reading the state back can tell.
  r = run(QStringLiteral(R"({"op":"run","kind":"captions","on":true})"));
  EXPECT_EQ(error(r), QStringLiteral("not_ready"));
  EXPECT_EQ(message(r), QStringLiteral("That cannot be switched here."));
  fake.captionsStuck = false;
  r = run(QStringLiteral(R"({"op":"run","kind":"captions","on":true})"));
  EXPECT_EQ(r.value(QLatin1String("on")), QJsonValue(true));
  EXPECT_EQ(r.value(QLatin1String("changed")), QJsonValue(true));
  EXPECT_TRUE(fake.captions);

  // Dials clamp: 1.5 is the top of the range; 0 dB is 60/72 of it.
  r = run(QStringLiteral(R"({"op":"dial","kind":"volume","target":"master","value":1.5})"));
  EXPECT_NEAR(r.value(QLatin1String("value")).toDouble(), 1.0, 0.01);
  // The scale is 72 dB wide and 0 dB lies 60 dB above its floor: (0 + 60) / 72 = 0.833.
  r = run(QStringLiteral(R"({"op":"dial","kind":"volume","target":"master","db":0})"));
  EXPECT_NEAR(r.value(QLatin1String("value")).toDouble(), 60.0 / 72.0, 0.01);

  control->setAllowLive(true);
  // While a stream is starting there is nothing live to stop and nothing more to start, so both
  // values fail, each with its own message.
  fake.liveState.phase = QStringLiteral("starting");
  EXPECT_EQ(message(run(QStringLiteral(R"({"op":"run","kind":"live","value":"stop"})"))), QStringLiteral("Not live."));
  EXPECT_EQ(message(run(QStringLiteral(R"({"op":"run","kind":"live","value":"start"})"))),
            QStringLiteral("A stream is already running."));
  // The title cannot be set in this phase, though the permission is on; the same key works below
  // once the phase is idle.
  EXPECT_EQ(error(run(QStringLiteral(R"({"op":"set","key":"title","value":"x"})"))), QStringLiteral("not_ready"));
  fake.liveState.phase = QStringLiteral("idle");
  EXPECT_EQ(message(run(QStringLiteral(R"({"op":"set","key":"record","value":"true"})"))),
            QStringLiteral("record needs true or false."));
  // A long title is shortened, not refused: of 200 letters the first 140 reach the model.
  EXPECT_TRUE(run(QStringLiteral(R"({"op":"set","key":"title","value":"%1"})").arg(QString(200, QLatin1Char('a'))))
                  .value(QLatin1String("ok")).toBool());
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("title ") + QString(140, QLatin1Char('a'))));
}

TEST_F(ControlRequestsTest, LayersGuestsChatAndInteractions) {
  auto t = readyTool();
  const auto run = [&](const char* json) { return t->request(json); };
  // Reads the studio itself, not the reply, and takes the first layer with that title. A title no
  // layer has reads as hidden, so the EXPECT_TRUE further down also shows that the layer exists.
  const auto visible = [&](const QString& title) {
    for (const StudioScene& scene : fake.sw->sceneList().scenes())
      for (const Layer& layer : scene.layers)
        if (layer.name == title) return layer.visible;
    return false;
  };
  // A layer named by its scene, a slash and its title; "on" puts it in that state.
  QJsonObject r = run(R"({"op":"run","kind":"layer","target":"BİR/başlık","on":false})");
  EXPECT_TRUE(r.value(QLatin1String("ok")).toBool()) << message(r).toStdString();
  EXPECT_EQ(r.value(QLatin1String("changed")), QJsonValue(true));
  EXPECT_FALSE(visible(QStringLiteral("Başlık")));
  // Already hidden: "on" asks for a state, not a flip, so nothing changes and the reply still
  // tells the state.
  r = run(R"({"op":"run","kind":"layer","target":"Bir/Başlık","on":false})");
  EXPECT_EQ(r.value(QLatin1String("changed")), QJsonValue(false));
  EXPECT_EQ(r.value(QLatin1String("on")), QJsonValue(false));
  // The title alone is enough here, without its scene, and leaving "on" out is what makes it a
  // toggle.
  r = run(R"({"op":"run","kind":"layer","target":"Başlık"})");  // flips it back
  EXPECT_EQ(r.value(QLatin1String("on")), QJsonValue(true));
  EXPECT_TRUE(visible(QStringLiteral("Başlık")));

  LogCapture log;
  controlServices.seats = {2};
  EXPECT_TRUE(run(R"({"op":"run","kind":"guest","target":"all","value":"mute"})").value(QLatin1String("ok")).toBool());
  EXPECT_TRUE(run(R"({"op":"run","kind":"guest","target":"2","value":"live"})").value(QLatin1String("ok")).toBool());
  EXPECT_EQ(error(run(R"({"op":"run","kind":"guest","target":"5"})")), QStringLiteral("unknown_target"));
  // Two of the three guest requests were carried out; the one for seat 5, beyond the four seats,
  // leaves no such line.
  EXPECT_EQ(log.count(QStringLiteral("[kumanda] eylem: guest")), 2);

  // Chat: "hide" needs no target, "remove" works on a line gone from the list,
  // the rest need a listed message, moderation needs the permission.
  EXPECT_TRUE(run(R"({"op":"run","kind":"chat","value":"hide"})").value(QLatin1String("ok")).toBool());
  EXPECT_TRUE(run(R"({"op":"run","kind":"chat","value":"remove","target":"gone"})").value(QLatin1String("ok")).toBool());
  EXPECT_EQ(message(run(R"({"op":"run","kind":"chat","value":"show"})")), QStringLiteral("chat needs target (a message id)."));
  EXPECT_EQ(message(run(R"({"op":"run","kind":"chat","value":"show","target":"gone"})")), QStringLiteral("No such message."));
  control->setAllowLive(true);
  fake.messages << QStringLiteral("yt:1");
  EXPECT_TRUE(run(R"({"op":"run","kind":"chat","value":"timeout:10","target":"yt:1"})").value(QLatin1String("ok")).toBool());
  // The 10 after the colon in "timeout:10" arrives as the first number of the call.
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("sanction yt:1 10 0")));

  controlServices.installed = {{QStringLiteral("quiz"), QStringLiteral("Bilgi Yarışması"), {QStringLiteral("next")}, false}};
  // The title in lower case finds the interaction. Its action is looked up before its running
  // flag: "skip" is reported as unknown although the interaction is stopped, while "next" is known
  // and fails only because of that.
  EXPECT_EQ(message(run(R"({"op":"run","kind":"interaction","target":"bilgi yarışması","value":"skip"})")),
            QStringLiteral("That interaction has no action \"skip\"."));
  EXPECT_EQ(message(run(R"({"op":"run","kind":"interaction","target":"quiz","value":"next"})")),
            QStringLiteral("The interaction is not running."));
  EXPECT_EQ(message(run(R"({"op":"run","kind":"interaction","target":"other","value":"next"})")),
            QStringLiteral("No such interaction."));
}

TEST_F(ControlRequestsTest, EventsAfterHelloAndOnChange) {
  auto t = readyTool();
  // The forced cycle after the welcome: the catalogue, then the state.
  const auto catalog = t->waitFor(QStringLiteral("catalog"));
  const auto state = t->waitFor(QStringLiteral("state"));
  ASSERT_TRUE(catalog && state);
  EXPECT_FALSE(catalog->value(QLatin1String("catalog")).toObject().isEmpty());
  // Marks where the first events end, so that waitFor() below accepts only a state received after
  // the scene switch was asked for.
  const size_t seen = t->received.size();
  t->request(R"({"op":"run","kind":"scene","target":"İki"})");
  advance(1);
  EXPECT_TRUE(t->waitFor(QStringLiteral("state"), seen).has_value());

  // Subscribing to nothing stops every event; "state" still answers.
  t->request(R"({"op":"subscribe","events":[]})");
  const size_t quiet = t->received.size();
  const QJsonObject asked = t->request(R"({"op":"state","id":3})");
  EXPECT_TRUE(asked.value(QLatin1String("state")).toObject().contains(QLatin1String("active")));
  t->request(R"({"op":"run","kind":"scene","target":"Bir"})");
  advance(1);
  // A fence: an event pushed by the scene switch would have arrived before this reply.
  t->request(R"({"op":"ping"})");
  for (size_t i = quiet; i < t->received.size(); ++i) {
    const QString op = t->received[i].value(QLatin1String("op")).toString();
    EXPECT_TRUE(op == QLatin1String("result") || op == QLatin1String("state")) << op.toStdString();
    if (op == QLatin1String("state")) {
      // A state with an id is the answer to request 3; without one it would be a pushed event.
      EXPECT_TRUE(t->received[i].contains(QLatin1String("id")));
    }
  }
}


// The operations' table is the one place an operation is described: probes of
// every member, absent, of the wrong kind and of its own kind, get only the
// errors the row lists, and a row's handler is what answers its op.
TEST_F(ControlRequestsTest, EveryOperationAnswersOnlyTheErrorsItsRowLists) {
  auto t = readyTool();
  using K = ControlServer::Argument::Kind;
  // Gives a member a value of its own kind or of a wrong one. A wrong number is the text "0.5",
  // which only looks like a number; the other kinds get the list [1], which for a list member is
  // the right container with a wrong element.
  const auto sample = [](K kind, bool right) -> QJsonValue {
    if (!right) return kind == K::number ? QJsonValue(QStringLiteral("0.5")) : QJsonValue(QJsonArray{1});
    switch (kind) {
      case K::text: return QStringLiteral("x");
      case K::flag: return true;
      case K::number: return 0.5;
      case K::list: return QJsonArray{QStringLiteral("state")};
      case K::any: return QStringLiteral("x");
    }
    return {};
  };
  // Each probe needs an id: request() takes a state, catalog or thumb reply for an answer only
  // when it carries one.
  int id = 100;
  // Both passes are needed: with the permission off an operation may stop at not_allowed, and with
  // it on the tests behind that point are reached.
  for (const bool allowed : {false, true}) {
    control->setAllowLive(allowed);
    for (const ControlServer::Operation& o : ControlServer::operations()) {
      if (QLatin1String(o.op) == QLatin1String("hello")) continue;
      // For n members this makes 2n + 2 probes: none, each alone wrong and right, and all right
      // together. Two members give 6.
      std::vector<QJsonObject> probes{{}};
      QJsonObject all;
      for (const ControlServer::Argument& a : o.arguments) {
        probes.push_back({{QLatin1String(a.member), sample(a.kind, false)}});
        probes.push_back({{QLatin1String(a.member), sample(a.kind, true)}});
        all.insert(QLatin1String(a.member), sample(a.kind, true));
      }
      probes.push_back(all);
      QSet<QString> listed;
      for (const char* e : o.errors) listed.insert(QLatin1String(e));
      for (QJsonObject probe : probes) {
        probe.insert(QStringLiteral("op"), QLatin1String(o.op));
        probe.insert(QStringLiteral("id"), ++id);
        const QByteArray json = QJsonDocument(probe).toJson(QJsonDocument::Compact);
        const QJsonObject r = t->request(json);
        const QString op = r.value(QLatin1String("op")).toString();
        // request() gives an empty object when the connection closed or no reply came in time, and
        // the remaining probes would then say nothing.
        ASSERT_FALSE(op.isEmpty()) << json.constData();
        if (op == QLatin1String("result") && !r.value(QLatin1String("ok")).toBool()) {
          EXPECT_TRUE(listed.contains(error(r))) << json.constData() << " answered " << error(r).toStdString();
        } else {
          // A success is the reply the row names ("result…" or its own op).
          EXPECT_TRUE(QString::fromUtf8(o.answer).startsWith(op)) << json.constData() << " answered " << op.toStdString();
        }
      }
    }
  }
}

// A tool reads the operations from the catalogue, over the socket, as the
// table holds them; the remote model's part of it still reads as before.
TEST_F(ControlRequestsTest, TheCatalogueCarriesEveryOperationWithItsArguments) {
  auto t = readyTool();
  const QJsonObject reply = t->request(R"({"op":"catalog","id":9})");
  const QJsonObject catalog = reply.value(QLatin1String("catalog")).toObject();
  // The remote model's reader must cope with the added "operations" and still get back exactly the
  // server's own catalogue.
  const auto read = remoteCatalogFromJson(catalog);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == server->buildCatalog());

  const QJsonArray listed = catalog.value(QLatin1String("operations")).toArray();
  const std::vector<ControlServer::Operation> rows = ControlServer::operations();
  ASSERT_EQ(size_t(listed.size()), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ControlServer::Operation& row = rows[i];
    const QJsonObject o = listed.at(qsizetype(i)).toObject();
    SCOPED_TRACE(row.op);
    EXPECT_EQ(o.value(QLatin1String("op")).toString(), QLatin1String(row.op));
    EXPECT_EQ(o.value(QLatin1String("summary")).toString(), QString::fromUtf8(row.summary));
    EXPECT_EQ(o.value(QLatin1String("answer")).toString(), QString::fromUtf8(row.answer));
    QStringList errors;
    for (const char* e : row.errors) errors << QLatin1String(e);
    EXPECT_EQ(o.value(QLatin1String("errors")).toVariant().toStringList(), errors);
    const QJsonArray arguments = o.value(QLatin1String("arguments")).toArray();
    ASSERT_EQ(size_t(arguments.size()), row.arguments.size());
    for (size_t j = 0; j < row.arguments.size(); ++j) {
      const ControlServer::Argument& a = row.arguments[j];
      const QJsonObject m = arguments.at(qsizetype(j)).toObject();
      EXPECT_EQ(m.value(QLatin1String("name")).toString(), QLatin1String(a.member));
      EXPECT_FALSE(m.value(QLatin1String("type")).toString().isEmpty()) << a.member;
      // Only the exact rule "required" makes a member required; an empty rule or a default does
      // not.
      EXPECT_EQ(m.value(QLatin1String("required")), QJsonValue(QByteArray(a.rule) == "required")) << a.member;
      EXPECT_FALSE(m.value(QLatin1String("meaning")).toString().isEmpty()) << a.member;
    }
  }
  // The kinds and defaults as a tool reads them, for one row that has both.
  const QJsonObject thumb = listed.at(5).toObject();
  ASSERT_EQ(thumb.value(QLatin1String("op")).toString(), QStringLiteral("thumb"));
  const QJsonArray members = thumb.value(QLatin1String("arguments")).toArray();
  // The table writes defaults as JSON and the catalogue carries them parsed, so this is the text
  // program without its quotes, and the flag's default below is a real true.
  EXPECT_EQ(members.at(0).toObject().value(QLatin1String("default")), QJsonValue(QStringLiteral("program")));
  EXPECT_EQ(members.at(1).toObject().value(QLatin1String("type")), QJsonValue(QStringLiteral("flag")));
  EXPECT_EQ(members.at(1).toObject().value(QLatin1String("default")), QJsonValue(true));

  // The pushed catalogue is the same record as the one asked for.
  const auto pushed = std::find_if(t->received.begin(), t->received.end(), [](const QJsonObject& m) {
    return m.value(QLatin1String("op")).toString() == QLatin1String("catalog") && !m.contains(QLatin1String("id"));
  });
  // The search does not wait: it counts on the push that follows the welcome having arrived before
  // the reply to request 9.
  ASSERT_NE(pushed, t->received.end());
  EXPECT_EQ(pushed->value(QLatin1String("catalog")).toObject(), catalog);
}

// Every member a row calls required is one its operation cannot do without:
// left out, with the others right, it gives that operation's own clear error.
// A new required member needs its case here.
TEST_F(ControlRequestsTest, AMissingRequiredMemberGivesItsOperationsError) {
  // With the permission off, some operations could answer not_allowed instead of the error
  // expected here.
  control->setAllowLive(true);
  // Keyed by op and missing member, so an operation with two required members has two rows. Codes
  // differ even within one operation: a platform without a target is unknown_target, one without
  // "on" is bad_request.
  const struct {
    const char* op;
    const char* missing;
    const char* request;
    const char* error;
    const char* message;
  } cases[] = {
      {"hello", "token", R"({"op":"hello","name":"x"})", "unauthorized",
       "The token is missing or wrong. Copy it from Settings › Control API."},
      {"subscribe", "events", R"({"op":"subscribe"})", "bad_request", "events must be a list: state, catalog, chat, levels."},
      {"run", "kind", R"({"op":"run","target":"Bir"})", "bad_request", "run needs kind."},
      {"hold", "target", R"({"op":"hold","on":true})", "bad_request", "hold needs target (a moment) and on (true or false)."},
      {"hold", "on", R"({"op":"hold","target":"x"})", "bad_request", "hold needs target (a moment) and on (true or false)."},
      {"dial", "kind", R"({"op":"dial","target":"master","value":0.5})", "bad_request",
       "dial needs kind: volume, moments, lens or look."},
      {"set", "key", R"({"op":"set","value":"x"})", "bad_request", "set needs key."},
      {"platform", "target", R"({"op":"platform","on":true})", "unknown_target", "No such platform."},
      {"platform", "on", R"({"op":"platform","target":"youtube"})", "bad_request", "platform needs on (true or false)."},
      {"say", "text", R"({"op":"say"})", "bad_request", "say needs text."},
  };
  auto ready = readyTool();
  for (const ControlServer::Operation& row : ControlServer::operations())
    for (const ControlServer::Argument& a : row.arguments) {
      if (QByteArray(a.rule) != "required") continue;
      const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const auto& c) {
        return QByteArray(c.op) == row.op && QByteArray(c.missing) == a.member;
      });
      ASSERT_NE(c, std::end(cases)) << row.op << " needs a case without " << a.member;
      // Checks the case itself: it must name this operation and really leave the member out, or
      // the error would prove nothing.
      const QJsonObject request = QJsonDocument::fromJson(c->request).object();
      ASSERT_EQ(request.value(QLatin1String("op")).toString(), QLatin1String(row.op)) << c->request;
      ASSERT_FALSE(request.contains(QLatin1String(a.member))) << c->request;
      // A hello is answered on a connection of its own: its refusal closes it.
      std::unique_ptr<ToolClient> fresh;
      if (QByteArray(row.op) == "hello") {
        fresh = tool();
        ASSERT_TRUE(fresh->waitOpen());
      }
      const QJsonObject r = (fresh ? fresh : ready)->request(c->request);
      // A reply without "ok" reads as true here and fails, so silence does not pass for a refusal.
      EXPECT_FALSE(r.value(QLatin1String("ok")).toBool(true)) << c->request;
      EXPECT_EQ(error(r), QLatin1String(c->error)) << c->request;
      EXPECT_EQ(message(r), QString::fromUtf8(c->message)) << c->request;
      QSet<QString> listed;
      for (const char* e : row.errors) listed.insert(QLatin1String(e));
      EXPECT_TRUE(listed.contains(error(r))) << c->request << " answered an error its row does not list";
    }
}

// The documentation's tables of operations are made from the table; a row
// added or changed without the documentation fails here. The tables to paste
// are printed by scripts/control-api-doc.py, which also puts them in place.
TEST(ControlOperations, TheDocumentedCatalogueIsTheTable) {
  // Prints the block with its two markers ahead of the comparison, so it comes out even when the
  // document is out of date.
  if (qEnvironmentVariableIsSet("PELLAVO_PRINT_OPERATIONS")) {
    const QByteArray table = "<!-- operations -->\n" + ControlServer::operationsTable().toUtf8() + "<!-- /operations -->\n";
    std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
    std::fflush(stdout);
  }
  QFile doc(QStringLiteral(PELLAVO_SOURCE_DIR "/docs/control-api.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(doc.readAll());
  const QString begin = QStringLiteral("<!-- operations -->\n"), end = QStringLiteral("<!-- /operations -->");
  const qsizetype from = text.indexOf(begin), to = text.indexOf(end);
  // indexOf() gives -1 for a missing marker, and to > from also rejects markers in the wrong
  // order.
  ASSERT_TRUE(from >= 0 && to > from) << "docs/control-api.md has no operations block";
  // The begin marker includes its line break and the end marker is left out, so the cut is the
  // table alone with its own last line break.
  const QString documented = text.mid(from + begin.size(), to - from - begin.size());
  EXPECT_EQ(documented.toStdString(), ControlServer::operationsTable().toStdString());
}

}  // namespace
}  // namespace pellavo::test
