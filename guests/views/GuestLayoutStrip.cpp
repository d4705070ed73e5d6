/*
 * Shows the layout choices as a row of small drawn buttons. layoutChoices() decides which are
 * offered, rebuild() makes one button for each, and paintLayoutGlyph() draws each miniature from
 * the same placeGuests() geometry the layouts are described with. The strip keeps no selection of
 * its own: a click hands the value to the guest centre, whose signals bring rebuild() back, and
 * the buttons read the chosen layout when they paint.
 */
#include "guests/views/GuestLayoutStrip.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QImage>
#include <QPainterPath>
#include <QTimer>

namespace pellavo {

void paintLayoutGlyph(QPainter& p, const QRectF& box, GuestLayout layout, int guests, const QColor& color) {
  // Fits the 1920 × 1080 stage into the box at 82 percent and centres it. A 32 × 18 box gives a
  // drawing of 26.24 × 14.76, set in by 2.88 and 1.62.
  const double s = std::min(box.width() / 1920, box.height() / 1080) * 0.82;
  const double ox = box.left() + (box.width() - 1920 * s) / 2, oy = box.top() + (box.height() - 1080 * s) / 2;
  int count = 2;
  if (layout == GuestLayout::side || layout == GuestLayout::solo) count = 1;
  else if (layout == GuestLayout::grid) count = guests < 4 ? 3 : guests;
  const GuestPlaced placed = placeGuests(layout, count, true, layout == GuestLayout::screen);
  // A layer of its own, so the speaker sign cuts the drawing and nothing beneath it.
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // At least one pixel each way, because a painter cannot start on an empty image. The size is in
  // device pixels, so the miniature stays sharp on a scaled screen.
  QImage layerImage((box.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  layerImage.setDevicePixelRatio(dpr);
  layerImage.fill(Qt::transparent);
  QPainter layer(&layerImage);
  layer.translate(-box.topLeft());
  layer.setRenderHint(QPainter::Antialiasing);
  layer.setPen(Qt::NoPen);
  auto fill = [&](const QRectF& r, double opacity) {
    // The inset of 0.6 on each side leaves a gap of 1.2 between areas that touch on the stage.
    const QRectF box2 = QRectF(ox + r.x() * s, oy + r.y() * s, r.width() * s, r.height() * s).adjusted(0.6, 0.6, -0.6, -0.6);
    layer.setBrush(withOpacity(color, opacity));
    layer.drawRoundedRect(box2, 1.6, 1.6);
  };
  if (placed.screen) fill(*placed.screen, 0.95);
  if (placed.host)
    fill(*placed.host, layout == GuestLayout::hostBig || layout == GuestLayout::speaker ? 0.95 : 0.45);
  bool first = true;
  for (const auto& g : placed.guests) {
    if (!g) continue;
    // The strong tone marks who dominates: the first guest placed, except where the screen or the
    // host has that part.
    fill(*g, first && layout != GuestLayout::screen && layout != GuestLayout::hostBig ? 0.95 : 0.6);
    first = false;
  }
  if (layout == GuestLayout::speaker) {
    const double u = 0.11 * 1080 * s;
    const double cx = ox + 1920 * s / 2, cy = oy + 1080 * s / 2;
    // From here on painting erases: only the alpha of the brush counts, so it must be opaque, and
    // its colour is never seen.
    layer.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    layer.setBrush(Qt::black);
    // Left edge and height in units of u. With a width of 0.7 the bars span -1.6 to 1.6 around the
    // centre, with gaps of 0.55.
    const std::pair<double, double> bars[] = {{-1.6, 0.9}, {-0.35, 2}, {0.9, 1.4}};
    for (const auto& [left, height] : bars)
      layer.drawRoundedRect(QRectF(cx + left * u, cy - height * u / 2, 0.7 * u, height * u), 0.35 * u, 0.35 * u);
  }
  layer.end();
  p.drawImage(box.topLeft(), layerImage);
}

QList<std::optional<GuestLayout>> layoutChoices(const GuestCenter& gc) {
  QList<std::optional<GuestLayout>> list{std::nullopt};
  for (GuestLayout layout : kGuestLayouts) {
    // A chosen screen layout stays on offer after the screen has left, or the strip would show no
    // selection at all.
    if (layout == GuestLayout::screen && !gc.staging().screenGuest() && gc.layout() != GuestLayout::screen) continue;
    list.append(layout);
  }
  return list;
}

namespace {

class LayoutButton : public PressButton {
 public:
  LayoutButton(GuestCenter& gc, std::optional<GuestLayout> value, double height, QWidget* parent)
      : PressButton(0.95, parent), gc_(gc), value_(value) {
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString help = value ? guestLayoutTitle(*value) : localized("Kendiliğinden: konuk sayısına göre");
    setToolTip(help);
    setAccessibleName(value ? help : localized("Kendiliğinden"));
    connect(this, &QAbstractButton::clicked, this, [this] { gc_.setLayout(value_); });
  }
  QSize sizeHint() const override { return {28, height()}; }
  QSize minimumSizeHint() const override { return {16, height()}; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    // Read at each painting, so a repaint is enough to move the selection. An empty value equals
    // the automatic choice.
    const bool selected = gc_.layout() == value_;
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? guestlook::contrastFill(this) : guestlook::primary(this, 0.06));
    p.drawRoundedRect(box, 7, 7);
    const QColor ink = selected ? guestlook::contrastInk(this) : guestlook::primary(this);
    if (!value_) {
      p.setFont(gfx::uiFont(10, gfx::UiWeight::semibold));
      p.setPen(ink);
      p.drawText(box, Qt::AlignCenter, localized("Oto"));
      return;
    }
    const double h = box.height() - 8;
    // A 16:9 box centred in the button with 4 above and below: a height of 26 leaves 18, so the
    // glyph is 32 wide and starts 16 left of the centre.
    const QRectF glyph(box.center().x() - h * 16 / 18, box.top() + 4, h * 16 / 9, h);
    paintLayoutGlyph(p, glyph, *value_, std::max<int>(1, static_cast<int>(gc_.staging().liveGuests().size())), ink);
  }

 private:
  GuestCenter& gc_;
  std::optional<GuestLayout> value_;
};

}  // namespace

GuestLayoutStrip::GuestLayoutStrip(GuestCenter& gc, double height, QWidget* parent)
    : QWidget(parent), gc_(gc), height_(height) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // Deferred because rebuild() deletes buttons outright, and the signal may come from the click of
  // one of them.
  auto later = [this] { QTimer::singleShot(0, this, &GuestLayoutStrip::rebuild); };
  connect(&gc, &GuestCenter::settingsChanged, this, later);
  connect(&gc, &GuestCenter::guestsChanged, this, later);
  rebuild();
}

void GuestLayoutStrip::rebuild() {
  const QList<std::optional<GuestLayout>> choices = layoutChoices(gc_);
  // With the same choices the buttons are kept and only repainted. The first call never ends here,
  // as shown_ is still empty and the choices hold at least the automatic one.
  if (choices == shown_) {
    for (PressButton* b : buttons_) b->update();
    return;
  }
  shown_ = choices;
  qDeleteAll(buttons_);
  buttons_.clear();
  for (const auto& value : choices) {
    auto* button = new LayoutButton(gc_, value, height_, this);
    layout()->addWidget(button);
    buttons_.append(button);
  }
}

}  // namespace pellavo
