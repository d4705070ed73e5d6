#pragma once
// The language-model side of the finder. `ShortAI` and `ShortGroup` extend
// the editor's records of the same names (fixes, seats) with what the
// finder adds: why a call gave no answer, the shorts it picked, the
// creator's remembered taste, progress reports, scores, the transcript lines
// the model reads, the single-pass search, the agent runner and the speaker
// seats of group shots.

#include "agent/core/AgentSetup.h"
#include "editor/model/ShortInfo.h"
#include "shorts/finder/ShortFinder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo {
class PixelBuffer;
class Defaults;
}  // namespace pellavo

namespace pellavo::shorts {

struct ShortAI : pellavo::ShortAI {
  struct Failed {
    QString message;
    bool operator==(const Failed&) const = default;
  };
  struct NotConnected {
    bool operator==(const NotConnected&) const = default;
  };
  using Failure = std::variant<Failed, NotConnected>;

  // One chosen short; sentence numbers are 0-based indices here.
  struct Picked {
    int start = 0, end = 0;
    std::optional<int> coldOpen;
    QString title, hook, why, tag, description;
    QStringList hashtags, keywords;
    int score = 0;
    std::vector<int> subscores;
    std::vector<std::pair<int, int>> segments;
    bool operator==(const Picked&) const = default;
  };

  struct Taste {
    QString title, tag, why;
    std::optional<bool> liked;  // none: the suggestion was made into a short
    bool operator==(const Taste&) const = default;
  };

  struct Stream {
    bool final = false;
    bool thinking = false;
    int items = 0;
    int fixes = 0;
    std::optional<QString> title;
    int stage = -1;  // negative for answers that are not streamed
    bool operator==(const Stream&) const = default;
  };

  struct Step {
    struct Reading {
      int done = 0, total = 0;
      bool operator==(const Reading&) const = default;
    };
    struct FinalCut {
      int candidates = 0;
      bool operator==(const FinalCut&) const = default;
    };
    struct Streaming {
      Stream stream;
      bool operator==(const Streaming&) const = default;
    };
    struct Reviewing {
      int candidates = 0;
      bool operator==(const Reviewing&) const = default;
    };
    struct Ranking {
      int candidates = 0;
      bool operator==(const Ranking&) const = default;
    };
    struct Mapping {
      bool operator==(const Mapping&) const = default;
    };
    struct MapReused {
      bool operator==(const MapReused&) const = default;
    };
    struct Designing {
      bool operator==(const Designing&) const = default;
    };
    using Value = std::variant<Reading, FinalCut, Streaming, Reviewing, Ranking, Mapping, MapReused, Designing>;
    Value value;
    bool operator==(const Step&) const = default;
  };
  using StepHandler = std::function<void(const Step&)>;

  // The live progress of one streamed call: the partial answer so far.
  struct StreamReader {
    std::mutex lock;
    QString buf;
    Stream info;
  };
  // The readers of one search, in order of creation, by stage.
  struct Readers {
    std::mutex lock;
    std::vector<std::pair<int, std::shared_ptr<StreamReader>>> list;
    std::optional<QString> lastTitle;
  };
  // The reader's progress after one output line; none for lines that are not streamed events.
  static std::optional<Stream> readStreamLine(const QByteArray& line, StreamReader& reader);
  // One figure for a stage; the caller holds `readers.lock`.
  static Stream combineStreams(Readers& readers, int stage);

  // Scores -----------------------------------------------------------------
  static std::vector<int> clampScores(const std::vector<int>& scores);
  // 1 … 99 from the four scores (each clamped to 1 … 5) and a bonus.
  static int score(int hook, int standalone, int payoff, int value, double bonus);
  // Extra points 0 … 7 of a short from the signal texts of its parts (0-based pairs).
  static int evidenceBonus(const QStringList& signalTexts, const std::vector<std::pair<int, int>>& parts);
  static void shuffled(std::vector<int>& list);
  static QStringList nonEmpty(const QStringList& texts);
  static QString applyFixesToText(const std::vector<Fix>& fixes, const QString& line);

  // The model's input ------------------------------------------------------
  struct Transcript {
    QStringList lines;    // one per sentence: id, times, text, ⟨signals⟩, ⟦notes⟧
    QStringList signalTexts;  // the ⟨…⟩ text of each sentence, empty where none
  };
  static Transcript transcript(const std::vector<ShortFinder::Sentence>& sentences, const ShortFinder::Input& input);
  static QString videoBlock(const QString& title, const QString& language, ShortGenre genre, double duration);
  // At most 15 name-like words of the title and of the texts read on screen.
  static QStringList glossary(const QString& title, const ShortFinder::Input& input);
  static ShortFinder::Candidate makeCandidate(const Picked& pick, const std::vector<ShortFinder::Sentence>& sentences,
                                              const ShortFinder::Input& input, const std::vector<Fix>& fixes);

