/*
 * A coroutine on the driver's thread looks for a route to the camera, asks for the stream, then
 * sends keep-alives and checks that pictures still arrive; when they stop, it goes back to looking
 * for a route. Datagrams pass from the UDP receiver through the demuxer to the decoder, whose
 * frame callback stamps lastFrame_, and the loop reads that stamp to tell a live stream from a
 * silent one. stop() sets cancelled_, which the waits and requests poll, and joins the thread
 * before it closes the receiver.
 */
#include "sources/actioncams/GoProDriver.h"

#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "sources/actioncams/DriverThread.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace pellavo {

namespace {

using namespace std::chrono_literals;

// A `none` route means nothing answered; a `home` route leaves the address empty because request()
// then takes it from the credentials.
struct Route {
  enum Kind { none, usb, home } kind = none;
  QString address;  // the camera's address on USB
};

CameraInfo::Link linkOf(const Route& route) { return route.kind == Route::usb ? CameraInfo::Link::usb : CameraInfo::Link::wifi; }

// Reads a status entry only when it is a JSON number without a fraction: 4.0 gives 4, while 4.5,
// the text "4" and a missing key give nullopt.
std::optional<int> wholeMember(const QJsonObject& status, const char* key) {
  const QJsonValue value = status.value(QLatin1String(key));
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number != static_cast<double>(static_cast<long long>(number)) || number > 2e9 || number < -2e9) return std::nullopt;
  // The bound of 2e9 lies below the largest 32-bit int, 2147483647, so this conversion cannot
  // overflow.
  return static_cast<int>(number);
}

}  // namespace

// Built on the driver's thread, so that the network manager lives where its replies are handled.
// It refers to the driver without owning it, which holds because stop() joins the thread before
// the driver's members go.
struct GoProDriver::Loop {
  explicit Loop(GoProDriver& d) : driver(d) {
    // Without a cookie jar or a cache no request depends on an earlier one, and a keep-alive
    // cannot be answered from a stored reply.
    net.setCookieJar(nullptr);
    net.setCache(nullptr);
  }
  GoProDriver& driver;
  QNetworkAccessManager net;
  // Kept across reconnects, so a stream that restarts soon after a poll does not ask for the state
  // again until the 15 seconds are over.
  double lastPoll = 0;

  bool cancelled() const { return driver.cancelled_.load(); }

  // Waits on the media clock; a stop ends the wait at once.
  QCoro::Task<> wait(double seconds) {
    // The sleep is cut into 20 ms slices because cancelled_ is a plain flag that wakes nobody; a
    // stop is noticed at the next slice.
    const double deadline = MediaClock::timeline() + seconds;
    while (!cancelled() && MediaClock::timeline() < deadline) co_await QCoro::sleepFor(20ms);
  }

