#pragma once
// Transition kinds and styles as the studio offers them: the built-in fade
// and cut, then the installed transition kits (from their own subsystem,
// through SwitcherServices).

#include "studio/model/values/KitTrack.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

enum class TransitionKind { cut, fade };
QString toString(TransitionKind kind);

// The compiled kernel of a transition kit; the studio only carries it.
struct KitTransitionShader;

// The frame reader of a video-backed transition kit.
class KitTransitionVideo {
 public:
  virtual ~KitTransitionVideo() = default;
  // Drops decoded frames and the position.
  virtual void reset() = 0;
  // Restarts decoding from the first frame when nobody asked for one lately;
  // takes the video's own lock.
  virtual void prime() = 0;
};

// A keyframe track of a transition kit (its past-frame delays).
struct TransitionTrack {
  struct Key {
    double t = 0;
    double v = 0;
    KitTrack::Ease ease = KitTrack::Ease::linear;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;
  bool operator==(const TransitionTrack&) const = default;
};

// The value of a kit's text setting.
struct KitTextValue {
  QString text;
  std::optional<QString> font;
  double size = 0;
  bool upper = false;
  bool sceneWhenEmpty = false;
  bool operator==(const KitTextValue&) const = default;
};

struct KitTransitionItem {
  QString id;
  std::shared_ptr<const KitTransitionShader> shader;
  std::array<float, 4> p{};
  std::vector<std::optional<TransitionTrack>> past;
  std::shared_ptr<KitTransitionVideo> video;
  bool hasClip = false;    // a sound plays with the transition
  bool needsPast = false;  // the kernel reads past program frames
};

struct TransitionStyle {
  QString id;
  QString title;
  QString note;
  double seconds = 0;
  std::optional<KitTransitionItem> item;
};

// The built-in "fade" then "cut".
std::vector<TransitionStyle> builtInTransitionStyles();
// The style with that id among the built-ins and `kits`; the built-in fade for an unknown id.
TransitionStyle namedTransitionStyle(const QString& id, const std::vector<TransitionStyle>& kits);

}  // namespace pellavo
