#pragma once
// The one process-wide store of what caption layers show: the final segments
// and live text of the current caption block and, while translating, the
// chunks cut from settled live words with their translations. Readers copy
// the snapshot under the lock and never see the working fields.

#include "engine/model/values/CaptionSnapshot.h"
#include "speech/captions/CaptionSound.h"

#include <mutex>
#include <vector>

namespace pellavo {

class CaptionFeed {
 public:
  // Process-wide: a cross-thread exchange, written by the recognition passes, read by the renderers' caption layers.
  static CaptionFeed& shared();
  CaptionFeed() = default;

  // Guards every field below; held only for short list work.
  std::mutex lock;
  CaptionSnapshot s;

  // Trims the text and applies one recognition (or demo) result at
  // MediaClock::now(). `times` are the times of the text's last words, when
  // known, so that each chunk keeps where it was spoken.
  void update(const QString& text, bool final, bool demo, const CaptionWordTimes& times = {});
  void setTranslating(bool on, const QString& source);
  // Stores a chunk's translation when block and number match the next untranslated chunk.
  void addTranslation(int64_t block, int64_t chunk, const QString& sourceText, const QString& translated);
  // Drops the next untranslated chunk, when block and number match it, for
  // one that could not be translated: it gets no translation at all rather
  // than an empty one that reads as translated.
  void dropChunk(int64_t block, int64_t chunk);
  // The caller holds `lock`.
  void cutChunks(double now);
  // Where chunk `i` of `s.chunks` was spoken; invalid when unknown. The caller holds `lock`.
  CaptionSpan chunkSpan(qsizetype i) const;
  void clear(bool onlyDemo);

  CaptionSnapshot snapshot() {
    std::lock_guard guard(lock);
    return s;
  }

 private:
  void newBlock(bool demo, double now);
  void followLive(const QStringList& words, double now);
  void cutFinal(const QStringList& words, const std::vector<CaptionSpan>& times, double now);
  void resetLive();
  void addChunk(const QStringList& words, qsizetype from, qsizetype to, const std::vector<CaptionSpan>& times,
                double now);
  bool endsBadly(const QString& word) const;

  QStringList liveWords_;
  std::vector<double> stableSince_;
  std::vector<CaptionSpan> liveTimes_;  // one a live word; invalid where unknown
  std::vector<CaptionSpan> chunkSpans_;  // one a chunk of s.chunks
  int64_t liveCommitted_ = 0;
  int64_t committedLetters_ = 0;
  double lastChunkAt_ = -1000;
  QString source_ = QStringLiteral("tr");
};

}  // namespace pellavo