  // Gives the body for a finished reply with status 200 and nullopt for everything else, so
  // callers cannot tell a time-out from a refusal. An empty body still counts as success. A USB
  // address selects plain HTTP, otherwise the credentials select HTTPS. The parameters are values
  // so that the coroutine keeps them alive while it is suspended.
  QCoro::Task<std::optional<QByteArray>> request(QString path, std::optional<QString> usbAddress, double timeout) {
    QUrl url;
    QNetworkRequest request;
    if (usbAddress) {
      url = QUrl(QStringLiteral("http://") + *usbAddress + QLatin1Char(':') + QString::number(driver.options_.usbHttpPort) +
                 QLatin1Char('/') + path);
    } else if (driver.creds_) {
      const GoProCredentials& c = *driver.creds_;
      url = QUrl(QStringLiteral("https://") + c.ip + QLatin1Char(':') + QString::number(driver.options_.httpsPort) +
                 QLatin1Char('/') + path);
      // Name and password are joined as UTF-8 before the encoding: "a" and "b" become "Basic
      // YTpi".
      request.setRawHeader("Authorization", "Basic " + (c.username + QLatin1Char(':') + c.password).toUtf8().toBase64());
      if (driver.anchor_) {
        // The camera's own certificate is the only authority; the system's roots are not consulted.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates({*driver.anchor_});
        request.setSslConfiguration(ssl);
      }
    } else {
      co_return std::nullopt;
    }
    if (!url.isValid() || url.host().isEmpty()) co_return std::nullopt;
    request.setUrl(url);
    // Seconds become milliseconds, 1.5 giving 1500. Qt counts this from the last progress, so it
    // limits silence and not the whole transfer.
    request.setTransferTimeout(static_cast<int>(timeout * 1000));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // A redirect is not followed: it comes back with its 3xx status, fails the test for 200 below,
    // and the credentials go to no other host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = net.get(request);
    if (!usbAddress && driver.creds_) {
      const QString host = driver.creds_->ip;
      const bool anchored = driver.anchor_.has_value();
      QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, host, anchored](const QList<QSslError>& errors) {
        // The camera's certificate does not name its address on this network:
        // only that mismatch is forgiven, and only when the chain reached the anchor.
        if (!anchored || reply->url().host() != host) return;
        // One error of another kind, such as an expired certificate beside the name mismatch,
        // leaves the whole list standing and the request fails.
        for (const QSslError& e : errors)
          if (e.error() != QSslError::HostNameMismatch) return;
        reply->ignoreSslErrors(errors);
      });
    }
    // A stop aborts the request, which ends it with `finished`. The signal is awaited
    // without a time-out of its own: a queued `finished` that arrives after a time-out
    // has already resumed the wait would run on an awaiter that is gone.
    QTimer stopWatch;
    stopWatch.setInterval(50ms);
    QObject::connect(&stopWatch, &QTimer::timeout, reply, [this, reply] {
      if (cancelled() && !reply->isFinished()) reply->abort();
    });
    stopWatch.start();
    // A reply that has already finished will not emit the signal again, so awaiting it without
    // this test would never resume.
    if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
    stopWatch.stop();
    std::optional<QByteArray> body;
    if (reply->error() == QNetworkReply::NoError && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
      body = reply->readAll();
    // Deleted later because this code may be running inside the reply's own `finished` signal.
    reply->deleteLater();
    co_return body;
  }

  // Supplies the address argument of request(): nullopt is what sends a home route through the
  // credentials.
  std::optional<QString> routeAddress(const Route& route) {
    if (route.kind == Route::usb) return route.address;
    return std::nullopt;
  }

  // Tries the candidates one after another and takes the first that answers with a JSON object
  // holding a text serial number. With credentials the serial must also end with the stored one,
  // so a different camera on the cable is passed over.
  QCoro::Task<std::optional<QString>> findUSB() {
    const QStringList candidates = driver.options_.usbCandidates ? driver.options_.usbCandidates()
                                                                 : usbCandidatesFrom(interfaceAddresses());
    for (const QString& candidate : candidates) {
      if (cancelled()) co_return std::nullopt;
      const auto body = co_await request(QStringLiteral("gopro/camera/info"), candidate, 1.5);
      if (!body) continue;
      const QJsonDocument doc = QJsonDocument::fromJson(*body);
      const QJsonValue serial = doc.object().value(QLatin1String("serial_number"));
      if (!doc.isObject() || !serial.isString()) continue;
      if (driver.creds_ && !serial.toString().endsWith(driver.creds_->serial)) continue;
      co_return candidate;
    }
    co_return std::nullopt;
  }

  // USB is preferred even when the camera is also on the home network. The home route needs
  // credentials, and its keep-alive request doubles as the test that the camera can be reached.
  QCoro::Task<Route> findRoute() {
    if (auto usb = co_await findUSB()) co_return Route{Route::usb, *usb};
    if (driver.creds_ && !cancelled() && co_await request(QStringLiteral("gopro/camera/keep_alive"), std::nullopt, 4))
      co_return Route{Route::home, {}};
    co_return Route{};
  }

  QCoro::Task<std::optional<QJsonObject>> readState(Route route) {
    const auto body = co_await request(QStringLiteral("gopro/camera/state"), routeAddress(route), 6);
    if (!body) co_return std::nullopt;
    const QJsonValue status = QJsonDocument::fromJson(*body).object().value(QLatin1String("status"));
    if (!status.isObject()) co_return std::nullopt;
    co_return status.toObject();
  }

  // True means the camera accepted the start request, not that pictures arrive; run() judges that
  // afterwards. The result of the stop sent just before is ignored, since there may be no stream
  // to end.
  QCoro::Task<bool> startStream(Route route) {
    const auto state = co_await readState(route);
    // Comparing an empty optional with 0 is false, so a state that could not be read skips the
    // preset request and its pause.
    if (state && wholeMember(*state, "55") == 0) {
      (void)co_await request(QStringLiteral("gopro/camera/presets/set_group?id=1000"), routeAddress(route), 4);
      co_await wait(1.5);
    }
    // The receiver is made once and kept over reconnects, so a port chosen by the kernel stays the
    // same for later starts.
    if (!driver.udp_) {
      auto udp = std::make_unique<UDPReceiver>(driver.udpPort_);
      GoProDriver* d = &driver;
      // Captures the driver and not the loop: the receiver is closed only after the thread and its
      // Loop have ended.
      udp->onData = [d](const QByteArray& datagram) { d->demux_.feed(datagram); };
      if (!udp->start()) {
        driver.report(*this, CameraInfo::Status::offline(), linkOf(route),
                      localized("UDP %lld portu kullanımda (eski prototip açık mı?)", static_cast<long long>(driver.udpPort_)));
        co_return false;
      }
      driver.udp_ = std::move(udp);
    }
    // Set on each start, because the receiver is reused while the route may have changed between
    // USB and home.
    if (route.kind == Route::usb) driver.udp_->address(route.address);
    else driver.udp_->address(driver.creds_ ? std::optional<QString>(driver.creds_->ip) : std::nullopt);
    (void)co_await request(QStringLiteral("gopro/camera/stream/stop"), routeAddress(route), 4);
    // The port the receiver holds, which a port of 0 leaves to the kernel.
    const auto started = co_await request(QStringLiteral("gopro/camera/stream/start?port=") + QString::number(driver.udp_->boundPort()),
                                          routeAddress(route), 4);
    co_return started.has_value();
  }

  // A failed read keeps the previous values. A successful one overwrites all the fields below, so
  // an entry missing from the reply does not leave an old reading behind.
  QCoro::Task<> pollState(Route route) {
    const auto state = co_await readState(route);
    if (!state) co_return;
    DriverReport& info = driver.info_;
    info.battery = wholeMember(*state, "70");
    info.charging = wholeMember(*state, "2") == 4;
    const std::optional<int> hot = wholeMember(*state, "6");
    info.overheating = hot && *hot != 0;
    // Heat is tested first, so a state that flags both hot and cold is reported as hot.
    if (info.overheating) {
      info.heat = CameraInfo::Heat::hot;
    } else {
      const std::optional<int> cold = wholeMember(*state, "85");
      info.heat = cold && *cold != 0 ? CameraInfo::Heat::cold : CameraInfo::Heat::normal;
    }
    // A missing entry counts as 0, which gives no note and lets the remaining time through.
    const int storage = wholeMember(*state, "33").value_or(0);
    info.storageNote.reset();
    if (storage == 1) info.storageNote = localized("SD dolu");
    if (storage == 2) info.storageNote = localized("SD yok");
    if (storage == 3) info.storageNote = localized("SD biçimlenmeli");
    const std::optional<int> seconds = wholeMember(*state, "35");
    // Whole minutes, rounded down: 3599 seconds give 59. Any storage state other than 0 hides the
    // figure.
    info.recordMinutes = storage == 0 && seconds ? std::optional<int>(*seconds / 60) : std::nullopt;
    if (driver.onReport) driver.onReport(info);
  }

  // The outer loop finds a route and starts the stream, the inner one watches it. Leaving the
  // inner loop searches again without a pause, while a failed search or start waits three seconds
  // first.
  QCoro::Task<> run() {
    while (!cancelled()) {
      const Route route = co_await findRoute();
      // A stop also makes the search return no route; without this test it would be reported as a
      // camera that is off.
      if (cancelled()) break;
      if (route.kind == Route::none) {
        driver.report(*this, CameraInfo::Status::offline(), CameraInfo::Link::none,
                      driver.creds_ ? localized("Kamera kapalı ya da ağda değil") : localized("USB-C ile tak (webcam modu)"));
        co_await wait(3);
        continue;
      }
      const CameraInfo::Link link = linkOf(route);
      driver.report(*this, CameraInfo::Status::connecting(), link, localized("Kamera bulundu, yayın başlıyor"));
      if (!co_await startStream(route)) {
        co_await wait(3);
        continue;
      }
      const double streamStart = MediaClock::now();
      int failures = 0;
      co_await wait(3);
      while (!cancelled()) {
        if (co_await request(QStringLiteral("gopro/camera/keep_alive"), routeAddress(route), 4)) {
          // The count is of failures in a row: two misses followed by a success start again from
          // zero.
          failures = 0;
        } else if (++failures >= 3) {
          driver.resetDecoder();
          break;
        }
        if (cancelled()) break;
        // On the home network each turn also looks for the cable, so plugging it in moves the
        // stream to USB.
        if (route.kind == Route::home && co_await findUSB()) break;
        const double now = MediaClock::now();
        if (picturesArriving(driver.lastFrame_.load(), now)) {
          const QString where = route.kind == Route::usb ? localized("USB (şarjda)") : localized("Ev ağı");
          driver.report(*this, CameraInfo::Status::live(), link,
                        where + QStringLiteral(" · ") + QString::number(driver.decoder_.size().height) + QLatin1Char('p'));
        } else if (now - streamStart > 8) {
          // The first eight seconds are a grace period for the stream to begin. streamStart is not
          // moved afterwards, so a later stall ends the stream on the first turn that sees it.
          driver.resetDecoder();
          break;
        }
        if (now - lastPoll > 15) {
          co_await pollState(route);
          lastPoll = MediaClock::now();
        }
        if (cancelled()) break;
        co_await wait(3);
      }
    }
  }
};

