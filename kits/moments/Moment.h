#pragma once
// A moment: a short on-air effect the streamer fires while live (a punch-in
// zoom, a sad tint with rain, hearts rising for a new subscriber), as a
// moment kit document describes it. `pose` gives the whole-picture effects
// at a time since the moment started; `overlay` lays sprites and particles
// over the program; the sound, shader, voice effect and settings come along.
// The moment engine plays it.

#include "audio/sfx/ClipSamples.h"
#include "audio/voicefx/VoiceFX.h"
#include "kits/library/KitSetting.h"
#include "kits/moments/MomentOverlay.h"
#include "engine/model/Geometry.h"
#include "engine/model/TextStyle.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

class KitShader;

// The look of a moment's caption; unset fields take the caption renderer's defaults.
struct StampStyle {
  std::optional<QString> font;
  std::optional<TextStyle::Weight> weight;
  std::optional<RGBA> color;
  std::optional<RGBA> outline;
  std::optional<double> outlineWidth;
  std::optional<bool> uppercase;
  std::optional<double> scale;
  std::optional<bool> shadow;
  std::optional<double> place;  // caption centre from the top, fraction of the height
  bool isEmpty() const {
    return !font && !weight && !color && !outline && !outlineWidth && !uppercase && !scale && !shadow && !place;
  }
  bool operator==(const StampStyle&) const = default;
};

// A moment's tracks as the pose samples them.
struct MomentTracks {
  std::map<QString, KitTrack> tracks;  // the table's, focusX/Y and the shader's fx…
  std::optional<std::array<KitTrack, 3>> tint;
  std::optional<KitTrack> freeze;
  std::optional<KitTrack> censor;
  double loop = 0;
};

struct Moment {
  struct Hold {
    double attack = 0.6;
    double release = 1.0;
    std::optional<QChar> key;
    bool operator==(const Hold&) const = default;
  };

  // One picture's worth of effect values (amounts as doubles; the tint, the
  // shader parameters and the past delays as 32-bit floats).
  struct Pose {
    double zoom = 1;
    double shake = 0;
    double rotate = 0;  // radians
    double gray = 0;
    std::array<float, 4> tint{1, 1, 1, 0};
    double flash = 0;
    double split = 0;
    double vignette = 0;
    double bars = 0;
    bool freeze = false;
    bool censor = false;
    double stampAlpha = 0;
    double stampScale = 1;
    double dim = 0;
    double blur = 0;
    std::optional<PointF> focus;
    double fx = 0;
    std::array<float, 4> fxP{0, 0, 0, 0};
    std::array<float, 3> past{0, 0, 0};
    static Pose identity() { return {}; }
    bool operator==(const Pose&) const = default;
    // Weakened to a strength 0…1; unchanged from 0.999 up.
    Pose scaled(double strength) const;
    // After the moment's setting modifiers, with every effect held to its limit.
    Pose modded(const MomentMods& mods) const;
  };

  QString id;
  QString title;
  QString symbol;
  QString note;
  double duration = 2;
  std::optional<QString> stamp;
  std::optional<Hold> hold;
  std::optional<MomentOverlay> overlay;
  std::optional<Clip> clip;
  std::vector<Clip> layers;
  std::shared_ptr<const KitShader> shader;
  std::vector<KitSetting> settings;
  std::optional<VoiceFX::Settings> voice;
  std::optional<StampStyle> stampStyle;
  QStringList events;
  QString phrase;
  std::function<Pose(double)> pose = [](double) { return Pose::identity(); };
};

struct KitMomentResult {
  Moment moment;
  std::set<QString> assets;    // every file name the document names well
  std::set<QString> features;  // images, sound, shader, history, tracking, voice, text, settings, drives
};

// The pose at `time` seconds since the start (looping when tracks.loop > 0).
Moment::Pose momentPose(const MomentTracks& tracks, double time);

// The moment of a document; none only when `json` is not an object. The
// report holds every problem; the caller decides from its errors.
std::optional<KitMomentResult> parseMomentKit(const QJsonValue& json, const QString& id, const KitAssetLookup* lookup,
                                              KitReport& report);

// Limits of a moment document.
inline constexpr qsizetype kMomentMaxNameLength = 24;
inline constexpr qsizetype kMomentMaxNoteLength = 140;
inline constexpr double kMomentShortestShot = 0.3, kMomentLongestShot = 20;
inline constexpr double kMomentShortestHold = 2, kMomentLongestHold = 60;

// The longest sound of a one-shot moment and of a held one, in seconds.
inline constexpr double kMaxShotSoundSeconds = 20;
inline constexpr double kMaxHoldSoundSeconds = 60;
// The voice's pitch shift, semitones either way.
inline constexpr double kMomentMaxPitch = 12;
// Seconds a shader's past track may look back.
inline constexpr double kMomentLongestPast = 4;
// Looping sound layers a held moment may add.
inline constexpr qsizetype kMaxSoundLayers = 3;

// The parts of parseMomentKit that read the sound, shader, voice and settings.
struct MomentSections {
  std::shared_ptr<const KitShader> shader;
  std::optional<Clip> clip;
  std::vector<Clip> layers;
  std::optional<VoiceFX::Settings> voice;
  std::vector<KitSetting> settings;
};
struct MomentSectionInput {
  QString id;
  bool hold = false;
  double duration = 2;
  double limit = 2;
  int sprites = 0;
  int emitters = 0;
  std::vector<const MomentOverlay::Emitter*> keptEmitters;
  bool hasCaption = false;
  bool hasTint = false;
};
MomentSections readMomentSections(KitObject& document, const MomentSectionInput& input, MomentTracks& tracks,
                                  const KitAssetLookup* lookup, MomentAssets& result);

}  // namespace pellavo
