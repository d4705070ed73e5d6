#pragma once
// What of a translated caption line may be shown: the line without the
// phrases recognisers invent, and nothing when it does not fit the line it
// came from (no words to translate, far more words or letters than those, far
// fewer, one word or phrase said again and again, the source said back word
// for word, or words that say something where the source said nothing or the
// reverse), or when it repeats an earlier line that came from another source.

#include <QString>

#include <deque>
#include <utility>

namespace pellavo {

// The text to show for `translated`, the translation of `source`; empty when none.
QString fittedTranslation(const QString& source, const QString& translated);

// The lines shown so far in one translation run, so that a line made up
// over sound again and again ("This is crazy." over background noise) is
// shown once, not every time; the same source said again may say the same.
class TranslationHistory {
 public:
  // `shown` (already fitted) when it follows its source, else empty; a line
  // kept is remembered.
  QString follow(const QString& source, const QString& shown);

 private:
  static constexpr size_t kRemembered = 40;
  std::deque<std::pair<QString, QString>> lines_;  // the line's words, its source's words
};

}  // namespace pellavo