// decoder_ is built from id_ and options_, which works because the class declares both before it;
// members are initialised in declaration order.
GoProDriver::GoProDriver(QString id, std::optional<GoProCredentials> creds, uint16_t udpPort, Options options)
    : id_(std::move(id)), creds_(std::move(creds)), udpPort_(udpPort), options_(std::move(options)),
      decoder_(id_, FrameStore::handed(options_.store, "gopro")) {
  // An unreadable certificate leaves anchor_ empty; request() then keeps the default TLS settings
  // and ignores no errors.
  if (creds_) anchor_ = certificateFromPEM(creds_->certificate);
  demux_.onVideo = [this](const QByteArray& unit, std::optional<int64_t> pts, TSDemuxer::Codec codec) {
    decoder_.decode(unit, pts, codec);
  };
  decoder_.onFrame = [this] {
    const VideoDecoder::Size size = decoder_.size();
    stampPicture(lastFrame_, MediaClock::now(), QStringLiteral("[gopro] ilk kare çözüldü: "),
                 QString::number(size.width) + QStringLiteral("×") + QString::number(size.height) + QLatin1Char(' ') +
                     feedCodecName(decoder_.codec()));
  };
}

GoProDriver::~GoProDriver() { stop(); }

void GoProDriver::start() {
  if (thread_) return;
  thread_ = startDriverThread(QStringLiteral("driver.") + id_, [this] { return std::make_unique<Loop>(*this); });
}

