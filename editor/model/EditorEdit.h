#pragma once
// The persisted edit of a recording or of a project made from imported media
// (`edit.json`) and the records inside it, as plain values. Times are seconds;
// positions and sizes in the output frame are fractions of its width and
// height; gains are decibels (0 = unchanged). References between records are
// UUIDs or lane identifier texts, never memory.

#include "platforms/chatmessage/ChatMessage.h"
#include "speech/silencecut/SilenceCut.h"
#include "engine/model/Background.h"
#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"
#include "engine/model/Layer.h"
#include "engine/model/StudioScene.h"
#include "engine/model/TextStyle.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct EditorStory;

struct EditorEdit {
  // The sound settings of one item on one lane.
  struct AudioMix {
    double gain = 0;  // dB; a clip's gain and its lane's gain add before the conversion
    double fadeIn = 0;
    double fadeOut = 0;
    bool muted = false;
    bool isNeutral() const { return *this == AudioMix{}; }
    bool operator==(const AudioMix&) const = default;
  };

  // Mute and gain of one whole audio lane.
  struct LaneMix {
    bool muted = false;
    double gain = 0;  // dB
    bool operator==(const LaneMix&) const = default;
  };

  // One media file the edit uses; clips and overlays name it by `id`.
  struct MediaItem {
    QUuid id;
    QString path;  // absolute; media are used where they lie
    QString name;  // the file name without extension
    double duration = 0;  // 3600 for a still image
    int64_t width = 0;    // after orientation
    int64_t height = 0;
    double fps = 30;
    bool hasVideo = false;
    bool hasAudio = false;
    std::optional<std::vector<double>> transform;  // a, b, c, d, tx, ty; absent = identity
    std::optional<bool> image;                      // absent for audio and video files
    bool operator==(const MediaItem&) const = default;
  };

  // One music file on a music lane, placed by story time (it does not follow clips).
  struct MusicItem {
    QUuid id;
    QString file;  // relative to the project folder, or absolute when it starts with "/"
    QString title;
    double start = 0;
    double offset = 0;
    double length = 0;
    AudioMix mix;
    bool operator==(const MusicItem&) const = default;
  };

  // Appearance of the burned-in captions. Read with a default for every missing
  // member; an unknown accent or preset also falls back to its default.
  struct CaptionStyle {
    enum class Preset { classic, bold, clean, box };
    enum class Accent { yellow, green, cyan, pink, none };
    bool hidden = false;
    double y = 0.65;
    double scale = 1.0;
    Accent accent = Accent::yellow;
    bool upper = true;
    std::vector<QString> keepCase;
    std::vector<QString> emphasis;
    Preset preset = Preset::classic;
    bool operator==(const CaptionStyle&) const = default;
  };

  // The change from the previous clip into a clip.
  struct Transition {
    std::optional<QString> id;  // transition library item; absent = the plain fade
    double duration = 0;
    std::optional<std::vector<float>> p;         // shader parameters
    std::optional<std::vector<float>> settings;  // adjustable settings as handed to the shader
    // The kit text setting, kept as the object read until the kit settings type exists.
    std::optional<QJsonObject> text;
    bool operator==(const Transition&) const = default;
  };

  // One key of a clip's or overlay's motion; `t` counts from the item's start.
  struct MotionKey {
    double t = 0;
    NRect frame;
    double opacity = 1;
    bool operator==(const MotionKey&) const = default;
  };

  // One clip of the main track.
  struct Clip {
    QUuid id;
    int64_t segment = -1;          // recording segment; -1 for imported media
    std::optional<QUuid> media;    // absent: the recording
    double a = 0;
    double b = 0;
    std::optional<Transition> transition;  // absent: a straight cut
    QMap<QString, AudioMix> audio;         // lane identifier → mix; a missing lane plays neutral
    std::optional<double> speed;
    std::optional<NRect> frame;
    std::optional<NRect> crop;
    std::optional<double> opacity;
    std::optional<std::vector<MotionKey>> keys;
    std::optional<StudioScene> scene;
    bool operator==(const Clip&) const = default;
  };

  // A picture in picture on an upper lane.
  struct Overlay {
    QUuid id;
    QUuid media;
    double a = 0;
    double b = 0;
    std::optional<QUuid> anchor;  // media of the source position; absent: the recording
    double at = 0;
    NRect frame;
    Layer::Fit fit = Layer::Fit::fill;
    double opacity = 1;
    double radius = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    AudioMix mix;
    std::optional<int64_t> lane;
    std::optional<QUuid> clip;
    std::optional<double> speed;
    std::optional<NRect> crop;
    std::optional<std::vector<MotionKey>> keys;
    bool operator==(const Overlay&) const = default;
  };

