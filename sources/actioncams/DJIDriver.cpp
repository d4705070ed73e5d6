/*
 * Brings a DJI camera's picture in over USB or as an RTMP push through the home network, using
 * Bluetooth to set the push up. The driver thread runs a loop that reports live while pictures
 * arrive, and otherwise looks for an advertising camera, pairs with it, gives it the Wi-Fi network
 * and tells it where to push. The pushed stream comes back through the ingest sink to the decoder,
 * while Bluetooth notifications feed the link, which fills in battery, heat and storage. Handlers
 * from the hub and the ingest pass through a gate that is open from start() to stop().
 */
#include "sources/actioncams/DJIDriver.h"

#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "sources/actioncams/DriverThread.h"
#include "sources/ble/BLEHub.h"
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/USBCameraSource.h"
#include "sources/wifi/WiFiNetworks.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace pellavo {

namespace {

// Not a secret: every installation sends the same text. The setting exists so
// that a user whose camera expects another one can change it.
constexpr const char* kDefaultPairing = "3c8d5a0f47e21b96d0a4f6e8b2c7139e";

// Empty for an unknown product; findCamera() then uses a general name, so such a camera can still
// be set up.
QString modelName(int product) {
  switch (product) {
    case 20: return QStringLiteral("Osmo Action 4");
    case 21: return QStringLiteral("Osmo Action 5 Pro");
    case 23: return QStringLiteral("Osmo 360");
    case 24: return QStringLiteral("Osmo Action 6");
    case 32: return QStringLiteral("Osmo Pocket 3");
    case 33: return QStringLiteral("Osmo Pocket 4");
    default: return {};
  }
}

}  // namespace

// Accepts exactly 32 lower-case hex digits; anything else, capitals included, gives the default.
QString DJIDriver::pairingConstantFrom(const std::optional<QString>& setting) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
  if (setting && hex.match(*setting).hasMatch()) return *setting;
  return QString::fromLatin1(kDefaultPairing);
}

// Picks the strongest signal among cameras heard within the last ten seconds. The manufacturer
// data starts with two little-endian numbers, company and product: AA 08 20 00 gives company
// 0x08AA and product 32, an Osmo Pocket 3.
std::optional<DJIDriver::Camera> DJIDriver::findCamera(const QHash<QString, BleSeen>& seen, const QDateTime& now) {
  const BleSeen* best = nullptr;
  for (const BleSeen& s : seen) {
    // The size test must come before the bytes are read: both numbers together need four.
    if (!s.time.isValid() || s.time.msecsTo(now) >= 10000 || !s.manufacturer || s.manufacturer->size() < 4) continue;
    const auto* m = reinterpret_cast<const uint8_t*>(s.manufacturer->constData());
    const int company = m[0] | (m[1] << 8);
    if (company != 0x08AA && company != 0xF7AA) continue;
    if (!best || s.rssi > best->rssi) best = &s;
  }
  if (!best) return std::nullopt;
  const auto* m = reinterpret_cast<const uint8_t*>(best->manufacturer->constData());
  const QString model = modelName(m[2] | (m[3] << 8));
  return Camera{best->id, model.isEmpty() ? localized("DJI kamera") : QStringLiteral("DJI ") + model};
}

bool DJIDriver::matchesUSB(const CaptureDeviceInfo& device) {
  if (device.builtIn) return false;
  // The space keeps a word from being found across the seam between name and maker.
  const QString text = (device.name + QLatin1Char(' ') + device.maker).toLower();
  return text.contains(QLatin1String("dji")) || text.contains(QLatin1String("osmo")) || text.contains(QLatin1String("pocket"));
}

// Takes the Turkish source text. "WiFi şifresi kabul edilmedi" counts as a network matter, "Kamera
// yayını başlatmadı" does not.
bool DJIDriver::wantsNetwork(const QString& failure) {
  const QString lower = failure.toLower();
  return lower.contains(QLatin1String("wifi")) || lower.contains(QLatin1String("wi-fi")) ||
         lower.contains(QStringLiteral("ağını bulamadı"));
}

