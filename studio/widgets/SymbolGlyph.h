#pragma once
// A symbol of the studio's table in one colour, sized to sit beside text of
// the given pixel size.

#include <QColor>
#include <QString>
#include <QWidget>

namespace pellavo {

class SymbolGlyph final : public QWidget {
 public:
  SymbolGlyph(QString symbol, double px, QColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString symbol_;
  QColor color_;
};

}  // namespace pellavo
