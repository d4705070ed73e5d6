/*
 * The five corner and centre buttons all work through cornerFrame: the miniature a button paints,
 * the test for its mark and the edit its click makes use the same rectangle. Frames are fractions
 * of the output picture, so keeping a media's shape means bringing in the output's aspect ratio.
 * The buttons store no marked state; each paint asks the document through a guarded pointer.
 * Without the document or the overlay, nothing is marked and clicks do nothing.
 */
#include "editor/window/OverlayPlacementPicker.h"

#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pellavo {
namespace {

// Exact comparison suits the full-picture button, which writes these very values; a frame even
// slightly off counts as an ordinary sized one.
bool wholePicture(const NRect& f) { return f.x == 0 && f.y == 0 && f.w == 1 && f.h == 1; }

// White on a dark palette, black on a light one; only the opacity given for the current palette is
// used.
QColor over(const PanelTones& p, double dark, double light) {
  QColor c = p.dark() ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(float(p.dark() ? dark : light));
  return c;
}

// A place button: its tile filled by whether it is marked, its miniature painted by the picker.
class OverlayPlaceButton final : public PressButton {
 public:
  using Paint = std::function<void(QPainter&, const QRectF&)>;
  OverlayPlaceButton(Paint paint, QWidget* parent) : PressButton(0.95, parent), paint_(std::move(paint)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {36, 30}; }
  QSize minimumSizeHint() const override { return {16, 30}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override { paint_(painter, box); }

 private:
  Paint paint_;
};

}  // namespace

// Height follows width by the frame's own ratio: 0.4 × 0.6 at s = 0.5 becomes 0.5 × 0.75. At s =
// 0.8 the height would be 1.2, so it stops at 1 and the width drops to 0.4 / 0.6, about 0.67. The
// 0.01 floor keeps a zero width from dividing.
NRect overlaySizedFrame(const NRect& f, double s) {
  NRect n;
  n.w = s;
  n.h = s * f.h / std::max(f.w, 0.01);
  if (n.h > 1) {
    n.h = 1;
    n.w = std::max(f.w, 0.01) / f.h;
  }
  n.x = f.x + f.w / 2 - n.w / 2;
  n.y = f.y + f.h / 2 - n.h / 2;
  n.x = std::min(std::max(n.x, 0.0), 1 - n.w);
  n.y = std::min(std::max(n.y, 0.0), 1 - n.h);
  return n;
}

QString OverlayPlacementPicker::cornerLabel(Corner corner) {
  switch (corner) {
    case Corner::topLeading: return localized("Sol üst");
    case Corner::topTrailing: return localized("Sağ üst");
    case Corner::bottomLeading: return localized("Sol alt");
    case Corner::bottomTrailing: return localized("Sağ alt");
    case Corner::center: return localized("Orta");
  }
  return {};
}

NRect OverlayPlacementPicker::cornerFrame(const EditorDocument& doc, const QUuid& id, Corner corner) {
  const QSize out = doc.output();
  const double ao = double(out.width()) / std::max(out.height(), 1);
  // The side margin is 0.04 of the width; times the aspect ratio it is the same distance as a
  // fraction of the height, about 0.071 at 16:9.
  const double d = 0.04 * ao;
  const auto overlay = doc.overlayItem(id);
  const auto media = overlay ? doc.mediaItem(overlay->media) : std::nullopt;
  double am = 16.0 / 9.0;
  if (media) am = double(media->width) / double(media->height < 2 ? 1 : media->height);
  am = std::max(am, 0.05);
  double s = 0.34;
  // An overlay filling the picture keeps the 0.34 default; its width of 1 would otherwise be
  // clamped to 0.9.
  if (overlay && !wholePicture(overlay->frame)) s = std::clamp(overlay->frame.w, 0.05, 0.9);
  // The roots make w / h equal am / ao, which in pixels is the media's own shape, while w × h is
  // s². Square media at 0.34 on a 16:9 output gives about 0.255 × 0.453.
  double w = s * std::sqrt(am / ao);
  double h = s * std::sqrt(ao / am);
  // Each cap scales the other side by the same factor, so the shape survives. Media of 9:16 at s =
  // 0.9 on a 16:9 output starts near 0.506 × 1.6 and ends near 0.271 × 0.858.
  if (w > 0.92) {
    h *= 0.92 / w;
    w = 0.92;
  }
  if (h > 1 - 2 * d) {
    w *= (1 - 2 * d) / h;
    h = 1 - 2 * d;
  }
  switch (corner) {
    case Corner::topLeading: return {0.04, d, w, h};
    case Corner::topTrailing: return {0.96 - w, d, w, h};
    case Corner::bottomLeading: return {0.04, 1 - d - h, w, h};
    case Corner::bottomTrailing: return {0.96 - w, 1 - d - h, w, h};
    case Corner::center: return {(1 - w) / 2, (1 - h) / 2, w, h};
  }
  return {};
}

OverlayPlacementPicker::OverlayPlacementPicker(EditorDocument& doc, PanelTones p, const QUuid& id, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p), id_(id) {
  setObjectName(QStringLiteral("overlayPlacementPicker"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  for (int i = 0; i <= 5; ++i) {
    auto* b = new OverlayPlaceButton(
        [this, i](QPainter& painter, const QRectF& box) {
          painter.setRenderHint(QPainter::Antialiasing);
          const bool marked = isMarked(i);
          QPainterPath tile;
          tile.addRoundedRect(box, 6, 6);
          painter.fillPath(tile, marked ? (p_.dark() ? over(p_, 0.17, 0) : QColor(Qt::white)) : over(p_, 0.085, 0.06));
          // The picture, at the output's shape, fitted into the padded tile.
          const QRectF room = box.adjusted(4, 4, -4, -4);
          const QSize out = doc_ ? doc_->output() : QSize(16, 9);
          const double aspect = double(out.width()) / std::max(out.height(), 1);
          // Full width first, then full height if that is too tall: in a 28 × 22 room, 16:9 gives
          // 28 × 15.75 and 9:16 gives about 12.4 × 22.
          QSizeF size(room.width(), room.width() / aspect);
          if (size.height() > room.height()) size = QSizeF(room.height() * aspect, room.height());
          const QRectF picture(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
          QColor outline = over(p_, 0.66, 0.62);
          outline.setAlphaF(outline.alphaF() * 0.7f);
          painter.setPen(QPen(outline, 1));
          painter.setBrush(Qt::NoBrush);
          // Half a unit inwards, the one-wide pen stays inside the picture's edge.
          painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
          const QRectF area = picture.adjusted(3, 3, -3, -3);
          QColor fill = over(p_, 0.96, 0.9);
          fill.setAlphaF(fill.alphaF() * 0.85f);
          painter.setPen(Qt::NoPen);
          painter.setBrush(fill);
          if (i == 0) {
            painter.drawRoundedRect(area, 1.5, 1.5);
          } else if (doc_) {
            const NRect r = cornerFrame(*doc_, id_, kCorners[i - 1]);
            painter.drawRoundedRect(QRectF(area.x() + r.x * area.width(), area.y() + r.y * area.height(),
                                           r.w * area.width(), r.h * area.height()),
                                    1, 1);
          }
        },
        this);
    const QString name = i == 0 ? localized("Tam ekran") : cornerLabel(kCorners[i - 1]);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setObjectName(name);
    connect(b, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    row->addWidget(b, 1);
    buttons_.push_back(b);
  }
}

// The target is worked out from the overlay's present width, so resizing it moves the target too.
// Height is not compared.
bool OverlayPlacementPicker::isMarked(int index) const {
  const auto overlay = doc_ ? doc_->overlayItem(id_) : std::nullopt;
  if (!overlay) return false;
  const NRect& f = overlay->frame;
  if (index == 0) return wholePicture(f);
  const NRect r = cornerFrame(*doc_, id_, kCorners[index - 1]);
  return std::abs(f.x - r.x) < 0.01 && std::abs(f.y - r.y) < 0.01 && std::abs(f.w - r.w) < 0.01;
}

void OverlayPlacementPicker::choose(int index) {
  if (!doc_ || !doc_->overlayItem(id_)) return;
  if (index == 0) {
    doc_->operations().updateOverlay(id_, [](EditorEdit::Overlay& o) {
      o.frame = NRect{0, 0, 1, 1};
      o.radius = 0;
    });
    return;
  }
  const NRect r = cornerFrame(*doc_, id_, kCorners[index - 1]);
  doc_->operations().updateOverlay(id_, [r](EditorEdit::Overlay& o) {
    o.frame = r;
    // Only square corners are rounded, such as those the full-picture button leaves; a radius
    // already set is kept.
    if (o.radius == 0) o.radius = 18;
  });
}

}  // namespace pellavo
