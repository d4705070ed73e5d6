#pragma once
// What a scene draws under all of its layers.

#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// An animated background chosen by style name (the older way to name one).
struct BackgroundMotion {
  QString style;
  double speed = 1;
  std::optional<bool> multicolor;
  bool operator==(const BackgroundMotion&) const = default;
};

struct Background {
  enum class Kind { color, gradient, image, animated, shader };

  Kind kind = Kind::color;
  RGBA color = kOpaqueBlack;
  RGBA color2{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  double angle = 90;  // gradient direction in degrees
  std::optional<QString> imagePath;
  std::optional<QString> verticalImagePath;
  std::optional<QString> shaderPath;
  std::optional<std::vector<double>> shaderParams;
  std::optional<double> shaderSpeed;
  std::optional<BackgroundMotion> motion;
  std::optional<QString> itemID;
  std::optional<QString> itemPath;
  std::optional<QMap<QString, double>> itemNumbers;
  std::optional<QMap<QString, QString>> itemColors;

  bool operator==(const Background&) const = default;
};

template <>
struct EnumText<Background::Kind> {
  static constexpr const char* typeName = "Kind";
  static constexpr std::array<const char*, 5> names = {"color", "gradient", "image", "animated", "shader"};
};

}  // namespace pellavo
