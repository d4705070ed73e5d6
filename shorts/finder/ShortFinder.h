#pragma once
// The finder's side of a recording: the candidate shorts it proposes, the
// analysed recording it reads (words, chat, support, moments, sound levels,
// sound events, the visual track and the part of the signals that may leave
// the machine), the transcript split into sentences, and the heuristic finder
// that scores sentences and windows without any language model.

#include "vision/visualtrack/VisualTrack.h"
#include "shorts/finder/FrameSource.h"
#include "speech/silencecut/SilenceCut.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::TakeFormat {
struct Chat;
}

namespace pellavo::shorts {

// The creator's content type; raw texts are the case names.
enum class ShortGenre { auto_, tutorial, talk, gaming, chatting, vlog };
const std::vector<ShortGenre>& allShortGenres();
QString toString(ShortGenre genre);
std::optional<ShortGenre> shortGenreFromString(const QString& text);
// The English label the prompts use; none for auto.
std::optional<QString> promptText(ShortGenre genre);
QString title(ShortGenre genre);  // localised

// Who chooses the shorts of a run.
enum class ShortEngine { claude, codex, device };
QString toString(ShortEngine engine);
std::optional<ShortEngine> shortEngineFromString(const QString& text);

// "%02d:%04.1f" from whole minutes (not limited to 59) and the seconds left.
QString formatShortTime(double seconds);

struct ShortFinder {
  struct Candidate {
    QUuid id;
    double start = 0, end = 0;  // take time for a take, story time for a project
    QString text;
    double signal = 0;
    QString title, hookLine, why, kind, postText;
    QStringList hashtags, keywords;
    std::optional<std::vector<int>> subscores;  // hook, standalone, payoff, value
    std::optional<std::vector<std::vector<double>>> segments;
    std::optional<double> coldStart, coldEnd;
    int score = 0;
    // Which evidence carried it: "moment", "support", "chat", "loud", "query".
    std::optional<QStringList> flags;
    bool operator==(const Candidate&) const = default;

    // The parts that play: every two-number segment with its end after its
    // start, or the whole range when none qualifies. Never empty.
    std::vector<std::pair<double, double>> pieceRanges() const;
    // Short localised names of the strong signals, in a fixed order.
    QStringList signalSummary() const;

    QJsonObject toJson() const;
    static std::optional<Candidate> fromJson(const QJsonObject& o);
  };

  struct Chat {
    double t = 0;
    QString author;
    bool operator==(const Chat&) const = default;
  };
  struct Level {
    double t = 0, v = 0;
    bool operator==(const Level&) const = default;
  };
  struct ChatLine {
    double t = 0;
    QString author, text;
    bool operator==(const ChatLine&) const = default;
  };
  struct SupportLine {
    double t = 0;
    QString author, kind, detail;
    bool operator==(const SupportLine&) const = default;
  };
  struct MomentLine {
    double t = 0;
    QString name;
    bool operator==(const MomentLine&) const = default;
  };
  struct AudioEvent {
    double t = 0, end = 0;
    QString name;
    bool operator==(const AudioEvent&) const = default;
  };

  struct Input {
    // The signals that may be sent off the machine (platforms whose terms allow it).
    struct OffDevice {
      std::vector<Chat> chats;
      std::vector<double> supports;
      std::vector<ChatLine> chatLog;
      std::vector<SupportLine> supportLog;
      bool operator==(const OffDevice&) const = default;
    };

    double duration = 0;
    std::vector<SilenceCut::Span> words;
    std::vector<Chat> chats;
    std::vector<double> supports;
    std::vector<double> moments;
    std::vector<Level> levels;
    std::vector<ChatLine> chatLog;
    std::vector<SupportLine> supportLog;
    std::vector<MomentLine> momentLog;
    std::vector<AudioEvent> audioEvents;
    std::optional<VisualTrack> visual;
    std::optional<OffDevice> offDevice;
    std::optional<FrameSource> frames;  // where pictures of the recording can be grabbed
    bool operator==(const Input&) const = default;

    // The off-device lists in place of the full ones, the part dropped; the
    // input unchanged without one.
    static Input mergingOffDevice(const Input& input);
  };

  enum class Length { auto_, short_, medium, long_ };
  // Seconds a short of this length may last, in total.
  static std::pair<double, double> lengthRange(Length length);
  static QString title(Length length);  // localised

  struct Sentence {
    double start = 0, end = 0;
    QString text;
    int words = 0;
    bool cont = false;  // split off the previous one at a pause, in a punctuated transcript
    bool operator==(const Sentence&) const = default;
  };

  // Fills the chat lists of `input` from a take's items, in take time.
  static void fillChats(Input& input, const std::vector<TakeFormat::Chat>& items, const std::vector<double>& extraSupports,
                        double clockStart);
  static std::vector<Sentence> sentences(const std::vector<SilenceCut::Span>& words);
  // The number of shorts a recording asks for: one per started 150 s, 1 … 25.
  static int wantedCount(double duration);

  using Progress = std::function<void(const QString&)>;
  // Candidates and whether an on-device language model judged them. Always returns.
  static std::pair<std::vector<Candidate>, bool> findOnDevice(const Input& input, Length length, const QString& query,
                                                              const QString& language, const Progress& progress = {});
};

// A language model on this machine that judges candidates. None ships yet;
// the heuristic finder's verdict flag stays false until one does.
class OnDeviceJudge {
 public:
  virtual ~OnDeviceJudge() = default;
  virtual bool available() const = 0;
  // The candidates kept and re-scored, or none when the judge could not run.
  virtual std::optional<std::vector<ShortFinder::Candidate>> judge(const std::vector<ShortFinder::Candidate>& candidates,
                                                                   const std::vector<ShortFinder::Sentence>& sentences,
                                                                   const QString& language) = 0;
};

}  // namespace pellavo::shorts
