/*
 * Runs the chat feed parsers from the command line, on saved bytes or against an open Twitch
 * socket, and reports what they make of them. chatParseFlags picks the mode from the arguments;
 * for a file it reads the bytes, has them parsed into events and passes one text line after
 * another to print. The socket mode prints as messages arrive and blocks in its own event loop
 * until the connection closes or the time is up.
 */
#include "chat/parselab/ChatParseLab.h"

#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/feeds/TwitchEventMapping.h"
#include "platforms/feeds/TwitchEventSub.h"
#include "platforms/feeds/XStreamParsing.h"
#include "net/api/JsonPath.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>

namespace pellavo {

namespace {

// Gives nullopt only when the file can't be opened; an empty file gives empty bytes, which are
// still parsed.
std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QString kindSuffix(const ChatMessage& m) {
  const auto label = m.kindLabel();
  return label ? QStringLiteral("[") + *label + QLatin1Char(']') : QString();
}

QString pollChoices(const QList<QPair<QString, int64_t>>& choices) {
  QStringList parts;
  for (const auto& [title, votes] : choices) parts << QStringLiteral("(\"%1\", %2)").arg(title).arg(votes);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Tries the event types one by one, and whatever matches none of them is reported as a cleared
// chat. A type added to twitch::Event needs its own branch here, or it prints that line too.
QString twitchLine(const twitch::Event& event) {
  if (const auto* e = std::get_if<twitch::MessageEvent>(&event)) {
    const ChatMessage& m = e->message;
    QString line = QStringLiteral("mesaj    ") + m.id.left(18) + QStringLiteral("  ") + m.author + QStringLiteral(": ") +
                   m.text + QStringLiteral("  ") + kindSuffix(m);
    if (m.owner) line += QStringLiteral(" (yayıncı)");
    if (m.color) line += QStringLiteral(" renk ") + *m.color;
    return line;
  }
  if (const auto* e = std::get_if<twitch::RemovedEvent>(&event)) return QStringLiteral("silindi ") + e->id.left(18);
  if (const auto* e = std::get_if<twitch::RemovedUserEvent>(&event))
    return QStringLiteral("kullanıcının mesajları silindi  ") + e->userID;
  if (const auto* e = std::get_if<twitch::RewardEvent>(&event))
    return QStringLiteral("ödül  ") + e->name + QStringLiteral(": ") + e->title + QStringLiteral(" (%1)").arg(e->cost);
  if (const auto* e = std::get_if<twitch::PollEvent>(&event))
    return QStringLiteral("anket ") + e->id + (e->ended ? QStringLiteral(" bitti") : QString()) + QStringLiteral("  ") +
           pollChoices(e->choices);
  return QStringLiteral("sohbet temizlendi");
}

}  // namespace

// Flushes after each line so that output sent to a pipe or file shows up at once instead of
// waiting in the buffer.
void printLabLine(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Expects a JSON array of notifications. Elements that aren't objects are dropped before the count
// on the first line, and broken JSON or another top-level value leaves just that line, with a
// count of 0.
QStringList twitchParseLines(const QByteArray& bytes) {
  QList<QJsonObject> objects;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  for (const QJsonValue& v : doc.array())
    if (v.isObject()) objects << v.toObject();
  QStringList lines{QStringLiteral("%1 bildirim").arg(objects.size())};
  for (const QJsonObject& o : objects) {
    QJsonValue type = o.value(QLatin1String("type"));
    // The type may stand at the top level or under subscription. If both are missing, the null
    // value fails the isString check below and the entry is reported as unrecognised.
    if (type.isUndefined()) type = jsonValue(QJsonValue(o), QStringLiteral("subscription.type")).value_or(QJsonValue());
    const QJsonValue event = o.value(QLatin1String("event"));
    if (!type.isString() || !event.isObject()) {
      lines << QStringLiteral("biçim tanınmadı");
      continue;
    }
    const QList<twitch::Event> events = twitch::parseEvent(type.toString(), event.toObject());
    // No events means the parser passed over this notification; naming its type and notice_type
    // shows which one it was.
    if (events.isEmpty()) {
      const QJsonValue notice = event.toObject().value(QLatin1String("notice_type"));
      lines << QStringLiteral("atlandı  ") + type.toString() + QLatin1Char(' ') + (notice.isString() ? notice.toString() : QString());
      continue;
    }
    for (const twitch::Event& e : events) lines << twitchLine(e);
  }
  return lines;
}

// Feeds the framer byte by byte, and it hands back an object when a byte completes one, so an
// object cut off at the end of the input adds no line. Objects that don't parse as JSON are
// skipped silently.
QStringList xParseLines(const QByteArray& bytes, const QString& userID, const std::optional<QString>& broadcast) {
  QStringList lines;
  xstream::ObjectFramer framer;
  // The epoch as the starting time puts captures from any later date after it, however old they
  // are.
  const QDateTime since = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  for (const char byte : bytes) {
    const std::optional<QByteArray> object = framer.feed(byte);
    if (!object) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(*object);
    if (!doc.isObject()) continue;
    const auto event = xstream::parseEvent(doc.object(), userID, broadcast, since);
    if (!event) {
      const auto type = jsonValue(QJsonValue(doc.object()), QStringLiteral("data.event_type"));
      lines << QStringLiteral("atlandı ") + (type && type->isString() ? type->toString() : QStringLiteral("?"));
    } else if (const auto* m = std::get_if<xstream::MessageEvent>(&*event)) {
      lines << QStringLiteral("mesaj  ") + m->message.id + QStringLiteral("  ") + m->message.author + QStringLiteral(": ") +
                   m->message.text + QStringLiteral("  ") + kindSuffix(m->message);
    } else if (const auto* r = std::get_if<xstream::RemovedEvent>(&*event)) {
      lines << QStringLiteral("silindi ") + r->id;
    }
  }
  return lines;
}

// Blocks the caller, but handles socket signals meanwhile through the local event loop.
void probeTwitchSocket(const QUrl& endpoint, const LabPrint& print, double seconds) {
  QWebSocket socket;
  QEventLoop loop;
  QElapsedTimer started;
  started.start();
  auto elapsed = [&] { return QString::number(double(started.elapsed()) / 1000.0, 'f', 1); };
  QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) return;
    const QJsonValue root(doc.object());
    const auto type = jsonValue(root, QStringLiteral("metadata.message_type"));
    QString line = elapsed() + QStringLiteral(" sn: ") + (type && type->isString() ? type->toString() : QStringLiteral("?"));
    const auto session = jsonValue(root, QStringLiteral("payload.session.id"));
    // Prints the length of the session id, not the id itself.
    if (session && session->isString())
      line += QStringLiteral(" · oturum kimliği %1 karakter").arg(session->toString().size());
    const auto keepalive = jsonInt(jsonValue(root, QStringLiteral("payload.session.keepalive_timeout_seconds")));
    if (keepalive) line += QStringLiteral(" · canlı tutma %1 sn").arg(*keepalive);
    print(line);
  });
  bool ended = false;
  auto closed = [&] {
    // A failing connection can raise both error and disconnected; the flag keeps the closing line
    // to one.
    if (ended) return;
    ended = true;
    print(elapsed() + QStringLiteral(" sn: bağlantı kapandı (kod %1): ").arg(int(socket.closeCode())) + socket.errorString());
    loop.quit();
  };
  QObject::connect(&socket, &QWebSocket::disconnected, &loop, closed);
  QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, closed);
  // Bounds the wait even when the server neither answers nor closes.
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  socket.open(endpoint);
  loop.exec();
  // Disconnected first, because abort can raise the disconnected signal and would then print a
  // closing line for a probe that simply ran out of time.
  socket.disconnect(&loop);
  socket.abort();
}

