/*
 * Provides two mouse-transparent widgets that hold callbacks instead of fixed values and call them
 * on each paint. Nothing here watches the model, so the owner has to trigger a repaint when the
 * state behind a callback changes. The callbacks must not be empty, and whatever they capture has
 * to stay valid for as long as the widget can paint.
 */
#pragma once
// Small painted pieces of the side panel's views: a symbol (optionally on a
// circle) and a one-line text, each choosing its look when drawn so that it
// follows the window's appearance and the model's state.

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>

namespace pellavo {

// Without a circle the symbol is drawn straight onto whatever lies behind the widget.
struct GlyphLook {
  QString symbol;
  QColor colour;
  std::optional<QColor> circle;
};

class SideGlyph : public QWidget {
 public:
  SideGlyph(std::function<GlyphLook(Appearance)> look, double px, gfx::UiWeight weight, QSize size, QWidget* parent)
      : QWidget(parent), look_(std::move(look)), px_(px), weight_(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GlyphLook look = look_(appearanceOf(this));
    const QRectF box(rect());
    if (look.circle) {
      p.setPen(Qt::NoPen);
      p.setBrush(*look.circle);
      p.drawEllipse(box);
    }
    // px_ is a text size, not the symbol's box; the box is derived from it and centred in the
    // widget.
    const double s = gfx::symbolBoxForText(px_);
    gfx::drawSymbol(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), look.symbol, look.colour,
                    weight_);
  }

 private:
  std::function<GlyphLook(Appearance)> look_;
  double px_;
  gfx::UiWeight weight_;
};

class SideText : public QWidget {
 public:
  SideText(std::function<QString()> text, std::function<QColor(Appearance)> colour, QFont font, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), colour_(std::move(colour)), font_(std::move(font)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height comes from the font once, while the width hint is worked out from the current
    // text each time a layout asks.
    setFixedHeight(int(std::ceil(QFontMetricsF(font_).height())));
  }
  QString text() const { return text_(); }
  QSize sizeHint() const override {
    return QSize(int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_()))), height());
  }
  // A minimum width of 0 lets a tight row squeeze the text, which paintEvent then shortens with an
  // ellipsis.
  QSize minimumSizeHint() const override { return QSize(0, height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(colour_(appearanceOf(this)));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font_).elidedText(text_(), Qt::ElideRight, width()));
  }

 private:
  std::function<QString()> text_;
  std::function<QColor(Appearance)> colour_;
  QFont font_;
};

}  // namespace pellavo
