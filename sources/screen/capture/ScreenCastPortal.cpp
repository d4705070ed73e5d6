/*
 * Asks the desktop portal for a screen cast over D-Bus without blocking. It reads what the portal
 * offers, then creates a session, selects the sources, starts the cast and fetches a PipeWire
 * descriptor. The session steps go through `call`, which runs the next step only when the portal's
 * Response signal reports success. A shared Flow passes from callback to callback, gathers the
 * session's data and carries the caller's callback. When one of these steps fails, a session
 * already begun is closed and the reason is reported.
 */
#include "sources/screen/capture/ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QPointer>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellavo::screen {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// Bits of the portal's "types" and "cursor_mode" options.
constexpr uint kMonitor = 1, kWindow = 2;
constexpr uint kCursorHidden = 1, kCursorEmbedded = 2;
// Kept until the user revokes it, so that the next start shows no dialog.
constexpr uint kPersistUntilRevoked = 2;

// The handle may arrive as an object path or as plain text; both are accepted.
QString pathText(const QVariant& value) {
  if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value.toString();
}

// Reads an array of structures, each a node number followed by a property map. A value of another
// kind gives an empty list, which the Start step reports as a failure.
std::vector<PortalStream> readStreams(const QVariant& value) {
  std::vector<PortalStream> streams;
  if (!value.canConvert<QDBusArgument>()) return streams;
  // Const on purpose: the const overloads of beginArray and beginStructure read, the others write.
  const QDBusArgument arg = value.value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    PortalStream stream;
    QVariantMap props;
    arg.beginStructure();
    arg >> stream.node >> props;
    arg.endStructure();
    // The size is itself a structure of two integers, so it arrives as a nested argument. Without
    // it the stream keeps its default size.
    if (props.value(QStringLiteral("size")).canConvert<QDBusArgument>()) {
      const QDBusArgument size = props.value(QStringLiteral("size")).value<QDBusArgument>();
      int w = 0, h = 0;
      size.beginStructure();
      size >> w >> h;
      size.endStructure();
      stream.size = QSize(w, h);
    }
    // A missing source type reads as 0, so such a stream counts as a display.
    stream.window = props.value(QStringLiteral("source_type")).toUInt() == kWindow;
    streams.push_back(stream);
  }
  arg.endArray();
  return streams;
}

}  // namespace

// Waits for one Request's Response signal.
class PortalResponse : public QObject {
  Q_OBJECT
 public:
  std::function<void(uint, const QVariantMap&)> onResponse;
 public slots:
  // Name and parameters must match the portal's signal, because the bus connects this slot by its
  // text signature.
  void Response(uint response, const QVariantMap& results) {
    // Moved into a local, so the handler does not depend on this object while it runs and starts
    // the next call.
    auto handler = std::move(onResponse);
    deleteLater();
    if (handler) handler(response, results);
  }
};

// Held by shared pointer in each pending callback, so it lives until the last of them is gone.
struct ScreenCastPortal::Flow {
  Done done;
  PortalSession session;
  void finish(Failure failure, const QString& why) {
    if (!done) return;
    auto d = std::move(done);
    // On success the session moves to the caller together with its descriptor, which the caller
    // then owns.
    if (failure == Failure::none) d(std::move(session), failure, {});
    else d(std::nullopt, failure, why);
  }
};

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

ScreenCastPortal::~ScreenCastPortal() = default;

// Used for requests and sessions alike; the counter keeps the tokens of one object distinct:
// pellavo1, pellavo2 and so on.
QString ScreenCastPortal::newToken() { return QStringLiteral("pellavo%1").arg(++tokens_); }

// The portal derives a request's path from the caller's bus name without its colon and with dots
// as underscores: :1.42 with token pellavo3 gives a path ending in request/1_42/pellavo3.
QString ScreenCastPortal::requestPath(const QString& token) const {
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// A session begun and then refused or failed is closed, so the desktop does not keep it.
void ScreenCastPortal::fail(const std::shared_ptr<Flow>& flow, Failure failure, const QString& why) {
  // The handle is still empty when CreateSession itself failed, and `close` then does nothing.
  close(flow->session.handle);
  flow->finish(failure, why);
}

// Sends one portal method and runs `next` with the results once the user or the portal has
// answered. The last of `args` must be the options map, because the request's token is added to
// it.
void ScreenCastPortal::call(const std::shared_ptr<Flow>& flow, const QString& method, const QList<QVariant>& args,
                            std::function<void(const QVariantMap&)> next) {
  const QString token = newToken();
  QList<QVariant> withToken = args;
  QVariantMap options = withToken.takeLast().toMap();
  options.insert(QStringLiteral("handle_token"), token);
  withToken.append(options);

  // Listening starts before the call, so a quick answer is not missed.
  auto* response = new PortalResponse;
  response->setParent(this);  // a dialog still open when the studio quits answers no one
  // Code 0 is success and 1 means the user cancelled; other codes count as failures.
  response->onResponse = [this, flow, method, next = std::move(next)](uint code, const QVariantMap& results) {
    if (code == 0) next(results);
    else if (code == 1) fail(flow, Failure::refused, method + QStringLiteral(": iptal edildi"));
    else fail(flow, Failure::failed, method + QStringLiteral(": yanıt ") + QString::number(code));
  };
  const QString path = requestPath(token);
  bus_.connect(kService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), response,
               SLOT(Response(uint, QVariantMap)));

  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message.setArguments(withToken);
  // The reply only names the request, so its default timeout does not limit how long a dialog may
  // stay open; the answer comes by signal.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, -1), this);
  // The signal can arrive before the method's reply, and the listener deletes itself then; the
  // guarded pointer turns null instead of dangling.
  QPointer<PortalResponse> alive(response);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, flow, path, alive, method](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      // After an error reply no Response will come, so the listener is dropped here.
      if (alive) alive->deleteLater();
      fail(flow, Failure::failed, method + QStringLiteral(": ") + reply.error().message());
      return;
    }
    // Older portals pick the request's path themselves.
    const QString given = reply.value().path();
    if (alive && given != path)
      bus_.connect(kService, given, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                   alive.data(), SLOT(Response(uint, QVariantMap)));
  });
}