namespace {

// What the card shows, and whether handing the camera a network may help;
// judged on the source text, so that it holds in every language.
struct SetupFailure {
  QString text;
  // Ends up in the report's needsNetwork.
  bool network = false;
};

// Judges the key before the arguments are filled in, so a network that happens to be called "wifi"
// can't sway the answer.
template <class... A>
SetupFailure failure(const char* key, const A&... args) {
  return {localized(key, args...), DJIDriver::wantsNetwork(QString::fromUtf8(key))};
}

}  // namespace

// The driver thread's work, written as coroutines. It holds the driver by reference, so stop() has
// to join the thread before the driver goes away.
struct DJIDriver::Loop {
  explicit Loop(DJIDriver& d) : driver(d) {}
  DJIDriver& driver;
  // The media clock time before which neither a set-up nor a monitoring link is tried; 0 means at
  // once. Only the loop touches it, so it needs no lock.
  double nextAttempt = 0;

  bool cancelled() const { return driver.cancelled_.load(); }
  QCoro::Task<> sleep(double seconds) { co_await sleepMedia(seconds, driver.cancelled_); }
  bool fresh() const { return picturesArriving(driver.lastFrame_.load(), MediaClock::now()); }

  // Sends a request after dropping earlier replies to it, and waits for one.
  QCoro::Task<std::optional<QByteArray>> ask(const QString& peripheral, DJILink::Header header, QByteArray payload,
                                            double timeout) {
    driver.link_.clear(header.sequence);
    driver.link_.send(*driver.options_.hub, peripheral, header, payload);
    co_return co_await driver.link_.waitReply(header.sequence, timeout, driver.cancelled_);
  }

  // True once the camera is connected and paired. The caller sets bleConnected_, because a link
  // that fails to pair doesn't count.
  QCoro::Task<bool> connectLink(QString peripheral) {
    BLEHub& hub = *driver.options_.hub;
    if (!co_await connectPeripheral(hub, peripheral, driver.cancelled_)) co_return false;
    {
      // Noted before pairing, so that disconnectDevice() can also end a link whose pairing failed.
      std::lock_guard guard(driver.deviceLock_);
      driver.device_ = peripheral;
    }
    // Reset before subscribing, or the first notifications of the new link could be thrown away.
    driver.link_.reset();
    hub.subscribe(peripheral, DJILink::kNotify, driver.gated([](DJIDriver& d, const QByteArray& bytes) { d.link_.feed(bytes); }));
    co_await sleep(0.5);
    const auto reply = co_await ask(peripheral, DJILink::kPairing, pairingPayload(driver.pairing_), 15);
    if (!reply) co_return false;
    // This reply means that no confirmation is needed. After any other one, the next message
    // beyond the count taken below passes as the user's consent, for up to 60 seconds.
    if (*reply == QByteArray::fromHex("0001")) co_return true;
    // Counted before the prompt is shown: a confirmation that comes while
    // the prompt goes out is still the confirmation.
    const int seen = driver.link_.anyCount();
    driver.report(CameraInfo::Status::connecting(), localized("Kamera ekranında eşleştirmeyi onayla"), CameraInfo::Link::bluetooth);
    co_return co_await driver.link_.waitAny(seen, 60, driver.cancelled_);
  }

