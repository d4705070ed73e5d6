/*
 * Serves one camera over two roads: a USB capture source, whose fresh pictures take precedence,
 * and a TCP preview that runs through the stream parser and the access-unit assembler into the
 * decoder. A coroutine on the driver's thread works in turns. Without a connection, a turn tries
 * the saved address, then scans the local subnets, then asks a nearby camera over Bluetooth to
 * join a network, so that a later turn can find it. Times kept between turns space out the costly
 * steps. giveNetwork() hands its data over under lock_, and reports are built under infoLock_.
 */
#include "sources/actioncams/InstaDriver.h"

#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "sources/actioncams/DJILink.h"
#include "sources/actioncams/DriverThread.h"
#include "sources/ble/BLEHub.h"
#include "sources/cameras/AccessUnitAssembler.h"
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/USBCameraSource.h"
#include "sources/wifi/WiFiNetworks.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo {

namespace {

using namespace std::chrono_literals;

// A field that is absent and one that arrived as another kind both give nullopt, so a caller does
// not read a value member that was not filled. bytes() keeps the same rule.
std::optional<uint64_t> number(const std::map<int, PB::Value>& f, int field) {
  auto it = f.find(field);
  if (it == f.end() || it->second.kind != PB::Value::integer) return std::nullopt;
  return it->second.number;
}
std::optional<QByteArray> bytes(const std::map<int, PB::Value>& f, int field) {
  auto it = f.find(field);
  if (it == f.end() || it->second.kind != PB::Value::bytes) return std::nullopt;
  return it->second.data;
}

}  // namespace

QStringList InstaDriver::localSubnets(const QStringList& addresses) {
  QStringList prefixes;
  for (const QString& address : addresses) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4 || (parts[0] != QLatin1String("192") && parts[0] != QLatin1String("10"))) continue;
    const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
    if (!prefixes.contains(prefix)) prefixes << prefix;
  }
  return prefixes;
}

QStringList InstaDriver::interfaceAddresses() {
  QStringList out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    // The loopback network would otherwise be reported as an address of this machine, though no
    // camera can be on it.
    if (iface.flags() & QNetworkInterface::IsLoopBack) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries())
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) out << entry.ip().toString();
  }
  return out;
}

