/*
 * Turns a guest's state into a tile: picture, name plate, chip, hand, badges and borders.
 * guestTileLook() gathers the state into one value, and the overlay asks for it anew at each
 * paint, so signals only have to trigger a repaint and renew the accessible name. The picture
 * takes another path: a hidden FrameView receives it and the overlay polls that view on a timer
 * while shown. tileRect() and unreadBadge() hold the geometry shared by painting, tooltips and
 * clicks, so that what is drawn and what reacts stay in step.
 */
#include "guests/views/GuestFrame.h"

#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestChatView.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/monitor/FrameView.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

namespace pellavo {

namespace {

// The unread count, bottom right inside the tile: a speech bubble and the number.
struct UnreadBadge {
  QString text;
  QRectF box;
};
// The box is in the tile's own coordinates, its width 6 + symbol + 3 + digits + 7, with a symbol
// of 12.5 when big and 10.625 when small. Painting, the room for the name, the tooltip and the
// click take the box from here. With nothing unread it is empty and contains no point.
UnreadBadge unreadBadge(const QRectF& tile, bool big, int unread) {
  if (unread <= 0) return {};
  const QString text = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
  const double h = big ? 22 : 18, margin = big ? 7 : 4;
  const double symbolW = (big ? 10 : 8.5) * 1.25;
  const double w = 6 + symbolW + 3 + gfx::digitTextWidth(gfx::uiFont(big ? 11 : 10, gfx::UiWeight::bold), text) + 7;
  return {text, QRectF(tile.right() - margin - w, tile.bottom() - margin - h, w, h)};
}

}  // namespace

// A live guest gets a chip whatever onAir() says, one backstage only while on air. A countdown
// gets none, as its number is painted over the whole tile.
std::optional<GuestChip> guestChip(const Guest& g, const GuestCenter& gc) {
  if (g.link() != Guest::Link::connected) return std::nullopt;
  switch (g.stage().kind) {
    case GuestStage::Kind::live:
      return GuestChip{localized("YAYINDA"), std::nullopt, Palette::live(), Qt::white};
    case GuestStage::Kind::countdown:
      return std::nullopt;
    case GuestStage::Kind::backstage:
      break;
  }
  if (!gc.staging().onAir()) return std::nullopt;
  // The long text may not fit beside the hand and the link badge, so a short one goes with it. The
  // invalid background tells the overlay to use its own green.
  if (g.talk())
    return GuestChip{localized("SENİNLE KONUŞUYOR"), localized("KONUŞUYOR"), QColor(), Qt::black};
  return GuestChip{localized("KULİSTE"), std::nullopt, QColor(0, 0, 0, 153), Qt::white};
}

QString guestStatusText(const Guest& g, const GuestCenter& gc) {
  // The link comes before the stage: a guest who is live but whose link is lost reads as
  // reconnecting.
  switch (g.link()) {
    case Guest::Link::unstable:
    case Guest::Link::lost:
      return localized("Yeniden bağlanıyor…");
    case Guest::Link::connecting:
      return localized("Bağlanıyor…");
    case Guest::Link::connected:
      break;
  }
  switch (g.stage().kind) {
    case GuestStage::Kind::countdown:
      return localized("Yayına alınıyor");
    case GuestStage::Kind::live:
      return localized("Yayında");
    case GuestStage::Kind::backstage:
      break;
  }
  if (g.talk() && gc.staging().onAir()) return localized("Kuliste, seninle konuşuyor");
  return localized("Kuliste");
}

GuestTileLook guestTileLook(const Guest& g, const GuestCenter& gc, bool chip) {
  GuestTileLook look;
  look.linkVeil = g.link() == Guest::Link::connecting;
  if (g.stage().kind == GuestStage::Kind::countdown) look.countdown = g.stage().seconds;
  // The host's mute takes precedence: if the guest's microphone is off as well, the mark is still
  // hostMuted.
  if (g.muted()) look.mic = GuestTileLook::Mic::hostMuted;
  else if (!g.micOn) look.mic = GuestTileLook::Mic::guestOff;
  if (chip) look.chip = guestChip(g, gc);
  look.hand = g.hand;
  const Guest::Quality quality = g.quality();
  // While connecting, the veil stands for the link and no badge is added. Quality decides whether
  // there is a badge and what colour it has; the link decides only which symbol it shows.
  if (quality != Guest::Quality::good && g.link() != Guest::Link::connecting) {
    look.badge = g.link() == Guest::Link::lost ? GuestTileLook::Badge::lost : GuestTileLook::Badge::weak;
    look.badgePoor = quality == Guest::Quality::poor;
  }
  const bool live = g.stage().kind == GuestStage::Kind::live;
  look.liveBorder = live;
  // Being the speaker is not enough: the guest also has to be live, and either highlighting is on
  // or the stage uses the speaker layout.
  look.speakerRing = live && gc.staging().stageSpeaker() == g.slot &&
                     (gc.highlightSpeaker() || gc.staging().stageLayout() == GuestLayout::speaker);
  look.unread = g.unread();
  return look;
}

// Everything over the picture, painted in one pass above the FrameView.
class GuestFrame::Overlay : public QWidget {
 public:
  Overlay(GuestFrame* frame) : QWidget(frame), frame_(frame) {
    // Clicks and tooltips go through to GuestFrame, which does the hit testing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The newest preview on the display's rate while shown, as a monitor reads it.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, &Overlay::poll);
  }
  void poll() {
    PixelBufferRef now = frame_->picture_->currentFrame();
    const uint64_t serial = now ? now->serial() : 0;
    // Serials alone are not enough, because hideEvent() drops the frame but keeps its serial. If
    // the same frame is still current when the tile is shown again, only the second test sees that
    // a repaint is due.
    if (serial == shownSerial_ && static_cast<bool>(now) == static_cast<bool>(shown_)) return;
    shown_ = std::move(now);
    shownSerial_ = serial;
    update();
  }
  bool showsPicture() const { return static_cast<bool>(shown_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    Guest* g = frame_->guest();
    if (!g) return;
    const GuestTileLook look = frame_->look();
    const bool big = frame_->big_;
    auto size = [big](double a, double b) { return big ? a : b; };
    const QRectF tile = QRectF(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = size(10, 8);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    p.setClipPath(shape);
    p.fillPath(shape, Qt::black);
    // The QImage only points into the frame's memory, which shown_ keeps alive while it is drawn.
    // A frame in another format leaves the black ground.
    if (shown_ && shown_->format() == PixelFormat::bgra) {
      // Scaled to fill, the overflow cut off, inside the tile's rounded shape.
      const QImage picture(shown_->plane(0), shown_->width(), shown_->height(), shown_->bytesPerRow(0),
                           QImage::Format_ARGB32_Premultiplied);
      // Inside this block the name hides the size lambda. A picture of 640 x 480 on a 320 x 180
      // tile becomes 320 x 240, starts at -30 and loses 30 pixels each at the top and the bottom.
      const QSizeF size = QSizeF(picture.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2, size.width(),
                         size.height()),
                  picture);
    }

    if (look.linkVeil) {
      p.fillRect(tile, QColor(0, 0, 0, 140));
      const double s = size(22, 16);
      const QRectF spin(tile.center().x() - s / 2, tile.center().y() - s / 2, s, s);
      p.setPen(QPen(QColor(255, 255, 255, 60), 2.2));
      p.drawEllipse(spin);
      p.setPen(QPen(QColor(255, 255, 255, 220), 2.2, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arcs in sixteenths of a degree, and negative is clockwise: this is 100 degrees
      // from twelve o'clock.
      p.drawArc(spin, 90 * 16, -100 * 16);
    }
    if (look.countdown) {
      p.fillRect(tile, QColor(0, 0, 0, 115));
      p.setFont(gfx::uiFont(size(54, 30), gfx::UiWeight::bold));
      p.setPen(Qt::white);
      p.drawText(tile, Qt::AlignCenter, QString::number(*look.countdown));
    }

    // Name plate, bottom left.
    const double plateH = size(22, 18);
    const double margin = size(7, 4);
    const QFont nameFont = gfx::uiFont(size(12, 10.5), gfx::UiWeight::semibold);
    const double micW = look.mic != GuestTileLook::Mic::none ? size(10, 8.5) * 1.25 + 4 : 0;
    const UnreadBadge unread = unreadBadge(tile, big, look.unread);
    const QFontMetricsF nameMetrics(nameFont);
    // What the margins, the plate's padding, the mic and the unread badge leave. A big tile 320
    // wide with a mic and nothing unread gives 320 - 14 - 12 - 16.5 = 277.5; the floor of 0 keeps
    // a tiny tile from a negative width.
    const double maxName =
        std::max(0.0, tile.width() - 2 * margin - 12 - micW - (unread.box.isEmpty() ? 0 : unread.box.width() + 4));
    const QString name = nameMetrics.elidedText(g->name(), Qt::ElideRight, maxName);
    const QRectF plate(margin, tile.height() - margin - plateH, 12 + micW + nameMetrics.horizontalAdvance(name), plateH);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 153));
    p.drawRoundedRect(plate, 5, 5);
    double x = plate.left() + 6;
    if (look.mic != GuestTileLook::Mic::none) {
      const double s = size(10, 8.5) * 1.25;
      gfx::drawSymbol(p, QRectF(x, plate.center().y() - s / 2, s, s), gfx::symbol("mic.slash.fill"),
                      look.mic == GuestTileLook::Mic::hostMuted ? Palette::live() : QColor(Qt::white), gfx::UiWeight::bold);
      x += s + 4;
    }
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(x, plate.top(), plate.right() - x, plate.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (!unread.box.isEmpty()) {
      // White on the picture, as a count of things waiting reads anywhere.
      const QRectF& b = unread.box;
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawRoundedRect(b, b.height() / 2, b.height() / 2);
      // The symbol size and the paddings 6, 3 and 7 repeat those in unreadBadge(); change them
      // together, or the number no longer fits its box.
      const double s = size(10, 8.5) * 1.25;
      gfx::drawSymbol(p, QRectF(b.left() + 6, b.center().y() - s / 2, s, s), gfx::symbol("bubble.left.fill"),
                      Qt::black, gfx::UiWeight::semibold);
      p.setFont(gfx::uiFont(size(11, 10), gfx::UiWeight::bold));
      p.setPen(Qt::black);
      gfx::drawDigitText(p, QRectF(b.left() + 6 + s + 3, b.top(), b.width() - 6 - s - 3 - 7, b.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, unread.text);
    }

    // Chip and hand, top left.
    const double top = size(7, 5);
    x = top;
    if (look.chip) {
      QFont chipFont = gfx::uiFont(size(9.5, 8.5), gfx::UiWeight::bold);
      chipFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
      const QFontMetricsF m(chipFont);
      // Hand and link badge get their space first. With both, a big tile 320 wide leaves 320 - 14
      // - 24 - 28 = 254; if the long text and its 10 of padding need more, the short one is taken
      // where there is one.
      const double room = tile.width() - 2 * top - (look.hand ? size(20, 17) + 4 : 0) -
                          (look.badge != GuestTileLook::Badge::none ? size(24, 20) + 4 : 0);
      QString label = look.chip->longLabel;
      if (m.horizontalAdvance(label) + 10 > room && look.chip->shortLabel) label = *look.chip->shortLabel;
      const double h = size(18, 15);
      const QRectF chipBox(x, top, m.horizontalAdvance(label) + 10, h);
      QColor ground = look.chip->background.isValid() ? look.chip->background : guestlook::green(this);
      p.setPen(Qt::NoPen);
      p.setBrush(ground);
      p.drawRoundedRect(chipBox, 4, 4);
      p.setFont(chipFont);
      p.setPen(look.chip->text);
      p.drawText(chipBox, Qt::AlignCenter, label);
      x = chipBox.right() + 4;
    }
    if (look.hand) {
      const double d = size(20, 17);
      // Beside a chip the circle, 2 pixels taller, is centred on it and so starts 1 pixel higher;
      // alone it starts at the top margin.
      const QRectF circle(x, top + (size(18, 15) - d) / 2 + (look.chip ? 0 : (d - size(18, 15)) / 2), d, d);
      p.setPen(Qt::NoPen);
      p.setBrush(guestlook::yellow(this));
      p.drawEllipse(circle);
      const double s = size(11, 9.5) * 1.1;
      gfx::drawSymbol(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s),
                      gfx::symbol("hand.raised.fill"), Qt::black, gfx::UiWeight::semibold);
    }
    // Link badge, top right.
    if (look.badge != GuestTileLook::Badge::none) {
      const double d = size(24, 20);
      const double m = size(7, 4);
      const QRectF circle(tile.right() - m - d, m, d, d);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 153));
      p.drawEllipse(circle);
      const double s = size(12, 10) * 1.2;
      gfx::drawSymbol(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s),
                      look.badge == GuestTileLook::Badge::lost ? gfx::symbol("wifi.slash")
                                                                : gfx::symbol("wifi.exclamationmark"),
                      look.badgePoor ? guestlook::yellow(this) : QColor(Qt::white), gfx::UiWeight::semibold);
    }

