#pragma once
// What happened around each transcript sentence besides the words: effects
// the streamer fired, support, chat bursts (chat shifted back to the sentence
// it reacts to), requests for a clip, sounds the classifier heard and loud
// moments. Both finders read it: the heuristic one as points, the language
// model as the signal text of each transcript line.

#include "shorts/finder/ShortFinder.h"

#include <QStringList>

#include <vector>

namespace pellavo::shorts {

struct SentenceEvidence {
  QStringList items;  // the signal texts, in a fixed order
  bool moment = false;
  bool support = false;
  bool chatBurst = false;
  bool chatClip = false;     // viewers asked for a clip
  bool creatorClip = false;  // the creator said "klip" or "clip"
  bool reaction = false;     // laughter, applause or cheering heard
  bool loud = false;
  bool operator==(const SentenceEvidence&) const = default;
};

struct ShortSignals {
  // Chat reacts a few seconds after what it reacts to.
  static constexpr double kChatDelay = 8;

  // One entry per sentence. Every event belongs to the last sentence that
  // started at or before it (the first sentence for earlier ones).
  static std::vector<SentenceEvidence> collect(const std::vector<ShortFinder::Sentence>& sentences,
                                               const ShortFinder::Input& input);
  // "⟨" items joined by " · " "⟩", or empty without items.
  static QString signalText(const SentenceEvidence& evidence);
  // The ⟦…⟧ notes of the visual track per sentence (empty texts without a track).
  static QStringList visualNotes(const std::vector<ShortFinder::Sentence>& sentences, const ShortFinder::Input& input);
  // Whether a chat message reads as laughter.
  static bool isLaugh(const QString& text);
};

}  // namespace pellavo::shorts
