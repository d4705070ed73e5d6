/*
 * Computes two things from stored edit records: the interpolated frame and opacity of a motion at
 * a given time, and the chat message that a card draws. Neither changes the record it reads.
 */
#include "editor/model/EditorEdit.h"

#include "platforms/account/Platform.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace pellavo {

// Expects keys in ascending time. Outside their range the first or last key holds; there is no
// extrapolation.
std::optional<MotionSample> sampleMotionKeys(const std::vector<EditorEdit::MotionKey>& keys, double t) {
  if (keys.empty()) return std::nullopt;
  if (t <= keys.front().t) return MotionSample{keys.front().frame, keys.front().opacity};
  if (t >= keys.back().t) return MotionSample{keys.back().frame, keys.back().opacity};
  // Finds the first key strictly later than t, so among keys sharing one time the last of them
  // starts the next stretch.
  size_t next = 1;
  while (next < keys.size() && !(keys[next].t > t)) ++next;
  // Reached when t is NaN, which fails both range checks and every comparison in the search.
  if (next >= keys.size()) return MotionSample{keys.back().frame, keys.back().opacity};
  const EditorEdit::MotionKey& k0 = keys[next - 1];
  const EditorEdit::MotionKey& k1 = keys[next];
  // The floor keeps the divisor above zero. For keys at 1 and 3 and t = 1.5, u is 0.25 and s is
  // 0.15625.
  const double u = (t - k0.t) / std::max(k1.t - k0.t, 0.0001);
  const double s = u * u * (3 - 2 * u);
  const auto mix = [s](double a, double b) { return a + (b - a) * s; };
  return MotionSample{{mix(k0.frame.x, k1.frame.x), mix(k0.frame.y, k1.frame.y), mix(k0.frame.w, k1.frame.w),
                       mix(k0.frame.h, k1.frame.h)},
                      mix(k0.opacity, k1.opacity)};
}

ChatMessage EditorEdit::Card::chatMessage(const QUuid& itemID) const {
  ChatMessage m;
  // The same card gives the same id within one run; nothing stores it.
  const QString joined = kind + QLatin1Char('|') + platform + QLatin1Char('|') + author + QLatin1Char('|') + text +
                         QLatin1Char('|') + detail;
  const size_t hash = qHash(joined);
  m.id = uuidText(itemID) + QLatin1Char('-') + QString::number(static_cast<quint64>(hash));
  // An unrecognised platform text falls back to the first known platform rather than failing.
  m.platform = platformFromString(platform).value_or(kAllPlatforms.front());
  m.author = author;
  m.text = text;
  if (kind == QLatin1String("follow")) m.kind = ChatMessage::Follow{};
  else if (kind == QLatin1String("subscription")) m.kind = ChatMessage::Subscription{detail};
  else if (kind == QLatin1String("superChat")) m.kind = ChatMessage::SuperChat{detail};
  else if (kind == QLatin1String("member")) m.kind = ChatMessage::Member{detail};
  else if (kind == QLatin1String("gift")) m.kind = ChatMessage::Gift{detail};
  else if (kind == QLatin1String("tip")) m.kind = ChatMessage::Tip{detail};
  else m.kind = ChatMessage::Message{};
  // This is the time of the call, so two messages built from one card can differ here.
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

}  // namespace pellavo
