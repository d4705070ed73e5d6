/*
 * Announces a service on the local network through a chain of D-Bus calls, each sent from the
 * reply to the one before: create an entry group, add the service, commit it. A name collision
 * leads into a side path that asks the daemon for another name, resets the group and adds the
 * service again. Each reply handler compares the generation it was started with to the current
 * one, so an advertise() or withdraw() in between ends the old chain. Errors on the way end in
 * fail(), which reports to the caller's callback.
 */
#include "net/advertise/AvahiAdvertiser.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pellavo::net {

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kGroupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
const QString kCollision = QStringLiteral("org.freedesktop.Avahi.CollisionError");

// Entry group states of the daemon.
constexpr int kGroupCollision = 3;
constexpr int kGroupFailure = 4;
// A network where every alternative name is taken too is not worth chasing.
constexpr int kMostRenames = 12;

// Runs `done` with the reply once it arrives, unless the advertiser moved on.
template <class Done>
void whenAnswered(QObject* owner, const QDBusPendingCall& call, Done done) {
  // The watcher belongs to the advertiser, so a reply that arrives after its destruction calls
  // nothing.
  auto* watcher = new QDBusPendingCallWatcher(call, owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, done] {
    // Deletion is deferred because the watcher is still emitting this signal and `done` reads the
    // reply from it.
    watcher->deleteLater();
    done(*watcher);
  });
}

}  // namespace

AvahiAdvertiser::AvahiAdvertiser(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // QtDBus can only marshal the TXT list passed to AddService once its type is registered.
  qDBusRegisterMetaType<QList<QByteArray>>();
}

AvahiAdvertiser::~AvahiAdvertiser() { withdraw(); }

void AvahiAdvertiser::advertise(const QString& name, const QString& type, uint16_t port,
                                std::function<void(const QString& reason)> failed) {
  // This has to come first: it clears failed_, drops replies still on their way to an earlier
  // advertise() and frees that call's group.
  withdraw();
  name_ = name;
  type_ = type;
  port_ = port;
  failed_ = std::move(failed);
  renames_ = 0;
  if (!bus_.isConnected()) {
    const QString why = bus_.lastError().message();
    fail(why.isEmpty() ? QStringLiteral("D-Bus sistem veri yolu yok") : why);
    return;
  }
  makeGroup();
}

void AvahiAdvertiser::withdraw() {
  ++generation_;
  // After a withdrawal the caller hears of no more failures.
  failed_ = nullptr;
  freeGroup();
}

void AvahiAdvertiser::freeGroup() {
  if (group_.isEmpty()) return;
  // The signal is disconnected while group_ still holds the path it was connected with.
  bus_.disconnect(kAvahi, group_, kGroupInterface, QStringLiteral("StateChanged"), this,
                  SLOT(groupStateChanged(int, QString)));
  // Nobody waits for the answer: the daemon also frees the group when we leave the bus.
  bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, group_, kGroupInterface, QStringLiteral("Free")));
  group_.clear();
}

void AvahiAdvertiser::makeGroup() {
  const int generation = generation_;
  const auto call = bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServerInterface,
                                                                  QStringLiteral("EntryGroupNew")));
  whenAnswered(this, call, [this, generation](QDBusPendingCallWatcher& w) {
    if (generation != generation_) return;
    const QDBusPendingReply<QDBusObjectPath> reply = w;
    if (reply.isError()) {
      fail(reply.error().message());
      return;
    }
    group_ = reply.value().path();
    // Subscribed before the service is added, so that a collision reported after the commit is not
    // missed.
    bus_.connect(kAvahi, group_, kGroupInterface, QStringLiteral("StateChanged"), this,
                 SLOT(groupStateChanged(int, QString)));
    addService();
  });
}

void AvahiAdvertiser::addService() {
  const int generation = generation_;
  QDBusMessage add = QDBusMessage::createMethodCall(kAvahi, group_, kGroupInterface, QStringLiteral("AddService"));
  // Every interface and protocol, no flags, the default domain and our own host, no TXT record.
  // The port must travel as an unsigned 16-bit value, which QVariant only keeps when told.
  add << int(-1) << int(-1) << uint(0) << name_ << type_ << QString() << QString() << QVariant::fromValue(ushort(port_))
      << QVariant::fromValue(QList<QByteArray>());
  whenAnswered(this, bus_.asyncCall(add), [this, generation](QDBusPendingCallWatcher& w) {
    if (generation != generation_) return;
    const QDBusPendingReply<> reply = w;
    if (reply.isError()) {
      // The daemon can refuse a name at once, here; a collision found later, on the network,
      // arrives through groupStateChanged(). Both take the same way out.
      if (reply.error().name() == kCollision) takeAlternativeName();
      else fail(reply.error().message());
      return;
    }
    // The daemon announces nothing until the group is committed.
    const auto commit =
        bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, group_, kGroupInterface, QStringLiteral("Commit")));
    whenAnswered(this, commit, [this, generation](QDBusPendingCallWatcher& c) {
      if (generation != generation_) return;
      const QDBusPendingReply<> done = c;
      if (done.isError()) fail(done.error().message());
    });
  });
}

void AvahiAdvertiser::takeAlternativeName() {
  // The count runs over one advertise() call: twelve collisions each get a new name, the
  // thirteenth gives up.
  if (++renames_ > kMostRenames) {
    fail(QStringLiteral("hizmet adı çakışıyor: ") + name_);
    return;
  }
  const int generation = generation_;
  QDBusMessage ask = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServerInterface,
                                                    QStringLiteral("GetAlternativeServiceName"));
  ask << name_;
  whenAnswered(this, bus_.asyncCall(ask), [this, generation](QDBusPendingCallWatcher& w) {
    if (generation != generation_) return;
    const QDBusPendingReply<QString> reply = w;
    if (reply.isError()) {
      fail(reply.error().message());
      return;
    }
    // The new name also replaces the old one for the next round, so a further collision asks for
    // an alternative to this one.
    name_ = reply.value();
    // A reset empties the group but keeps its object path, so group_ and the signal connection
    // stay valid for the next addService().
    const auto reset =
        bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, group_, kGroupInterface, QStringLiteral("Reset")));
    whenAnswered(this, reset, [this, generation](QDBusPendingCallWatcher& r) {
      if (generation != generation_) return;
      const QDBusPendingReply<> done = r;
      if (done.isError()) fail(done.error().message());
      else addService();
    });
  });
}

void AvahiAdvertiser::groupStateChanged(int state, const QString& error) {
  // With no group held, a late signal has nothing to act on.
  if (group_.isEmpty()) return;
  if (state == kGroupCollision) takeAlternativeName();
  else if (state == kGroupFailure) fail(error.isEmpty() ? QStringLiteral("Avahi kaydı başarısız") : error);
}

void AvahiAdvertiser::fail(const QString& reason) {
  // The callback is taken out before it runs, so an advertise() reports one failure at most, and
  // the callback may itself call advertise() without its new callback being lost.
  if (auto failed = std::exchange(failed_, nullptr)) failed(reason);
}

}  // namespace pellavo::net
