#pragma once
// A short-video project's description (`kisa.json`) as the shorts engine
// writes it, and the framing rules the engine and the editor share: where
// faces are at a time, whether a group of people sits wide, and how a clip's
// picture is cropped or split for the short's output.

#include "speech/silencecut/SilenceCut.h"
#include "engine/model/Geometry.h"
#include "engine/model/StudioScene.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QImage;

namespace pellavo {

struct ShortGroup {
  struct Talk {
    double t = 0;
    double v = 0;
    bool operator==(const Talk&) const = default;
  };
  // A seated person: face box (centre, size), the picture region of the seat
  // [left, top, right, bottom] and how much the person talks over time.
  struct Seat {
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<double> cell;
    std::vector<Talk> talk;
    bool operator==(const Seat&) const = default;
  };
  static bool isWideGroup(const std::optional<std::vector<Seat>>& seats);
  static double talkAmount(const std::vector<Talk>& talk, double from, double to);
};

struct ShortAI {
  struct Fix {
    QString wrong;
    QString right;
    bool operator==(const Fix&) const = default;
  };
  // Replaces the words that spell a fix's wrong text by the words of its right text.
  static std::vector<SilenceCut::Span> applyFixes(const std::vector<Fix>& fixes, const std::vector<SilenceCut::Span>& words);
};

struct ShortInfo {
  struct FaceKey {
    double t = 0, x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FaceKey&) const = default;
  };
  struct ActivityKey {
    double t = 0, x = 0, y = 0, e = 0;
    bool operator==(const ActivityKey&) const = default;
  };

  // Everything read, so that keys this program does not know survive a rewrite.
  QJsonObject raw;
  int format = 1;
  QDateTime created;
  bool prepared = false;
  QString take;
  bool project = false;
  QString title;
  double a = 0, b = 0;
  std::optional<std::vector<std::vector<double>>> segments;
  std::optional<QString> silence;
  std::optional<double> coldA, coldB;
  std::optional<std::vector<QString>> keepCase, keywords;
  std::optional<QString> captionPreset;
  std::vector<SilenceCut::Span> words;
  QString hookLine;
  QString style;
  QJsonObject faces;  // as written: media id → face keys
  QMap<QString, std::vector<FaceKey>> faceKeys;
  std::optional<QMap<QString, std::vector<FaceKey>>> subjects;
  std::optional<QMap<QString, std::vector<ShortGroup::Seat>>> seats;
  std::optional<QMap<QString, std::vector<ActivityKey>>> activity;
  std::optional<bool> punchIn;
  std::optional<bool> showChat;
  std::optional<QString> language;
  std::optional<QString> post;
  std::optional<std::vector<QString>> hashtags;
  std::optional<int> score;

  // Lenient: whatever can be read, for opening a short's folder.
  static ShortInfo fromJson(const QJsonObject& o);
  // Strict: none when a required key (or a key of a face or activity key) is missing.
  static std::optional<ShortInfo> decode(const QJsonObject& o);
  // Every known field written over `raw`: required ones always, optional ones
  // only when they hold something, so unknown keys survive and a record made
  // in memory is whole.
  QJsonObject toJson() const;

  // The readable records in the recording's "Kısa Videolar", oldest first.
  static std::vector<struct ListedShort> list(const QString& recordingFolder);
};

struct ListedShort {
  QString url;  // the short's folder
  ShortInfo info;
};

struct ShortMaker {
  // Pretty-printed, sorted keys, replaced atomically; false (and one log line)
  // when the write failed. A folder that does not exist is not made.
  static bool saveInfo(const QString& folder, const ShortInfo& info);

  struct Split {
    double x = 0;
  };
  using Plan = std::variant<std::monostate, NRect, Split>;
  // A crop, a split at a screen centre, or no decision (too few subjects).
  static Plan framingPlan(const std::optional<ShortInfo::FaceKey>& face, const std::vector<ShortInfo::FaceKey>& subjects,
                          double length, double sourceAspect, double outputAspect);
  // The split scene: the screen above, the face below.
  static StudioScene layoutScene(const ShortInfo::FaceKey& face, std::optional<double> screenX, double sourceAspect,
                                 double outputAspect);
  // Without a face, where a window `width` wide (a fraction of the picture's
  // width) shows most of what the picture holds without halving an element
  // that would fit in it whole (a name tag, a camera): so that empty black and
  // half a name tag lose to a shared window or a video. The window's centre
  // as a fraction of the width; none for a window as wide as the picture or
  // a picture with nothing lit.
  static std::optional<double> contentCenterX(const QImage& picture, double width);
};

// A layer showing the clip's own picture, as the short layouts make them.
Layer shortLayer(const char* name, NRect frame, NRect crop);
StudioScene shortScene(const QString& name, std::vector<Layer> layers);

ShortInfo::FaceKey interpolatedFaceBox(const std::vector<ShortInfo::FaceKey>& keys, double t);
double medianValue(std::vector<double> values);

}  // namespace pellavo
