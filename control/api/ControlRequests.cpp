// The control API's requests: parsing, the hello with its token, the small
// operations and the replies; and the events pushed to ready clients.

#include "control/api/ControlServer.h"

#include "control/remote/RemoteServer.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/MediaClock.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>
#include <QHostAddress>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// One element that is not a string refuses the whole list. An empty array gives an empty set, not
// nullopt, which is how subscribe turns the events off. Names are not checked here: pushEvents
// looks for the ones it knows, and others match nothing.
std::optional<QSet<QString>> stringSet(const QJsonValue& v) {
  if (!v.isArray()) return std::nullopt;
  QSet<QString> out;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString()) return std::nullopt;
    out.insert(e.toString());
  }
  return out;
}

// The index of the variant's alternative picks the name, so this array has to follow the order in
// which ChatMessage::Kind declares them. A new alternative needs its name at the same place, or
// the lookup is off or runs past the end.
QString kindName(const ChatMessage::Kind& kind) {
  static const char* const names[] = {"message", "follow", "superchat", "member", "subscription", "gift", "tip"};
  return QString::fromLatin1(names[kind.index()]);
}

}  // namespace

QJsonObject ControlServer::chatLine(const ChatMessage& m) {
  // The time is in seconds since the epoch with the milliseconds as a fraction: 1500 ms becomes
  // 1.5.
  QJsonObject o{{QStringLiteral("id"), m.id},
                {QStringLiteral("platform"), toString(m.platform)},
                {QStringLiteral("author"), m.author},
                {QStringLiteral("text"), m.text},
                {QStringLiteral("kind"), kindName(m.kind)},
                {QStringLiteral("time"), double(m.time.toMSecsSinceEpoch()) / 1000.0}};
  if (m.isEvent())
    if (const auto label = m.kindLabel()) o.insert(QStringLiteral("title"), *label);
  // Colour, owner and mod are sent only when they apply, so a client has to read a missing owner
  // or mod as false.
  if (m.color) o.insert(QStringLiteral("color"), *m.color);
  if (m.owner) o.insert(QStringLiteral("owner"), true);
  if (m.mod) o.insert(QStringLiteral("mod"), true);
  return o;
}

// Each message is parsed, given a reply skeleton and checked for readiness before operation() runs
// it. Operations answer in one of two shapes, a finished object or a Result, and both are
// completed here with the client's id.
void ControlServer::handleMessage(const QByteArray& bytes, const PeerRef& peer) {
  // A refused client has had its answer; more of its messages change nothing.
  if (peer->dropPending) return;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  const QJsonObject request = doc.object();
  if (error.error != QJsonParseError::NoError || !doc.isObject() || !request.value(QLatin1String("op")).isString()) {
    // This reply has no "re" and no "id", because the skeleton below is built only once op is
    // known.
    send({{QStringLiteral("op"), QStringLiteral("result")},
          {QStringLiteral("ok"), false},
          {QStringLiteral("error"), QStringLiteral("bad_request")},
          {QStringLiteral("message"), QStringLiteral("Each message is a JSON object with an \"op\" field.")}},
         *peer);
    return;
  }
  const QString op = request.value(QLatin1String("op")).toString();
  // "re" repeats the operation and "id" the client's own mark, so a client with several requests
  // under way can match the replies.
  QJsonObject base{{QStringLiteral("op"), QStringLiteral("result")}, {QStringLiteral("re"), op}};
  const QJsonValue id = request.value(QLatin1String("id"));
  // A string, number or boolean is echoed as it came; null, an array or an object is left out.
  if (id.isString() || id.isDouble() || id.isBool()) base.insert(QStringLiteral("id"), id);

  // hello has to come before the readiness test, since it is what makes a peer ready. A peer that
  // is already ready can send it again.
  if (op == QLatin1String("hello")) return hello(request, base, peer);
  // Unlike a wrong token, this does not lead to refuseLater, so the client can still send its
  // hello on the same connection.
  if (!peer->ready) {
    base.insert(QStringLiteral("ok"), false);
    base.insert(QStringLiteral("error"), QStringLiteral("unauthorized"));
    base.insert(QStringLiteral("message"), QStringLiteral("Send {\"op\":\"hello\",\"token\":\"…\"} first."));
    send(base, *peer);
    return;
  }
  if (!sw) return;

  const Answer answer = operation(op, request, *peer);
  // An answer that is an object, as state, catalog and thumb give, brings its own "op" and does
  // not use the skeleton; just the id is carried over.
  if (const auto* own = std::get_if<QJsonObject>(&answer)) {
    QJsonObject reply = *own;
    if (base.contains(QLatin1String("id"))) reply.insert(QStringLiteral("id"), base.value(QLatin1String("id")));
    send(reply, *peer);
    return;
  }
  const Result& r = std::get<Result>(answer);
  QJsonObject reply = base;
  reply.insert(QStringLiteral("ok"), r.ok);
  if (!r.ok) {
    reply.insert(QStringLiteral("error"), r.code.value_or(QString()));
    reply.insert(QStringLiteral("message"), r.message.value_or(QString()));
  }
  // The extra members go in last and would replace one of the same name, so a Result must not use
  // "op", "re", "id" or "ok" as an extra key.
  for (auto it = r.extra.begin(); it != r.extra.end(); ++it) reply.insert(it.key(), it.value());
  send(reply, *peer);
  // The reply is sent before the events, so a client reads the result of its request ahead of the
  // state change it caused. Waiting clients also learn of the change at once through this call.
  if (r.ok) pushEvents(false);
}