// Returns the exit code of the first mode that ran, or nullopt when none did. A file flag with too
// few arguments or an unreadable file doesn't end the search: control goes on to the flags below
// it.
std::optional<int> chatParseFlags(const CommandLine& line, const Defaults& defaults, const LabPrint& print) {
  const QStringList& args = line.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--twitchparse")); at >= 0 && at + 1 < args.size()) {
    if (const auto bytes = readFile(args[at + 1])) {
      for (const QString& l : twitchParseLines(*bytes)) print(l);
      return 0;
    }
  }
  if (args.contains(QStringLiteral("--twitchws"))) {
    const QUrl endpoint = TwitchEventSub::endpoint(FeedEndpoints::fromSettings(defaults));
    // The socket follows only a secure address, or plain ws on this machine.
    if (!TwitchEventSub::reconnectAllowed(endpoint, endpoint)) {
      print(QStringLiteral("adres güvenli değil: ") + endpoint.scheme() + QStringLiteral("://") + endpoint.host());
      return 1;
    }
    probeTwitchSocket(endpoint, print);
    return 0;
  }
  if (const qsizetype at = args.indexOf(QStringLiteral("--xparse")); at >= 0 && at + 2 < args.size()) {
    if (const auto bytes = readFile(args[at + 1])) {
      std::optional<QString> broadcast;
      // The broadcast is optional: with "--xparse dump 42 99" it is 99, but a following word that
      // starts with a dash counts as another flag and leaves it unset.
      if (at + 3 < args.size() && !args[at + 3].startsWith(QLatin1Char('-'))) broadcast = args[at + 3];
      for (const QString& l : xParseLines(*bytes, args[at + 2], broadcast)) print(l);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace pellavo
