// The canvas' overlays: placeholder cards, guides, outlines, the selection
// box, the canvas edge, the dimension marks and the marquee.

#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/sceneeditor/vertical/VerticalCards.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace pellavo {

namespace {

// What the layer waits for, in the words of whoever can bring it.
QString placeholderNote(const Layer& layer) {
  if (layer.kind.is<LayerKind::Caption>()) return localized("Konuşmaya başlayınca altyazı burada görünür");
  if (layer.kind.is<LayerKind::Chat>()) return localized("Sohbet mesajları gelince burada görünür");
  return localized("Kamera açılınca burada görünür");
}

// A layer's frame on the canvas, turned as it is drawn.
QPainterPath framePath(const QRectF& r, double rotation) {
  QPainterPath path;
  path.addRect(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()));
  QTransform turn;
  turn.translate(r.center().x(), r.center().y());
  turn.rotate(rotation);
  return turn.map(path);
}

// An empty layer is marked by a dashed edge and, in its middle, a chip with
// its symbol, name and what it waits for. The rest of its area is left as
// the picture shows it: a fill there would darken the background around any
// layer stacked above, leaving a box around a text's letters.
void paintPlaceholder(QPainter& p, const QRectF& r, const Layer& layer) {
  p.save();
  QPainterPath card;
  card.addRoundedRect(r, 12, 12);
  p.setBrush(Qt::NoBrush);
  // A dark line under the light dashes keeps the edge seen on a light background.
  p.setPen(QPen(QColor(0, 0, 0, int(0.3 * 255)), 2));
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
  QPen dash(QColor(255, 255, 255, int(0.35 * 255)), 1);
  dash.setDashPattern({6, 4});
  p.setPen(dash);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
  p.setClipPath(card, Qt::IntersectClip);
  const QRectF inner = r.adjusted(8, 8, -8, -8);
  const QFont nameFont = gfx::uiFont(12, gfx::UiWeight::semibold);
  const QFont noteFont = gfx::uiFont(10);
  const double symbol = gfx::symbolBoxForText(18);
  const double nameH = QFontMetricsF(nameFont).height();
  const QString name = QFontMetricsF(nameFont).elidedText(layer.name, Qt::ElideRight, inner.width());
  const QString note = placeholderNote(layer);
  // A narrow layer breaks its note onto more lines instead of cutting it.
  const QRectF noteBox = QFontMetricsF(noteFont).boundingRect(QRectF(0, 0, inner.width(), 1e4),
                                                              Qt::AlignHCenter | Qt::TextWordWrap, note);
  const double noteH = noteBox.height();
  const double total = symbol + 5 + nameH + 5 + noteH;
  const double textW = std::max(QFontMetricsF(nameFont).horizontalAdvance(name), noteBox.width());
  const double chipW = std::min(inner.width(), std::max(symbol, textW) + 28);
  const double chipH = std::min(inner.height(), total + 20);
  const QRectF chip(inner.center().x() - chipW / 2, inner.center().y() - chipH / 2, chipW, chipH);
  QPainterPath chipPath;
  chipPath.addRoundedRect(chip, 10, 10);
  p.fillPath(chipPath, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.78f));
  double y = inner.center().y() - total / 2;
  gfx::drawSymbol(p, QRectF(inner.center().x() - symbol / 2, y, symbol, symbol), layer.filledSymbolName(),
                  QColor(255, 255, 255, int(0.65 * 255)));
  y += symbol + 5;
  p.setFont(nameFont);
  p.setPen(QColor(255, 255, 255, int(0.85 * 255)));
  p.drawText(QRectF(inner.left(), y, inner.width(), nameH), Qt::AlignHCenter | Qt::AlignVCenter, name);
  y += nameH + 5;
  p.setFont(noteFont);
  p.setPen(QColor(255, 255, 255, int(0.55 * 255)));
  p.drawText(QRectF(inner.left(), y, inner.width(), noteH), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, note);
  p.restore();
}

void strokeOutline(QPainter& p, const QRectF& r, double rotation, double opacity) {
  p.save();
  p.translate(r.center());
  p.rotate(rotation);
  const QRectF local(-r.width() / 2, -r.height() / 2, r.width(), r.height());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, int(0.45 * 255 * 0.6)), 2.5));
  p.drawRect(local);
  p.setPen(QPen(QColor(255, 255, 255, int(opacity * 255)), 1));
  p.drawRect(local);
  p.restore();
}

}  // namespace

