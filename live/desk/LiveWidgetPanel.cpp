#include "live/desk/LiveWidgetPanel.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

namespace pellavo {

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

}  // namespace

bool markOnAllDesktops(QWidget* window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const uint32_t all = 0xFFFFFFFF;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
  // Appended, so the states Qt sets before mapping (above, for a window that stays on top) stay.
  const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
  xcb_change_property(c, XCB_PROP_MODE_APPEND, id, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
  xcb_flush(c);
  return true;
}

LiveWidgetPanel::LiveWidgetPanel(Defaults& defaults, QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), defaults_(defaults) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setMinimumSize(320, 260);
  resize(kWidth, kHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  content->setParent(this);
  column->addWidget(content);
  auto* grip = new QSizeGrip(this);
  grip->setFixedSize(14, 14);
  grip->setStyleSheet(QStringLiteral("background: transparent"));
  column->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
  column->setStretch(0, 1);
}

QRect LiveWidgetPanel::defaultFrame(const QRect& available) {
  const int height = std::max(0, std::min(kHeight, available.height() - 2 * kEdge));
  return {available.left() + kEdge, available.bottom() + 1 - kEdge - height, kWidth, height};
}

QRect LiveWidgetPanel::inside(const QRect& frame, const QRect& available) {
  const QSize size = frame.size().boundedTo(available.size());
  const int x = std::clamp(frame.x(), available.left(), available.right() + 1 - size.width());
  const int y = std::clamp(frame.y(), available.top(), available.bottom() + 1 - size.height());
  return {QPoint(x, y), size};
}

namespace {

// The default place and the other corners of `screen`: bottom left, bottom right, top right, top left.
std::array<QRect, 4> cornersOf(const QRect& screen) {
  const QRect home = LiveWidgetPanel::defaultFrame(screen);
  const int right = screen.right() + 1 - LiveWidgetPanel::kEdge - home.width(), top = screen.top() + LiveWidgetPanel::kEdge;
  return {home, QRect(QPoint(right, home.top()), home.size()), QRect(QPoint(right, top), home.size()),
          QRect(QPoint(home.left(), top), home.size())};
}

QRect railOf(const LiveWidgetPanel::Studio& studio) {
  return studio.rail.isNull() ? QRect(studio.window.left(), studio.window.top(), 1, studio.window.height()) : studio.rail;
}

// Where the main window leaves room: beside it on its screen, then that
// screen's corners, the farthest from its rail first (the rail's controls
// are what the host reaches for during a stream).
std::vector<QRect> placesAwayFrom(const LiveWidgetPanel::Studio& studio, const std::vector<QRect>& screens) {
  const QRect window = studio.window;
  const QRect rail = railOf(studio);
  QRect screen = screens.front();
  for (const QRect& s : screens)
    if (s.contains(window.center())) {
      screen = s;
      break;
    }
  const QRect home = LiveWidgetPanel::defaultFrame(screen);
  const int after = window.right() + 1 + LiveWidgetPanel::kEdge;
  const int before = window.left() - LiveWidgetPanel::kEdge - home.width();
  const bool railLeads = rail.center().x() <= window.center().x();
  std::vector<QRect> places;
  for (const int x : railLeads ? std::array{after, before} : std::array{before, after})
    if (const QRect beside(QPoint(x, home.top()), home.size()); screen.contains(beside)) places.push_back(beside);
  std::array<QRect, 4> corners = cornersOf(screen);
  const auto distance = [&rail](const QRect& r) {
    const QPoint d = r.center() - rail.center();
    return int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
  };
  std::stable_sort(corners.begin(), corners.end(), [&](const QRect& a, const QRect& b) { return distance(a) > distance(b); });
  for (const QRect& corner : corners)
    if (!corner.intersects(rail)) places.push_back(corner);
  return places;
}

// Places over the main window's screen a margin apart, the farthest from its
// rail first: where a main window that fills its screen leaves a stretch
// without controls (its picture, say), one of them lies there.
std::vector<QRect> placesOver(const LiveWidgetPanel::Studio& studio, const std::vector<QRect>& screens) {
  QRect screen = screens.front();
  for (const QRect& s : screens)
    if (s.contains(studio.window.center())) {
      screen = s;
      break;
    }
  const QSize size = LiveWidgetPanel::defaultFrame(screen).size();
  const int e = LiveWidgetPanel::kEdge;
  std::vector<QRect> places;
  for (int y = screen.top() + e; y + size.height() <= screen.bottom() + 1 - e; y += e)
    for (int x = screen.left() + e; x + size.width() <= screen.right() + 1 - e; x += e) places.push_back({QPoint(x, y), size});
  const QPoint rail = railOf(studio).center();
  const auto distance = [&rail](const QRect& r) {
    const QPoint d = r.center() - rail;
    return int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
  };
  std::stable_sort(places.begin(), places.end(), [&](const QRect& a, const QRect& b) { return distance(a) > distance(b); });
  return places;
}

}  // namespace

QRect LiveWidgetPanel::placeAway(const std::optional<QRect>& preferred, const std::vector<QRect>& screens,
                                 const std::vector<QRect>& captured, const std::optional<Studio>& studio) {
  const auto clear = [&captured](const QRect& frame) {
    return std::none_of(captured.begin(), captured.end(), [&frame](const QRect& area) { return area.intersects(frame); });
  };
  if (preferred && clear(*preferred)) return *preferred;
  std::vector<QRect> places;
  if (studio && !screens.empty()) places = placesAwayFrom(*studio, screens);
  for (const QRect& screen : screens) {
    const std::array<QRect, 4> corners = cornersOf(screen);
    places.insert(places.end(), corners.begin(), corners.end());
  }
  for (const QRect& area : captured)
    for (const QRect& screen : screens) {
      const QRect home = defaultFrame(screen);
      for (const int x : {area.left() - kEdge - home.width(), area.right() + 1 + kEdge})
        places.push_back(inside(QRect(QPoint(x, home.top()), home.size()), screen));
    }
  if (studio && !studio->controls.empty() && !screens.empty()) {
    const std::vector<QRect> over = placesOver(*studio, screens);
    places.insert(places.end(), over.begin(), over.end());
  }
  // Off the main window's rail where any such place is clear of the
  // captures, over as few of its controls as there is a place for.
  const QRect rail = studio ? railOf(*studio) : QRect();
  const auto covered = [&studio](const QRect& place) {
    if (!studio) return 0;
    return int(std::count_if(studio->controls.begin(), studio->controls.end(),
                             [&place](const QRect& control) { return control.intersects(place); }));
  };
  std::optional<QRect> best;
  int fewest = 0;
  for (const QRect& place : places) {
    if (!clear(place) || place.intersects(rail)) continue;
    const int n = covered(place);
    if (!best || n < fewest) {
      best = place;
      fewest = n;
    }
    if (fewest == 0) break;
  }
  if (best) return *best;
  for (const QRect& place : places)
    if (clear(place)) return place;
  if (preferred) return *preferred;
  return screens.empty() ? QRect(0, 0, kWidth, kHeight) : defaultFrame(screens.front());
}

std::vector<QRect> LiveWidgetPanel::controlsOf(const QWidget& window) {
  std::vector<QRect> controls;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window || w->width() <= 0 || w->height() <= 0) continue;
    // A scroll area takes the focus to scroll what it holds; only the lists
    // and text fields among them are controls themselves.
    const bool scrolls = qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QAbstractItemView*>(w) &&
                         !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w);
    // A control the keyboard reaches, or one drawn by the studio itself that
    // shows the pointing hand over it; buttons and tab bars whatever their focus.
    const bool pressed = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QTabBar*>(w) ||
                         (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
    if (!pressed && (scrolls || w->focusPolicy() == Qt::NoFocus)) continue;
    controls.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  return controls;
}

