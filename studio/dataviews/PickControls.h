#pragma once
// Three small controls of the live-data editors: the choice tile (a row of
// them acts as a segmented choice), the insert chip and the wrapping layout
// the chips sit in.

#include "studio/widgets/PressButton.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>

#include <functional>
#include <optional>

namespace pellavo {

// A 46-point tile: a symbol over a short title; stretches to the width it is given.
class IconChoice : public PressButton {
  Q_OBJECT
 public:
  IconChoice(QString symbol, QString title, bool selected, std::function<void()> action, QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  QString symbol() const { return symbol_; }
  QString title() const { return title_; }
  QSize sizeHint() const override { return {56, 46}; }
  QSize minimumSizeHint() const override { return {30, 46}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString symbol_;
  QString title_;
  bool selected_;
};

// A capsule with a "plus", a title and an optional short sample; 23 points high.
class Chip : public QAbstractButton {
  Q_OBJECT
 public:
  Chip(QString title, QString value, std::function<void()> action, QWidget* parent = nullptr);
  // The sample as drawn: more than 12 characters become 11 and "…".
  static QString shortened(const QString& value);
  QString title() const { return title_; }
  QString value() const { return value_; }
  bool hovered() const { return hover_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString title_;
  QString value_;
  bool hover_ = false;
};

// Children left to right at their ideal sizes, wrapping into rows like words;
// rows are top-aligned and `spacing` apart, as are neighbours in a row.
class FlowLayout : public QLayout {
 public:
  static constexpr int kWidthWithoutProposal = 260;
  explicit FlowLayout(int spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  // The size the layout needs when offered `width` (none: 260 points).
  QSize measure(std::optional<int> width) const;
  // Each child's top-left corner inside `rect`.
  QList<QPoint> place(const QRect& rect) const;

 private:
  int gap_;
  QList<QLayoutItem*> items_;
};

}  // namespace pellavo
