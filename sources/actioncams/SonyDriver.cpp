/*
 * Follows a camera over three roads at once: USB pictures, an SRT stream, and Bluetooth LE for
 * battery and card state. SRT payloads run through the demuxer into the decoder, unless USB
 * delivered a frame within the last second. A loop on the driver's own thread wakes about once a
 * second, reports the best road that is alive, and connects and keeps up the Bluetooth link.
 * Bluetooth notifications update the shared info under infoLock_ and send a report themselves.
 * start() and stop() frame all this, and the loop must have ended before the rest is torn down.
 */
#include "sources/actioncams/SonyDriver.h"

#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "sources/actioncams/DJILink.h"
#include "sources/actioncams/DriverThread.h"
#include "sources/ble/BLEHub.h"
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/USBCameraSource.h"
#include "sources/srt/SRTServer.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace pellavo {

namespace {

uint8_t sonyByteAt(const QByteArray& b, qsizetype i) { return static_cast<uint8_t>(b[i]); }
uint32_t be32(const QByteArray& b, qsizetype i) {
  return (static_cast<uint32_t>(sonyByteAt(b, i)) << 24) | (static_cast<uint32_t>(sonyByteAt(b, i + 1)) << 16) |
         (static_cast<uint32_t>(sonyByteAt(b, i + 2)) << 8) | static_cast<uint32_t>(sonyByteAt(b, i + 3));
}

}  // namespace

// Picks the strongest camera whose advertisement is under 15 seconds old. Both manufacturer bytes
// and the name have to match; the size test comes first because the bytes are read unchecked.
std::optional<QString> SonyDriver::findCamera(const QHash<QString, BleSeen>& seen, const QDateTime& now) {
  std::vector<const BleSeen*> kept;
  for (const BleSeen& s : seen) {
    if (!s.time.isValid() || s.time.msecsTo(now) >= 15000 || !s.manufacturer || s.manufacturer->size() < 2) continue;
    if (sonyByteAt(*s.manufacturer, 0) != 0x2D || sonyByteAt(*s.manufacturer, 1) != 0x01 ||
        !s.name.contains(QLatin1String("ILCE")))
      continue;
    kept.push_back(&s);
  }
  if (kept.empty()) return std::nullopt;
  std::stable_sort(kept.begin(), kept.end(), [](const BleSeen* a, const BleSeen* b) { return a->rssi > b->rssi; });
  return kept.front()->id;
}

bool SonyDriver::matchesUSB(const CaptureDeviceInfo& device) {
  if (device.builtIn) return false;
  // Joined and lowered once, so a match in any of the three texts is enough, whatever its case.
  const QString text = (device.name + QLatin1Char(' ') + device.maker + QLatin1Char(' ') + device.model).toLower();
  return text.contains(QLatin1String("sony")) || text.contains(QLatin1String("ilce"));
}

struct SonyDriver::Loop {
  explicit Loop(SonyDriver& d) : driver(d) {}
  SonyDriver& driver;
  // Times in MediaClock seconds. Zero in lastSeenBLE means not seen yet, and zero in nextConnect
  // lets the first attempt go at once.
  double lastWrite = 0;
  double nextConnect = 0;
  double lastSeenBLE = 0;

  bool cancelled() const { return driver.cancelled_.load(); }

  // Turns the hub's callback into an awaitable result, none on failure or cancellation. The
  // arguments are references, so the caller has to await the task in the same expression.
  QCoro::Task<std::optional<QByteArray>> read(const QString& peripheral, const QString& characteristic, double timeout) {
    struct Result {
      std::mutex lock;
      bool done = false;
      std::optional<QByteArray> value;
    };
    // Shared with the callback, which may still arrive after this coroutine has given up on its
    // deadline or on cancellation.
    auto result = std::make_shared<Result>();
    driver.options_.hub->read(peripheral, characteristic, timeout, [result](std::optional<QByteArray> value) {
      std::lock_guard guard(result->lock);
      result->done = true;
      result->value = std::move(value);
    });
    co_await pollUntil([&] {
      std::lock_guard guard(result->lock);
      // The extra second lets the hub's own timeout answer first.
      return result->done;
    }, MediaClock::timeline() + timeout + 1, driver.cancelled_);
    std::lock_guard guard(result->lock);
    co_return result->value;
  }

