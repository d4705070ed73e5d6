#pragma once
// Content records of the chat, caption and 3D layers, and the part style with
// which chat and caption looks are reshaped.

#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"
#include "engine/model/TextStyle.h"
#include "engine/model/values/KitValue.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

// Overrides of a built-in look; an absent field keeps the look's own value.
struct PartStyle {
  enum class Enter { rise, slide, pop };

  std::optional<QString> font;
  std::optional<TextStyle::Weight> weight;
  std::optional<RGBA> color;
  std::optional<RGBA> nameColor;
  std::optional<RGBA> fill;
  std::optional<RGBA> border;
  std::optional<double> borderWidth;
  std::optional<double> radius;
  std::optional<bool> shadow;
  std::optional<double> spacing;
  std::optional<bool> uppercase;
  std::optional<Enter> enter;

  bool operator==(const PartStyle&) const = default;
  bool isDefault() const { return *this == PartStyle{}; }
};

using KitValues = QMap<QString, KitValue>;

struct ChatBox {
  enum class Look { cards, bubbles, clean };

  Look look = Look::cards;
  std::vector<QString> platforms;  // raw platform names; empty shows every platform
  bool events = true;
  double size = 30;
  bool alignRight = false;
  double life = 0;  // seconds before a message fades; 0 keeps it until pushed out
  bool icons = true;
  double background = 0.8;
  std::optional<PartStyle> style;
  std::optional<QString> pack;
  std::optional<KitValues> values;

  bool operator==(const ChatBox&) const = default;

  // The chat look item that draws the box: the pack when set, else the built-in item of the look.
  QString lookPackID() const;
};

struct CaptionBox {
  enum class Look { box, clean, highlight };
  enum class Align { leading, center, trailing };
  enum class Show { both, translation, original };

  Look look = Look::box;
  double size = 42;
  int64_t lines = 2;
  Align align = Align::center;
  double hold = 4;
  double background = 0.72;
  QString accent = QStringLiteral("#FFD43B");
  Show show = Show::both;
  std::optional<PartStyle> style;

  bool operator==(const CaptionBox&) const = default;
};

struct ThreeBox {
  QString item;
  std::optional<QString> path;
  std::optional<KitValues> values;

  bool operator==(const ThreeBox&) const = default;
};

template <>
struct EnumText<PartStyle::Enter> {
  static constexpr const char* typeName = "Enter";
  static constexpr std::array<const char*, 3> names = {"rise", "slide", "pop"};
};
template <>
struct EnumText<ChatBox::Look> {
  static constexpr const char* typeName = "Look";
  static constexpr std::array<const char*, 3> names = {"cards", "bubbles", "clean"};
};
template <>
struct EnumText<CaptionBox::Look> {
  static constexpr const char* typeName = "Look";
  static constexpr std::array<const char*, 3> names = {"box", "clean", "highlight"};
};
template <>
struct EnumText<CaptionBox::Align> {
  static constexpr const char* typeName = "Align";
  static constexpr std::array<const char*, 3> names = {"leading", "center", "trailing"};
};
template <>
struct EnumText<CaptionBox::Show> {
  static constexpr const char* typeName = "Show";
  static constexpr std::array<const char*, 3> names = {"both", "translation", "original"};
};

QString title(CaptionBox::Look look);
QString title(PartStyle::Enter enter);

}  // namespace pellavo
