#pragma once
// The tiles of the moments section: a MomentCell fires its moment with a
// click and lights up while it plays (only the moment fired last can); a
// MomentHoldRow keeps its hold moment on for exactly as long as the mouse
// button stays down on it, wherever the pointer goes meanwhile. Both only
// read the moment centre and act through it. Main thread.

#include "kits/moments/Moment.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTimer>

#include <optional>

namespace pellavo {

class MomentCenter;

class MomentCell : public QAbstractButton {
  Q_OBJECT

 public:
  // `index`: the digit of the moment's Alt shortcut, 1 to 9, or none.
  MomentCell(Moment moment, std::optional<int> index, bool voice, MomentCenter& mc, QWidget* parent = nullptr);

  const Moment& moment() const { return moment_; }
  std::optional<int> index() const { return index_; }
  bool playing() const;
  // The instant the play of this cell's moment ends, when it was fired last.
  std::optional<QDateTime> endTime() const;
  // The third line under the title while voice phrases are on.
  QString phraseLine() const;
  // Whether a redraw is waiting for the end of the play.
  bool waitsForEnd() const { return endTimer_.isActive(); }
  bool hovered() const { return hover_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleEnd();
  // Springs the tile's fill towards the playing state.
  void follow();

  Moment moment_;
  std::optional<int> index_;
  bool voice_;
  MomentCenter& mc_;
  bool hover_ = false;
  QTimer endTimer_;
  bool shownOn_ = false;
  double lit_ = 0;  // 0 idle … 1 playing, as drawn
};

class MomentHoldRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kHolder = "fare";

  MomentHoldRow(Moment moment, MomentCenter& mc, QWidget* parent = nullptr);

  const Moment& moment() const { return moment_; }
  bool held() const;
  bool down() const { return down_; }
  // The default action of assistive tools: one timed firing, not a hold.
  void fireOnce();
  // "Alt+F" for a hold key f; none without a key.
  std::optional<QString> keyHint() const;
  QSize sizeHint() const override { return {200, 36}; }
  QSize minimumSizeHint() const override { return {60, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void release();
  void follow();

  Moment moment_;
  MomentCenter& mc_;
  bool hover_ = false;
  bool down_ = false;
  bool shownOn_ = false;
  double lit_ = 0;
};

// The symbol of a moment, or a plain one when the symbol table lacks it.
QString momentSymbol(const Moment& moment);

}  // namespace pellavo
