#pragma once
// The painted pieces of the editor's inspector: the colours of its two
// appearances, the folding card and its header, the full-width action button,
// the small buttons of the key and look rows, a pull-down picker and texts.

#include "editor/panelkit/EditorPalette.h"
#include "studio/widgets/PressButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QMenu;
class QVBoxLayout;

namespace pellavo::inspector {

// White at `dark` over the dark palette, black at `light` over the light one.
QColor over(const EditorPalette& p, double dark, double light);
inline QColor primary(const EditorPalette& p) { return over(p, 0.96, 0.9); }
inline QColor secondary(const EditorPalette& p) { return over(p, 0.66, 0.62); }
inline QColor hint(const EditorPalette& p) { return over(p, 0.52, 0.58); }
inline QColor chip(const EditorPalette& p) { return over(p, 0.085, 0.06); }
inline QColor cardFill(const EditorPalette& p) { return over(p, 0.045, 0.035); }
// The studio's accent, for the titles of removing actions.
QColor accent();

// A label in the system font at `px` in `color`, wrapping when asked.
QLabel* text(const QString& s, double px, const QColor& color, bool wrap = false, bool semibold = false);

// The rounded card a section sits on.
class FoldCard final : public QWidget {
  Q_OBJECT
 public:
  FoldCard(EditorPalette p, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  EditorPalette p_;
};

// The title line of a card: the title and a chevron pointing down while open.
class FoldHeader final : public QAbstractButton {
  Q_OBJECT
 public:
  FoldHeader(const QString& title, bool open, EditorPalette p, QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  // Turns the chevron from where the header before it left it (just toggled).
  void turnFromOtherSide();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool open_;
  double angle_;  // 90 open, 0 shut
  EditorPalette p_;
};

// A button in the press style whose label a function paints.
class PaintedButton final : public PressButton {
  Q_OBJECT
 public:
  using Paint = std::function<void(QPainter&, const QRectF&, const PaintedButton&)>;
  PaintedButton(Paint paint, QSize hint, QWidget* parent = nullptr);
  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override { return {8, hint_.height()}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Paint paint_;
  QSize hint_;
};

// The full-width action: a 26-high tile with its title, in the accent when it removes.
PaintedButton* choiceButton(const QString& title, bool removing, EditorPalette p);

// A pull-down choice among texts: shows the chosen one's text and offers all in a menu.
class MenuPicker final : public PressButton {
  Q_OBJECT
 public:
  struct Option {
    QString text;
    QString tag;
  };
  MenuPicker(std::vector<Option> options, QString current, EditorPalette p, QWidget* parent = nullptr);
  const std::vector<Option>& options() const { return options_; }
  const QString& current() const { return current_; }
  QMenu* menu() const { return menu_; }
  // As a pick from the menu does (tests).
  void choose(const QString& tag);
  QSize sizeHint() const override { return {120, 26}; }

 signals:
  void chosen(const QString& tag);

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  std::vector<Option> options_;
  QString current_;
  EditorPalette p_;
  QMenu* menu_;
};

// A row of label at the leading edge and value at the trailing edge.
class InfoRow final : public QWidget {
  Q_OBJECT
 public:
  InfoRow(const QString& label, const QString& value, EditorPalette p, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  const QString& value() const { return value_; }
  void setValue(const QString& value);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  QString value_;
  EditorPalette p_;
};

}  // namespace pellavo::inspector
