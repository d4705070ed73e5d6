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
  // The studio's is one of its models: written by the recognition passes, read by the renderers' caption layers.
  CaptionFeed() = default;

  // Guards every field below; held only for short list work.
  std::mutex lock;
  CaptionSnapshot s;

  // Trims the text and applies one recognition (or demo) result: shown at
  // MediaClock::now(), its words settling on the sound clock (advance). `times`
  // are the times of the text's last words, when known, so that each chunk
  // keeps where it was spoken.
  void update(const QString& text, bool final, bool demo, const CaptionWordTimes& times = {});
  struct Result {
    QString text;
    bool final = false;
    CaptionWordTimes times;
  };
  // Applies the results of one hand-over at once: a reader sees the line
  // before them or after them all, never a final result's words without
  // the passing guess that follows them on screen.
  void update(const std::vector<Result>& results);
  // The sound clock: the recogniser has heard `seconds` more sound. Live
  // words that stayed the same over a second of it are cut into chunks, by
  // the next update and by settle(). Chunks follow the sound and not the
  // wall clock, so the same speech gives the same chunks however late a
  // busy machine hands its results over. A recogniser's feed advances the
  // clock by its sound, hands in the results made of it, then settles.
  void advance(double seconds);
  void settle();
  // Seconds of sound heard so far, over every pass. The caller holds `lock`.
  double heardSeconds() const { return heard_; }
  void setTranslating(bool on, const QString& source);
  // Stores a chunk's translation when block and number match the next untranslated chunk.
  void addTranslation(int64_t block, int64_t chunk, const QString& sourceText, const QString& translated);
  // Drops the next untranslated chunk, when block and number match it, for
  // one that could not be translated: it gets no translation at all rather
  // than an empty one that reads as translated.
  void dropChunk(int64_t block, int64_t chunk);
  // Where chunk `i` of `s.chunks` was spoken; invalid when unknown. The caller holds `lock`.
  CaptionSpan chunkSpan(qsizetype i) const;
  void clear(bool onlyDemo);

  CaptionSnapshot snapshot() {
    std::lock_guard guard(lock);
    return s;
  }

 private:
  void apply(const QString& raw, bool final, bool demo, const CaptionWordTimes& times);  // under `lock`
  void newBlock(bool demo, double now);
  void followLive(const QStringList& words);
  void cutChunks();
  void cutFinal(const QStringList& words, const std::vector<CaptionSpan>& times);
  void resetLive();
  void addChunk(const QStringList& words, qsizetype from, qsizetype to, const std::vector<CaptionSpan>& times);
  bool endsBadly(const QString& word) const;

  QStringList liveWords_;
  std::vector<double> stableSince_;  // on the sound clock
  std::vector<CaptionSpan> liveTimes_;  // one a live word; invalid where unknown
  std::vector<CaptionSpan> chunkSpans_;  // one a chunk of s.chunks
  int64_t liveCommitted_ = 0;
  int64_t committedLetters_ = 0;
  double heard_ = 0;  // the sound clock, seconds
  double lastChunkAt_ = -1000;  // on the sound clock
  QString source_ = QStringLiteral("tr");
};

}  // namespace pellavo
