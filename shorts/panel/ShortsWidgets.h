#pragma once
// The small pieces the shorts panel's sections are made of: its colours,
// labels (with equal-width digits for times), symbol labels, press buttons
// in the panel's looks and the step marks of its timelines.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace pellavo::shorts {

// White at `a` on a dark palette, black at `b` on a light one, times `k`.
QColor shade(const PanelTones& p, double a, double b, double k = 1);
// The panel's texts take the editor's own text roles. Headings, counts, times
// and the placeholder are texts to read too, in the same dim role as every
// secondary text of the editor.
inline QColor inkColor(const PanelTones& p) { return p.text(); }
inline QColor secondaryColor(const PanelTones& p) { return p.dim(); }
inline QColor dimColor(const PanelTones& p) { return p.dim(); }
inline QColor faintColor(const PanelTones& p) { return shade(p, 0.1, 0.11); }

QLabel* makeLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent,
                  bool wrap = false);

// A one-line text drawn with digit cells, so a running time does not jitter.
// A page of the start layout: padded 32, a column of at most `maxWidth` at the
// left with the given spacing, the room below it empty.
struct StartPage {
  QWidget* page;
  QWidget* body;           // the column's widget, parent of what goes in it
  QVBoxLayout* column;
};
StartPage makeStartPage(const QString& objectName, int maxWidth, int spacing, QWidget* parent);

class DigitLabel final : public QWidget {
  Q_OBJECT
 public:
  DigitLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent);
  void setText(const QString& text);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QFont font_;
  QColor color_;
};

// A symbol followed by a text on one line (or wrapping, when asked).
class SymbolLabel final : public QWidget {
  Q_OBJECT
 public:
  SymbolLabel(const QString& symbol, const QString& text, double px, const QColor& color, QWidget* parent,
              bool wrap = false);
  QString text() const { return label_->text(); }
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

// The panel's buttons: a filled rounded shape (the start and install
// buttons, rows), a bordered or borderless text, or a round icon.
class ShortsButton final : public PressButton {
  Q_OBJECT
 public:
  enum class Look { filled, bordered, borderless, round };
  ShortsButton(Look look, const QString& symbol, const QString& text, const PanelTones& palette, QWidget* parent);
  void setColors(const QColor& text, const QColor& fill);
  void setMetrics(double px, gfx::UiWeight weight, double height, double padding, double radius);
  void setLabel(const QString& symbol, const QString& text);
  QString symbolName() const { return symbol_; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Look look_;
  QString symbol_;
  PanelTones palette_;
  QColor text_, fill_;
  double px_ = 12.5, height_ = 26, padding_ = 10, radius_ = 6;
  gfx::UiWeight weight_ = gfx::UiWeight::medium;
};

// The marker column of a step row: the mark in a 20 × 20 frame at the top and,
// unless it is the last row, the connecting line down to the row's bottom.
class StepMark final : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { done, failed, active, pending };
  StepMark(Kind kind, bool last, const QColor& lineColor, const QColor& activeColor, const PanelTones& palette,
           QWidget* parent);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Kind kind_;
  bool last_;
  QColor line_, active_;
  PanelTones palette_;
};

}  // namespace pellavo::shorts
