/*
 * Draws one effect as a square thumbnail with its title below, and lets the user click to apply it
 * or drag it to the timeline. The preview is read directly when it is a local file and fetched by
 * a coroutine otherwise; until an image exists, a symbol is painted. The effects object's change
 * signal refreshes the enabled state, tooltip and badge. A stored press point decides between
 * click and drag: moving far enough consumes it, so the release that follows applies nothing.
 */
#include "editor/panels/EffectTile.h"

#include "editor/document/EditorDocument.h"
#include "editor/panels/HoverVideo.h"
#include "editor/panels/PanelLook.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace pellavo {

using namespace panellook;

EffectTile::EffectTile(EditorEffects::Tile tile, EditorDocument& doc, PanelTones p, EditorEffects& fx, HoverVideo& hover,
                       QWidget* parent)
    : QWidget(parent), tile_(std::move(tile)), doc_(&doc), p_(p), fx_(fx), hover_(hover) {
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setToolTip(helpText());
  setObjectName(QStringLiteral("effectTile"));
  // While the effects object is busy the tile is disabled, which stops mouse input and mutes the
  // title. The signal covers later changes only, so the state is also set once below.
  connect(&fx_, &EditorEffects::changed, this, [this] {
    setEnabled(!fx_.busy());
    setToolTip(helpText());
    update();
  });
  setEnabled(!fx_.busy());
  loadPreview();
}

QString EffectTile::helpText() const {
  return installed() ? localized("Uygula ya da zaman çizelgesine sürükle")
                     : localized("İndir ve uygula ya da zaman çizelgesine sürükle");
}

// The square thumbnail, a gap of 5 and a title line of 16: a width of 100 gives 121. paintEvent()
// places the title by the same numbers.
int EffectTile::heightForWidth(int width) const { return width + 5 + 16; }

QRect EffectTile::thumbRect() const { return QRect(0, 0, width(), width()); }

void EffectTile::setImage(const QImage& image) {
  image_ = image;
  update();
}

