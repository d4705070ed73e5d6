#pragma once
// The language-model search in four passes over one recording: MAP (read the
// whole transcript once and map it), DESIGN (three designers propose shorts
// from the map), REVIEW (strangers judge each proposed short, with contact
// sheets of its frames) and RANK (the survivors put in publishing order).
// Here: the prompts, the answer schemas and their strict reading, the task
// texts, the live progress of streamed calls, the calls and the pipeline.

#include "shorts/finder/FrameSource.h"
#include "shorts/finder/ShortAI.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo::shorts {

// Contact sheets: up to six labelled frames of one candidate short on one JPEG.
struct ShortSheets {
  struct Tile {
    double t = 0;  // story time
    QString label;
    bool operator==(const Tile&) const = default;
  };
  static constexpr int kWidth = 1536, kHeight = 576, kTileWidth = 512, kTileHeight = 288;

  // At most six tiles: the teaser first, then the parts' starts, ends and fill, by time.
  static std::vector<Tile> plan(const std::vector<std::pair<double, double>>& parts,
                                const std::optional<std::pair<double, double>>& teaser);
  // "mm:ss" with the minutes not folded into hours.
  static QString label(double t);
  // The sheet of at most six (picture, caption) pairs; none when no surface can be made.
  static std::optional<QImage> render(const std::vector<std::pair<QImage, QString>>& frames);
  // One entry per tile list: "aday-N.jpg" in `folder`, or none when no frame of it could be grabbed.
  static std::vector<std::optional<QString>> write(const FrameSource& source, const std::vector<std::vector<Tile>>& lists,
                                                   const QString& folder);
};

struct ShortPasses {
  using Fix = ShortAI::Fix;
  using Picked = ShortAI::Picked;
  using Sentence = ShortFinder::Sentence;
  using DesignAnswer = ShortAI::DesignAnswer;
  using LineHandler = std::function<void(const QByteArray&)>;
  using Parts = std::vector<std::pair<int, int>>;

  enum Stage { kMap = 0, kDesign = 1, kReview = 2, kRank = 3 };

  // Answer records -----------------------------------------------------------
  struct MapAnswer {
    struct Chapter {
      int64_t start = 0, end = 0;
      QString title, role, summary;
      bool operator==(const Chapter&) const = default;
    };
    struct Moment {
      int64_t start = 0, end = 0;
      QString kind, what;
      bool operator==(const Moment&) const = default;
    };
    struct Range2 {
      int64_t start = 0, end = 0;
      bool operator==(const Range2&) const = default;
    };
    struct Thread {
      Range2 setup, payoff;
      QString what;
      bool operator==(const Thread&) const = default;
    };
    QString contentType, topic;
    std::vector<Chapter> chapters;
    std::vector<Moment> moments;
    std::vector<Thread> threads;
    std::vector<Fix> fixes;
    bool operator==(const MapAnswer&) const = default;
  };
  struct ReviewAnswer {
    struct Review {
      int64_t candidate = 0;
      QString about;
      QStringList dangling;
      QString verdict;
      int64_t start = 0, end = 0, coldOpen = -1, firstLineHook = 0, teaserClear = 0;
      int64_t hook = 0, standalone = 0, payoff = 0, value = 0;
      QString reason, tag, title, hookText, description;
      QStringList hashtags, keywords;
      bool operator==(const Review&) const = default;
    };
    std::vector<Review> reviews;
    bool operator==(const ReviewAnswer&) const = default;
  };
  struct RankAnswer {
    struct Verdict {
      int64_t number = 0;  // "short" in the answer
      bool publish = false;
      int64_t sameAs = 0;
      bool operator==(const Verdict&) const = default;
    };
    std::vector<int64_t> order;
    std::vector<Verdict> verdicts;
    bool operator==(const RankAnswer&) const = default;
  };

  // Prompts and schemas (built once, identical for the life of the process) --
  static const QString& mapPrompt();
  static const QString& designPrompt();
  static const QString& reviewPrompt();
  static const QString& rankPrompt();
  static const QString& reviewFramesNote();
  static const QString& mapSchema();
  static const QString& designSchema();
  static const QString& reviewSchema();
  static const QString& rankSchema();

  // Strict reading: every field present with its JSON type, snake-case keys
  // or their camel-case forms, unknown keys ignored; none for anything else.
  static std::optional<MapAnswer> decodeMap(const QByteArray& bytes);
  static std::optional<DesignAnswer> decodeDesign(const QByteArray& bytes);
  static std::optional<ReviewAnswer> decodeReview(const QByteArray& bytes);
  static std::optional<RankAnswer> decodeRank(const QByteArray& bytes);

  // Live progress ------------------------------------------------------------
  // No handler for engines other than claude or without a progress handler.
  static LineHandler makeStreamReader(int stage, ShortEngine engine, const ShortAI::StepHandler& progress,
                                      const std::shared_ptr<ShortAI::Readers>& readers);

  // The video and the texts of the calls -------------------------------------
  struct Video {
    QString title, language;
    ShortGenre genre = ShortGenre::auto_;
    double duration = 0;
    double minLength = 20, maxLength = 60;
    QString query;
  };
  // One designed short on its way through the passes (0-based sentences).
  struct Cand {
    Parts parts;
    std::optional<std::pair<int, int>> teaser;
    DesignAnswer::Clip c;
    std::set<int> eyes;  // the designers that proposed it
    bool operator==(const Cand&) const = default;
  };
  struct ReviewJob {
    std::vector<int> batch;
    QString text;
    QStringList images, labels;
    LineHandler handler;
  };