  // One act of a page item.
  struct PageAct {
    double t = 0;
    QString kind;
    bool operator==(const PageAct&) const = default;
  };

  // The chat message or stream event a card item shows.
  struct Card {
    QString kind;  // "chat", or a stream event kind; anything else is a chat message
    QString platform;
    QString author;
    QString text;
    QString detail;
    // The message the card draws; `itemID` is the title record's id.
    ChatMessage chatMessage(const QUuid& itemID) const;
    bool operator==(const Card&) const = default;
  };

  // A text title, or one of the special items carried in the same record.
  struct TitleItem {
    QUuid id;
    QString text;
    QString preset;
    TextStyle style;
    double x = 0.5;
    double y = 0.5;
    double width = 0.8;
    std::optional<RGBA> background;
    std::optional<QUuid> anchor;
    double at = 0;
    double length = 0;
    QString motion;
    double motionTime = 0;
    std::optional<int64_t> lane;
    std::optional<QUuid> clip;
    std::optional<QString> adjust;
    std::optional<double> amount;
    std::optional<QString> page;
    std::optional<std::vector<PageAct>> acts;
    std::optional<Card> card;
    // An adjustment, page or card item: no text box of its own (an empty text counts).
    bool isSpecialItem() const { return adjust || page || card; }
    bool operator==(const TitleItem&) const = default;
  };

  // A moment effect on the story.
  struct MomentItem {
    QString id;  // "e" + UUID for one added in the editor, "k" + `recorded` for a recorded one
    QString moment;
    double start = 0;
    std::optional<QUuid> media;
    std::optional<double> length;
    std::optional<int64_t> recorded;
    std::optional<int64_t> lane;
    std::optional<QUuid> clip;
    bool operator==(const MomentItem&) const = default;
  };

  // A look or a lens over part of a host clip or overlay.
  struct LookItem {
    enum class Kind { look, lens };
    QUuid id;
    Kind kind = Kind::look;
    QString effect;
    double amount = 1;
    double a = 0;
    double b = 0;
    std::optional<QUuid> media;
    std::optional<int64_t> lane;
    std::optional<QUuid> clip;
    std::optional<QUuid> overlay;
    bool operator==(const LookItem&) const = default;
  };

  // The shape of the edit: 3 in every edit this system makes or upgrades.
  // A file without the member reads as 2.
  int64_t version = 3;
  std::vector<Clip> clips;
  std::vector<MomentItem> moments;
  std::vector<LookItem> looks;
  QMap<QString, LaneMix> lanes;
  std::vector<MusicItem> music;
  std::vector<MediaItem> media;
  std::vector<Overlay> overlays;
  std::vector<TitleItem> titles;
  std::optional<Background> background;
  std::optional<std::vector<SilenceCut::Span>> captions;  // seconds of the source named by captionMedia
  std::optional<QUuid> captionMedia;                      // absent: the recording
  std::optional<CaptionStyle> captionStyle;

  // The story of a list of clips (EditorStory.h); every clip gets a span, in list order.
  static EditorStory spans(const std::vector<Clip>& clips);

  bool operator==(const EditorEdit&) const = default;
};

// The lane identifier of a clip's own sound.
inline const QString kClipLane = QStringLiteral("klip");

// The frame and opacity that motion keys give at `t` seconds from the item's
// start (smoothstep between neighbouring keys); none for an empty list.
struct MotionSample {
  NRect frame;
  double opacity = 1;
  bool operator==(const MotionSample&) const = default;
};
std::optional<MotionSample> sampleMotionKeys(const std::vector<EditorEdit::MotionKey>& keys, double t);

template <>
struct EnumText<EditorEdit::LookItem::Kind> {
  static constexpr const char* typeName = "Kind";
  static constexpr std::array<const char*, 2> names = {"look", "lens"};
};
template <>
struct EnumText<EditorEdit::CaptionStyle::Preset> {
  static constexpr const char* typeName = "Preset";
  static constexpr std::array<const char*, 4> names = {"classic", "bold", "clean", "box"};
};
template <>
struct EnumText<EditorEdit::CaptionStyle::Accent> {
  static constexpr const char* typeName = "Accent";
  static constexpr std::array<const char*, 5> names = {"yellow", "green", "cyan", "pink", "none"};
};

}  // namespace pellavo