// A missing file, broken JSON and an empty or non-text entry all give nullopt, which sends turn()
// on to the scan.
std::optional<QString> InstaDriver::savedAddress(const QString& folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("insta.json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonValue ip = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("ip"));
  if (!ip.isString() || ip.toString().isEmpty()) return std::nullopt;
  return ip.toString();
}

// A file that cannot be opened is passed over silently: the address is just a shortcut, probed
// before use, and without it the next search scans again.
void InstaDriver::saveAddress(const QString& folder, const QString& ip) {
  QFile file(QDir(folder).filePath(QStringLiteral("insta.json")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(QJsonDocument(QJsonObject{{QStringLiteral("ip"), ip}}).toJson(QJsonDocument::Compact));
}

// Keeps sightings less than 15 seconds old, so one from 14.9 seconds ago counts and one from 15
// does not. The pointers refer into `seen`, which is not changed while they are in use.
QStringList InstaDriver::nearbyCameras(const QHash<QString, BleSeen>& seen, const QDateTime& now) {
  std::vector<const BleSeen*> kept;
  for (const BleSeen& s : seen)
    if (s.time.isValid() && s.time.msecsTo(now) < 15000 &&
        (s.services.contains(kService, Qt::CaseInsensitive) || s.name.contains(QLatin1String("GO Ultra"))))
      kept.push_back(&s);
  // Signal strengths are negative, so the larger value is the stronger: -50 comes before -70.
  // turn() takes the first entry.
  std::stable_sort(kept.begin(), kept.end(), [](const BleSeen* a, const BleSeen* b) { return a->rssi > b->rssi; });
  QStringList ids;
  for (const BleSeen* s : kept) ids << s->id;
  return ids;
}

// The space between name and maker keeps the end of one and the start of the other from forming a
// match together.
bool InstaDriver::matchesUSB(const CaptureDeviceInfo& device) {
  if (device.builtIn) return false;
  const QString text = (device.name + QLatin1Char(' ') + device.maker).toLower();
  return text.contains(QLatin1String("insta360")) || text.contains(QLatin1String("go ultra"));
}

// Holds what one run of the thread needs: the socket, the parser and the timing of the search. It
// is made and destroyed on the driver's thread, and a restart begins with a new one.
struct InstaDriver::Loop {
  explicit Loop(InstaDriver& d) : driver(d) {}
  // The thread's event loop has ended: nothing deferred would run any more.
  ~Loop() {
    // Closing an open socket can emit signals, and their handlers use members of this object; they
    // are cut off before anything is destroyed.
    for (QObject* probe : probes.children()) probe->disconnect();
    if (conn) conn->disconnect();
    conn.reset();
  }
  InstaDriver& driver;

  // Parent of the probes' sockets, so that those still open go with the loop.
  QObject probes;
  // The connection and what it has received; all on this thread.
  std::unique_ptr<QTcpSocket> conn;
  InstaStream stream;
  std::unique_ptr<AccessUnitAssembler> assembler;
  // Number of the next packet, restarted at 0 with each connection.
  uint32_t seq = 0;
  // Also set when a connection attempt begins, so an attempt that gets no answer has the same six
  // seconds as a connection that falls silent.
  double lastData = 0;

  // The turn's own state.
  double lastOptions = 0, lastScan = 0, joinStarted = 0, quietUntil = 0;
  // The network to send over Bluetooth. Empty means the camera is told to use the one it has saved
  // itself.
  std::optional<Network> job;
  // Set once a given or stored network has been used in this search, so that the fallback in
  // turn() does not repeat it.
  bool networkTried = false;
  int joinFailures = 0;
  std::optional<QString> note;

  bool cancelled() const { return driver.cancelled_.load(); }
  QCoro::Task<> sleep(double seconds) { co_await sleepMedia(seconds, driver.cancelled_); }

  QByteArray packet(uint16_t code, const QByteArray& body) { return InstaWire::message(code, seq++, body); }

  // conn is emptied and the handlers are cut before abort(), so the abort cannot lead back in
  // here. The socket is deleted later because drop() is also called from the socket's own signals.
  void drop() {
    if (!conn) return;
    QTcpSocket* old = conn.release();
    old->disconnect();
    old->abort();
    old->deleteLater();
  }

  // Starts the connection and returns before it is established; success shows later in lastData
  // and failure in an empty conn. Everything from the previous connection is cleared first,
  // including lastFrame_, or an old picture could make the new connection look live.
  void connectTo(const QString& host) {
    drop();
    stream.reset();
    seq = 0;
    lastData = MediaClock::now();
    driver.lastFrame_ = 0;
    // A new assembler, so that half a unit left from the old connection is not joined to the first
    // bytes of this one.
    assembler = std::make_unique<AccessUnitAssembler>(FeedCodec::hevc);
    assembler->onAccessUnit = [this](const QByteArray& unit) { driver.decoder_.decode(unit, std::nullopt, FeedCodec::hevc); };
    stream.onVideo = [this](const QByteArray& video) { assembler->feed(video); };
    stream.onOptions = [this](const QByteArray& body) { driver.applyOptions(body); };
    conn = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = conn.get();
    QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
      socket->write(InstaWire::syncPacket());
      socket->write(InstaWire::keepAlivePacket());
      // The start message follows the sync after 200 ms. The timer is tied to the socket, and the
      // comparison with conn covers a socket that was dropped but is not yet deleted.
      QTimer::singleShot(200ms, socket, [this, socket] {
        const QByteArray start = packet(1, {});
        if (conn.get() == socket) socket->write(start);
      });
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      // At most 1 MiB is taken per pass, so a large backlog does not hold up the rest of the event
      // loop.
      const QByteArray bytes = socket->read(1 << 20);
      if (bytes.isEmpty()) return;
      lastData = MediaClock::now();
      stream.feed(bytes);
      // Qt does not signal again for bytes already waiting, so the remainder would sit there until
      // new data came. The queued call lets other events run in between.
      if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    });
    // A refused connection and a closed one end alike: conn becomes empty, and the next turn()
    // takes that as the sign to search.
    auto ended = [this, socket] {
      if (conn.get() == socket) drop();
    };
    QObject::connect(socket, &QTcpSocket::disconnected, socket, ended);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, ended);
    socket->connectToHost(host, driver.options_.port);
  }

  // A camera answers the sync packet with one of its own and the options
  // request with a valid reply; another device listening on the port does not.
  void startProbe(const QString& host, double timeout, std::function<void(bool)> done) {
    auto* socket = new QTcpSocket(&probes);
    struct State {
      QByteArray first;
      bool synced = false;
      bool answered = false;
      bool over = false;
      InstaStream stream;
    };
    auto state = std::make_shared<State>();
    // Matches the sequence number 0 in the options request sent below.
    state->stream.expectOptions(0);
    state->stream.onOptions = [state](const QByteArray&) { state->answered = true; };
    // The single way out of a probe. Error, close, time-out and success can follow each other, and
    // `over` lets just the first of them reach `done`, which scanSubnet() needs for its count.
    auto finish = [socket, state, done](bool result) {
      if (state->over) return;
      state->over = true;
      socket->disconnect();
      socket->abort();
      socket->deleteLater();
      done(result);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
      socket->write(InstaWire::syncPacket());
      socket->write(InstaWire::message(8, 0, InstaWire::optionsBody()));
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, finish] {
      const QByteArray bytes = socket->readAll();
      // TCP may split the answer, so the first five bytes are gathered over several reads: after a
      // read of 3 bytes the next one adds 2. The fifth byte decides whether this is a sync packet,
      // and another value ends the probe early.
      if (state->first.size() < 5) {
        state->first += bytes.left(5 - state->first.size());
        if (state->first.size() >= 5) {
          state->synced = static_cast<uint8_t>(state->first[4]) == InstaWire::kSync;
          if (!state->synced) return finish(false);
        }
      }
      state->stream.feed(bytes);
      if (state->synced && state->answered) finish(true);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [finish] { finish(false); });
    QTimer::singleShot(static_cast<int>(timeout * 1000), socket, [finish] { finish(false); });
    socket->connectToHost(host, driver.options_.port);
  }

  // The probe has its own timer, and the five extra seconds are a backstop. The result is shared
  // because the callback can still come after a stop has ended this wait; no result counts as
  // false.
  QCoro::Task<bool> probe(QString host, double timeout) {
    auto result = std::make_shared<std::optional<bool>>();
    startProbe(host, timeout, [result](bool ok) { *result = ok; });
    co_await pollUntil([&] { return result->has_value(); }, MediaClock::timeline() + timeout + 5, driver.cancelled_);
    co_return result->value_or(false);
  }

  // All 254 hosts at once; the first that answers, once every probe has ended.
  QCoro::Task<std::optional<QString>> scanSubnet(QString prefix) {
    struct Scan {
      // Must equal the number of probes started below, since the wait ends when it reaches zero.
      int pending = 254;
      std::optional<QString> found;
    };
    auto scan = std::make_shared<Scan>();
    for (int host = 1; host <= 254; ++host) {
      const QString address = prefix + QLatin1Char('.') + QString::number(host);
      startProbe(address, 1.5, [scan, address](bool ok) {
        --scan->pending;
        if (ok && !scan->found) scan->found = address;
      });
    }
    // The probes give up after 1.5 seconds each, so the 30-second limit is a backstop too. An
    // address found by then is returned even if some probes are still open.
    co_await pollUntil([&] { return scan->pending == 0; }, MediaClock::timeline() + 30, driver.cancelled_);
    co_return scan->found;
  }

  QCoro::Task<std::optional<QString>> findOnHomeNetwork() {
    const QStringList prefixes = driver.options_.subnets ? driver.options_.subnets() : localSubnets(interfaceAddresses());
    for (const QString& prefix : prefixes) {
      if (cancelled()) break;
      if (const auto found = co_await scanSubnet(prefix)) {
        logLine(QStringLiteral("[insta] ev ağında bulundu: ") + *found);
        co_return found;
      }
    }
    co_return std::nullopt;
  }

  // Connects, sets the network mode, then sends the join command with either the given network or
  // the camera's saved one. True means the camera accepted the command, not that it has joined; a
  // later turn() finds out by probing. The hub must exist, which holds because turn() comes here
  // only with a camera that nearby() took from it.
  QCoro::Task<bool> bluetoothJoin(QString peripheral, std::optional<Network> network) {
    BLEHub& hub = *driver.options_.hub;
    // -1 stands for no answer yet, 0 for failed and 1 for connected. It is shared because the
    // callback can arrive after the wait has ended.
    auto connected = std::make_shared<std::atomic<int>>(-1);
    hub.connect(peripheral, 15, [connected](bool ok) { *connected = ok ? 1 : 0; });
    // One second more than the 15 given to the hub, so its own verdict has time to arrive.
    co_await pollUntil([&] { return connected->load() >= 0; }, MediaClock::timeline() + 16, driver.cancelled_);
    if (connected->load() != 1) co_return false;
    auto box = std::make_shared<ReplyBox>();
    BLEHub* hubPtr = &hub;
    hub.subscribe(peripheral, kNotify, [box, hubPtr, peripheral](const QByteArray& value) {
      if (auto echo = InstaWire::bleEcho(value)) {
        hubPtr->write(peripheral, kWrite, *echo, false);
        return;
      }
      if (auto reply = InstaWire::bleReply(value)) box->store(*reply);
    });
    co_await sleep(0.8);
    // The same sequence number goes into the write and the wait, which pairs the reply with its
    // command; the three commands use 1, 2 and 3.
    auto command = [&](uint16_t code, uint8_t sequence, QByteArray body) {
      hub.write(peripheral, kWrite, InstaWire::bleCommand(code, sequence, body), false);
      return box->wait(sequence, 5, driver.cancelled_);
    };
    const auto mode = co_await command(147, 1, PB::varintField(2, 1));
    if (!mode || mode->code != InstaWire::kCodeOk) {
      logLine("[insta] ağ modu cevapsız");
      hub.disconnect(peripheral);
      co_return false;
    }
    QByteArray record;
    if (network) {
      // Empty parts are left out, so a network without a password sends field 1 alone.
      if (!network->first.isEmpty()) record += PB::bytesField(1, network->first.toUtf8());
      if (!network->second.isEmpty()) record += PB::bytesField(3, network->second.toUtf8());
    } else {
      const auto saved = co_await command(149, 2, {});
      const auto savedNetwork = saved && saved->code == InstaWire::kCodeOk ? bytes(PB::fields(saved->body), 1) : std::nullopt;
      if (!savedNetwork) {
        logLine("[insta] kayıtlı ağ yok");
        hub.disconnect(peripheral);
        co_return false;
      }
      // Copies just fields 1 and 3, so the saved network ends up in the same form as one given by
      // name and password.
      for (const auto& [field, value] : PB::bytesFields(*savedNetwork))
        if (field == 1 || field == 3) record += PB::bytesField(field, value);
    }
    const auto joined = co_await command(112, 3, PB::bytesField(1, record));
    const bool ok = joined && joined->code == InstaWire::kCodeOk;
    if (ok) logLine(network ? "[insta] Bluetooth: seçilen ağa bağlanması istendi" : "[insta] Bluetooth: kayıtlı ağa bağlanması istendi");
    else logLine("[insta] ağa bağlan komutu kabul edilmedi");
    hub.disconnect(peripheral);
    co_return ok;
  }

  // Without a hub the list is empty, and that alone keeps turn() out of its Bluetooth steps.
  QStringList nearby() const {
    if (!driver.options_.hub) return {};
    return nearbyCameras(driver.options_.hub->seen(), QDateTime::currentDateTimeUtc());
  }

  // A name without a stored password gives nullopt, so no half-known network is sent to the
  // camera.
  std::optional<Network> savedNetwork() const {
    if (driver.options_.savedNetwork) return driver.options_.savedNetwork();
    const std::optional<QString> name = findSetting(*driver.options_.settings, keys::instaNetwork);
    if (!name) return std::nullopt;
    const std::optional<QString> password = WiFiNetworks(*driver.options_.settings).password(*name);
    if (!password) return std::nullopt;
    return Network{*name, *password};
  }

  // Reaching the camera settles the search, so the marks of the join attempt are cleared and a
  // later loss starts afresh.
  QCoro::Task<> connectCamera(QString host) {
    driver.wantsNetwork_ = false;
    driver.report(CameraInfo::Status::connecting(), localized("Kamera bulundu, yayın başlıyor"), CameraInfo::Link::wifi);
    connectTo(host);
    note.reset();
    joinStarted = 0;
    networkTried = false;
    co_await sleep(1);
  }

  // One turn of the loop, ending with its own pause.
  QCoro::Task<> turn() {
    const double now = MediaClock::now();
    const double usbAt = driver.usbLastFrame();
    // A stamp of 0 means no USB picture has come yet. One less than a second old wins, and the
    // network preview is dropped so that the two do not run side by side.
    if (usbAt > 0 && MediaClock::now() - usbAt < 1) {
      if (conn) {
        logLine("[insta] USB görüntüsü geldi, WiFi önizlemesi kapatılıyor");
        drop();
      }
      const USBCameraSource::Latest usb = driver.usb_->latest();
      driver.report(CameraInfo::Status::live(), QStringLiteral("USB · ") + cameraFormatLabel(usb.width, usb.height, usb.fps),
                    CameraInfo::Link::usb);
      co_await sleep(1);
      co_return;
    }
    if (conn) {
      // Ends without a pause, so the search for the camera starts at once.
      if (now - lastData > 6) {
        logLine("[insta] kamera cevap vermiyor");
        drop();
        driver.report(CameraInfo::Status::offline(), localized("Kamera kapalı ya da ağda değil"), std::nullopt);
        co_return;
      }
      conn->write(InstaWire::keepAlivePacket());
      if (now - lastOptions > 16) {
        // Must come before packet(), which uses up the current number: with seq at 7 the request
        // goes out as 7 and seq becomes 8.
        stream.expectOptions(seq);
        const QByteArray request = packet(8, InstaWire::optionsBody());
        if (conn) conn->write(request);
        lastOptions = now;
      }
      const double lastFrame = driver.lastFrame_.load();
      // A picture under two seconds old means live. Data without pictures means they cannot be
      // decoded. When the last data is between three and six seconds old, the previous report
      // stands until the silence test above decides.
      if (lastFrame > 0 && now - lastFrame < 2) {
        driver.report(CameraInfo::Status::live(),
                      localized("Ev ağı · %lldp", static_cast<long long>(driver.decoder_.size().height)), CameraInfo::Link::wifi);
      } else if (now - lastData < 3) {
        driver.report(CameraInfo::Status::connecting(), localized("Görüntü çözülemiyor"), CameraInfo::Link::wifi);
      }
      // True during one second of each minute. Turns lie at least two seconds apart, so it logs at
      // most once a minute and skips a minute when no turn falls into that second.
      if (static_cast<long long>(now) % 60 == 0)
        logLine(QStringLiteral("[insta] paket %1 · kare gönderilen %2 · çözülen %3 · hata %4")
                    .arg(stream.streamPackets())
                    .arg(driver.decoder_.submitted())
                    .arg(driver.decoder_.frameCount())
                    .arg(driver.decoder_.errorCount()));
      co_await sleep(2);
      co_return;
    }
    {
      // Held just for the hand-over and released before the next co_await, so giveNetwork() does
      // not wait for a probe or a scan.
      std::lock_guard guard(driver.lock_);
      // Reached only without USB pictures and without a connection; until then a given network
      // stays pending. Clearing quietUntil lets it go out in this same turn instead of after an
      // earlier pause.
      if (driver.pendingJoin_) {
        driver.wantsNetwork_ = false;
        job = std::move(driver.pendingJoin_);
        driver.pendingJoin_.reset();
        networkTried = true;
        note.reset();
        quietUntil = 0;
        joinStarted = 0;
      }
    }
    if (const auto saved = savedAddress(driver.folder()))
      if (co_await probe(*saved, 1.2)) co_return co_await connectCamera(*saved);
    if (cancelled()) co_return;
    if (now - lastScan > 20) {
      const auto found = co_await findOnHomeNetwork();
      // `now` is the start of the turn, so the 20 seconds until the next scan include the time
      // this one took.
      lastScan = now;
      if (found) {
        saveAddress(driver.folder(), *found);
        co_return co_await connectCamera(*found);
      }
    }
    if (cancelled()) co_return;
    // The camera accepted a network but was not found within 45 seconds. The stored network is
    // tried once if none has been used yet; otherwise Bluetooth rests for two minutes and the user
    // is asked for a network.
    if (joinStarted > 0 && now - joinStarted > 45) {
      joinStarted = 0;
      const std::optional<Network> fallback = networkTried ? std::nullopt : savedNetwork();
      if (fallback) {
        job = fallback;
        networkTried = true;
        quietUntil = 0;
      } else {
        quietUntil = now + 120;
        driver.wantsNetwork_ = true;
        note = localized("Kamera bu ağa bağlanamadı · Wi-Fi gönder ya da USB ile bağla");
        driver.report(CameraInfo::Status::offline(), *note, std::nullopt);
      }
    }
    const QStringList cameras = nearby();
    if (now > quietUntil && !cameras.isEmpty()) {
      driver.report(CameraInfo::Status::connecting(),
                    job ? localized("Bluetooth ile %@ ağı gönderiliyor", job->first) : localized("Bluetooth ile kayıtlı ağa gönderiliyor"),
                    CameraInfo::Link::bluetooth);
      if (co_await bluetoothJoin(cameras.first(), job)) {
        // Set by the first accepted command only. A repeat 25 seconds later must not move it, or
        // the 45-second limit above would not be reached.
        if (joinStarted == 0) joinStarted = now;
        driver.report(CameraInfo::Status::connecting(),
                      job ? localized("%@ ağına bağlanıyor…", job->first) : localized("Kayıtlı Wi-Fi ağına bağlanıyor…"),
                      CameraInfo::Link::wifi);
        // Once accepted, the network is not sent again; further attempts tell the camera to use
        // its saved one.
        job.reset();
        joinFailures = 0;
        quietUntil = now + 25;
      } else if (!cancelled()) {
        // A stop also makes bluetoothJoin() return false, which is why this branch excludes it
        // from the count.
        ++joinFailures;
        // The pause doubles with each failure in a row: 15, 30, 60, then 120 seconds, where it
        // stays.
        quietUntil = now + std::min(15.0 * std::pow(2.0, joinFailures - 1), 120.0);
        driver.report(CameraInfo::Status::offline(), localized("Kamera kapalı ya da cevap vermiyor"), std::nullopt);
      }
      co_await sleep(2);
      co_return;
    }
    // While a join is under way its "connecting" report has to stand; the offline reports below
    // would replace it on the next turn.
    const bool joining = std::holds_alternative<CameraInfo::Status::Connecting>(driver.currentReport().status.value) && joinStarted > 0;
    if (!joining) {
      // The first reason that applies is shown: a Bluetooth problem, then the note about a failed
      // join while a camera is near, then a network waiting to be sent. With none of them the note
      // is dropped and the camera counts as off.
      std::optional<QString> problem = driver.options_.hub ? driver.options_.hub->problem() : std::nullopt;
      if (problem) driver.report(CameraInfo::Status::offline(), *problem, std::nullopt);
      else if (note && !cameras.isEmpty()) driver.report(CameraInfo::Status::offline(), *note, std::nullopt);
      else if (job) driver.report(CameraInfo::Status::offline(), localized("Kamerayı aç: %@ ağı Bluetooth ile gönderilecek", job->first), std::nullopt);
      else {
        note.reset();
        driver.report(CameraInfo::Status::offline(), localized("Kamera kapalı"), std::nullopt);
      }
    }
    co_await sleep(2);
  }

  QCoro::Task<> run() {
    while (!cancelled()) co_await turn();
    // Closes the socket on the thread that made it, while the event loop is still running.
    drop();
  }
};

