/*
 * Asks the desktop portal for a colour over D-Bus, or lets the user click a still picture of the
 * screen. makeColorSampler chooses by platform name. In PortalSampler, a start subscribes to the
 * request's Response signal, then makes the call; a failed call or an unconnected bus leads to
 * fallBack. Its endings meet in finish, which empties picked_ and posts the answer through
 * deliver, so the caller is not called back from inside start and a second ending does nothing.
 */
#include "studio/widgets/color/ColorSampler.h"

#include "support/LogLine.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellavo {

namespace {

// Hands the answer over on a later turn of the main loop, whatever called us.
void deliver(QObject* owner, const ColorSampler::Picked& picked, std::optional<RGBA> color) {
  // The owner is the timer's context object: if it is destroyed before the timer fires, the
  // callback is dropped. The lambda copies both values because deliver has returned by the time it
  // runs.
  QTimer::singleShot(0, owner, [picked, color] {
    if (picked) picked(color);
  });
}

// Offscreen and other platforms: no screen to take a colour from.
class NoSampler final : public ColorSampler {
 public:
  void start(Picked picked) override { deliver(this, picked, std::nullopt); }
};

// A full-screen picture of the screen as it was; a click takes that pixel, Escape cancels.
class GrabWindow final : public QWidget {
 public:
  GrabWindow(QScreen* screen, QPixmap shot, ColorSampler::Picked picked)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        shot_(std::move(shot)), picked_(std::move(picked)) {
    // The window has no parent and nobody keeps its pointer, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setGeometry(screen->geometry());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(rect(), shot_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Mouse positions are in logical units while the image is in device pixels. With a ratio of 2,
    // a click at (100, 50) reads pixel (200, 100). A point outside the picture leaves the colour
    // empty, which counts as a cancel.
    const QImage image = shot_.toImage();
    const double ratio = shot_.devicePixelRatio();
    const QPoint at(int(e->position().x() * ratio), int(e->position().y() * ratio));
    std::optional<RGBA> color;
    if (image.rect().contains(at)) {
      const QColor c = image.pixelColor(at).toRgb();
      color = RGBA{c.redF(), c.greenF(), c.blueF(), 1};
    }
    finish(color);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) finish(std::nullopt);
  }
  // Closing the window by other means, such as the window manager, is a cancel. The close() inside
  // finish also arrives here, but picked_ is empty by then and the nested call returns at once.
  void closeEvent(QCloseEvent*) override { finish(std::nullopt); }

 private:
  // Answers at most once. The callback is moved to a local and the member is reset before close(),
  // because close() re-enters finish through closeEvent, and a moved-from std::function is not
  // guaranteed to be empty.
  void finish(std::optional<RGBA> color) {
    if (!picked_) return;
    auto picked = std::move(picked_);
    picked_ = {};
    close();
    picked(color);
  }

  QPixmap shot_;
  ColorSampler::Picked picked_;
};

// Takes the picture before the window exists, so the window cannot appear in its own shot. With no
// screen or an empty grab the answer is none.
void grabFromScreen(QObject* owner, const ColorSampler::Picked& picked) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return deliver(owner, picked, std::nullopt);
  QPixmap shot = screen->grabWindow(0);
  if (shot.isNull()) return deliver(owner, picked, std::nullopt);
  // The window can outlive the sampler, hence the QPointer: a click made after the owner is gone
  // is ignored instead of reaching a callback that may point into it.
  auto* window = new GrabWindow(screen, std::move(shot), [owner = QPointer<QObject>(owner), picked](auto color) {
    if (owner) deliver(owner, picked, color);
  });
  window->show();
  window->activateWindow();
}

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

class PortalSampler final : public ColorSampler {
  Q_OBJECT

 public:
  explicit PortalSampler(QDBusConnection bus) : bus_(std::move(bus)) {}

  void start(Picked picked) override {
    picked_ = std::move(picked);
    if (!bus_.isConnected()) return fallBack();
    // The request's path is known before the call, so its answer cannot slip past us.
    const QString token = QStringLiteral("pellavo%1").arg(QRandomGenerator::global()->generate());
    // The request path uses the bus name without its colon and with dots as underscores: ":1.42"
    // becomes "1_42", giving ".../request/1_42/pellavo<number>".
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request_ = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    bus_.connect(kPortal, request_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("PickColor"));
    // The handle_token must be the same token that ends the subscribed path, or the Response would
    // be sent on a path nobody listens to.
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    // The 5000 ms limit covers only the reply to the call, not the time the user takes to choose.
    // A successful reply needs no handling, since the colour comes later through onResponse.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (w->isError()) {
        logLine(QStringLiteral("[renk] masaüstü renk seçicisi yok: ") + w->error().name());
        // Unsubscribing first keeps a late Response from ending the pick while the fallback window
        // is open.
        disconnectRequest();
        fallBack();
      }
    });
  }

 private slots:
  // Response code 0 means success; other codes leave the colour empty. A missing "color" entry
  // yields an invalid QVariant, which portalColor also turns into none.
  void onResponse(uint response, const QVariantMap& results) {
    disconnectRequest();
    std::optional<RGBA> color;
    if (response == 0) color = portalColor(results.value(QStringLiteral("color")));
    finish(color);
  }

 private:
  void disconnectRequest() {
    if (request_.isEmpty()) return;
    bus_.disconnect(kPortal, request_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                    this, SLOT(onResponse(uint, QVariantMap)));
    request_.clear();
  }
  void fallBack() {
    if (QGuiApplication::platformName() == u"xcb")
      grabFromScreen(this, [this](std::optional<RGBA> c) { finish(c); });
    else
      finish(std::nullopt);
  }
  void finish(std::optional<RGBA> color) {
    if (!picked_) return;
    deliver(this, std::exchange(picked_, {}), color);
  }

  QDBusConnection bus_;
  QString request_;
  Picked picked_;
};

}  // namespace

// Accepts a still-encoded D-Bus structure or a list of exactly three numbers. The finite test must
// come before the clamp, which would turn an infinity into 0 or 1 and let NaN through. For example
// (1.5, -1, 0) becomes (1, 0, 0).
std::optional<RGBA> portalColor(const QVariant& value) {
  double c[3] = {0, 0, 0};
  if (value.userType() == qMetaTypeId<QDBusArgument>()) {
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType) return std::nullopt;
    arg.beginStructure();
    for (double& v : c) {
      if (arg.atEnd()) return std::nullopt;
      arg >> v;
    }
    arg.endStructure();
  } else if (value.canConvert<QVariantList>()) {
    const QVariantList list = value.toList();
    if (list.size() != 3) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
      bool ok = false;
      c[i] = list[i].toDouble(&ok);
      if (!ok) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  for (double& v : c)
    if (!std::isfinite(v)) return std::nullopt;
  return RGBA{std::clamp(c[0], 0.0, 1.0), std::clamp(c[1], 0.0, 1.0), std::clamp(c[2], 0.0, 1.0), 1};
}

std::unique_ptr<ColorSampler> makePortalColorSampler(QDBusConnection bus) {
  return std::make_unique<PortalSampler>(std::move(bus));
}

std::unique_ptr<ColorSampler> makeColorSampler() {
  const QString platform = QGuiApplication::platformName();
  if (platform == u"xcb" || platform.startsWith(u"wayland"))
    return makePortalColorSampler(QDBusConnection::sessionBus());
  return std::make_unique<NoSampler>();
}

}  // namespace pellavo

#include "ColorSampler.moc"
