#pragma once
// Plays moments: one fired moment at a time (the one it replaced still drawn
// for older picture times) and any number of holds that rise while a holder
// keeps them pressed and fall once the last one lets go. It counts cooldowns
// and key repeats, starts sounds and the voice effect, reports every request
// to `onRecord` before deciding (so a replay decides the same), and draws all
// of it onto the wide and the tall program picture.
//
// Any thread. One lock guards the play state; it is held only for copies and
// short updates, never while drawing, looking moments up or calling out.

#include "onair/moments/MomentRecords.h"
#include "kits/moments/Moment.h"
#include "kits/shader/KitTextAtlas.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureTexts.h"
#include "engine/model/values/KitMore.h"

#include <QPointF>
#include <QSizeF>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {
class BodyTracker;
class FrameHistory;
class KitShader;
class LiveSnapshot;
class PictureRenderer;
class SFX;
class VoiceFX;
}  // namespace pellavo

namespace pellavo::MomentEngine {

struct Face {
  QPointF center;  // fractions, origin bottom left
  QSizeF size;
  bool operator==(const Face&) const = default;
};

class Engine {
 public:
  using Lookup = std::function<std::optional<Moment>(const QString& id)>;
  // `quiet`: an offline engine that plays no sound, touches no voice effect
  // or face tracker and calls no onFire/onHold. `effects`: the mix's effects
  // the moments' sounds and beds play into, which outlive the engine; none,
  // it plays no sound either. `voice`: the voice effect the moments switch,
  // which outlives the engine; none, it touches none either.
  Engine(bool quiet, Lookup lookup, SFX* effects = nullptr, VoiceFX* voice = nullptr);

  bool trigger(const QString& id, bool repeating, double time, double cooldown);
  bool setHeld(const QString& id, bool on, const QString& holder, std::optional<double> seconds, double time);
  void releaseHolder(const QString& prefix, double time);
  void stop(const QString& id);
  std::vector<QString> heldIDs() const;
  // The id of the moment playing now; none between moments.
  std::optional<QString> playingID() const;
  void setKit(std::map<QString, std::vector<double>> sets, std::set<QString> muted, std::map<QString, QJsonObject> texts);
  Config config() const;
  void setConfig(const Config& config);
  void setStampY(double y);
  // The user's own stamp texts, in place of the moments' own.
  void setStamps(std::map<QString, QString> stamps);
  QString statusLine() const;

  // All moments drawn over `picture` (W × H, origin bottom left) at `now`.
  Picture process(const Picture& picture, bool tall, std::optional<Face> tallFace,
                  const std::optional<QString>& sceneName, int width, int height, double now);
  Picture renderActive(const Picture& picture, bool tall, std::optional<Face> tallFace,
                       const std::optional<QString>& sceneName, int width, int height, double now);

  struct PoseInput {
    Moment::Pose pose;
    std::optional<Face> face;
    std::optional<QString> stamp;
    const Moment* moment = nullptr;
    double t = 0, seed = 0, strength = 1;
    std::vector<float> values;
    std::optional<KitMore> more;                  // the shader's tracked inputs
    std::optional<KitTextAtlas::Request> text;    // the text the shader draws
  };
  Picture renderPose(const PoseInput& input, const Picture& picture, int width, int height) const;

  // The tracked inputs of an extended shader: neutral ones on the tall
  // picture and where the engine has no tracker; asks the tracker for the
  // face or hands it needs for another half second.
  std::optional<KitMore> shaderMore(const KitShader* shader, const Moment::Pose& pose, bool tall, double now,
                                    int width, int height);
  // The text a moment's shader draws, resolved against the program scene.
  std::optional<KitTextAtlas::Request> textValue(const Moment& moment, const std::optional<QString>& sceneName) const;

  // The program sound level of a frame (also handed to shaders); runs the
  // shout detector while autoShout is on, which fires "shake".
  void setAudioLevel(float level, double time);
  bool detectShout(float level);
  std::atomic<bool> autoShout{false};
  float audioLevel() const { return audioLevel_.load(); }

  std::optional<VoiceFX::Settings> voiceSettings(const Moment& moment) const;
  std::vector<float> settingValues(const Moment& moment) const;

  std::function<void(const Event&)> onRecord;
  std::function<void(const QString&)> onFire;
  std::function<void(const QString&, bool)> onHold;
  // Offline engines: the stamp and face of the next request.
  std::optional<QString> replayStamp;
  std::optional<Face> replayFace;
  // The face and hand tracker (none: neutral inputs): an offline engine's own,
  // the live engine's the studio's program tracker.
  BodyTracker* tracker = nullptr;
  // The past frames shaders read: an offline engine's own, the live engine's
  // the studio's (none: no past frames). Set before the engine first draws.
  FrameHistory* history = nullptr;
  // Where shaders run; unset: the shared sRGB context.
  std::shared_ptr<PictureRenderer> shaderRenderer;
  // The live values a stamp's "{{path}}" tokens show: the live engine's the
  // data sources', held because the engine's threads may outlive them (none:
  // every token shows "—"). Set before the engine first plays.
  std::shared_ptr<const LiveSnapshot> values;

 private:
  struct Active {
    Moment moment;
    double start = 0;
    std::optional<Face> face;
    std::optional<QString> stamp;
    double seed = 0;
  };
  struct Replaced {
    Active a;
    std::optional<Picture> held, heldTall;
  };
  struct Sustained {
    Moment moment;
    Moment::Hold hold;
    double start = 0;
    std::set<QString> holders;
    double edge = 0, from = 0;
    std::optional<double> until;
    std::optional<QString> stamp;
  };
  static double level(const Sustained& s, double time);
  QString stampText(const Moment& moment, bool press);
  std::optional<Face> currentFace(double time) const;

  const bool quiet_;
  Lookup lookup_;
  SFX* const effects_;
  VoiceFX* const voice_;
  mutable std::mutex lock_;
  std::optional<Active> active_;
  std::optional<Replaced> replaced_;
  std::map<QString, Sustained> sustained_;
  std::optional<Picture> held_, heldTall_;
  std::optional<std::pair<double, std::optional<Face>>> tallFace_;
  std::map<QString, double> lastFire_;
  std::optional<std::pair<QString, double>> lastStart_;
  std::map<QString, QString> stamps_;
  std::map<QString, std::vector<double>> sets_;
  std::set<QString> muted_;
  std::map<QString, QJsonObject> texts_;
  double stampY_ = 0.17;
  float avg_ = 0.15f;
  int loud_ = 0;
  std::atomic<float> audioLevel_{0};
};

// The caption of a moment as a premultiplied picture no wider than `maxWidth`
// pixels, at pixel scale `scale`; cached by text, style and size.
Picture stampImage(const QString& text, const std::optional<StampStyle>& style, double scale, double maxWidth);
// The caption's words for the look check, as stampImage draws them at
// `scale`: colour, size and outline; the box is the placed picture's.
PictureText stampLetters(const QString& text, const std::optional<StampStyle>& style, double scale);

}  // namespace pellavo::MomentEngine
