#pragma once
// The floating door: when a guest knocks while the host cannot see the guest
// section (the studio is in the background, shows another section, or the
// scene editor is open), a small panel at the top right of the screen lists
// the waiting guests with their admit and turn-away buttons. Closed, it stays
// away until a new guest knocks.

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace pellavo {

class GuestCenter;

class GuestDoorView : public QWidget {
  Q_OBJECT
 public:
  GuestDoorView(GuestCenter& gc, std::function<void()> close, QWidget* parent = nullptr);
  QString heading() const;
  void rebuild();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GuestCenter& gc_;
  std::function<void()> close_;
};

class GuestDoorPanel {
 public:
  static constexpr int kWidth = 380;
  static constexpr int kMargin = 16;
  // The studio's is made by its wiring over the guest centre.
  explicit GuestDoorPanel(GuestCenter& gc);
  ~GuestDoorPanel();

  // What the panel needs of the studio above the guests: the floating live
  // window is open; the application is active (default: Qt's state).
  std::function<bool()> liveWindowOpen;
  std::function<bool()> appActive;

  void refresh();
  void dismiss();
  bool shown() const;
  QWidget* panel() const { return panel_; }
  const QSet<QString>& dismissed() const { return dismissed_; }
  static int heightFor(int knocks);

 private:
  void show();
  void place();
  bool seenInStudio() const;

  GuestCenter& gc_;
  QPointer<QWidget> panel_;
  QSet<QString> dismissed_;
};

}  // namespace pellavo
