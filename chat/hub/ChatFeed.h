#pragma once
// The hand-over of chat from the main thread to the chat layer drawn on the
// frame engine's thread: a short locked list of recent messages, each with
// the media-clock time its card enters the picture. Entry times of a burst
// are spaced so cards come in one after another. The studio's is one of its
// models, handed to its hub, its chat layers and the take's chat.

#include "platforms/chatmessage/ChatMessage.h"

#include <QList>

#include <cstdint>
#include <mutex>

namespace pellavo {

class ChatFeed {
 public:
  static constexpr int kTrimAt = 240;  // a push that finds this many entries…
  static constexpr int kKept = 180;    // …keeps the newest this many
  static constexpr double kHistoryAge = 10;  // a not-live entry enters this long ago

  struct Entry {
    ChatMessage msg;
    double at = 0;      // media-clock seconds at which the card enters
    bool demo = false;  // from the sample chat; leaves when it stops
    bool operator==(const Entry&) const = default;
  };
  struct Snapshot {
    QList<Entry> entries;
    int64_t version = 0;
  };

  // Takes the lock itself. A not-live message enters in the past and does not
  // delay the next live one; a live one enters after the spaced queue.
  void push(bool notLive, const ChatMessage& message, bool demo);
  void remove(const QString& id);
  // demoOnly: only the sample chat's entries leave.
  void clear(bool demoOnly);

  // A copy taken under the lock; readers work on it after.
  Snapshot snapshot() const;
  int64_t version() const;
  double lastAt() const;

 private:
  mutable std::mutex lock_;
  QList<Entry> entries_;
  double lastAt_ = 0;
  int64_t version_ = 0;
};

}  // namespace pellavo
