#pragma once
// What a caption layer shows, as one copyable value: the speech of the current
// caption block (final segments and the live text) and, while translating,
// the chunks cut from it with their translations. The live caption feed hands
// it out; takes record it and replays give it back, in the strict JSON form
// below (all fourteen keys, each of its own type).

#include "support/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pellavo {

struct CaptionSnapshot {
  int64_t block = 0;        // grows with each new block, never goes back
  double started = -1000;   // media time the block began
  QStringList segments;     // final texts, oldest first
  int64_t headWords = 0;    // words dropped from the head of `segments`
  int64_t segWords = 0;     // words now held in `segments`
  QString live;             // the volatile text
  double updated = -1000;   // media time of the last change that counts
  bool demo = false;        // the block comes from the caption demo
  bool visible = true;      // captions on and some caption layer exists
  bool translating = false;
  QStringList chunks;       // speech cut for translation
  QStringList trChunks;     // entry i translates chunks[i]
  int64_t chunkHead = 0;    // chunks dropped from the head
  int64_t trHeadWords = 0;  // translated words dropped from the head

  bool operator==(const CaptionSnapshot&) const = default;
};

QJsonObject captionSnapshotJson(const CaptionSnapshot& s);
// Fails on a missing key or a value of the wrong type; other keys are ignored.
Result<CaptionSnapshot> captionSnapshotFromJson(const QJsonObject& o);

// The pieces of texts between U+0020 spaces, empty ones dropped.
QStringList captionWords(const QStringList& texts);
inline QStringList captionWords(const QString& text) { return captionWords(QStringList{text}); }

}  // namespace pellavo
