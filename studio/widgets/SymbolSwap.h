#pragma once
// A symbol that changes with the replace transition: the old one shrinks and
// fades out while the new one grows in from half its size, along the snappy
// spring. At rest only the current symbol is drawn, exactly as drawSymbol
// draws it.

#include "platform/gfx/UiFont.h"

#include <QByteArray>
#include <QString>

class QColor;
class QPainter;
class QRectF;
class QWidget;

namespace pellavo {

class SymbolSwap {
 public:
  // `owner` is repainted as the swap runs and owns its motion, under `key`.
  SymbolSwap(QWidget* owner, QString name, QByteArray key = "symbol");

  // A shown owner swaps along the motion; a hidden one, or one with motion
  // off, changes at once.
  void set(const QString& name);
  const QString& name() const { return name_; }
  // 0 the old symbol alone … 1 the new one alone (the spring may overshoot).
  double progress() const { return progress_; }

  void draw(QPainter& painter, const QRectF& box, const QColor& color, gfx::UiWeight weight) const;

 private:
  QWidget* owner_;
  QByteArray key_;
  QString name_;
  QString previous_;
  double progress_ = 1;
};

}  // namespace pellavo
