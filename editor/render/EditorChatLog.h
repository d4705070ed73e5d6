#pragma once
// The chat lines and the caption a take had on air at a take-clock time, for
// the scene renderer's chat and caption layers when they draw a recording.

#include "output/takes/TakeFormat.h"
#include "engine/model/values/CaptionSnapshot.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class EditorChatLog {
 public:
  // At most this many lines are handed out per time.
  static constexpr size_t kWindow = 240;

  EditorChatLog(std::vector<TakeFormat::Chat> chats, std::map<QString, double> gone,
                const std::vector<std::pair<double, QJsonObject>>& captions);

  // The last lines up to 2 s after `t`, without those deleted by then.
  std::vector<TakeFormat::Chat> entries(double t) const;
  // The caption snapshot in force at `t`; the empty one before the first.
  CaptionSnapshot caption(double t) const;
  static CaptionSnapshot emptyCaption();

 private:
  std::vector<TakeFormat::Chat> chats_;
  std::map<QString, double> gone_;
  std::vector<std::pair<double, CaptionSnapshot>> captions_;
  mutable std::mutex lock_;
  mutable std::optional<std::pair<double, std::vector<TakeFormat::Chat>>> memo_;
};

}  // namespace pellavo
