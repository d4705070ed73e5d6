#pragma once
// Warnings under the guests of what is easy to miss while live: private talk
// takes the host's microphone off air, live guests not in the program scene,
// guests played on speakers, and a guest who just left.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class AudioCenter;
class Defaults;
class GuestCenter;

struct GuestNotice {
  enum class Kind { privateTalk, notShown, speakers, left };
  Kind kind;
  QString symbol;
  QString text;
  QColor color;
  std::optional<std::pair<QString, std::function<void()>>> action;
};

// The notices that exist now, in their fixed order; colours for `appearanceOf(w)`.
// `onSpeakers`: the guests are heard on the built-in speakers.
QList<GuestNotice> guestNotices(GuestCenter& gc, bool onSpeakers, Defaults& defaults, const QWidget* w);

// The lines of the notices as rows of a column, rebuilt when any input changes.
class GuestNoticesView : public QWidget {
  Q_OBJECT
 public:
  GuestNoticesView(GuestCenter& gc, AudioCenter* audio, Defaults& defaults, QWidget* parent = nullptr);
  QList<GuestNotice::Kind> shown() const { return shown_; }
  void rebuild();

 private:
  GuestCenter& gc_;
  AudioCenter* audio_;
  Defaults& defaults_;
  QList<GuestNotice::Kind> shown_;
};

}  // namespace pellavo
