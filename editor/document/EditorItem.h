#pragma once
// One selectable thing on the editor's timeline.

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace pellavo {

struct EditorItem {
  // In this order; the hash starts with the position.
  enum class Kind { clip, moment, look, transition, audio, music, overlay, title, caption };
  Kind kind = Kind::clip;
  QUuid id;       // clip, look, transition, audio (the clip), music, overlay, title
  QString text;   // moment id; the lane of an audio item
  int64_t index = 0;  // caption: the first word of its line

  static EditorItem clip(const QUuid& id) { return {Kind::clip, id, {}, 0}; }
  static EditorItem moment(const QString& id) { return {Kind::moment, {}, id, 0}; }
  static EditorItem look(const QUuid& id) { return {Kind::look, id, {}, 0}; }
  static EditorItem transition(const QUuid& clip) { return {Kind::transition, clip, {}, 0}; }
  static EditorItem audio(const QUuid& clip, const QString& lane) { return {Kind::audio, clip, lane, 0}; }
  static EditorItem music(const QUuid& id) { return {Kind::music, id, {}, 0}; }
  static EditorItem overlay(const QUuid& id) { return {Kind::overlay, id, {}, 0}; }
  static EditorItem title(const QUuid& id) { return {Kind::title, id, {}, 0}; }
  static EditorItem caption(int64_t first) { return {Kind::caption, {}, {}, first}; }
  bool operator==(const EditorItem&) const = default;
};

inline size_t qHash(const EditorItem& item, size_t seed = 0) {
  return qHashMulti(seed, int(item.kind), item.id, item.text, item.index);
}

}  // namespace pellavo