  // The failure text, or none when the camera took the push start (or already pushes).
  QCoro::Task<std::optional<SetupFailure>> setup(QString peripheral) {
    // Where a credentials function is set, its answer is final: if it gives none, the saved
    // networks aren't tried.
    const std::optional<Network> network =
        driver.options_.credentials ? driver.options_.credentials() : WiFiNetworks(*driver.options_.settings).bestKnown();
    if (!network) co_return failure("Kameraya Wi-Fi gönderilmeli");
    const std::optional<QString> address = driver.options_.ingest.localAddress();
    if (!address) co_return failure("Bu bilgisayar ağda değil");
    const QString rtmp = QStringLiteral("rtmp://") + *address + QLatin1Char(':') + QString::number(driver.options_.ingest.port()) +
                         QStringLiteral("/live/") + driver.rtmpKey_;
    // Refused before any Bluetooth traffic: a frame's length byte cannot hold more.
    if (lengthPrefixed(network->first).size() + lengthPrefixed(network->second).size() > DJILink::kMaxPayload ||
        rtmpPushPayload(rtmp, 6000).size() > DJILink::kMaxPayload)
      co_return failure("Kamera WiFi'a bağlanamadı");
    if (!co_await connectLink(peripheral)) co_return failure("Kameraya Bluetooth ile bağlanılamadı");
    driver.bleConnected_ = true;
    // The camera may still be pushing from an earlier set-up; sending it through the Wi-Fi steps
    // again would be needless.
    if (fresh()) {
      logLine("[dji] yayın zaten geliyor, kurulum atlandı");
      co_return std::nullopt;
    }
    (void)co_await ask(peripheral, DJILink::k8E, QByteArray::fromHex("01011A000102"), 10);
    (void)co_await ask(peripheral, DJILink::kE1, QByteArray::fromHex("1A"), 10);
    driver.report(CameraInfo::Status::connecting(), localized("Kamera WiFi'a bağlanıyor (%@)", network->first),
                  CameraInfo::Link::bluetooth);
    // ask() isn't used here because it returns after one reply, while the camera can send several
    // states under this sequence before it has joined.
    driver.link_.clear(DJILink::kWiFiJoin.sequence);
    driver.link_.send(*driver.options_.hub, peripheral, DJILink::kWiFiJoin,
                      lengthPrefixed(network->first) + lengthPrefixed(network->second));
    const double t0 = MediaClock::timeline();
    QByteArray last;
    while (true) {
      // What is left of 45 seconds, but at least one: after 44.5 seconds the wait is 1, not 0.5.
      const double wait = std::max(1.0, t0 + 45 - MediaClock::timeline());
      const auto reply = co_await driver.link_.waitReply(DJILink::kWiFiJoin.sequence, wait, driver.cancelled_);
      // A cancelled set-up returns the same empty value as a successful one, so the caller must
      // test cancelled() before it reads the result.
      if (cancelled()) co_return std::nullopt;
      if (!reply) {
        // 01FF doesn't end the wait when it arrives, since the camera may still find the network.
        // It only chooses the message if nothing better follows.
        if (last == QByteArray::fromHex("01FF")) co_return failure("Kamera '%@' ağını bulamadı", network->first);
        co_return failure("Kamera WiFi'a bağlanamadı");
      }
      // 0000 means joined and 0101 a refused password; both settle the matter, and other states
      // are waited out.
      if (*reply == QByteArray::fromHex("0000")) break;
      if (*reply == QByteArray::fromHex("0101")) co_return failure("WiFi şifresi kabul edilmedi");
      if (*reply != last) logLine(QStringLiteral("[dji] WiFi durumu ") + QString::fromLatin1(reply->toHex()) + QStringLiteral(", bekleniyor"));
      last = *reply;
    }
    driver.report(CameraInfo::Status::connecting(), localized("Yayın başlatılıyor"), CameraInfo::Link::wifi);
    driver.link_.clear(DJILink::kPushStart.sequence);
    driver.link_.send(*driver.options_.hub, peripheral, DJILink::kPushStart, rtmpPushPayload(rtmp, 6000));
    driver.link_.send(*driver.options_.hub, peripheral, DJILink::k8E, QByteArray::fromHex("01011A000101"));
    // Only the push start's reply is awaited, and its arrival is enough; the content isn't looked
    // at.
    if (!co_await driver.link_.waitReply(DJILink::kPushStart.sequence, 30, driver.cancelled_) && !cancelled())
      co_return failure("Kamera yayını başlatmadı");
    co_return std::nullopt;
  }

  // The name is copied under the lock and the hub called without it: the hub's disconnect handler
  // takes the same lock and would block if it ran within this call.
  void disconnectDevice() {
    std::optional<QString> device;
    {
      std::lock_guard guard(driver.deviceLock_);
      device = driver.device_;
    }
    if (device && driver.options_.hub) driver.options_.hub->disconnect(*device);
    driver.bleConnected_ = false;
  }

  std::optional<Camera> find() const {
    if (!driver.options_.hub) return std::nullopt;
    return findCamera(driver.options_.hub->seen(), QDateTime::currentDateTimeUtc());
  }