// The base class is built first and reads `options` before it is moved from; the body therefore
// uses options_. The store is dereferenced there, so it must be given.
InstaDriver::InstaDriver(QString id, Options options)
    : DriverCore(std::move(id), FrameStore::handed(options.store, "insta"), QStringLiteral("[insta] "), &InstaDriver::matchesUSB),
      options_(std::move(options)) {
  stampDecodedPictures(false);
  openUsbRoad(options_.usbBackend, options_.usbNotices, *options_.store, options_.settings);
}

InstaDriver::~InstaDriver() { stop(); }

QString InstaDriver::folder() const { return options_.stateFolder.isEmpty() ? cameraStateFolder() : options_.stateFolder; }

// Clearing cancelled_ allows a start after a stop, and it has to happen before the new thread
// reads the flag. A call while the thread exists does nothing.
void InstaDriver::start() {
  if (thread_) return;
  cancelled_ = false;
  if (usb_) usb_->start();
  thread_ = startDriverThread(QStringLiteral("insta"), [this] { return std::make_unique<Loop>(*this); });
}

// The thread is joined before the USB source stops, because turn() reads that source.
void InstaDriver::stop() {
  if (!thread_) return;
  cancelled_ = true;
  joinDriverThread(thread_);
  if (usb_) usb_->stop();
}

