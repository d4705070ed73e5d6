#pragma once
// The one process-wide store of what caption layers show: the final segments
// and live text of the current caption block and, while translating, the
// chunks cut from settled live words with their translations. Readers copy
// the snapshot under the lock and never see the working fields.

#include "engine/model/values/CaptionSnapshot.h"

#include <mutex>
#include <vector>

namespace pellavo {

class CaptionFeed {
 public:
  static CaptionFeed& shared();
  CaptionFeed() = default;

  // Guards every field below; held only for short list work.
  std::mutex lock;
  CaptionSnapshot s;

  // Trims the text and applies one recognition (or demo) result at MediaClock::now().
  void update(const QString& text, bool final, bool demo);
  void setTranslating(bool on, const QString& source);
  // Stores a chunk's translation when block and number match the next untranslated chunk.
  void addTranslation(int64_t block, int64_t chunk, const QString& sourceText, const QString& translated);
  // The caller holds `lock`.
  void cutChunks(double now);
  void clear(bool onlyDemo);

  CaptionSnapshot snapshot() {
    std::lock_guard guard(lock);
    return s;
  }

 private:
  void newBlock(bool demo, double now);
  void followLive(const QStringList& words, double now);
  void cutFinal(const QStringList& words, double now);
  void resetLive();
  bool endsBadly(const QString& word) const;

  QStringList liveWords_;
  std::vector<double> stableSince_;
  int64_t liveCommitted_ = 0;
  int64_t committedLetters_ = 0;
  double lastChunkAt_ = -1000;
  QString source_ = QStringLiteral("tr");
};

}  // namespace pellavo
