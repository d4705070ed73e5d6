#pragma once
// The plain records of a take folder: the manifest ("take.json") and the
// lines of the decision list ("log.jsonl"), with their JSON coding. Records of
// other areas that a line carries whole (scenes, moment events, caption
// snapshots, data values, kit text values, interaction places) stay JSON
// objects here and are decoded by their owners.

#include "support/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::TakeFormat {

inline constexpr int kFormatVersion = 1;

struct Manifest {
  struct Program {
    QString file = QStringLiteral("program.mp4");
    double encoderClockStart = 0;
    std::optional<double> firstPTS;
    bool operator==(const Program&) const = default;
  };
  struct Segment {
    QString file;
    int64_t width = 0;
    int64_t height = 0;
    QString codec = QStringLiteral("h264");
    std::map<QString, QString> colors;
    int64_t frames = 0;
    int64_t dropped = 0;
    int64_t start = 0;  // 1/90000 s from the take's clockStart
    bool operator==(const Segment&) const = default;
  };
  struct Source {
    QString id;
    QString name;
    QString kind;  // "camera", "screen" or "guest"
    std::vector<Segment> segments;
    bool operator==(const Source&) const = default;
  };
  struct Audio {
    QString id;
    QString name;
    QString kind;
    QString file;
    std::optional<double> clockStart;
    bool operator==(const Audio&) const = default;
  };

  int64_t format = kFormatVersion;
  QString app;
  QString title;
  QDateTime created;
  double clockStart = 0;
  QDateTime wallStart;
  std::optional<double> clockEnd;
  std::array<int64_t, 2> output{1920, 1080};
  int64_t fps = 30;
  bool live = false;
  std::optional<Program> program;
  std::vector<Source> sources;
  std::vector<Audio> audio;
  int64_t frames = 0;
  bool finished = false;
  // Finished at a later start from what an interrupted take had written;
  // "repaired" is written only then.
  bool repaired = false;
  // Ended before the program file held a single picture (stopped at once, or
  // cut short before its first fragment reached the disk): the take has no
  // program, its decision list and sources are kept. Written only when true.
  bool empty = false;
  bool operator==(const Manifest&) const = default;

  QJsonObject toJson() const;
  // Refuses a missing required key, a wrong type, a date that is not whole
  // seconds, and a format newer than this build reads.
  static Result<Manifest> fromJson(const QJsonValue& value);
};

struct State {
  std::optional<QJsonObject> program;   // scene, coded by the scene model
  std::optional<QJsonObject> previous;  // scene
  bool fade = false;
  std::optional<QString> transitionID;
  std::vector<float> shaderP{0, 0, 0, 0};
  std::vector<float> shaderSet;
  std::optional<QJsonObject> shaderText;
  double duration = 0;
  double takeStarted = 0;
  QString output = QStringLiteral("1080p");
  bool operator==(const State&) const = default;

  QJsonObject toJson() const;
  static std::optional<State> fromJson(const QJsonValue& value);
};

struct Show {
  QString op;
  std::optional<QString> page{};
  std::optional<QString> act{};
  std::optional<QString> kind{};
  std::optional<QString> platform{};
  std::optional<QString> author{};
  std::optional<QString> text{};
  std::optional<QString> detail{};
  bool operator==(const Show&) const = default;

  QJsonObject toJson() const;
  static std::optional<Show> fromJson(const QJsonValue& value);
};

struct Chat {
  QString id;
  QString platform;
  QString author;
  QString text;
  QString kind;
  std::optional<QString> detail{};
  std::optional<QString> color{};
  std::optional<QString> avatar{};
  std::optional<bool> owner{};
  std::optional<bool> mod{};
  std::optional<QString> handle{};
  double at = 0;
  std::optional<bool> demo{};
  bool operator==(const Chat&) const = default;

  QJsonObject toJson() const;
  static std::optional<Chat> fromJson(const QJsonValue& value);
};

struct Run {
  QString op;
  QString key;
  std::optional<QString> item{};
  std::optional<QString> path{};
  std::optional<uint64_t> seed{};
  std::optional<QString> settings{};
  std::optional<QString> store{};
  std::optional<QJsonObject> place{};
  std::optional<bool> scene{};
  std::optional<QString> fn{};
  std::optional<QString> args{};
  bool operator==(const Run&) const = default;

  QJsonObject toJson() const;
  static std::optional<Run> fromJson(const QJsonValue& value);
};

struct Line {
  QString k;
  std::optional<double> t;
  std::optional<int64_t> s;
  std::optional<bool> lp;
  std::optional<std::map<QString, std::array<int64_t, 2>>> src;
  // A frame's videos by path: the time in the file of the picture on air.
  std::optional<std::map<QString, double>> clip;
  std::optional<std::vector<float>> a;
  std::optional<int64_t> i;
  std::optional<State> state;
  std::optional<QJsonObject> moment;
  std::optional<QJsonObject> moments;
  std::optional<QJsonObject> data;
  std::optional<std::map<QString, int64_t>> arrays;
  std::optional<Show> show;
  std::optional<std::vector<Chat>> chat;
  std::optional<std::vector<QString>> gone;
  std::optional<QJsonObject> cap;
  std::optional<Run> run;
  bool operator==(const Line&) const = default;

  QJsonObject toJson() const;
  // None for a line that does not decode; the reader skips it alone.
  static std::optional<Line> fromJson(const QJsonValue& value);
};

// The program sound's analysis as a frame line's `a`.
struct Bands {
  std::array<float, 4> b{0, 0, 0, 0};
  float level = 0;
  float onset = 0;
  std::array<float, 48> spectrum{};
  bool operator==(const Bands&) const = default;
};
std::vector<float> audioArray(const Bands& bands);
Bands bands(const std::optional<std::vector<float>>& array);

// The body of a JSON string: controls, quotation mark and backslash escaped.
QByteArray escapeJSONString(const QString& text);

// A line through the general encoder: compact, sorted keys. None when it
// holds a number JSON cannot write.
std::optional<QByteArray> encodeLine(const Line& line);

// The path of a segment file named by a manifest, resolved inside the take's
// "sources/" folder. A take folder may come from anywhere, so a name that
// would leave that folder is refused.
std::optional<QString> sourceFilePath(const QString& takeFolder, const QString& file);

}  // namespace pellavo::TakeFormat
