#pragma once
// The kit scene check: a scene document of a kit package, read field by field
// into a StudioScene whose cameras, screens and guests are named by slot and
// bound by the caller. Every problem becomes a finding in the caller's
// KitReport at its dotted field path; the scene is built all the same and the
// caller decides by the report whether to use it.

#include "kits/scenes/KitSceneServices.h"
#include "kits/validation/KitReport.h"
#include "engine/livedata/DataSources.h"
#include "engine/model/StudioScene.h"

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

// What the caller's slots and files mean. The check never touches a real source.
struct KitBinding {
  std::function<QString(int)> camera;  // slot 1…8 → source identifier
  std::function<QString(int)> screen;  // slot 1…4 → source identifier
  // Asset name → its file in the draft, none when the draft lacks it; empty
  // when the check runs without a draft.
  std::function<std::optional<QString>(const QString&)> asset;
  std::function<QString(int)> guest;   // empty: guest n is "guest:" + n
  std::function<QString(int)> cutout;  // camera slot → the person cut out of it
  std::optional<QString> home;         // the draft's package folder
  KitSceneServices checks;             // what the check asks above it; empty, shaders and saved backgrounds fail
};

struct KitSceneResult {
  StudioScene scene;
  int cameras = 0;  // the highest camera slot used
  int screens = 0;  // the highest screen slot used
  QSet<QString> features;
  QSet<QString> assets;
  QSet<QUuid> cutouts;  // camera layers that show only the person
  std::vector<DataSource> sources;

  // None only when the document is not a JSON object.
  static std::optional<KitSceneResult> parse(const QJsonValue& document, const KitBinding& binding,
                                             const std::shared_ptr<KitReport>& report);

  // --- The sub-checks, each over the result under construction.
  void parseDataSources(KitObject& top, const KitBinding& binding);
  Background parseBackground(KitObject& object, const KitBinding& binding);
  // The layer and its group name; none when the layer has no valid type.
  std::optional<std::pair<Layer, std::optional<QString>>> parseLayer(KitObject& layer, const KitBinding& binding);
  void checkPortrait(KitReport& report) const;

  // Picture options of camera, guest, screen and image layers.
  struct PictureOptions {
    std::optional<LayerShader> shader;
    bool fit = false;
    bool circle = false;
    std::optional<LookSettings> look;
  };
  PictureOptions parsePictureOptions(KitObject& layer, const KitBinding& binding);
  // The path of an image or video asset; the empty text without a draft; none on a finding.
  std::optional<QString> imageAssetPath(KitObject& object, const QString& key, const KitBinding& binding);
  std::optional<QString> shaderAssetPath(KitObject& object, const QString& example, const KitBinding& binding);

  std::pair<std::optional<LayerMotion>, std::optional<LayerMotion>> parseLayerMotions(KitObject& layer);

  struct ReadTextStyle {
    TextStyle style;
    TextStyle::Align valign = TextStyle::Align::center;  // leading is top
    bool wrap = false;
  };
  static ReadTextStyle parseTextStyle(KitObject& layer, double defaultSize);
  static std::optional<PartStyle> parsePartStyle(KitObject& layer, bool isChat, bool lookDrawsNothingBehind);
  // Warns when the text does not fit its frame and shrinks the frame to the text.
  static void fitTextFrame(Layer& layer, TextStyle::Align valign, bool wrap, const QString& layerPath,
                           KitReport& report, double frameY, double frameWidth, double frameHeight);

  // A path built in for kits, or one whose first part is the key of one of `sources`.
  void checkDataPath(const QString& path, const QString& issuePath, KitReport& report) const;
  void checkDataTokens(const QString& text, const QString& issuePath, KitReport& report);

  // The last layer, from the top, that hides the whole canvas; none when none does.
  static const Layer* coveringLayer(const std::vector<Layer>& layers, const QSet<QUuid>& cutouts);
  // "layers[i]" by the layer's place in the scene, or "a layer".
  static QString layerLabel(const QUuid& layerID, const StudioScene& scene);
};

// Limits of a scene document.
inline constexpr qsizetype kKitSceneMaxLayers = 60;
inline constexpr qsizetype kKitSceneMaxNameLength = 60;
inline constexpr qsizetype kKitSceneMaxDataSources = 6;
// Limits of the layer fields, lowest and highest.
struct KitSceneRange {
  double min, max;
};
inline constexpr KitSceneRange kKitCornerRadius{0, 540};
inline constexpr KitSceneRange kKitBorderWidth{0, 40};
inline constexpr KitSceneRange kKitRotation{-180, 180};
inline constexpr KitSceneRange kKitTextSize{8, 600};
inline constexpr KitSceneRange kKitTickerSpeed{20, 600};
inline constexpr KitSceneRange kKitFramePlace{-1, 2};   // x and y of a frame
inline constexpr KitSceneRange kKitFrameSize{0.002, 3};  // w and h
inline constexpr KitSceneRange kKitMotionLoop{0.2, 60};
inline constexpr KitSceneRange kKitMotionOffset{-1, 1};
inline constexpr KitSceneRange kKitMotionScale{0, 4};
inline constexpr KitSceneRange kKitMotionTurn{-3600, 3600};
inline constexpr qsizetype kKitMaxLayerNameLength = 40;
inline constexpr int kKitCameraSlots = 8;
inline constexpr int kKitScreenSlots = 4;  // guests too
inline constexpr qsizetype kKitMaxTextLength = 500;
inline constexpr qsizetype kKitMaxTickerItems = 20;
// The layer types, in the kit guide's order.
const QStringList& kitLayerTypes();

// The built-in colour look ids, ascending.
QStringList builtinLookNames();

// The text of a kit text value in one language (kitLanguage() when none):
// a string as it is; of a {"tr", "en"} object the language's member, else
// "tr", else "en"; none for anything else.
std::optional<QString> kitLocalizedText(const QJsonValue& value, const std::optional<QString>& language = {});

}  // namespace pellavo
