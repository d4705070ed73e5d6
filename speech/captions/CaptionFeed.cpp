#include "speech/captions/CaptionFeed.h"

#include "platform/MediaClock.h"
#include "engine/model/values/Graphemes.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

constexpr int64_t kKeptWords = 160;
constexpr qsizetype kKeptTranslations = 24;

int64_t letters(const QStringList& words, qsizetype from, qsizetype to) {
  int64_t n = 0;
  for (qsizetype i = from; i < to; ++i) n += graphemeCount(words[i]);
  return n;
}

// The word boundary within two words of `committed` whose letter count is
// closest to `committedLetters` (the smallest on a tie).
int64_t reanchor(const QStringList& words, int64_t committed, int64_t committedLetters) {
  const int64_t n = words.size();
  int64_t best = -1;
  int64_t bestDistance = 0;
  for (int64_t j = std::max<int64_t>(0, committed - 2); j <= std::min(n, committed + 2); ++j) {
    const int64_t d = std::llabs(letters(words, 0, j) - committedLetters);
    if (best < 0 || d < bestDistance) {
      best = j;
      bestDistance = d;
    }
  }
  return best < 0 ? std::min(n, committed) : best;
}

const QSet<QString>& endingWords(const QString& source) {
  static const QSet<QString> tr = {u"ve"_s,  u"veya"_s, u"ya"_s,  u"ama"_s, u"fakat"_s, u"ancak"_s, u"çünkü"_s,
                                   u"ki"_s,  u"bu"_s,   u"şu"_s,  u"o"_s,   u"bir"_s,   u"her"_s,   u"çok"_s,
                                   u"en"_s,  u"daha"_s, u"hem"_s, u"yani"_s, u"eğer"_s};
  static const QSet<QString> en = {u"and"_s, u"or"_s,   u"but"_s, u"because"_s, u"so"_s,    u"that"_s, u"the"_s,
                                   u"a"_s,   u"an"_s,   u"to"_s,  u"of"_s,      u"in"_s,    u"on"_s,   u"at"_s,
                                   u"for"_s, u"with"_s, u"my"_s,  u"your"_s,    u"our"_s,   u"this"_s, u"these"_s,
                                   u"very"_s, u"is"_s,  u"are"_s, u"i"_s,       u"we"_s,    u"you"_s};
  static const QSet<QString> none;
  if (source == u"tr") return tr;
  if (source == u"en") return en;
  return none;
}

// The times of `words`, matched from the end: a speaker's name put in front
// of the recognised text has none.
std::vector<CaptionSpan> timesOf(const QStringList& words, const CaptionWordTimes& times) {
  std::vector<CaptionSpan> out(static_cast<size_t>(words.size()));
  const auto known = static_cast<qsizetype>(times.words.size());
  for (qsizetype i = 0; i < words.size(); ++i) {
    const qsizetype k = known - words.size() + i;
    if (times.pass == 0 || k < 0) continue;
    const auto& [start, end] = times.words[static_cast<size_t>(k)];
    out[static_cast<size_t>(i)] = CaptionSpan{times.pass, start, end};
  }
  return out;
}

}  // namespace

void CaptionFeed::update(const QString& raw, bool final, bool demo, const CaptionWordTimes& times) {
  std::lock_guard guard(lock);
  apply(raw, final, demo, times);
}

void CaptionFeed::update(const std::vector<Result>& results) {
  std::lock_guard guard(lock);
  for (const Result& r : results) apply(r.text, r.final, false, r.times);
}

void CaptionFeed::apply(const QString& raw, bool final, bool demo, const CaptionWordTimes& times) {
  const QString text = raw.trimmed();
  const double now = MediaClock::now();
  // Real captions keep the screen for 8 s after their last change.
  if (demo && !s.demo && now - s.updated < 8) return;
  if (!text.isEmpty()) {
    if (s.block == 0 || demo != s.demo) newBlock(demo, now);
  }
  if (!final) {
    s.live = text;
    if (s.translating) {
      const QStringList words = captionWords(text);
      followLive(words);
      liveTimes_ = timesOf(words, times);
      cutChunks();
    }
  } else {
    if (!text.isEmpty()) {
      s.segments << text;
      s.segWords += captionWords(text).size();
      if (s.translating) {
        const QStringList words = captionWords(text);
        cutFinal(words, timesOf(words, times));
      }
    }
    resetLive();
    s.live.clear();
    while (s.segments.size() >= 2 && s.segWords > kKeptWords) {
      const int64_t n = captionWords(s.segments.takeFirst()).size();
      s.segWords -= n;
      s.headWords += n;
    }
  }
  if (!text.isEmpty() || final) s.updated = now;
}

void CaptionFeed::newBlock(bool demo, double now) {
  const bool visible = s.visible;
  const bool translating = s.translating;
  const int64_t block = s.block + 1;
  s = CaptionSnapshot{};
  chunkSpans_.clear();
  s.block = block;
  s.started = now;
  s.demo = demo;
  s.visible = visible;
  s.translating = translating;
  resetLive();
}

void CaptionFeed::resetLive() {
  liveWords_.clear();
  stableSince_.clear();
  liveTimes_.clear();
  liveCommitted_ = 0;
  committedLetters_ = 0;
}

