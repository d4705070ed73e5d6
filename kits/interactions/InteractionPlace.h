#pragma once
// Where an interaction's overlay sits on a picture: a position word and three
// fractions, turned into pixels for any canvas (wide, or a 9:16 band), and the
// streamer's own choice per item kept in the user defaults.

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <optional>

namespace pellavo {

struct InteractionPlace {
  static constexpr const char* kKeyPrefix = "interaction.place.";

  QString at = QStringLiteral("right");
  double w = 0.32;
  double h = 0.5;
  double margin = 0.035;

  bool operator==(const InteractionPlace&) const = default;

  // Top-left origin, y down, whole-pixel edges (origin floored, far edges ceiled).
  QRect rect(double W, double H) const;
  // The anchor the tall view is asked with: "top" or "bottom".
  QString tallAnchor() const;

  QJsonObject toJson() const;
  // All four keys with the right types, else none.
  static std::optional<InteractionPlace> fromJson(const QJsonObject& object);

  // The saved place of an item, else `fallback` (the item's own place).
  static InteractionPlace load(const QString& itemID, const InteractionPlace& fallback);
  // Stores the place unless settings writes are frozen; a place that cannot be
  // coded (a non-finite number) removes the key instead.
  static void save(const InteractionPlace& place, const QString& itemID);
};

}  // namespace pellavo