  // The design prompt and its answer ---------------------------------------
  static const QString& designPrompt();
  static const QString& designSchema();
  // Pieces every pass prompt that reads the transcript shares.
  static const char* dataGuide();
  static const char* visualGuide();
  static const char* scoringGuide();
  struct DesignAnswer {
    struct Part {
      int64_t start = 0, end = 0;
      bool operator==(const Part&) const = default;
    };
    struct Clip {
      std::vector<Part> parts;
      QString story, title, hookText, reason, tag;
      int64_t hook = 0, standalone = 0, payoff = 0, value = 0;
      bool operator==(const Clip&) const = default;
    };
    std::vector<Clip> clips;
    bool operator==(const DesignAnswer&) const = default;
  };
  // Strict: every key present with its JSON type; snake-case keys or their
  // lower-camel-case forms. None for anything else.
  static std::optional<DesignAnswer> decodeDesign(const QByteArray& bytes);
  // The fallback picks of design clips: parts validated, a leading short
  // part from later on taken as the teaser, parts joined, the length window.
  static std::vector<Picked> picksFromDesign(const DesignAnswer& answer, const std::vector<ShortFinder::Sentence>& sentences,
                                             const QStringList& signalTexts, double minLength, double maxLength);

  // The agent runner -------------------------------------------------------
  struct Ask {
    ShortEngine engine = ShortEngine::claude;
    QString agentPath;
    QString searchPath;
    QString systemPrompt;
    QString task;
    QString schema;
    QString effort;
    std::optional<QString> model;
    QStringList images;  // JPEG frame sheets
    QStringList labels;  // one per image
    std::function<void(const QByteArray&)> onLine;  // each standard output line, from the reading thread
    std::optional<QString> workFolder;              // none: a temporary folder
    double limit = kAskLimit;                       // seconds
    TaskTokenPtr token;                             // cancelled: the agent is stopped; none: only the quit stops it
    Defaults* seenModels = nullptr;                 // where the model that answered is remembered; none: nowhere
  };
  static constexpr double kAskLimit = 20 * 60;
  // The bytes of the structured answer. Blocks: background only.
  static std::variant<QByteArray, Failure> ask(const Ask& request);
  // The structured answer in claude's output lines, or none.
  static std::optional<QByteArray> claudeAnswer(const QList<QByteArray>& lines);

  // The search -------------------------------------------------------------
  struct Search {
    std::vector<ShortFinder::Sentence> sentences;
    ShortFinder::Input input;  // its off-device part already merged
    double minLength = 20, maxLength = 60;
    QString title, language;
    ShortGenre genre = ShortGenre::auto_;
    int count = 1;
    QString query;
    ShortEngine engine = ShortEngine::claude;
    QString agentPath, searchPath;
    std::optional<QString> model, effort;
    std::optional<QString> workFolder;
    std::optional<QString> cacheFolder;  // where the map of the passes is kept between searches
    std::vector<Taste> taste;  // the creator's remembered taste (ShortTaste::load)
    Defaults* seenModels = nullptr;  // where the models that answered are remembered; none: nowhere
    StepHandler progress;
    TaskTokenPtr token;  // cancelled: every call ends and no new one starts
  };
  struct Found {
    std::vector<Picked> picks;
    std::vector<Fix> fixes;
    QString content;
    bool operator==(const Found&) const = default;
  };
  // The four passes, or the single-pass method when "PELLAVO_SHORTS_LEGACY"
  // is set or the passes give nothing. Defined with the passes
  // (pellavo_shorts_passes), which build on this library. Blocks: background only.
  static std::variant<Found, Failure> findShorts(const Search& search);
  static std::variant<Found, Failure> singlePass(const Search& search, const Transcript& transcript);
};

// The engines usable now, in order: each agent that is installed and not
// known to be signed out, then always the device.
std::vector<ShortEngine> availableShortEngines(const std::vector<AgentInstall>& installs);

// The text with the fixes applied to its words, joined with single spaces.
inline QString normalizedText(const std::vector<ShortAI::Fix>& fixes, const QString& text) {
  return ShortAI::applyFixesToText(fixes, text);
}

// The creator's remembered judgements, newest first, under "shorts.taste".
struct ShortTaste {
  static constexpr int kKept = 24;
  static std::vector<ShortAI::Taste> load(const Defaults& defaults);
  // Nothing in a run started with an argument beginning "--short".
  static void record(const ShortFinder::Candidate& candidate, std::optional<bool> liked, Defaults& defaults,
                     const QStringList& arguments);
  static void forget(const ShortFinder::Candidate& candidate, Defaults& defaults);
};

struct ShortGroup : pellavo::ShortGroup {
  // One face in one frame; fractions of the picture, top-left origin.
  struct Seen {
    double t = 0, x = 0, y = 0, w = 0, h = 0;
    double open = 0;  // mouth openness, 0 without the face mesh
    bool operator==(const Seen&) const = default;
  };
  static std::vector<Seen> frameFaces(const PixelBuffer& picture, double t);
  // None with fewer than four frames or fewer than two steady seats.
  static std::optional<std::vector<Seat>> findSeats(const std::vector<Seen>& seen, int frames);
  static bool isGroup(const std::optional<std::vector<Seat>>& seats) { return isWideGroup(seats); }
};

}  // namespace pellavo::shorts
