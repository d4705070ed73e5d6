#pragma once
// A page that shows every piece of the studio look, for the snapshot test and
// for checking by eye. New pieces add a section.

#include "studio/widgets/Appearance.h"

#include <QWidget>

#include <functional>
#include <initializer_list>

class QGridLayout;
class QPainter;

namespace pellavo::test {

class LookPage : public QWidget {
 public:
  explicit LookPage(Appearance appearance);
  // A captioned row of the page.
  void addSection(const QString& caption, QWidget* content);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QGridLayout* grid_;
  int rows_ = 0;
};

// Paints with a function; for swatches, marks and symbol strips.
class Canvas : public QWidget {
 public:
  Canvas(QSize size, std::function<void(QPainter&, QWidget*)> paint);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(QPainter&, QWidget*)> paint_;
};

// The widgets side by side, or one under the other.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10);
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 8);

}  // namespace pellavo::test
