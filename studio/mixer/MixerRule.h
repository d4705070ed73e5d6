/*
 * Draws a line one point thick that is fixed across its direction and expands along it, so the
 * layout sets its length. The colour is looked up at each paint, and mouse events pass through to
 * what lies beneath.
 */
#pragma once
// A one-point hairline rule, vertical or horizontal.

#include "studio/widgets/Palette.h"

#include <QPainter>
#include <QWidget>

namespace pellavo {

class MixerRule : public QWidget {
 public:
  MixerRule(Qt::Orientation orientation, QWidget* parent = nullptr) : QWidget(parent) {
    if (orientation == Qt::Vertical) {
      setFixedWidth(1);
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
      setFixedHeight(1);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::hairline.of(this));
  }
};

}  // namespace pellavo
