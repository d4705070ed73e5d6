#pragma once
// The ratings block of the item page: the average out of five with how the
// ratings spread over one to five stars, the first reviews with the
// developer's replies, and, for a user the store lets rate, a form for stars
// with an optional title and comment. The reviews are loaded whenever the
// block is shown and read from the store; the form is the block's own.

#include "store/client/StoreCenter.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace pellavo {

class HeaderButton;
class SmallPill;

// Five stars to choose from: a click, the arrow keys or the keys 1 to 5. A
// choice can be changed but not taken back to none.
class StarPicker : public QWidget {
  Q_OBJECT
 public:
  explicit StarPicker(QWidget* parent = nullptr);
  int stars() const { return stars_; }
  void setStars(int stars);
  QSize sizeHint() const override;

 signals:
  void starsChanged(int stars);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int stars_ = 0;
};

class StoreRatings : public QWidget {
  Q_OBJECT
 public:
  StoreRatings(StoreCenter::Item item, StoreCenter& shop, QWidget* parent = nullptr);

  // The share of all ratings that gave `stars` (1…5); 0 without ratings.
  static double share(const StoreCenter::Reviews& reviews, int stars);
  bool composing() const { return composing_; }
  bool sending() const { return busy_; }
  void openForm();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void send();
  void sent(std::optional<QString> problem);
  void fillSummary(const StoreCenter::Reviews* reviews);
  void fillList(const StoreCenter::Reviews* reviews);

  StoreCenter::Item item_;
  StoreCenter& shop_;
  bool composing_ = false;
  bool busy_ = false;
  std::optional<QString> problem_;
  std::optional<StoreCenter::Reviews> shown_;
  bool everShown_ = false;
  SmallPill* pill_ = nullptr;
  QWidget* summary_ = nullptr;
  QWidget* form_ = nullptr;
  QWidget* list_ = nullptr;
  StarPicker* picker_ = nullptr;
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QLabel* problemLabel_ = nullptr;
  HeaderButton* sendButton_ = nullptr;
};

}  // namespace pellavo