void ScreenCastPortal::select(const std::optional<QString>& restoreToken, Done done) {
  auto flow = std::make_shared<Flow>();
  flow->done = std::move(done);
  // Without a bus `done` runs at once, before `select` returns; otherwise it comes later from the
  // event loop.
  if (!bus_.isConnected()) {
    flow->finish(Failure::failed, QStringLiteral("oturum veri yolu yok"));
    return;
  }
  // The portal refuses a source type or pointer mode it does not offer: ask only for what it has.
  QDBusMessage offers = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
  offers << kInterface;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(offers), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, flow, restoreToken](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QVariantMap> reply = *w;
    // A portal that cannot list its properties is not an error: the defaults below assume both
    // source types and an embedded pointer.
    const QVariantMap offered = reply.isError() ? QVariantMap() : reply.value();
    // Only the two known bits are kept, so an offer of 7 becomes 3. If neither remains, a display
    // is asked for.
    uint types = offered.value(QStringLiteral("AvailableSourceTypes"), kMonitor | kWindow).toUInt() & (kMonitor | kWindow);
    if (types == 0) types = kMonitor;
    const uint cursors = offered.value(QStringLiteral("AvailableCursorModes"), kCursorEmbedded).toUInt();
    QVariantMap options{{QStringLiteral("types"), types},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    // A drawn-in pointer is preferred: an offer of 3 asks for 2, an offer of 1 asks for 1. With
    // neither bit the option is left out.
    if (cursors & kCursorEmbedded) options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    else if (cursors & kCursorHidden) options.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    if (restoreToken && !restoreToken->isEmpty()) options.insert(QStringLiteral("restore_token"), *restoreToken);
    begin(flow, options);
  });
}

// `options` are meant for SelectSources and wait in the callbacks until a session exists. The
// steps are nested because each needs the one before it to have succeeded.
void ScreenCastPortal::begin(const std::shared_ptr<Flow>& flow, const QVariantMap& options) {
  QVariantMap create{{QStringLiteral("session_handle_token"), newToken()}};
  // Remembered from the request, since this mode holds for the whole cast.
  flow->session.cursor = options.value(QStringLiteral("cursor_mode")).toUInt() == kCursorEmbedded;
  call(flow, QStringLiteral("CreateSession"), {create}, [this, flow, options](const QVariantMap& created) {
    flow->session.handle = pathText(created.value(QStringLiteral("session_handle")));
    const QDBusObjectPath session(flow->session.handle);
    const QVariantMap sources = options;
    call(flow, QStringLiteral("SelectSources"), {QVariant::fromValue(session), sources}, [this, flow, session](const QVariantMap&) {
      call(flow, QStringLiteral("Start"), {QVariant::fromValue(session), QString(), QVariantMap()},
           [this, flow, session](const QVariantMap& started) {
             flow->session.streams = readStreams(started.value(QStringLiteral("streams")));
             if (started.contains(QStringLiteral("restore_token")))
               flow->session.restoreToken = started.value(QStringLiteral("restore_token")).toString();
             // Callers use the first stream without checking, so a session without streams must
             // not count as success.
             if (flow->session.streams.empty()) {
               fail(flow, Failure::failed, QStringLiteral("Start: akış yok"));
               return;
             }
             // This method returns the descriptor in its own reply and has no Request object, so
             // it does not go through `call`.
             QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                                QStringLiteral("OpenPipeWireRemote"));
             open.setArguments({QVariant::fromValue(session), QVariantMap()});
             auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(open), this);
             connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, flow](QDBusPendingCallWatcher* w) {
               w->deleteLater();
               QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
               if (reply.isError() || !reply.value().isValid()) {
                 fail(flow, Failure::failed, QStringLiteral("OpenPipeWireRemote: ") + reply.error().message());
                 return;
               }
               // The reply closes its descriptor when it is destroyed, so a duplicate is made that
               // outlives it.
               flow->session.fd = ::dup(reply.value().fileDescriptor());
               if (flow->session.fd < 0) {
                 fail(flow, Failure::failed, QStringLiteral("OpenPipeWireRemote: ") + QString::fromLocal8Bit(strerror(errno)));
                 return;
               }
               flow->finish(Failure::none, {});
             });
           });
    });
  });
}

// Sent without waiting for the reply. An empty handle means that no session was begun.
void ScreenCastPortal::close(const QString& handle) {
  if (handle.isEmpty()) return;
  bus_.asyncCall(QDBusMessage::createMethodCall(kService, handle, QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")));
}

}  // namespace pellavo::screen

#include "ScreenCastPortal.moc"