// Just stores the network for the loop to pick up. A second call before that replaces the first.
void InstaDriver::giveNetwork(const QString& name, const QString& password) {
  std::lock_guard guard(lock_);
  pendingJoin_ = Network{name, password};
}

// The report is copied under the lock but delivered after it is released, so a receiver that calls
// back into the driver does not block on infoLock_.
void InstaDriver::report(const CameraInfo::Status& status, const QString& detail, std::optional<CameraInfo::Link> link) {
  std::optional<DriverReport> copy;
  {
    std::lock_guard guard(infoLock_);
    info_.needsNetwork = wantsNetwork_.load();
    copy = setStatus(status, detail, link, false);
  }
  if (copy && onReport) onReport(*copy);
}

// Fields missing from the reply mostly keep their earlier values, so a partial answer does not
// wipe the report. A reply without field 2 is ignored and not reported.
void InstaDriver::applyOptions(const QByteArray& body) {
  const auto reply = PB::fields(body);
  const auto optionBytes = bytes(reply, 2);
  if (!optionBytes) return;
  const auto o = PB::fields(*optionBytes);
  DriverReport copy;
  {
    std::lock_guard guard(infoLock_);
    if (const auto battery = bytes(o, 11)) {
      const auto b = PB::fields(*battery);
      if (const auto level = number(b, 2)) {
        uint64_t value = *level;
        // With a full value the level is scaled: 40 of 80 gives 50. Without one, or with 0, it is
        // taken as a percentage already. Above UINT64_MAX / 100 the product would wrap around, so
        // 100 is used instead.
        if (const auto full = number(b, 3); full && *full != 0)
          value = *level > UINT64_MAX / 100 ? 100 : *level * 100 / *full;
        info_.battery = static_cast<int>(std::min<uint64_t>(value, 100));
      }
      info_.charging = number(b, 1) == uint64_t{1};
    }
    if (const auto pod = bytes(o, 85)) {
      const auto p = PB::fields(*pod);
      const auto inner = bytes(p, 2);
      // Both the flag and the inner record are required; otherwise the pod's level is cleared
      // rather than left at its last value.
      if (number(p, 1) == uint64_t{1} && inner) {
        const auto q = PB::fields(*inner);
        if (const auto level = number(q, 2)) info_.podBattery = static_cast<int>(std::min<uint64_t>(*level, 100));
        info_.podCharging = number(q, 1) == uint64_t{1};
      } else {
        info_.podBattery.reset();
      }
    }
    // The low 32 bits are read as a signed number, so a negative value sent as a 64-bit integer
    // survives: 2^64 - 5 becomes -5.
    if (const auto temperature = number(o, 77)) info_.temperature = static_cast<int32_t>(static_cast<uint32_t>(*temperature));
    if (const auto storage = bytes(o, 20)) {
      const auto s = PB::fields(*storage);
      // Limited to 255 so that a huge value cannot turn into one of the codes below when narrowed
      // to int. A missing field counts as 0.
      const int state = static_cast<int>(std::min<uint64_t>(number(s, 1).value_or(0), 255));
      // The codes differ from those in GoProDriver: here 1 is a missing card and 2 a full one,
      // there it is the other way round.
      switch (state) {
        case 1: info_.storageNote = localized("SD yok"); break;
        case 2: info_.storageNote = localized("SD dolu"); break;
        case 3: info_.storageNote = localized("SD biçimlenmeli"); break;
        case 5: info_.storageNote = localized("SD hatası"); break;
        default: info_.storageNote.reset(); break;
      }
      // Decimal gigabytes: 64000000000 bytes give 64.0. In the other states the last known figure
      // stays.
      if (state == 0)
        if (const auto free = number(s, 2)) info_.freeGB = static_cast<double>(*free) / 1e9;
    }
    copy = info_;
  }
  // exchange() returns the old value, so just the first reply is logged.
  if (!infoLogged_.exchange(true))
    logLine(QStringLiteral("[insta] bilgi: pil ") + (copy.battery ? QStringLiteral("%") + QString::number(*copy.battery) : QStringLiteral("?")) +
            QStringLiteral(" şarj ") + (copy.charging ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" · kasa ") +
            (copy.podBattery ? QStringLiteral("%") + QString::number(*copy.podBattery) : QStringLiteral("yok")) + QStringLiteral(" · ") +
            (copy.temperature ? QString::number(*copy.temperature) + QStringLiteral("°C") : QStringLiteral("?")) +
            QStringLiteral(" · boş ") + (copy.freeGB ? QString::asprintf("%.0f GB", *copy.freeGB) : QStringLiteral("?")) +
            QLatin1Char(' ') + copy.storageNote.value_or(QString()));
  if (onReport) onReport(copy);
}

}  // namespace pellavo