  // Succeeds only once the battery could be read; a missing card value does not matter. The
  // peripheral is taken by value so that it lives as long as the coroutine.
  QCoro::Task<bool> connectBLE(QString peripheral) {
    BLEHub& hub = *driver.options_.hub;
    if (!co_await connectPeripheral(hub, peripheral, driver.cancelled_)) co_return false;
    {
      std::lock_guard guard(driver.deviceLock_);
      // Set before the link counts as up, because lostLink() ignores a disconnect of any
      // peripheral but this one.
      driver.device_ = peripheral;
    }
    const auto battery = co_await read(peripheral, kBattery, 60);
    if (!battery) {
      // A cancelled read also comes back empty, and stopping the driver should not log a pairing
      // problem.
      if (!cancelled())
        logLine("[sony] Bluetooth bilgisi okunamadı (eşleştirme gerekli: MENU → Network → Bluetooth → Pairing)");
      hub.disconnect(peripheral);
      co_return false;
    }
    driver.parseBattery(*battery);
    if (const auto card = co_await read(peripheral, kCard, 10)) driver.parseStorage(*card);
    hub.subscribe(peripheral, kBattery, driver.gated([](SonyDriver& d, const QByteArray& v) { d.parseBattery(v); }));
    hub.subscribe(peripheral, kCard, driver.gated([](SonyDriver& d, const QByteArray& v) { d.parseStorage(v); }));
    const DriverReport info = driver.currentReport();
    // The note goes first: a full card has both a note and 0 minutes.
    QString card = info.storageNote ? *info.storageNote
                   : info.recordMinutes ? QString::number(*info.recordMinutes) + QStringLiteral(" dk")
                                        : QStringLiteral("kart ?");
    logLine(QStringLiteral("[sony] bilgi: pil ") + (info.battery ? QStringLiteral("%") + QString::number(*info.battery) : QStringLiteral("?")) +
            QStringLiteral(" şarj ") + (info.charging ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" · ") + card);
    co_return true;
  }

  std::optional<QString> device() const {
    std::lock_guard guard(driver.deviceLock_);
    return driver.device_;
  }

  QCoro::Task<> run() {
    while (!cancelled()) {
      const double now = MediaClock::now();
      std::optional<QString> found;
      if (driver.options_.hub) found = findCamera(driver.options_.hub->seen(), QDateTime::currentDateTimeUtc());
      if (found) lastSeenBLE = now;
      // Bridges gaps between advertisements. findCamera() accepts one for 15 seconds and this adds
      // 20, so a camera that falls silent counts as nearby for up to about 35 seconds.
      const bool nearby = (lastSeenBLE > 0 && now - lastSeenBLE < 20) || driver.bleConnected_.load();
      const double usbAt = driver.usbLastFrame();
      // The order of these branches is the priority: USB pictures, SRT pictures, an SRT connection
      // without pictures, Bluetooth alone, nothing.
      if (usbAt > 0 && MediaClock::now() - usbAt < 1) {
        const USBCameraSource::Latest usb = driver.usb_->latest();
        driver.report(CameraInfo::Status::live(), QStringLiteral("USB · ") + cameraFormatLabel(usb.width, usb.height, usb.fps),
                      CameraInfo::Link::usb);
      } else if (driver.lastFrame_.load() > 0 && now - driver.lastFrame_.load() < 2) {
        driver.report(CameraInfo::Status::live(), localized("SRT · %lldp", static_cast<long long>(driver.decoder_.size().height)),
                      CameraInfo::Link::wifi);
      } else if (driver.srtConnected_.load()) {
        driver.report(CameraInfo::Status::connecting(), localized("Yayın bağlandı, görüntü bekleniyor"), CameraInfo::Link::wifi);
      } else if (nearby) {
        const QString text = localized("C3 ile yayını başlat");
        driver.report(CameraInfo::Status::standby(text), text, CameraInfo::Link::bluetooth);
      } else {
        driver.report(CameraInfo::Status::offline(), localized("Kamera kapalı"), CameraInfo::Link::none);
      }
      // Needs a camera found in this very pass, not just a nearby one, since the peripheral's id
      // comes from the advertisement.
      if (!driver.bleConnected_.load() && now > nextConnect && found) {
        if (co_await connectBLE(*found)) driver.bleConnected_ = true;
        // `now` dates from the top of the pass, so the 30 seconds run from the start of the
        // attempt, not from its end.
        nextConnect = now + 30;
      }
      // Repeats the command while the link is up. With a pass each second and a limit of more than
      // 9, it goes out roughly every 10 seconds.
      if (driver.bleConnected_.load() && now - lastWrite > 9)
        if (const std::optional<QString> peripheral = device()) {
          driver.options_.hub->write(*peripheral, kCommand, QByteArray::fromHex("03081000"), true);
          lastWrite = now;
        }
      co_await sleepMedia(1, driver.cancelled_);
    }
  }
};

// The base is built before options_, so it reads the parameter. srt_ reads options_, which
// therefore has to be declared ahead of it. The store must be given, as it is dereferenced below.
SonyDriver::SonyDriver(QString id, Options options)
    : DriverCore(std::move(id), FrameStore::handed(options.store, "sony"), QStringLiteral("[sony] "), &SonyDriver::matchesUSB),
      options_(options),
      srt_(std::make_unique<SRTServer>(options_.srtPort)) {
  demux_.onVideo = [this](const QByteArray& unit, std::optional<int64_t> pts, TSDemuxer::Codec codec) {
    const double usbAt = usbLastFrame();
    // The same one-second test as in the loop, so SRT units are not decoded while the status says
    // USB.
    if (usbAt > 0 && MediaClock::now() - usbAt < 1) return;
    decoder_.decode(unit, pts, codec);
  };
  stampDecodedPictures(true);
  srt_->onData = [this](const QByteArray& payload) { demux_.feed(payload); };
  srt_->onState = [this](bool connected) {
    srtConnected_ = connected;
    // Keeps decoder state of the ended stream out of the next one.
    if (!connected) decoder_.reset();
  };
  openUsbRoad(options_.usbBackend, options_.usbNotices, *options_.store, options_.formats);
}

