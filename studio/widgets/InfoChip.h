#pragma once
// A small status chip: a symbol and a short text on a tinted capsule. It keeps
// its natural size: never shrinks, wraps or truncates.

#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QWidget>

namespace pellavo {

class InfoChip : public QWidget {
  Q_OBJECT
 public:
  enum class Tone { normal, good, warn, bad, accent };
  struct Colors {
    QColor foreground, fill, border;
  };
  static Colors colors(Tone tone, Appearance appearance);

  InfoChip(const QString& symbol, const QString& text, Tone tone, QWidget* parent = nullptr);
  QString symbol() const { return symbol_; }
  QString text() const { return text_; }
  Tone tone() const { return tone_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  QString text_;
  Tone tone_;
};

}  // namespace pellavo