std::optional<QRect> LiveWidgetPanel::storedFrame(const Defaults& defaults) {
  const auto o = findSetting(defaults, keys::liveWidget);
  if (!o) return std::nullopt;
  const QRect r(o->value(QLatin1String("x")).toInt(), o->value(QLatin1String("y")).toInt(),
                o->value(QLatin1String("width")).toInt(), o->value(QLatin1String("height")).toInt());
  if (r.width() < 320 || r.height() < 260) return std::nullopt;
  return r;
}

void LiveWidgetPanel::present(const std::vector<QRect>& captured, const std::optional<Studio>& studio) {
  // Its last place: where it was, or a frame kept from an earlier run.
  std::optional<QRect> last = placed_ ? std::optional<QRect>(geometry()) : std::nullopt;
  if (!placed_)
    if (const auto stored = storedFrame(defaults_)) {
      // A screen that went away or shrank since must not leave the window outside.
      QScreen* screen = QGuiApplication::screenAt(stored->center());
      if (!screen) screen = QGuiApplication::primaryScreen();
      last = screen ? inside(*stored, screen->availableGeometry()) : *stored;
    }
  std::vector<QRect> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(primary->availableGeometry());
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens.push_back(screen->availableGeometry());
  if (!screens.empty() || last) {
    const QRect frame = placeAway(last, screens, captured, studio);
    if (frame != geometry()) setGeometry(frame);
  }
  placed_ = true;
  if (!isVisible()) {
    (void)winId();
    markOnAllDesktops(this);
  }
  show();
  raise();
}

void LiveWidgetPanel::saveFrame() {
  if (!placed_ || !isVisible()) return;
  const QRect r = geometry();
  (void)writeSetting(defaults_, keys::liveWidget, QJsonObject{{QStringLiteral("x"), r.x()},
                                             {QStringLiteral("y"), r.y()},
                                             {QStringLiteral("width"), r.width()},
                                             {QStringLiteral("height"), r.height()}});
}

void LiveWidgetPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // The heads-up fill: the window colour, a little translucent; no blur.
  look::fillRounded(p, rect(), 12, Palette::window.in(a, kFillOpacity));
  look::strokeInside(p, rect(), 12, Palette::primary(a, 0.12), 1);
}

void LiveWidgetPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The window system moves it where it can; otherwise the panel follows the pointer.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void LiveWidgetPanel::mouseMoveEvent(QMouseEvent* event) {
  if (dragFrom_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *dragFrom_);
}

void LiveWidgetPanel::mouseReleaseEvent(QMouseEvent*) { dragFrom_.reset(); }

void LiveWidgetPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  saveFrame();
}

void LiveWidgetPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  saveFrame();
}

void LiveWidgetPanel::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit closedByUser();
}

}  // namespace pellavo