void EffectTile::loadPreview() {
  if (!tile_.preview) return;
  const QUrl url(*tile_.preview);
  // A file URL or a bare path without a scheme counts as local; an address with another scheme
  // leaves this empty and goes to the coroutine.
  const QString file = url.isLocalFile() ? url.toLocalFile() : (url.scheme().isEmpty() ? *tile_.preview : QString());
  if (file.isEmpty()) {
    loadStorePreview(*tile_.preview);
    return;
  }
  QImageReader reader(file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // Scaling during the read avoids holding the full picture: 1280 by 720 comes in as 320 by 180.
  // If the reader cannot tell the size beforehand, the image is read unscaled.
  if (size.isValid() && std::max(size.width(), size.height()) > 320)
    reader.setScaledSize(size.scaled(320, 320, Qt::KeepAspectRatio));
  // A failed read leaves a null image, and paintEvent() then draws the symbol.
  image_ = reader.read();
  // A preview sheet is a grid of frames: its first cell stands for the effect.
  if (tile_.sheet && !image_.isNull())
    image_ = image_.copy(0, 0, std::max(1, image_.width() / 4), std::max(1, image_.height() / 4));
}

// The address is taken by value because the coroutine outlives the caller's expression. After the
// wait, self must be tested before any member, as the tile may be gone.
QCoro::Task<void> EffectTile::loadStorePreview(QString address) {
  QPointer<EffectTile> self(this);
  std::optional<QImage> image = co_await fx_.picture(address, tile_.sheet, 320);
  // A tile that left the grid, or that shows another preview by now, takes nothing.
  if (!self || !image || tile_.preview != address) co_return;
  setImage(*image);
}

void EffectTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double s = pressedDown_ ? 0.95 : 1.0;
  // Scaling about the centre shrinks the whole tile in place while it is pressed, badge and title
  // included.
  if (s != 1.0) {
    p.translate(rect().center());
    p.scale(s, s);
    p.translate(-rect().center());
  }
  const QRectF thumb = thumbRect();
  QPainterPath clip;
  clip.addRoundedRect(thumb, 6, 6);
  p.fillPath(clip, buttonFill(p_));
  if (!image_.isNull()) {
    p.save();
    p.setClipPath(clip);
    const QImage& shown = image_;
    // The larger ratio makes the image cover the square: 320 by 180 in a square of 100 is drawn
    // about 178 by 100, centred, and the clip cuts off the sides.
    const double k = std::max(thumb.width() / shown.width(), thumb.height() / shown.height());
    const QSizeF drawn(shown.width() * k, shown.height() * k);
    p.drawImage(QRectF(thumb.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), shown);
    p.restore();
  } else {
    const double side = 16;
    // Kits may name symbols this studio does not draw; the kind's own stands in.
    const QString symbol = !gfx::symbolFile(tile_.symbol).isEmpty() ? tile_.symbol
                           : tile_.kind == EditorEffects::Kind::moment ? gfx::symbol("sparkles")
                                                                       : gfx::symbol("face.smiling");
    gfx::drawSymbol(p, QRectF(thumb.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol, muted(p_));
  }
  if (hovering_) p.fillPath(clip, ink(p_, 0.04, 0.03));
  p.setPen(QPen(hairline(p_), 1));
  p.drawPath(clip);
  // The badge: a spinner while this tile downloads, a down arrow while it is still in the store.
  if (downloadingHere()) {
    const QRectF c(thumb.right() - 4 - 20, thumb.top() + 4, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawEllipse(c);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, so this arc runs clockwise from twelve to nine
    // o'clock and leaves a quarter open.
    p.drawArc(c.adjusted(5, 5, -5, -5), 90 * 16, -270 * 16);
  } else if (!installed()) {
    const QRectF c(thumb.right() - 5 - 18, thumb.top() + 5, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawEllipse(c);
    gfx::drawSymbol(p, c.adjusted(4.5, 4.5, -4.5, -4.5), gfx::symbol("arrow.down"), Qt::white, gfx::UiWeight::bold);
  }
  const QFont font = gfx::uiFont(10.5, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(isEnabled() ? strong(p_) : muted(p_));
  const QRectF titleBox(0, thumb.bottom() + 5, width(), 16);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(tile_.title, Qt::ElideRight, titleBox.width()));
}

void EffectTile::enterEvent(QEnterEvent*) {
  hovering_ = true;
  // The inset of one pixel keeps the loop off the thumbnail's outline.
  if (tile_.video && QUrl(*tile_.video).isValid()) hover_.show(this, thumbRect().adjusted(1, 1, -1, -1), *tile_.video);
  update();
}

void EffectTile::leaveEvent(QEvent*) {
  hovering_ = false;
  hover_.hide(this);
  update();
}

void EffectTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  press_ = e->position().toPoint();
  pressedDown_ = true;
  update();
}

void EffectTile::mouseMoveEvent(QMouseEvent* e) {
  // Horizontal and vertical travel are added: (2, 1) makes 3 and is still a click, (2, 2) makes 4
  // and starts the drag.
  if (!press_ || (e->position().toPoint() - *press_).manhattanLength() < 4) return;
  press_.reset();
  // The pressed state must be cleared before grab(), which paints the tile, or the drag picture
  // would show it shrunk.
  pressedDown_ = false;
  update();
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setText(tile_.payload());
  drag->setMimeData(mime);
  drag->setPixmap(grab(thumbRect()).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // exec() runs its own event loop until the drop, so nothing after it touches the tile.
  drag->exec(Qt::CopyAction);
}

void EffectTile::mouseReleaseEvent(QMouseEvent* e) {
  // The click is judged before the press point is cleared; releasing outside the tile cancels it.
  const bool click = press_.has_value() && rect().contains(e->position().toPoint());
  press_.reset();
  pressedDown_ = false;
  update();
  if (!click || !doc_ || fx_.busy()) return;
  fx_.apply(tile_, doc_.data(), std::nullopt);
}

}  // namespace pellavo