  // One set-up and its outcome; the pass then starts over without sleeping.
  QCoro::Task<> setUpCamera(Camera camera) {
    driver.report(CameraInfo::Status::connecting(), localized("%@ bulundu", camera.name), CameraInfo::Link::bluetooth);
    std::optional<SetupFailure> failed = co_await setup(camera.peripheral);
    if (cancelled()) co_return;
    if (!failed) {
      // Up to 20 seconds for the first picture. Once pictures arrive, the remaining rounds pass
      // without sleeping.
      for (int i = 0; i < 20 && !cancelled(); ++i)
        if (!fresh()) co_await sleep(1);
      if (cancelled()) co_return;
      if (!fresh()) failed = failure("Kamera yayına başladı ama görüntü gelmedi");
    }
    if (!failed) {
      logLine("[dji] yayında");
      {
        std::lock_guard guard(driver.infoLock_);
        driver.info_.needsNetwork = false;
      }
      // The push runs over Wi-Fi and doesn't need this link. After three seconds monitor() may
      // open a new one for the camera's state.
      disconnectDevice();
      nextAttempt = MediaClock::now() + 3;
      co_return;
    }
    logLine(QStringLiteral("[dji] hata: ") + failed->text);
    {
      // Set ahead of report(), so the record already holds it when the standby status goes out.
      std::lock_guard guard(driver.infoLock_);
      driver.info_.needsNetwork = failed->network;
    }
    driver.report(CameraInfo::Status::standby(failed->text), failed->text, CameraInfo::Link::none);
    disconnectDevice();
    nextAttempt = MediaClock::now() + 20;
  }

  // Keeps a Bluetooth link beside a running picture, so that battery and storage stay known. It
  // shares nextAttempt with the set-up: if the picture is lost just after a try here, a new set-up
  // waits up to 30 seconds unless a kick comes.
  QCoro::Task<> monitor(double now) {
    if (driver.bleConnected_.load() || nextAttempt >= now) co_return;
    const std::optional<Camera> camera = find();
    if (!camera) co_return;
    const bool up = co_await connectLink(camera->peripheral);
    logLine(QStringLiteral("[dji] izleme bağlantısı: ") + (up ? QStringLiteral("açık") : QStringLiteral("kurulamadı")));
    if (up) driver.bleConnected_ = true;
    nextAttempt = MediaClock::now() + 30;
  }

  // USB comes first, then the network stream, then a short grace time, and only then a set-up.
  QCoro::Task<> run() {
    nextAttempt = MediaClock::now() + driver.options_.quietStart;
    while (!cancelled()) {
      const double now = MediaClock::now();
      const double usbAt = driver.usbLastFrame();
      if (usbAt > 0 && now - usbAt < 1) {
        const USBCameraSource::Latest usb = driver.usb_->latest();
        driver.report(CameraInfo::Status::live(), QStringLiteral("USB · ") + cameraFormatLabel(usb.width, usb.height, usb.fps),
                      CameraInfo::Link::usb);
      } else if (picturesArriving(driver.lastFrame_.load(), now)) {
        driver.report(CameraInfo::Status::live(), localized("Ev ağı · %lldp", static_cast<long long>(driver.decoder_.size().height)),
                      CameraInfo::Link::wifi);
      } else if (driver.lastFrame_.load() != 0 && now - driver.lastFrame_.load() < 6) {
        co_await sleep(1);
        continue;
      } else {
        // The exchange uses up a kick once. One that comes while pictures arrive stays pending
        // until this branch is reached.
        if (driver.kick_.exchange(false)) nextAttempt = 0;
        if (nextAttempt < now) {
          if (const std::optional<Camera> camera = find()) {
            co_await setUpCamera(*camera);
            continue;
          }
        }
        if (!std::holds_alternative<CameraInfo::Status::Connecting>(driver.currentReport().status.value))
          driver.report(CameraInfo::Status::offline(), localized("Kamera kapalı"), CameraInfo::Link::none);
        co_await sleep(2);
        continue;
      }
      co_await monitor(now);
      // The clock is read again because monitor() may have taken many seconds to connect and pair.
      co_await sleep(usbAt > 0 && MediaClock::now() - usbAt < 1 ? 1 : 2);
    }
  }
};

// The base class is built first and takes the store from options before they are moved into the
// member. From there on the body must use options_ and id_, not the parameters.
DJIDriver::DJIDriver(QString id, Options options)
    : DriverCore(std::move(id), FrameStore::handed(options.store, "dji"), QStringLiteral("[dji] "), &DJIDriver::matchesUSB),
      options_(std::move(options)) {
  // A given constant that fails the check leads to the default, not to the saved setting.
  pairing_ = options_.pairingConstant.isEmpty() ? pairingConstantFrom(findSetting(*options_.settings, keys::djiPairingConstant))
                                                : pairingConstantFrom(options_.pairingConstant);
  rtmpKey_ = options_.ingest.streamKey(id_);
  stampDecodedPictures(true);
  link_.onInfo = [this] { applyInfo(); };
  openUsbRoad(options_.usbBackend, options_.usbNotices, *options_.store, options_.settings);
}

