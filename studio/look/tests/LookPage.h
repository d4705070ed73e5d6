#pragma once
// A page that shows every piece of the studio look, for the snapshot test and
// for checking by eye. New pieces add a section.

#include "studio/look/Appearance.h"

#include <QWidget>

class QGridLayout;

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

}  // namespace pellavo::test