// The loop and the SRT callbacks refer to this object, so they have to end before its members go.
SonyDriver::~SonyDriver() { stop(); }

uint16_t SonyDriver::srtPort() const { return srt_->boundPort(); }

void SonyDriver::start() {
  if (thread_) return;
  // Cleared before the thread starts, because the loop ends as soon as it sees the flag set. A
  // port that fails to open is only logged; USB and Bluetooth carry on.
  cancelled_ = false;
  openGate();
  if (usb_) usb_->start();
  if (!srt_->start())
    logLine(QStringLiteral("[sony] SRT ") + QString::number(options_.srtPort) + QStringLiteral(" portu açılamadı (prototip açık mı?)"));
  if (options_.hub)
    disconnectToken_ = options_.hub->onDisconnect(gated([](SonyDriver& d, const QString& peripheral) { d.lostLink(peripheral); }));
  thread_ = startDriverThread(QStringLiteral("driver.") + id_, [this] { return std::make_unique<Loop>(*this); });
}

void SonyDriver::stop() {
  if (!thread_) return;
  // The flag ends the loop and its waits, and the join comes before the sources and the peripheral
  // are released, so the loop can't use them afterwards.
  cancelled_ = true;
  joinDriverThread(thread_);
  if (usb_) usb_->stop();
  srt_->stop();
  if (options_.hub) releasePeripheral(*options_.hub);
  closeGate();
}

void SonyDriver::report(const CameraInfo::Status& status, const QString& detail, CameraInfo::Link link) {
  const std::optional<DriverReport> copy = setStatus(status, detail, link, true);
  if (copy && onReport) onReport(*copy);
}

void SonyDriver::sendReport() {
  if (onReport) onReport(currentReport());
}

// Reads the level from one of two places: bytes 10 to 13 if bit 0 of byte 4 is set, else bytes 14
// to 17 if bit 0 of byte 5 is. Bytes 00 00 00 50 give 80 percent. With neither bit, or a level
// above 100, the previous value stays.
void SonyDriver::parseBattery(const QByteArray& v) {
  if (v.size() < 18 || sonyByteAt(v, 3) != 0x02) return;
  std::optional<uint32_t> level;
  uint8_t state = sonyByteAt(v, 9);
  if (sonyByteAt(v, 4) & 1) {
    level = be32(v, 10);
    state = sonyByteAt(v, 8);
  } else if (sonyByteAt(v, 5) & 1) {
    level = be32(v, 14);
  }
  {
    std::lock_guard guard(infoLock_);
    if (level && *level <= 100) info_.battery = static_cast<int>(*level);
    // Byte 18 exists only in values longer than 18 bytes, hence the size test before it is read.
    info_.charging = v.size() == 18 ? state >= 6 : (sonyByteAt(v, 18) == 2 || state >= 6);
  }
  // Called after the lock is released, so onReport does not run while infoLock_ is held.
  sendReport();
}

void SonyDriver::parseStorage(const QByteArray& v) {
  if (v.size() < 24 || sonyByteAt(v, 3) != 0x02) return;
  const auto seconds = static_cast<int32_t>(be32(v, 16));
  {
    std::lock_guard guard(infoLock_);
    switch (sonyByteAt(v, 6)) {
      case 1:
        if (sonyByteAt(v, 4) & 4) {
          info_.recordMinutes = seconds / 60;
          // Tests the seconds, not the minutes: 5400 gives 90 minutes, while 59 gives 0 minutes
          // without the note for a full card.
          info_.storageNote = seconds == 0 ? std::optional<QString>(localized("SD dolu")) : std::nullopt;
        } else {
          // Without that bit there is no usable time, so older minutes and notes are cleared
          // rather than left standing.
          info_.recordMinutes.reset();
          info_.storageNote.reset();
        }
        break;
      case 2:
        info_.storageNote = localized("SD yok");
        info_.recordMinutes.reset();
        break;
      case 3:
      case 4:
        info_.storageNote = localized("SD hatası");
        info_.recordMinutes.reset();
        break;
      // Another status leaves the card info as it was, though a report still goes out.
      default: break;
    }
  }
  sendReport();
}

void SonyDriver::lostLink(const QString& peripheral) {
  {
    std::lock_guard guard(deviceLock_);
    if (!device_ || *device_ != peripheral) return;
  }
  // device_ keeps its value; the cleared flag alone lets the loop connect again once the camera is
  // seen and nextConnect has passed.
  bleConnected_ = false;
  logLine("[sony] Bluetooth bağlantısı koptu");
}

}  // namespace pellavo