DJIDriver::~DJIDriver() { stop(); }

void DJIDriver::start() {
  if (thread_) return;
  cancelled_ = false;
  openGate();
  // Registered before the ingest starts, so the first unit already finds its receiver. The key is
  // the one setup() puts into the push address.
  options_.ingest.registerSink(rtmpKey_, gated([](DJIDriver& d, const QByteArray& unit, std::optional<int64_t> pts, FeedCodec codec) {
    d.onStream(unit, pts, codec);
  }));
  options_.ingest.start();
  if (usb_) usb_->start();
  if (options_.hub)
    disconnectToken_ = options_.hub->onDisconnect(gated([](DJIDriver& d, const QString& peripheral) {
      std::lock_guard guard(d.deviceLock_);
      if (d.device_ && *d.device_ == peripheral) d.bleConnected_ = false;
    }));
  // Comes last because the loop uses the USB road, the hub and the ingest from its first pass on.
  thread_ = startDriverThread(QStringLiteral("driver.") + id_, [this] { return std::make_unique<Loop>(*this); });
}

void DJIDriver::stop() {
  if (!thread_) return;
  // The flag goes up before the join, since the loop's waits watch it. USB, hub and sink are let
  // go only after the thread has ended, as the loop still uses them.
  cancelled_ = true;
  joinDriverThread(thread_);
  if (usb_) usb_->stop();
  if (options_.hub) releasePeripheral(*options_.hub);
  options_.ingest.removeKey(rtmpKey_);
  // Handlers still held by the hub or the ingest do nothing from here on.
  closeGate();
}


// Drops network pictures while USB delivers, so the two don't mix. The one-second limit is the one
// run() uses, which keeps the reported link and the shown picture in step.
void DJIDriver::onStream(const QByteArray& unit, std::optional<int64_t> pts, FeedCodec codec) {
  const double usbAt = usbLastFrame();
  if (usbAt > 0 && MediaClock::now() - usbAt < 1) return;
  decoder_.decode(unit, pts, codec);
}

void DJIDriver::report(const CameraInfo::Status& status, const QString& detail, CameraInfo::Link link) {
  const std::optional<DriverReport> copy = setStatus(status, detail, link, false);
  if (copy && onReport) onReport(*copy);
}

// Runs whenever the link has news. The copy is taken under the lock and handed on after its
// release, so a receiver that comes back to the driver doesn't block.
void DJIDriver::applyInfo() {
  const DJILink::Info info = link_.info();
  DriverReport copy;
  {
    std::lock_guard guard(infoLock_);
    info_.battery = info.battery;
    info_.charging = info.charging;
    info_.temperature = info.temperature;
    info_.freeGB = info.freeGB;
    info_.recordMinutes = info.recordMinutes;
    // 81 is not overheating, 82 is, and a missing reading counts as not.
    info_.overheating = info.temperature && *info.temperature >= 82;
    info_.storageNote = info.noCard ? std::optional<QString>(localized("SD yok")) : std::nullopt;
    copy = info_;
  }
  // Logs once, at the first news with a battery level; until then the flag stays unset because the
  // exchange isn't reached.
  if (info.battery && !infoLogged_.exchange(true))
    logLine(QStringLiteral("[dji] bilgi: pil %") + QString::number(*info.battery) + QStringLiteral(" şarj ") +
            (info.charging ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" · ") +
            (info.temperature ? QString::number(*info.temperature) + QStringLiteral("°C") : QStringLiteral("ısı henüz yok")) +
            QStringLiteral(" · boş ") + (info.freeGB ? QString::asprintf("%.0f GB", *info.freeGB) : QStringLiteral("?")) +
            QStringLiteral(" · kalan ") + (info.recordMinutes ? QString::number(*info.recordMinutes) + QStringLiteral(" dk") : QStringLiteral("?")));
  if (onReport) onReport(copy);
}

}  // namespace pellavo
