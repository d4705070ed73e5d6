#pragma once
// What one WebSocket reports, queued for a task that awaits it one event at a
// time: opened, a text frame, a binary frame, or closed (the end; nothing
// follows). A waiting task resumes through the event loop, never inside the
// socket's signal.

#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>

class QWebSocket;

namespace pellavo {

class SocketEvents : public QObject {
 public:
  struct Event {
    enum class Kind { opened, text, binary, closed };
    Kind kind = Kind::closed;
    QString text;
  };

  explicit SocketEvents(QWebSocket& socket);

  struct Next {
    SocketEvents& events;
    bool await_ready() const { return !events.queue_.empty(); }
    void await_suspend(std::coroutine_handle<> handle) { events.waiter_ = handle; }
    Event await_resume() {
      Event e = std::move(events.queue_.front());
      events.queue_.pop_front();
      return e;
    }
  };
  Next next() { return Next{*this}; }

 private:
  void push(Event event);

  std::deque<Event> queue_;
  std::coroutine_handle<> waiter_;
  bool closed_ = false;
};

}  // namespace pellavo
