#pragma once
// A background kit as a kit package carries it: a JSON document of type
// "background" with exactly one drawing (a pixel shader, strands or a
// three.js scene), its two colours with ready-made pairs, its settings and
// clock speed. `parse` is the one reader: every problem becomes an issue of
// the report, and the shader is compiled on the way.

#include "kits/background/KitBackShader.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"
#include "platform/picture/Picture.h"
#include "engine/model/Background.h"

#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

// A `three` section as read, until interaction scripts bring their item type.
struct KitBackgroundThree {
  QString id;
  QString title;
  QString note;
  QString symbol;
  std::vector<KitSetting> settings;
  QMap<QString, QString> files;  // name → file path
};

struct KitBackgroundItem {
  // An asset name → the file path of that asset, or none.
  using Resolver = std::function<std::optional<QString>(const QString& name)>;

  static constexpr qsizetype kMaxImages = 2;
  static constexpr qsizetype kMaxPalettes = 8;
  static constexpr double kMinSpeed = 0.25, kMaxSpeed = 3;
  static constexpr double kMinResolution = 90, kMaxResolution = 2160;
  static constexpr double kMinTileScale = 0.1, kMaxTileScale = 2;
  static constexpr double kMinVertices = 4, kMaxVertices = 4096;    // of one strand
  static constexpr double kMinInstances = 1, kMaxInstances = 4096;  // strands

  struct Mesh {
    int vertices = 4;
    int instances = 1;
    std::array<float, 3> bloom{3, 8, 18};
  };
  struct Palette {
    QString name;
    RGBA base;
    RGBA accent;
  };
  struct Glyphs {
    QStringList chars;
    QString font = QStringLiteral("HiraginoSans-W4");
    int mirror = 0;
    int columns = 16;
    double rows = 38;
    double aspect = 0.66;
    double size = 0.78;
    double soft = 0.09;
  };

  QString id;
  QString title;
  QString note;
  QString symbol;
  uint32_t tint = 0x9AA0A6;
  std::shared_ptr<const KitBackShader> shader;
  std::shared_ptr<const KitMeshShader> mesh;
  Mesh meshSpec;
  std::array<float, 4> p{0, 0, 0, 0};
  RGBA base{11.0 / 255, 11.0 / 255, 13.0 / 255, 1};
  RGBA accent{1, 123.0 / 255, 44.0 / 255, 1};
  QString accentName;
  std::vector<Palette> palettes;
  double speed = 1;
  std::optional<double> resolution;
  std::optional<Glyphs> glyphs;
  std::vector<Picture> images;
  std::vector<KitSetting> settings;
  QSet<QString> assets;
  std::optional<double> tileScale;
  std::optional<KitBackgroundThree> three;
  std::optional<QString> threeSource;

  static std::optional<KitBackgroundItem> parse(const QJsonValue& document, const QString& id,
                                                const Resolver& resolver, const std::shared_ptr<KitReport>& report);
  // The document at the path (its package two folders up), cached by path;
  // none when it does not read or parse.
  static std::optional<KitBackgroundItem> loadPath(const QString& path);
  static int loadCacheSize();
  static void clearLoadCache();
  // Drops one path's entry, so the next load reads the file again.
  static void forgetLoaded(const QString& path);

  // The settings vector handed to the shader for the scene background.
  static std::vector<float> settingsUniforms(const KitBackgroundItem& item, const Background& background);
  // Feature tags for the kit tool server.
  QSet<QString> tags() const;
  bool reactsToSound() const;
};

// The readers of a drawing object (`shader` or `mesh`).
std::optional<QString> kitShaderSource(KitObject& object, QSet<QString>& usedAssets,
                                       const KitBackgroundItem::Resolver& resolver);
std::array<float, 4> kitShaderVector(KitObject& object);

// How different two frames of four bytes a pixel are: the mean absolute
// colour difference over 0…1 (alpha ignored) and the number of samples.
struct FrameDifference {
  double difference = 0;
  int64_t samples = 0;
};
FrameDifference frameDifference(const QByteArray& a, const QByteArray& b);

}  // namespace pellavo
