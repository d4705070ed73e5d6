/*
 * Converts between the forms a chat look's settings take. A layer's ChatBox becomes the
 * ChatLookStyle that is passed to the look's calls, with typed readers for single values, and a
 * setting declared by a kit becomes the flat form the settings panel shows.
 */
#include "kits/overlays/chatlooks/ChatLook.h"

namespace pellavo {

ChatLookStyle ChatLookStyle::from(const ChatBox& box) {
  ChatLookStyle s;
  s.size = box.size;
  s.alignRight = box.alignRight;
  s.icons = box.icons;
  s.background = box.background;
  s.events = box.events;
  if (box.values) s.values = *box.values;
  s.style = box.style;
  return s;
}

// A switch value reads as 1 or 0. A missing id, or a value that is neither number nor switch,
// gives the fallback.
double ChatLookStyle::number(const QString& id, double fallback) const {
  if (auto it = values.constFind(id); it != values.constEnd()) {
    if (const auto* n = std::get_if<double>(&it->value)) return *n;
    if (const auto* b = std::get_if<bool>(&it->value)) return *b ? 1 : 0;
  }
  return fallback;
}

bool ChatLookStyle::flag(const QString& id, bool fallback) const {
  if (auto it = values.constFind(id); it != values.constEnd()) {
    if (const auto* b = std::get_if<bool>(&it->value)) return *b;
    // The counterpart of number: 1 reads as on, while 0.5 still reads as off.
    if (const auto* n = std::get_if<double>(&it->value)) return *n > 0.5;
  }
  return fallback;
}

ChatLookSetting chatLookSetting(const KitSetting& setting) {
  ChatLookSetting out;
  out.id = setting.id;
  out.name = setting.name;
  out.number = setting.number;
  out.string = setting.string;
  out.color = setting.color;
  if (const auto* slider = std::get_if<KitSetting::Slider>(&setting.kind)) {
    out.type = ChatLookSetting::Type::slider;
    out.min = slider->min;
    out.max = slider->max;
  } else if (const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind)) {
    out.type = ChatLookSetting::Type::choice;
    for (const QString& option : choice->options) out.options.push_back(option);
    out.min = 0;
    // A choice is stored as the index of its option, so three options give the range 0 to 2 in
    // steps of 1.
    out.max = std::max<double>(0, choice->options.size() - 1);
    out.step = 1;
  } else if (const auto* text = std::get_if<KitSetting::Text>(&setting.kind)) {
    out.type = ChatLookSetting::Type::text;
    // The field's length: without it every text would be cut to the slider's default range.
    out.max = text->max;
  } else if (std::holds_alternative<KitSetting::Color>(setting.kind)) {
    out.type = ChatLookSetting::Type::color;
  } else {
    out.type = ChatLookSetting::Type::toggle;
  }
  return out;
}

}  // namespace pellavo