// Admits a client in steps: the token, then room among the ready peers, then its name and events,
// and last the welcome followed by a first push. A refusal is sent as a reply and the peer is
// dropped a little later.
void ControlServer::hello(const QJsonObject& request, QJsonObject base, const PeerRef& peer) {
  const QJsonValue given = request.value(QLatin1String("token"));
  // A token that is missing or not a string is refused before tokenMatches is asked.
  if (!given.isString() || !tokenMatches(token_, given.toString())) {
    ++refusals_;
    emit refusalsChanged();
    refusalLog_.refused(peer->conn ? peer->conn->peerAddress() : QHostAddress(),
                        QStringLiteral("[api] bağlantı reddedildi: anahtar tutmuyor"));
    base.insert(QStringLiteral("ok"), false);
    base.insert(QStringLiteral("error"), QStringLiteral("unauthorized"));
    base.insert(QStringLiteral("message"),
                QStringLiteral("The token is missing or wrong. Copy it from Settings › Control API."));
    send(base, *peer);
    refuseLater(peer, QStringLiteral("unauthorized"));
    return;
  }
  // The peer itself is left out of the count, so a second hello from a connected client is not
  // refused because of its own place. If kMostReady were 4, a newcomer would be refused once four
  // others are ready.
  const auto others = std::count_if(peers_.begin(), peers_.end(),
                                    [&](const PeerRef& p) { return p->ready && p != peer; });
  if (others > kMostReady - 1) {
    refusalLog_.refused(peer->conn ? peer->conn->peerAddress() : QHostAddress(),
                        QStringLiteral("[api] bağlantı reddedildi: çok fazla araç bağlı"));
    base.insert(QStringLiteral("ok"), false);
    base.insert(QStringLiteral("error"), QStringLiteral("busy"));
    base.insert(QStringLiteral("message"),
                QStringLiteral("Too many tools are connected (%1). Close one and try again.").arg(kMostReady));
    send(base, *peer);
    refuseLater(peer, QStringLiteral("busy"));
    return;
  }
  // A name that is missing or not a string becomes empty text and then "client". Trimming comes
  // before the cut, so leading spaces do not use up the 60 characters.
  QString name = request.value(QLatin1String("name")).toString().trimmed().left(60);
  if (name.isEmpty()) name = QStringLiteral("client");
  peer->name = name;
  // Without a valid list the peer keeps the set it has, which on a repeated hello is its earlier
  // choice.
  if (const auto events = stringSet(request.value(QLatin1String("events")))) peer->events = *events;
  peer->ready = true;
  // An empty memory counts as different in pushEvents, so the push at the end sends the state and
  // catalogue in full to a peer that takes them, even after a repeated hello.
  peer->state.reset();
  peer->catalog.reset();
  peer->chat.reset();
  syncClients();
  logLine(QStringLiteral("[api] bağlandı: ") + name);

  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QStringLiteral("0.1.0");
  // permissions.live tells the client in advance whether requests that need allowLive_ can
  // succeed. A language other than English is reported as "tr".
  QJsonObject welcome{{QStringLiteral("op"), QStringLiteral("welcome")},
                      {QStringLiteral("version"), 1},
                      {QStringLiteral("app"), version},
                      {QStringLiteral("mac"), RemoteServer::hostName()},
                      {QStringLiteral("permissions"), QJsonObject{{QStringLiteral("live"), allowLive_}}},
                      {QStringLiteral("language"), appLanguage() == QLatin1String("en") ? QStringLiteral("en")
                                                                                         : QStringLiteral("tr")}};
  if (base.contains(QLatin1String("id"))) welcome.insert(QStringLiteral("id"), base.value(QLatin1String("id")));
  // The welcome has to go out before pushEvents, or the first events would reach the client ahead
  // of it.
  send(welcome, *peer);
  pushEvents(true);
}

