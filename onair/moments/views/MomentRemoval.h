#pragma once
// The question before a moment leaves the studio: a small modal dialog in the
// studio look with "Kaldır" (removes it through the moment centre) and
// "Vazgeç". Its message tells whether the store can bring the moment back.

#include "kits/moments/Moment.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace pellavo {

class MomentCenter;

class MomentRemoval : public QDialog {
  Q_OBJECT

 public:
  // `fromStore`: the moment came from an installed store kit whose creator is known.
  MomentRemoval(Moment moment, bool fromStore, MomentCenter& mc, QWidget* parent = nullptr);

  static QString titleFor(const Moment& moment);
  static QString messageFor(bool fromStore);
  QPushButton* removeButton() const { return remove_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* remove_;
  QPushButton* cancel_;
};

}  // namespace pellavo