    // The borders run unclipped and are inset by half their pen, so that the stroke ends at the
    // tile's edge: 1 for the pen of 2, 0.5 for the pen of 1.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    if (look.liveBorder) {
      p.setPen(QPen(Palette::live(), 2));
      p.drawRoundedRect(tile.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    } else {
      p.setPen(QPen(Palette::primary(appearanceOf(this), 0.1 / 0.85), 1));
      p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    // Centred 2.75 inside the edge with a pen of 1.5, the ring covers 2 to 3.5 and so starts where
    // the live border ends.
    if (look.speakerRing) {
      const double r = size(8, 6);
      p.setPen(QPen(Qt::white, 1.5));
      p.drawRoundedRect(tile.adjusted(2.75, 2.75, -2.75, -2.75), r, r);
    }
  }

 protected:
  void showEvent(QShowEvent*) override {
    timer_.start();
    poll();
  }
  void hideEvent(QHideEvent*) override {
    timer_.stop();
    shown_.reset();
  }

 private:
  GuestFrame* frame_;
  QTimer timer_;
  PixelBufferRef shown_;
  uint64_t shownSerial_ = 0;
};

GuestFrame::GuestFrame(Guest& g, GuestCenter& gc, bool big, bool chip, QWidget* parent)
    : QWidget(parent), g_(&g), gc_(gc), big_(big), chip_(chip) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  picture_ = new FrameView(this, gc.frames());
  picture_->setSourceID(QStringLiteral("guestpv:") + QString::number(g.slot));
  picture_->setKeepsLast(false);
  // Only read: the tile paints the picture itself, inside its rounded corners.
  picture_->hide();
  overlay_ = new Overlay(this);
  auto redraw = [this] {
    overlay_->update();
    refreshHelp();
  };
  for (auto signal : {&Guest::nameChanged, &Guest::linkChanged, &Guest::stageChanged, &Guest::mutedChanged,
                      &Guest::talkChanged, &Guest::statsChanged, &Guest::pageChanged, &Guest::unreadChanged})
    connect(&g, signal, this, redraw);
  for (auto signal : {&GuestCenter::settingsChanged, &GuestCenter::guestsChanged, &GuestCenter::featuredChanged})
    connect(&gc, signal, this, redraw);
  for (auto signal : {&GuestStaging::stageSpeakerChanged, &GuestStaging::demoOnAirChanged})
    connect(&gc.staging(), signal, this, redraw);
  refreshHelp();
}

