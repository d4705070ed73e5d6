// JSON form of the layer content records: text and shape styles, ticker,
// list and metric contents, part style, chat, caption and 3D boxes.

#include "engine/model/JsonCoding.h"

namespace pellavo::scenejson {

// Each entry ties a JSON member name to a struct member. The quoted name is what stored scenes
// contain, so renaming the C++ member is harmless while changing the text breaks scenes already
// saved.
template <>
struct Fields<TextStyle> {
  static constexpr auto list = std::tuple{
      required("size", &TextStyle::size),
      required("weight", &TextStyle::weight),
      required("color", &TextStyle::color),
      required("align", &TextStyle::align),
      optional("font", &TextStyle::font),
      required("shadow", &TextStyle::shadow),
      required("uppercase", &TextStyle::uppercase),
      required("vertical", &TextStyle::vertical),
      optional("fixedWidth", &TextStyle::fixedWidth),
  };
};
// Has to stay below its Fields specialization, because C++ wants an explicit specialization
// declared before the first use that would instantiate it. The same holds for each pair that
// follows.
PELLAVO_SCENE_JSON_FROM_FIELDS(TextStyle)

template <>
struct Fields<ShapeStyle> {
  static constexpr auto list = std::tuple{
      required("fill", &ShapeStyle::fill),
      optional("fill2", &ShapeStyle::fill2),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(ShapeStyle)

template <>
struct Fields<TickerContent> {
  // Live-data tokens inside the items are carried as plain text; nothing here fills them in.
  static constexpr auto list = std::tuple{
      required("items", &TickerContent::items),
      required("separator", &TickerContent::separator),
      required("speed", &TickerContent::speed),
      required("style", &TickerContent::style),
      required("background", &TickerContent::background),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(TickerContent)

template <>
struct Fields<DataList> {
  // The JSON name and the C++ name differ for templateText, because `template` is a reserved word
  // in C++. The two optional entries match the two std::optional members of DataList.
  static constexpr auto list = std::tuple{
      required("source", &DataList::source),
      required("template", &DataList::templateText),
      optional("imageField", &DataList::imageField),
      required("layout", &DataList::layout),
      required("limit", &DataList::limit),
      required("columns", &DataList::columns),
      required("spacing", &DataList::spacing),
      required("style", &DataList::style),
      optional("rowBackground", &DataList::rowBackground),
      required("interval", &DataList::interval),
      required("speed", &DataList::speed),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(DataList)

template <>
struct Fields<Metric> {
  // All entries are required, so adding another required one would turn away scenes stored without
  // it. A member of Metric left out of this list raises no compile error: it would be missing from
  // the JSON, while the defaulted operator== still compares it. `format` is a plain QString, so no
  // entry here checks that it names a known format.
  static constexpr auto list = std::tuple{
      required("path", &Metric::path),
      required("format", &Metric::format),
      required("label", &Metric::label),
      required("prefix", &Metric::prefix),
      required("suffix", &Metric::suffix),
      required("display", &Metric::display),
      required("goal", &Metric::goal),
      required("countUp", &Metric::countUp),
      required("pulse", &Metric::pulse),
      required("arrow", &Metric::arrow),
      required("bubble", &Metric::bubble),
      required("style", &Metric::style),
      required("accent", &Metric::accent),
      required("track", &Metric::track),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(Metric)

template <>
struct Fields<PartStyle> {
  // Every entry is optional, so a style may set just one property, and an empty object is a valid
  // style that sets none.
  static constexpr auto list = std::tuple{
      optional("font", &PartStyle::font),
      optional("weight", &PartStyle::weight),
      optional("color", &PartStyle::color),
      optional("nameColor", &PartStyle::nameColor),
      optional("fill", &PartStyle::fill),
      optional("border", &PartStyle::border),
      optional("borderWidth", &PartStyle::borderWidth),
      optional("radius", &PartStyle::radius),
      optional("shadow", &PartStyle::shadow),
      optional("spacing", &PartStyle::spacing),
      optional("uppercase", &PartStyle::uppercase),
      optional("enter", &PartStyle::enter),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(PartStyle)

template <>
struct Fields<ChatBox> {
  // The last three entries may be absent; the others must be there, unlike in the caption box
  // below, which falls back to defaults.
  static constexpr auto list = std::tuple{
      required("look", &ChatBox::look),
      required("platforms", &ChatBox::platforms),
      required("events", &ChatBox::events),
      required("size", &ChatBox::size),
      required("alignRight", &ChatBox::alignRight),
      required("life", &ChatBox::life),
      required("icons", &ChatBox::icons),
      required("background", &ChatBox::background),
      optional("style", &ChatBox::style),
      optional("pack", &ChatBox::pack),
      optional("values", &ChatBox::values),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(ChatBox)

// The one record that fills defaults: a missing or null member takes the value
// of a new caption box, a present one must be valid.
template <>
struct Fields<CaptionBox> {
  // An empty object therefore reads as a new caption box. `style` is the exception: it has no
  // default to fall back on and is simply optional.
  static constexpr auto list = std::tuple{
      orDefault("look", &CaptionBox::look),
      orDefault("size", &CaptionBox::size),
      orDefault("lines", &CaptionBox::lines),
      orDefault("align", &CaptionBox::align),
      orDefault("hold", &CaptionBox::hold),
      orDefault("background", &CaptionBox::background),
      orDefault("accent", &CaptionBox::accent),
      orDefault("show", &CaptionBox::show),
      optional("style", &CaptionBox::style),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(CaptionBox)

template <>
struct Fields<ThreeBox> {
  // Only the item has to be named; a box without a path or values of its own is still complete.
  static constexpr auto list = std::tuple{
      required("item", &ThreeBox::item),
      optional("path", &ThreeBox::path),
      optional("values", &ThreeBox::values),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(ThreeBox)

void read(Decoder& d, const QJsonValue& v, KitValue& out) {
  auto value = kitValueFromJson(v);
  // Passes the code and detail on to the decoder, so the cause is kept, and returns before `out`
  // is touched, which leaves the caller's value as it was.
  if (!value) return d.fail(value.failure().code, value.failure().detail);
  // The parsed value is a local that nobody reads again, so its contents can be moved out instead
  // of copied.
  out = std::move(*value);
}

// Hands over to the type's own toJson, the counterpart of the reader above, so the JSON form of a
// KitValue is not described a second time in a field list.
QJsonValue write(const KitValue& value) { return toJson(value); }

void read(Decoder& d, const QJsonValue& v, MatteSettings& out) {
  // Same pattern as for KitValue: the type's own reader checks the JSON, and `out` is assigned
  // only once that has succeeded.
  auto value = matteSettingsFromJson(v);
  if (!value) return d.fail(value.failure().code, value.failure().detail);
  out = *value;
}

// Must stay the counterpart of matteSettingsFromJson, or settings written to a scene could not be
// read back.
QJsonValue write(const MatteSettings& value) { return toJson(value); }

}  // namespace pellavo::scenejson