  static QString transcriptBlock(const QStringList& lines);
  static QString mapTask(const Video& video, const QStringList& glossary, const QStringList& lines);
  static QString mapText(const MapAnswer& map, const std::vector<Sentence>& sentences);
  // The three designers' task texts, in designer order.
  static std::vector<QString> designTasks(const Video& video, int count, const MapAnswer& map,
                                          const std::vector<Sentence>& sentences, const QStringList& fixedLines,
                                          const std::vector<ShortAI::Taste>& taste);
  static QString focusLabel(ShortGenre genre, const MapAnswer& map);
  static std::vector<ReviewJob> reviewJobs(const std::vector<std::vector<int>>& batches, const Video& video,
                                           const MapAnswer& map, const std::vector<Cand>& candidates,
                                           const std::vector<Sentence>& sentences, const QStringList& lines,
                                           const std::map<int, QString>& sheets, ShortEngine engine,
                                           const ShortAI::StepHandler& progress,
                                           const std::shared_ptr<ShortAI::Readers>& readers);
  static QString rankText(const std::vector<int>& order, const Video& video, const std::vector<Picked>& picked,
                          const std::vector<Sentence>& sentences, const QStringList& lines,
                          const std::vector<std::optional<QString>>& sheets);
  // A transcript line without its id, time range, signals and visual notes.
  static QString plainLine(const QString& line);
  // The map cache file's key: FNV-1a 64 over the transcript block, engine, model and genre.
  static QString mapCacheKey(const QString& transcriptBlock, ShortEngine engine, const std::optional<QString>& model,
                             ShortGenre genre);

  // Calls ----------------------------------------------------------------------
  // What every call of one run shares.
  struct Agent {
    ShortEngine engine = ShortEngine::claude;
    QString agentPath, searchPath;
    std::optional<QString> model;
    std::optional<QString> workFolder;
    TaskTokenPtr token;
    Defaults* seenModels = nullptr;  // where the models that answered are remembered; none: nowhere
  };
  static std::variant<QByteArray, ShortAI::Failure> askDesign(const Agent& agent, const QString& task,
                                                              const QString& effort, const LineHandler& handler);
  static std::pair<int, std::optional<ReviewAnswer>> askReview(const Agent& agent, const QString& systemPrompt,
                                                               const ReviewJob& job, const QString& effort, int index);
  static std::variant<QByteArray, ShortAI::Failure> askRank(const Agent& agent, const QString& task,
                                                            const QString& effort, const QStringList& images,
                                                            const QStringList& labels, const LineHandler& handler);
  // All REVIEW calls at once; one entry per job, in job order.
  static std::vector<std::optional<ReviewAnswer>> reviewAll(const std::vector<ReviewJob>& jobs, const Agent& agent,
                                                            const QString& systemPrompt, const QString& effort);
  // The images and labels of one RANK call: "Frames of short k:" for each short that has a sheet.
  static std::pair<QStringList, QStringList> rankFrames(const std::vector<int>& positions,
                                                        const std::vector<std::optional<QString>>& sheets);
  static std::vector<ShortSheets::Tile> framePlan(size_t index, const std::vector<Cand>& candidates,
                                                  const std::vector<Sentence>& sentences);
  // Removes a file or a folder with everything in it; false when that fails.
  static bool removeFile(const QString& path);

  // Candidates --------------------------------------------------------------------
  static double partsDuration(const Parts& parts, const std::vector<Sentence>& sentences);
  static double partsOverlap(const Parts& x, const Parts& y, const std::vector<Sentence>& sentences);
  // The DESIGN answers (in designer order, undecodable ones already dropped) merged into candidates.
  static std::vector<Cand> candidates(const std::vector<DesignAnswer>& answers, const std::vector<Sentence>& sentences,
                                      double minLength, double maxLength, double duration);
  // The REVIEW answers applied; the designs themselves when no batch answered.
  struct Reviewed {
    std::vector<Picked> picked;
    std::vector<std::optional<QString>> sheets;
  };
  static Reviewed applyReviews(const std::vector<std::vector<int>>& batches,
                               const std::vector<std::optional<ReviewAnswer>>& answers, const std::vector<Cand>& candidates,
                               const std::vector<Sentence>& sentences, const QStringList& signalTexts,
                               const std::map<int, QString>& sheets, double minLength, double maxLength);
  // Slices of at most ten, as even as that allows.
  static std::vector<std::vector<int>> reviewBatches(const std::vector<int>& order);
  // The two RANK answers (order A's first) blended into the picked shorts.
  static std::vector<Picked> applyRanks(const std::vector<Picked>& picked, const std::vector<int>& orderA,
                                        const std::vector<std::optional<RankAnswer>>& answers);
  // Best first by score, no two sharing a sentence, at most `count`.
  static std::vector<Picked> finalList(std::vector<Picked> picked, int count);

  // The pipeline ------------------------------------------------------------------
  struct Run {
    std::vector<Sentence> sentences;
    QStringList lines, signalTexts;
    ShortFinder::Input input;
    Video video;  // its duration is the input's
    int count = 1;
    Agent agent;
    std::optional<QString> effort;
    std::optional<QString> cacheFolder;
    ShortAI::StepHandler progress;
    std::vector<ShortAI::Taste> taste;  // the creator's remembered taste
  };
  struct Result {
    std::vector<Picked> shorts;
    std::vector<Fix> fixes;
    QString contentText;
    bool operator==(const Result&) const = default;
  };
  // None when the MAP or the DESIGN pass gives nothing usable. Blocks: background only.
  static std::optional<Result> runPasses(const Run& run);

  // Shuffles of the REVIEW and RANK orders; tests fix the seed.
  static void shuffle(std::vector<int>& list);
  static void setShuffleSeedForTesting(std::optional<uint64_t> seed);
};

}  // namespace pellavo::shorts