void EditorCanvas::paintOverlay(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const std::optional<StudioScene> s = scene();
  const QPointF origin = canvasOrigin();
  const QSizeF c = canvasSize();
  const QRectF canvas(origin, c);
  auto pointsOf = [&](const NRect& f) {
    return QRectF(origin.x() + f.x * c.width(), origin.y() + f.y * c.height(), f.w * c.width(), f.h * c.height());
  };
  auto rotationOf = [&](const QUuid& id) {
    const Layer* l = s ? s->layerWithID(id) : nullptr;
    return l ? l->rotation.value_or(0) : 0.0;
  };
  if (s) {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(canvas, 12, 12);
    p.setClipPath(clip);
    // Placeholder cards in the hit areas of layers with nothing to show yet,
    // under whatever is stacked above them: the card marks the empty layer,
    // and what is on air over it stays as it is.
    QPainterPath above;
    for (auto l = s->layers.rbegin(); l != s->layers.rend(); ++l) {
      if (!s->isLayerShown(*l)) continue;
      const QRectF r(origin.x() + l->frame.x * c.width(), origin.y() + l->frame.y * c.height(),
                     std::max(4.0, l->frame.w * c.width()), std::max(4.0, l->frame.h * c.height()));
      if (placeholders_.contains(l->id)) {
        QPainterPath open;
        open.addRect(canvas);
        p.save();
        p.setClipPath(open.subtracted(above), Qt::IntersectClip);
        p.translate(r.center());
        p.rotate(l->rotation.value_or(0));
        paintPlaceholder(p, QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), *l);
        p.restore();
      }
      above = above.united(framePath(r, l->rotation.value_or(0)));
    }
    // Where platform interfaces cover the tall picture, below the handles.
    if (tall()) VerticalSafeBands::paint(p, canvas);
    // Guides.
    for (const CanvasGuide& g : drag_.guides) {
      QColor colour = QColor::fromRgbF(0.95f, 0.29f, 0.16f);
      colour.setAlphaF(std::abs(g.pos - 0.5) < 0.001 ? 1.0f : 0.9f);
      const QRectF line = g.vertical ? QRectF(origin.x() + g.pos * c.width(), origin.y(), 1.5, c.height())
                                     : QRectF(origin.x(), origin.y() + g.pos * c.height(), c.width(), 1.5);
      p.fillRect(line, colour);
    }
    // Hover and member outlines.
    const Selection& selection = sw_.selection();
    if (const auto hovered = sw_.hoveredLayerID(); hovered && !selection.contains(*hovered))
      if (const auto bounds = canvasrules::shownBounds(*s, {*hovered}))
        strokeOutline(p, pointsOf(*bounds), rotationOf(*hovered), 0.7);
    if (selection.size() >= 2)
      for (const QUuid& id : selection)
        if (const auto bounds = canvasrules::shownBounds(*s, {id})) strokeOutline(p, pointsOf(*bounds), rotationOf(id), 0.55);
    // The selection box, turned with a single layer.
    if (const auto box = selectionBox()) {
      p.save();
      p.translate(origin);
      const QPointF centre = box->rect().center();
      p.translate(centre);
      p.rotate(selectionBoxRotation());
      p.translate(-centre);
      SelectionBox::Look look;
      look.active = [this](SelectionBox::H h) { return handleActivity(h); };
      look.info = infoOpacity();
      box->paint(p, look);
      p.restore();
    }
    p.restore();
  }
  // The canvas edge.
  p.setPen(QPen(QColor(255, 255, 255, int(0.1 * 255)), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(canvas.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
  // Dimension marks.
  DimensionMarks marks;
  marks.origin = origin;
  marks.size = c;
  marks.widthPx = tall() ? 1080 : pellavo::width(sw_.program().outputResolution());
  marks.heightPx = tall() ? 1920 : pellavo::height(sw_.program().outputResolution());
  const Appearance a = appearanceOf(this);
  marks.paint(p, Palette::primary(a, 0.25 / 0.85), Palette::secondary(a));
  // The marquee.
  if (marquee_) {
    const QRectF m = marquee_->translated(origin);
    p.fillRect(m, Palette::primary(a, 0.08 / 0.85));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(m.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
  }
}

}  // namespace pellavo