void CaptionFeed::advance(double seconds) {
  std::lock_guard guard(lock);
  heard_ += std::max(0.0, seconds);
}

void CaptionFeed::settle() {
  std::lock_guard guard(lock);
  cutChunks();
}

void CaptionFeed::followLive(const QStringList& words) {
  qsizetype p = 0;
  while (p < words.size() && p < liveWords_.size() && words[p] == liveWords_[p]) ++p;
  stableSince_.resize(static_cast<size_t>(p));
  stableSince_.resize(static_cast<size_t>(words.size()), heard_);
  if (p < liveCommitted_) liveCommitted_ = reanchor(words, liveCommitted_, committedLetters_);
  liveWords_ = words;
}

bool CaptionFeed::endsBadly(const QString& word) const {
  const QSet<QString>& list = endingWords(source_);
  if (list.isEmpty()) return false;
  const QLocale locale(source_ == u"tr" ? QLocale::Turkish : QLocale::English,
                       source_ == u"tr" ? QLocale::Turkey : QLocale::UnitedStates);
  return list.contains(locale.toLower(word));
}

void CaptionFeed::cutChunks() {
  const double now = heard_;
  const int64_t total = liveWords_.size();
  if (!s.translating || liveCommitted_ >= total) return;
  int64_t n = liveCommitted_;
  while (n < total && now - stableSince_[static_cast<size_t>(n)] >= 1.0) ++n;
  const int64_t stable = n - liveCommitted_;
  const int64_t rest = total - n;
  const bool recent = !(now - lastChunkAt_ > 4.5);
  if (stable < 1) return;
  if (rest > 0 && (stable < (recent ? 10 : 6) || rest < 3)) return;
  if (rest > 0) {
    for (int removed = 0; removed < 2; ++removed) {
      if (n - liveCommitted_ < 4 || !endsBadly(liveWords_[n - 1])) break;
      --n;
    }
  }
  addChunk(liveWords_, liveCommitted_, n, liveTimes_);
  committedLetters_ += letters(liveWords_, liveCommitted_, n);
  liveCommitted_ = n;
}

void CaptionFeed::cutFinal(const QStringList& words, const std::vector<CaptionSpan>& times) {
  const int64_t u = liveCommitted_ == 0 ? 0 : reanchor(words, liveCommitted_, committedLetters_);
  if (u < words.size()) addChunk(words, u, words.size(), times);
}

void CaptionFeed::addChunk(const QStringList& words, qsizetype from, qsizetype to,
                           const std::vector<CaptionSpan>& times) {
  s.chunks << QStringList(words.mid(from, to - from)).join(QLatin1Char(' '));
  // From the first word whose time is known to the last one, within one pass.
  CaptionSpan span;
  for (qsizetype i = from; i < to && i < qsizetype(times.size()); ++i) {
    const CaptionSpan& t = times[size_t(i)];
    if (t.pass == 0) continue;
    if (span.pass == 0) span = t;
    else if (t.pass == span.pass) span.end = std::max(span.end, t.end);
  }
  // Whoever emptied s.chunks directly left no spans to keep.
  chunkSpans_.resize(size_t(s.chunks.size() - 1));
  chunkSpans_.push_back(span);
  lastChunkAt_ = heard_;
}

CaptionSpan CaptionFeed::chunkSpan(qsizetype i) const {
  if (chunkSpans_.size() != size_t(s.chunks.size()) || i < 0 || i >= qsizetype(chunkSpans_.size())) return {};
  return chunkSpans_[size_t(i)];
}

void CaptionFeed::setTranslating(bool on, const QString& source) {
  std::lock_guard guard(lock);
  source_ = source;
  s.translating = on;
  if (!on) {
    s.chunkHead += s.chunks.size();
    s.trHeadWords += captionWords(s.trChunks).size();
    s.chunks.clear();
    s.trChunks.clear();
    chunkSpans_.clear();
  }
  resetLive();
}

void CaptionFeed::addTranslation(int64_t block, int64_t chunk, const QString&, const QString& translated) {
  const QString text = translated.trimmed();
  std::lock_guard guard(lock);
  if (block != s.block || chunk != s.chunkHead + s.trChunks.size() || s.trChunks.size() >= s.chunks.size()) return;
  s.trChunks << text;
  while (s.trChunks.size() > kKeptTranslations) {
    s.trHeadWords += captionWords(s.trChunks.takeFirst()).size();
    s.chunks.removeFirst();
    chunkSpans_.erase(chunkSpans_.begin());
    s.chunkHead += 1;
  }
}

void CaptionFeed::dropChunk(int64_t block, int64_t chunk) {
  std::lock_guard guard(lock);
  const qsizetype i = s.trChunks.size();
  if (block != s.block || chunk != s.chunkHead + i || i >= s.chunks.size()) return;
  s.chunks.removeAt(i);
  if (chunkSpans_.size() > size_t(i)) chunkSpans_.erase(chunkSpans_.begin() + i);
}

void CaptionFeed::clear(bool onlyDemo) {
  if (onlyDemo && !s.demo) return;
  const CaptionSnapshot old = s;
  s = CaptionSnapshot{};
  chunkSpans_.clear();
  s.block = old.block + 1;
  s.demo = old.demo;
  s.visible = old.visible;
  s.translating = old.translating;
  resetLive();
}

}  // namespace pellavo
