#pragma once
// One drawable thing a script's view(box) returns: a rectangle, circle,
// polygon, text block or image, read forgivingly from the script's map
// (unknown keys ignored, wrong types give defaults, numbers clamped). Only a
// missing id or type, or a polygon with fewer than three corners, rejects an
// entry. Geometry is in box units; colours are 0xRRGGBBAA, straight alpha.

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::interaction {

struct InteractionNode {
  enum class Kind { rect, text, image, circle, poly };
  static constexpr qsizetype kMaxCorners = 24;  // of a poly, which needs three

  QString id;
  Kind kind = Kind::rect;
  double x = 0, y = 0, w = 0, h = 0, r = 0;
  std::optional<uint32_t> fill, fill2, stroke, stroke2;
  double line = 0;
  std::vector<std::pair<double, double>> points;
  std::optional<uint32_t> shadow;
  double blur = 0, sy = 0;
  bool shine = false;
  QString dir = QStringLiteral("v");
  double opacity = 1, rotate = 0, z = 0;
  QString text;
  double size = 32;
  int weight = 600;
  uint32_t color = 0xFFFFFFFFu;
  QString align = QStringLiteral("left");
  std::optional<QString> src, userName, userAvatar;
  double ease = 0.25;

  bool operator==(const InteractionNode&) const = default;

  static std::optional<InteractionNode> parse(const std::optional<QJsonObject>& map);
  static std::optional<uint32_t> parseColor(const QString& text);
  // The finite number (or boolean) under `key`, else `fallback`.
  static double number(const QJsonObject& map, const QString& key, double fallback);
};

QString toString(InteractionNode::Kind kind);

}  // namespace pellavo::interaction
