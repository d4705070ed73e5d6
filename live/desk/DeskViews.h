#pragma once
// Small painted pieces the desk's views share: text and symbols whose colour
// follows the window's appearance when drawn, a rounded surface, and a
// segmented picker.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace pellavo {

// A colour resolved against the appearance at paint time.
using Tone = std::function<QColor(Appearance)>;
Tone primaryTone(double opacity = 1.0);
Tone secondaryTone(double opacity = 1.0);
Tone adaptiveTone(AdaptiveColor color, double opacity = 1.0);
Tone fixedTone(QColor color);

// Plain text (never rich text: names and messages come from outside).
class DeskLabel : public QLabel {
  Q_OBJECT
 public:
  DeskLabel(const QString& text, double px, gfx::UiWeight weight, Tone tone, QWidget* parent = nullptr);
  void setTone(Tone tone);
  QColor toneIn(Appearance a) const { return tone_(a); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
};

class SymbolView : public QWidget {
  Q_OBJECT
 public:
  // `box` is the square the symbol is fitted into; `frame` the widget's size.
  SymbolView(QString name, double box, Tone tone, QSizeF frame = {}, QWidget* parent = nullptr);
  void setSymbol(const QString& name);
  void setTone(Tone tone);
  void setWeight(gfx::UiWeight weight) { weight_ = weight; update(); }
  const QString& symbol() const { return name_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  double box_;
  Tone tone_;
  QSizeF frame_;
  gfx::UiWeight weight_ = gfx::UiWeight::semibold;
};

// A rounded rectangle (a capsule when the radius is large enough) with an
// optional border drawn inside its edge; children lie on it.
class Surface : public QWidget {
  Q_OBJECT
 public:
  Surface(double radius, Tone fill, QWidget* parent = nullptr);
  void setFill(Tone fill);
  void setBorder(Tone border, double width);
  QColor fillIn(Appearance a) const { return fill_ ? fill_(a) : QColor(Qt::transparent); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
  Tone fill_;
  Tone border_;
  double borderWidth_ = 0;
};

// Numbers grouped the way the interface language writes them (12.345 / 12,345).
QString formatCount(int64_t value);
QString formatCount(int64_t value, const QLocale& locale);

// A report's start in local time: `full` with the month's name and the year
// ("3 Mart 2026 20:05", "March 3, 2026, 8:05 PM"), `brief` with the short
// month and no year ("3 Mar 20:05", "Mar 3, 8:05 PM").
enum class StartForm { full, brief };
QString startText(const QDateTime& date, StartForm form, const QLocale& locale);

}  // namespace pellavo
