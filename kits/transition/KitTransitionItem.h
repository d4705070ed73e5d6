#pragma once
// A transition kit as a kit package carries it: a JSON document of type
// "transition" with its shader, optional sound, video, settings and past
// tracks. `parse` is the authoring reader: every problem becomes an issue of
// the report, the compiled shader is cross-checked against the document and
// the transition is played through the quality check before it counts.

#include "audio/sfx/ClipSamples.h"
#include "kits/library/KitSetting.h"
#include "kits/shader/KitTextAtlas.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "kits/validation/KitReport.h"
#include "engine/compositor/CompositorState.h"
#include "engine/compositor/KitTransition.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

struct KitTransitionItem {
  // A named file of the draft being checked, or none.
  using AssetLookup = std::function<std::optional<QString>(const QString& name)>;

  static constexpr double kShortestSeconds = 0.2;
  static constexpr double kLongestSeconds = 3.0;
  static constexpr double kLongestSoundSeconds = 4.0;
  static constexpr double kLongestPast = 4;  // seconds a past track may look back
  static constexpr qsizetype kMaxNameLength = 40;
  static constexpr qsizetype kMaxNoteLength = 160;

  QString id;
  QString title;
  QString note;
  double seconds = 0.8;
  std::shared_ptr<const KitTransition> shader;
  std::array<float, 4> p{0, 0, 0, 0};
  std::optional<Clip> clip;
  std::shared_ptr<KitTransitionVideoFile> video;
  std::vector<KitSetting> settings;
  std::vector<std::optional<KitPastTrack>> past;

  // Whether the check times the shader on this computer. Drawing a package's
  // previews only draws: a busy machine must not make a sound item vanish there.
  enum class Timing { timed, untimed };
  static std::optional<KitTransitionItem> parse(const QJsonValue& document, const QString& id,
                                                const AssetLookup& lookup, const std::shared_ptr<KitReport>& report,
                                                Timing timing = Timing::timed);

  // One frame as RGBA bytes (width × height × 4, sRGB): FROM at progress 0
  // or less and TO at 1 or more without running the kernel; FROM while a
  // video the shader reads is missing; TO when the kernel gives nothing.
  QByteArray renderFrame(const Picture& from, const Picture& to, const std::vector<float>& settingsVector,
                         const std::optional<KitTextAtlas::Request>& text, double progress, int width, int height,
                         const RectF& rect) const;
  // Milliseconds of one 1920 × 1080 frame: the shortest of three timed
  // renders after one untimed warm-up.
  double renderCost(const std::optional<std::vector<float>>& settingsVector,
                    const std::optional<KitTextAtlas::Request>& text) const;
  // Plays the transition between the test pictures and adds the findings;
  // timed, the cost's finding too.
  void qualityCheck(KitReport& report, Timing timing = Timing::timed) const;
  // The finding of the slowest frame of the defaults and every variant,
  // timed here unless the caller hands a cost it measured.
  void costCheck(KitReport& report, std::optional<double> measuredCost = std::nullopt) const;

  static const QString& takesVideoSignature();

  // The value of each past track at `time` seconds into the transition (0
  // for a missing track or one without keys), in track order.
  std::vector<double> pastValues(double time) const;

  // What the item uses: "shader" always, then "sound", "feedback",
  // "settings", "tracking", "history", "text" and "video" as they apply.
  std::set<QString> features() const;
  // The same item at another length; everything else is shared.
  static KitTransitionItem withSeconds(const KitTransitionItem& item, double seconds);
};

// A linear gradient from `a` at (0, 0) (the lower-left corner) to `b` at
// `end`, cropped to `rect`.
Picture gradientPicture(const std::array<double, 3>& a, const std::array<double, 3>& b, PointF end, const RectF& rect);
// The rectangle rendered as 8-bit RGBA (sRGB), 4 × width bytes a row.
QByteArray renderRGBA(const Picture& picture, int width, int height, const RectF& rect);
// Mean of (|ΔR| + |ΔG| + |ΔB|) / (3 × 255) over the pixels: 0 equal, 1 black against white.
double pictureDifference(const QByteArray& a, const QByteArray& b);

// The kernel call of a transition render (the compositor's argument order),
// with prev and past pictures `from` and both tracked sets as given.
KitKernelCall transitionCall(const KitTransition& shader, const Picture& from, const Picture& to,
                             const std::optional<Picture>& prev, const std::optional<Picture>& video, const RectF& rect,
                             double progress, double time, const std::array<float, 4>& p, const KitMore& a,
                             const KitMore& b, const std::vector<float>& settingsVector,
                             const std::optional<KitTextAtlas::Atlas>& text);

// The quality check's pieces, visible for tests: the number of steps n
// (frames 0…n are sampled), the opposite luminance swings of a sequence and
// whether they flash too often for the duration.
int kitTransitionSamples(double seconds);
int kitTransitionFlashSwings(const std::vector<double>& luminances);
bool kitTransitionFlashesTooOften(int swings, double seconds);

// The past track of a transition document's "past1"… key: keys {"t", "v",
// "ease"} in time order, "t" within the duration and "v" (seconds) 0…4.
std::optional<KitPastTrack> readPastTrack(KitObject& object, const QString& key, double duration);

}  // namespace pellavo
