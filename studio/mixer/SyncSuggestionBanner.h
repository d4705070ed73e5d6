#pragma once
// The strip in the studio that says a microphone's sound and the camera
// picture are out of step, as the lip check measured: the offset, a button
// that sets the suggested delay, and a close button that holds a similar
// suggestion back for a while. Hidden while there is no suggestion.

#include "studio/mixer/AVSyncCenter.h"

#include <QWidget>

class QAbstractButton;

namespace pellavo {

class SyncSuggestionBanner : public QWidget {
  Q_OBJECT
 public:
  explicit SyncSuggestionBanner(AVSyncCenter& center, QWidget* parent = nullptr);

  struct Texts {
    QString first;
    QString second;
    std::optional<long long> applyMs;  // none: no apply button
  };
  static Texts textsFor(const AVSyncCenter::Suggestion& s);

  QAbstractButton* applyButton() const { return apply_; }
  QAbstractButton* closeButton() const { return close_; }
  QSize sizeHint() const override;
  // Whether the banner takes its place: from the moment a suggestion arrives
  // until it has slid away after the suggestion went.
  bool present() const { return present_; }
  // 0: above its top edge and faded out; 1: in place.
  double shown() const { return shown_; }

 signals:
  void presentChanged(bool present);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void place();
  void slide(double to);
  void applyShown();
  AVSyncCenter& center_;
  QAbstractButton* apply_;
  QAbstractButton* close_;
  Texts texts_;
  bool present_ = false;
  double shown_ = 0;
};

}  // namespace pellavo