// The flag must be set before the join, or the join would wait for a loop that never ends. The
// receiver goes last because the loop uses it. A second call finds no thread and returns.
void GoProDriver::stop() {
  if (!thread_) return;
  cancelled_ = true;
  joinDriverThread(thread_);
  if (udp_) udp_->stop();
  udp_.reset();
}

void GoProDriver::resetDecoder() {
  decoder_.reset();
  ++decoderResets_;
}

// Logs only when the detail text changes, so a live status repeated each turn gives one line,
// while onReport still gets every report. info_ has no lock and belongs to the driver's thread.
void GoProDriver::report(Loop&, const CameraInfo::Status& status, CameraInfo::Link link, const QString& detail) {
  if (detail != info_.detail)
    logLine(QStringLiteral("[gopro ") + (creds_ ? creds_->serial : QStringLiteral("usb")) + QStringLiteral("] ") +
            statusName(status) + QStringLiteral(" · ") + detail);
  info_.status = status;
  info_.link = link;
  info_.detail = detail;
  if (onReport) onReport(info_);
}

QStringList GoProDriver::usbCandidatesFrom(const QStringList& addresses) {
  QStringList candidates;
  for (const QString& address : addresses) {
    std::vector<int> parts;
    for (const QString& part : address.split(QLatin1Char('.'))) {
      bool ok = false;
      const int n = part.toInt(&ok);
      if (ok) parts.push_back(n);
    }
    if (parts.size() == 4 && parts[0] == 172 && parts[1] >= 20 && parts[1] <= 29 && parts[2] >= 100 && parts[2] <= 199)
      candidates.push_back(QStringLiteral("172.%1.%2.51").arg(parts[1]).arg(parts[2]));
  }
  return candidates;
}

QStringList GoProDriver::interfaceAddresses() {
  QStringList out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
    for (const QNetworkAddressEntry& entry : iface.addressEntries())
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) out.push_back(entry.ip().toString());
  return out;
}

std::optional<QSslCertificate> GoProDriver::certificateFromPEM(const QString& pem) {
  QByteArray body;
  for (const QString& line : pem.split(QLatin1Char('\n')))
    if (!line.startsWith(QLatin1String("-----"))) body += line.toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
  // Empty input decodes without an error, so it needs its own test beside the one for malformed
  // Base64.
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  QSslCertificate certificate(decoded.decoded, QSsl::Der);
  if (certificate.isNull()) return std::nullopt;
  return certificate;
}

}  // namespace pellavo