// Delays the drop so that the error reply just sent has time to reach the client. dropPending is
// set at once: handleMessage then ignores further messages, and a second call starts no second
// timer.
void ControlServer::refuseLater(const PeerRef& peer, const QString& reason) {
  if (peer->dropPending) return;
  peer->dropPending = true;
  // The timer holds a weak reference, so it does not keep alive a peer that has left in the
  // meantime; lock() then gives nothing and no refusal follows.
  const std::weak_ptr<Peer> weak = peer;
  // Passing this as the context ties the timer to the server: Qt does not call the lambda once the
  // server is destroyed.
  QTimer::singleShot(int(kRefusedDropSeconds * 1000), this, [this, weak, reason] {
    if (const PeerRef p = weak.lock()) refuse(p, reason);
  });
}

// One row per operation: what it reads, answers and may fail with, and the
// handler. "hello" is answered before readiness is known, so its row has no
// handler; the others are dispatched from here. A new operation is a new row,
// and the documentation's catalogue of operations is made from these rows.
struct ControlServer::Command {
  const char* op;
  const char* summary;
  std::vector<Argument> arguments;
  // For the documentation: the "op" of the reply, or a few words where the result carries more.
  // Dispatch does not read it.
  const char* answer;
  // The codes the documentation promises. Nothing compares them with what a handler returns, so a
  // new failure in a handler has to be added here by hand.
  std::vector<const char*> errors;
  // A plain function pointer, so a handler is a lambda without captures and gets the server, the
  // request and the peer as parameters. Null marks a row that is documented but not dispatched.
  Answer (*run)(ControlServer& server, const QJsonObject& request, Peer& peer);
};

