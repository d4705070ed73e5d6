#pragma once
// A painted line of mixer text whose colour is resolved from the window's
// appearance when drawn: one line, shrinking to `minScale` before it is cut,
// or wrapped over as many lines as it needs. Digits may be set in equal cells.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace pellavo {

class MixerText : public QWidget {
  Q_OBJECT
 public:
  using Colour = std::function<QColor(Appearance)>;

  MixerText(QString text, double px, gfx::UiWeight weight, Colour colour, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setColour(Colour colour);
  void setAlignment(Qt::Alignment alignment);
  void setWrap(bool wrap);
  void setMinScale(double scale) { minScale_ = scale; }
  void setDigits(bool digits) { digits_ = digits; }
  void setLetterSpacing(double spacing);
  void setMaxLines(int lines) { maxLines_ = lines; }
  QColor colourIn(Appearance a) const { return colour_(a); }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font() const;

  QString text_;
  double px_;
  gfx::UiWeight weight_;
  Colour colour_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool wrap_ = false;
  bool digits_ = false;
  double minScale_ = 1;
  double spacing_ = 0;
  int maxLines_ = 0;
};

}  // namespace pellavo