GuestTileLook GuestFrame::look() const { return g_ ? guestTileLook(*g_, gc_, chip_) : GuestTileLook{}; }

QSize GuestFrame::sizeHint() const { return {big_ ? 320 : 240, big_ ? 180 : 135}; }

QRectF GuestFrame::tileRect() const {
  // 16:9, fitted into the space given.
  const double w = std::min<double>(width(), height() * 16.0 / 9.0);
  const double h = w * 9.0 / 16.0;
  return {(width() - w) / 2, (height() - h) / 2, w, h};
}

QRectF GuestFrame::unreadRect() const {
  if (!g_) return {};
  const QRectF tile = tileRect();
  // Computed for a tile at 0, 0, as the overlay paints it, then moved to where the tile lies in
  // this widget.
  return unreadBadge(QRectF(QPointF(0, 0), tile.size()), big_, g_->unread()).box.translated(tile.topLeft());
}

void GuestFrame::resizeEvent(QResizeEvent*) {
  const QRect box = tileRect().toAlignedRect();
  overlay_->setGeometry(box);
}

void GuestFrame::refreshHelp() {
  if (!g_) return;
  setAccessibleName(localized("%@, %@", g_->name(), guestStatusText(*g_, gc_)));
}

bool GuestFrame::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && g_) {
    auto* help = static_cast<QHelpEvent*>(event);
    const GuestTileLook l = look();
    // The same numbers as for the link badge in Overlay::paintEvent; they have to change together,
    // or the tip appears beside the badge.
    const double d = big_ ? 24 : 20, m = big_ ? 7 : 4;
    const QRectF badge(tileRect().right() - m - d, tileRect().top() + m, d, d);
    // The first match wins: link badge, unread count, then hand. With no match an earlier tip is
    // hidden, and the event ends here either way.
    if (l.badge != GuestTileLook::Badge::none && badge.contains(help->pos())) {
      QToolTip::showText(help->globalPos(), l.badge == GuestTileLook::Badge::lost
                                                ? localized("Bağlantı koptu, yeniden bağlanıyor")
                                                : localized("Bağlantı zayıf"),
                         this);
    } else if (unreadRect().contains(help->pos())) {
      QToolTip::showText(help->globalPos(), l.unread == 1 ? localized("Okunmamış bir özel mesaj")
                                                          : localized("%lld okunmamış özel mesaj",
                                                                      static_cast<long long>(l.unread)),
                         this);
    } else if (l.hand && QRectF(tileRect().topLeft(), QSizeF(80, 28)).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), localized("El kaldırdı"), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void GuestFrame::mousePressEvent(QMouseEvent* event) {
  // With nothing unread the rectangle is empty, so the click goes on to the base class.
  if (g_ && event->button() == Qt::LeftButton && unreadRect().contains(event->position())) {
    openGuestChat(this, *g_, gc_);
    return;
  }
  QWidget::mousePressEvent(event);
}

void GuestFrame::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's entries come from fill_; without it, or if it adds none, no menu opens.
  if (!fill_) return;
  QMenu menu(this);
  fill_(menu);
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}

}  // namespace pellavo