// The table is built once, on the first call, and its order is the order of the documentation. The
// fourth field of an argument is its rule: "required", or a default written as JSON; left out, the
// argument is shown as optional.
const std::vector<ControlServer::Command>& ControlServer::commands() {
  using K = Argument::Kind;
  static const std::vector<Command> table{
      {"hello", "Names the tool and gives the token; until it is accepted nothing else is answered.",
       {{"token", K::text, "The key that Settings › Control API shows.", "required"},
        {"name", K::text, "What the tool is called in the settings pane's list of tools; at most 60 characters."},
        {"events", K::list, "The events to be sent: state, catalog, chat, levels; state and catalog when left out."}}, "welcome", {"unauthorized", "busy"},
       nullptr},
      {"ping", "Checks that the studio answers.", {}, "result", {},
       [](ControlServer&, const QJsonObject&, Peer&) -> Answer { return Result::okay(); }},
      {"subscribe", "Chooses the events this tool is sent: state, catalog, chat, levels.",
       {{"events", K::list, "The events to be sent from now on: state, catalog, chat, levels; an empty list stops them.",
         "required"}}, "result", {"bad_request"},
       [](ControlServer&, const QJsonObject& request, Peer& peer) -> Answer {
         const auto events = stringSet(request.value(QLatin1String("events")));
         // A bad list is refused before anything is touched, so the earlier subscription goes on.
         if (!events)
           return Result::fail(QStringLiteral("bad_request"),
                               QStringLiteral("events must be a list: state, catalog, chat, levels."));
         // The new set replaces the old one and is not added to it: a client that has state and
         // sends ["chat"] no longer gets state.
         peer.events = *events;
         // Forgetting what was sent makes the next push send state and catalogue again in full.
         // That push comes right after this reply, since handleMessage calls pushEvents when a
         // Result is ok.
         peer.state.reset();
         peer.catalog.reset();
         // With its memory gone, the chat starts from the messages present at the next push, which
         // are noted and not sent.
         peer.chat.reset();
         peer.levels.clear();
         return Result::okay();
       }},
      {"state", "What is on now: the scene on air, the switches and the dials.", {}, "state", {},
       [](ControlServer& server, const QJsonObject&, Peer&) -> Answer {
         // The snapshot is taken for this reply and not noted in peer.state, so a subscribed
         // client can still get the same state as an event.
         return QJsonObject{{QStringLiteral("op"), QStringLiteral("state")},
                            {QStringLiteral("state"), toJson(server.remote_.snapshotState())}};
       }},
      {"catalog", "Everything that can be run, held or turned, by id and title.", {}, "catalog", {},
       [](ControlServer& server, const QJsonObject&, Peer&) -> Answer {
         // An explicit request rebuilds the catalogue and does not settle for a cached one;
         // storing it with its time lets later pushes use it.
         server.catalog_ = server.remote_.buildCatalog();
         server.catalogAt_ = MediaClock::now();
         return QJsonObject{{QStringLiteral("op"), QStringLiteral("catalog")},
                            {QStringLiteral("catalog"), catalogJson(server.catalog_)}};
       }},
      {"thumb", "A JPEG of the program, a scene or a camera, in Base64.",
       {{"target", K::text, "program, or the id of a scene or a camera.", "\"program\""},
        {"wake", K::flag, "Whether asking keeps the cameras awake, as a remote showing the picture wants.", "true"}}, "thumb", {"not_ready"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer {
         const QString target = textMember(request.value(QLatin1String("target"))).value_or(QStringLiteral("program"));
         const QJsonValue wake = request.value(QLatin1String("wake"));
         // wake counts as true when it is missing or not a boolean, so a client that wants the
         // cameras left alone has to send false.
         const auto jpeg = server.remote_.thumbnail(target, wake.isBool() ? wake.toBool() : true);
         if (!jpeg) return Result::fail(QStringLiteral("not_ready"), QStringLiteral("No picture for that target yet."));
         // The target is sent back with the picture, so a client that asks for several can tell
         // them apart, also when it left the target out and got "program".
         return QJsonObject{{QStringLiteral("op"), QStringLiteral("thumb")},
                            {QStringLiteral("target"), target},
                            {QStringLiteral("jpeg"), QString::fromLatin1(jpeg->toBase64())}};
       }},
      {"run",
       "Presses a button of the catalogue (a scene, moment, page, mute, layer, interaction, lens, look, backdrop, "
       "guest, going live, a chat message) or flips blur, guard, captions or cameras.",
       {{"kind", K::text,
         "scene, moment, page, mute, layer, interaction, lens, look, backdrop, guest, live, chat, blur, guard, captions "
         "or cameras.",
         "required"},
        {"target", K::text,
         "The id or name the catalog gives (a layer also as scene/layer); a seat 1…4 or all for guest; keep, blur or "
         "remove for backdrop; a message id for chat."},
        {"value", K::text,
         "An interaction's action; live, off, mute or toggle for guest; start or stop for live; what to do with a chat "
         "message (show, hide, remove, delete, ban, undo, mod, unmod, pin, unpin, timeout:MINUTES)."},
        {"on", K::flag, "The state a switch should be in; left out, it flips."}}, "result",
       {"bad_request", "not_allowed", "not_ready", "unknown_target", "ambiguous_target", "unknown_kind"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer { return server.runAction(request); }},
      {"hold", "Presses or releases a moment that plays while it is held.",
       {{"kind", K::text, "moment, the only kind that is held.", "\"moment\""},
        {"target", K::text, "The moment's id or name from the catalog.", "required"},
        {"on", K::flag, "true presses the moment, false releases it.", "required"}}, "result",
       {"bad_request", "unknown_target", "ambiguous_target", "not_ready"},
       [](ControlServer& server, const QJsonObject& request, Peer& peer) -> Answer { return server.hold(request, peer); }},
      {"dial", "Turns a knob: a volume, the moments' volume, the strength of the lens or of the look.",
       {{"kind", K::text, "volume, moments, lens or look.", "required"},
        {"target", K::text, "For volume: master, or a channel's id or name from the catalog's dials."},
        {"delta", K::number, "Steps to turn by: 1/144 of the range for volume, 0.02 for the others."},
        {"value", K::number, "The position wanted, 0 to 1."},
        {"db", K::number, "For volume: the level wanted in decibels, −60 to +12."}},
       "result with value, text and off",
       {"bad_request", "unknown_target", "ambiguous_target", "unknown_kind", "not_ready"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer { return server.applyDial(request); }},
      {"set", "Changes a stream detail before going live: title, details, privacy, format, record, announce.",
       {{"key", K::text, "title, details, privacy, format, record or announce.", "required"},
        {"value", K::any,
         "A text for title and details; public, unlisted or private; wide, tall or both; true or false for record and "
         "announce."}}, "result", {"not_allowed", "bad_request", "not_ready"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer { return server.applySetting(request); }},
      {"platform", "Switches a destination on or off.", {{"target", K::text, "The platform's id, as the state's platforms list it.", "required"},
        {"on", K::flag, "Whether the broadcast goes to that destination.", "required"}},
       "result", {"not_allowed", "unknown_target", "bad_request"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer {
         if (!server.allowLive_) return notAllowed();
         const auto target = textMember(request.value(QLatin1String("target")));
         RemoteServices* s = server.remote_.services();
         // A missing target, absent services and an unknown id share one answer, and the target is
         // checked before "on".
         if (!target || !s || !s->isPlatform(*target))
           return Result::fail(QStringLiteral("unknown_target"), QStringLiteral("No such platform."));
         const QJsonValue on = request.value(QLatin1String("on"));
         // "on" has to be given: a destination is set to the wanted state here, never flipped.
         if (!on.isBool())
           return Result::fail(QStringLiteral("bad_request"), QStringLiteral("platform needs on (true or false)."));
         server.remote_.setPlatform(*target, on.toBool());
         return Result::okay();
       }},
      {"say", "Writes a message to the live chat.", {{"text", K::text, "The message; cut to the longest the chats take.", "required"}},
       "result", {"not_allowed", "bad_request", "not_ready"},
       [](ControlServer& server, const QJsonObject& request, Peer&) -> Answer {
         if (!server.allowLive_) return notAllowed();
         // Text that is missing, not a string or just spaces ends up empty and is refused.
         const QString text = request.value(QLatin1String("text")).toString().trimmed();
         if (text.isEmpty()) return Result::fail(QStringLiteral("bad_request"), QStringLiteral("say needs text."));
         RemoteServices* s = server.remote_.services();
         const RemoteServices::Moderation mod = s ? s->moderation() : RemoteServices::Moderation{};
         if (!s) return Result::fail(QStringLiteral("not_ready"), QStringLiteral("Chat cannot be sent now."));
         // The reason the service gives for blocking is passed on as the message, ahead of the
         // more general test below.
         if (mod.sayBlocked) return Result::fail(QStringLiteral("not_ready"), *mod.sayBlocked);
         // Without a chat to write to the text would go nowhere; never answer ok for that.
         if (mod.say.isEmpty())
           return Result::fail(QStringLiteral("not_ready"), QStringLiteral("No chat can be written to now."));
         // At least one character is kept whatever sayMax says. This matters because QString::left
         // returns the whole text for a negative count, so a limit of −1 would otherwise cut
         // nothing.
         s->send(text.left(int(std::max<int64_t>(1, mod.sayMax))));
         return Result::okay();
       }},
  };
  return table;
}

// Finds the row whose op matches exactly, case included, and runs its handler. Rows without a
// handler are skipped; "hello" does not get this far because handleMessage takes it first.
ControlServer::Answer ControlServer::operation(const QString& op, const QJsonObject& request, Peer& peer) {
  for (const Command& command : commands())
    if (command.run && op == QLatin1String(command.op)) return command.run(*this, request, peer);
  return Result::fail(QStringLiteral("unknown_op"), QStringLiteral("Unknown op ") + quoted(op) + QLatin1Char('.'));
}

// Copies the rows without their handlers, "hello" included, so that the JSON and the Markdown
// below are made from the same data as the dispatch.
std::vector<ControlServer::Operation> ControlServer::operations() {
  std::vector<Operation> out;
  for (const Command& c : commands()) out.push_back({c.op, c.summary, c.arguments, c.answer, c.errors});
  return out;
}

namespace {

// These words reach clients as an argument's "type" in the catalogue and appear in the
// documentation, so changing one changes what tools read.
const char* argumentKindName(ControlServer::Argument::Kind kind) {
  using K = ControlServer::Argument::Kind;
  switch (kind) {
    case K::text: return "text";
    case K::flag: return "flag";
    case K::number: return "number";
    case K::list: return "list";
    case K::any: return "any";
  }
  return "any";
}

// The match is exact: a rule spelled any other way is treated as a default or, when empty, as
// optional.
bool isRequired(const ControlServer::Argument& a) { return std::strcmp(a.rule, "required") == 0; }

// A default is written in the row as JSON ("\"program\"", "true").
std::optional<QJsonValue> defaultOf(const ControlServer::Argument& a) {
  // An empty rule and "required" both mean there is no default to show.
  if (!*a.rule || isRequired(a)) return std::nullopt;
  // QJsonDocument takes an array or an object at the top level, so a bare value is wrapped first:
  // true is parsed as [true], and its single element is the default. Text that does not parse, or
  // that holds two values, gives nullopt.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + a.rule + ']');
  if (!doc.isArray() || doc.array().size() != 1) return std::nullopt;
  return doc.array().first();
}

// Markdown cells hold no line breaks or bars.
QString markdownCell(const char* text) {
  // Only bars are escaped, so "a|b" becomes "a\|b"; the texts in the table have to stay free of
  // line breaks themselves.
  return QString::fromUtf8(text).replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

}  // namespace

// Describes the operations as JSON for tools, from the same rows that are dispatched.
QJsonArray ControlServer::operationsJson() {
  QJsonArray out;
  for (const Operation& o : operations()) {
    QJsonArray arguments, errors;
    for (const Argument& a : o.arguments) {
      QJsonObject argument{{QStringLiteral("name"), QString::fromUtf8(a.member)},
                           {QStringLiteral("type"), QString::fromLatin1(argumentKindName(a.kind))},
                           {QStringLiteral("required"), isRequired(a)},
                           {QStringLiteral("meaning"), QString::fromUtf8(a.meaning)}};
      // "default" is present only where the row gives one: wake of thumb has required false and
      // default true, while target of run has required false and no default.
      if (const auto fallback = defaultOf(a)) argument.insert(QStringLiteral("default"), *fallback);
      arguments.append(argument);
    }
    for (const char* e : o.errors) errors.append(QString::fromLatin1(e));
    out.append(QJsonObject{{QStringLiteral("op"), QString::fromLatin1(o.op)},
                           {QStringLiteral("summary"), QString::fromUtf8(o.summary)},
                           {QStringLiteral("arguments"), arguments},
                           {QStringLiteral("answer"), QString::fromUtf8(o.answer)},
                           {QStringLiteral("errors"), errors}});
  }
  return out;
}

QJsonObject ControlServer::catalogJson(const RemoteCatalog& catalog) {
  QJsonObject out = toJson(catalog);
  // The operations travel inside the catalogue, so a client learns what it can send from the same
  // message that lists what it can control. Both the reply and the event are built here.
  out.insert(QStringLiteral("operations"), operationsJson());
  return out;
}

// Writes two Markdown tables, one row per operation and then one row per argument, in the order of
// commands().
QString ControlServer::operationsTable() {
  QString out = QStringLiteral("| \"op\" | what it does | answer | errors |\n|---|---|---|---|\n");
  for (const Operation& o : operations()) {
    QStringList errors;
    for (const char* e : o.errors) errors << quoted(QLatin1String(e));
    // The texts go in through a single arg call, which fills the places in one pass; in a chain of
    // calls a "%2" inside a summary would be taken for a place to fill.
    out += QStringLiteral("| \"%1\" | %2 | %3 | %4 |\n")
               .arg(QLatin1String(o.op), markdownCell(o.summary), markdownCell(o.answer),
                    errors.isEmpty() ? QStringLiteral("none") : errors.join(QStringLiteral(", ")));
  }
  out += QStringLiteral("\n| \"op\" | member | type | rule | what it means |\n|---|---|---|---|---|\n");
  for (const Operation& o : operations())
    for (const Argument& a : o.arguments) {
      // The rule is shown as written in the row, so the target of thumb reads: default "program",
      // with its quotation marks.
      const QString rule = isRequired(a) ? QStringLiteral("required")
                           : *a.rule     ? QStringLiteral("default ") + QString::fromUtf8(a.rule)
                                         : QStringLiteral("optional");
      out += QStringLiteral("| \"%1\" | \"%2\" | %3 | %4 | %5 |\n")
                 .arg(QLatin1String(o.op), QLatin1String(a.member), QLatin1String(argumentKindName(a.kind)), rule,
                      markdownCell(a.meaning));
    }
  return out;
}

// ---- Events.

void ControlServer::pushEvents(bool force) {
  // The list holds its own shared references, so a peer that leaves peers_ while messages are
  // being sent stays valid until the loop is done.
  std::vector<PeerRef> ready;
  for (const PeerRef& p : peers_)
    if (p->ready) ready.push_back(p);
  // With no ready client the catalogue and the state are not built at all.
  if (ready.empty() || !sw) return;
  // force concerns the catalogue alone and is set after a hello; the state is taken anew on each
  // call.
  const RemoteCatalog catalog = cachedCatalog(force);
  const RemoteState state = remote_.snapshotState();
  // Levels and chat are fetched only when some ready peer has asked for them, and then once for
  // all of them.
  const auto wants = [&](const char* event) {
    return std::any_of(ready.begin(), ready.end(), [&](const PeerRef& p) { return p->events.contains(QLatin1String(event)); });
  };
  const std::map<QString, double> levels = wants("levels") ? remote_.levels() : std::map<QString, double>{};
  QList<ChatMessage> window;
  if (wants("chat") && services_) {
    window = services_->chatMessages();
    // Keeps the last kChatWindow messages: with a window of 3 and 5 messages, mid(2) leaves the
    // final three.
    if (window.size() > kChatWindow) window = window.mid(window.size() - kChatWindow);
  }
  for (const PeerRef& p : ready) {
    // Each peer remembers what it was last sent, so an unchanged catalogue is not repeated; an
    // empty memory counts as changed. The state below follows the same rule.
    if (p->events.contains(QStringLiteral("catalog")) && (!p->catalog || !(*p->catalog == catalog))) {
      p->catalog = catalog;
      send({{QStringLiteral("op"), QStringLiteral("catalog")}, {QStringLiteral("catalog"), catalogJson(catalog)}}, *p);
    }
    if (p->events.contains(QStringLiteral("state")) && (!p->state || !(*p->state == state))) {
      p->state = state;
      send({{QStringLiteral("op"), QStringLiteral("state")}, {QStringLiteral("state"), toJson(state)}}, *p);
    }
    if (p->events.contains(QStringLiteral("levels"))) {
      // Levels are sent when their number changes or one has moved by more than 0.02 since the
      // last sending; a key not sent before is measured from 0. As the memory changes only on
      // sending, slow drift adds up: after 0.50, a level of 0.515 is held back and 0.525 is sent.
      bool moved = levels.size() != p->levels.size();
      for (const auto& [key, value] : levels) {
        const auto old = p->levels.find(key);
        if (std::fabs(value - (old == p->levels.end() ? 0.0 : old->second)) > 0.02) moved = true;
      }
      if (moved) {
        p->levels = levels;
        QJsonObject map;
        // The message carries the full set of levels, not just those that moved, so a client can
        // replace what it has.
        for (const auto& [key, value] : levels) map.insert(key, value);
        send({{QStringLiteral("op"), QStringLiteral("levels")}, {QStringLiteral("levels"), map}}, *p);
      }
    }
    if (p->events.contains(QStringLiteral("chat"))) pushChat(*p, window);
  }
}

// Compares the ids of the current window with those noted for this peer and sends the difference.
// Before a, b, c and now b, c, d gives a removal of a and the message d. Ids are all that is
// compared, so a message that changes under the same id is not sent again.
void ControlServer::pushChat(Peer& peer, const QList<ChatMessage>& window) {
  QStringList ids;
  for (const ChatMessage& m : window) ids << m.id;
  // The first call after a hello or a subscribe just notes what is there, so a new client gets
  // messages from then on and no backlog.
  if (!peer.chat) {
    peer.chat = ids;
    return;
  }
  if (*peer.chat == ids) return;
  // The sets serve for quick lookups; the loops run over the lists, so removed ids and new
  // messages keep their order.
  const QSet<QString> now(ids.begin(), ids.end());
  const QSet<QString> before(peer.chat->begin(), peer.chat->end());
  QJsonArray removed, added;
  // An id also counts as removed when newer messages have pushed it out of the window, not only
  // when the message was deleted.
  for (const QString& id : *peer.chat)
    if (!now.contains(id)) removed.append(id);
  for (const ChatMessage& m : window)
    if (!before.contains(m.id)) added.append(chatLine(m));
  peer.chat = ids;
  // Removals go first, so a client that keeps the same window drops the old lines before it adds
  // the new ones. Either message is left out when it would be empty.
  if (!removed.isEmpty()) send({{QStringLiteral("op"), QStringLiteral("chat.remove")}, {QStringLiteral("ids"), removed}}, peer);
  if (!added.isEmpty()) send({{QStringLiteral("op"), QStringLiteral("chat")}, {QStringLiteral("messages"), added}}, peer);
}

}  // namespace pellavo
