// JSON form of the layer content records: text and shape styles, ticker,
// list and metric contents, part style, chat, caption and 3D boxes.

#include "studio/model/JsonCoding.h"

namespace pellavo::scenejson {

// Turns content records into JSON objects and back through pairs of read and write overloads,
// which must agree on their keys or a saved value does not come back. A read opens the value with
// In and names a key and the member to fill for each entry; the member's type decides which
// overload handles the nested value, so a ticker's style ends up here. A write gathers the members
// in Out and hands over the result with take. The Decoder travels through the reads and holds the
// failure, since they return nothing. Kit values and matte settings go through converters of their
// own instead.
void read(Decoder& d, const QJsonValue& v, TextStyle& out) {
  In in(d, v);
  in.required("size", out.size);
  in.required("weight", out.weight);
  in.required("color", out.color);
  in.required("align", out.align);
  in.optional("font", out.font);
  in.required("shadow", out.shadow);
  in.required("uppercase", out.uppercase);
  in.required("vertical", out.vertical);
  in.optional("fixedWidth", out.fixedWidth);
}

// Seven of these nine keys are required by the read, so renaming one on this side alone makes
// newly written styles unreadable.
QJsonValue write(const TextStyle& s) {
  Out out;
  out.put("size", s.size);
  out.put("weight", s.weight);
  out.put("color", s.color);
  out.put("align", s.align);
  out.put("font", s.font);
  out.put("shadow", s.shadow);
  out.put("uppercase", s.uppercase);
  out.put("vertical", s.vertical);
  out.put("fixedWidth", s.fixedWidth);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, ShapeStyle& out) {
  In in(d, v);
  in.required("fill", out.fill);
  // A shape with "fill" alone is complete; the second fill may be absent.
  in.optional("fill2", out.fill2);
}

QJsonValue write(const ShapeStyle& s) {
  Out out;
  out.put("fill", s.fill);
  out.put("fill2", s.fill2);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, TickerContent& out) {
  In in(d, v);
  in.required("items", out.items);
  in.required("separator", out.separator);
  in.required("speed", out.speed);
  // The nested style must satisfy its own required keys, so a ticker whose style lacks "size"
  // fails as a whole.
  in.required("style", out.style);
  in.required("background", out.background);
}

QJsonValue write(const TickerContent& t) {
  Out out;
  out.put("items", t.items);
  out.put("separator", t.separator);
  out.put("speed", t.speed);
  out.put("style", t.style);
  out.put("background", t.background);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, DataList& out) {
  In in(d, v);
  in.required("source", out.source);
  // The key is a C++ keyword, so the member has another name; the write must keep using "template"
  // as well.
  in.required("template", out.templateText);
  in.optional("imageField", out.imageField);
  in.required("layout", out.layout);
  in.required("limit", out.limit);
  in.required("columns", out.columns);
  in.required("spacing", out.spacing);
  in.required("style", out.style);
  in.optional("rowBackground", out.rowBackground);
  in.required("interval", out.interval);
  in.required("speed", out.speed);
}

QJsonValue write(const DataList& l) {
  Out out;
  out.put("source", l.source);
  out.put("template", l.templateText);
  out.put("imageField", l.imageField);
  out.put("layout", l.layout);
  out.put("limit", l.limit);
  out.put("columns", l.columns);
  out.put("spacing", l.spacing);
  out.put("style", l.style);
  out.put("rowBackground", l.rowBackground);
  out.put("interval", l.interval);
  out.put("speed", l.speed);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, Metric& out) {
  In in(d, v);
  // All fourteen members are required, including switches such as "pulse" that are off. A member
  // added later as required would make the metrics saved before it unreadable.
  in.required("path", out.path);
  in.required("format", out.format);
  in.required("label", out.label);
  in.required("prefix", out.prefix);
  in.required("suffix", out.suffix);
  in.required("display", out.display);
  in.required("goal", out.goal);
  in.required("countUp", out.countUp);
  in.required("pulse", out.pulse);
  in.required("arrow", out.arrow);
  in.required("bubble", out.bubble);
  in.required("style", out.style);
  in.required("accent", out.accent);
  in.required("track", out.track);
}

QJsonValue write(const Metric& m) {
  Out out;
  out.put("path", m.path);
  out.put("format", m.format);
  out.put("label", m.label);
  out.put("prefix", m.prefix);
  out.put("suffix", m.suffix);
  out.put("display", m.display);
  out.put("goal", m.goal);
  out.put("countUp", m.countUp);
  out.put("pulse", m.pulse);
  out.put("arrow", m.arrow);
  out.put("bubble", m.bubble);
  out.put("style", m.style);
  out.put("accent", m.accent);
  out.put("track", m.track);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, PartStyle& out) {
  In in(d, v);
  // Every member is optional, so an empty object is a valid part style, and a value that is not
  // set stays distinct from one that is.
  in.optional("font", out.font);
  in.optional("weight", out.weight);
  in.optional("color", out.color);
  in.optional("nameColor", out.nameColor);
  in.optional("fill", out.fill);
  in.optional("border", out.border);
  in.optional("borderWidth", out.borderWidth);
  in.optional("radius", out.radius);
  in.optional("shadow", out.shadow);
  in.optional("spacing", out.spacing);
  in.optional("uppercase", out.uppercase);
  in.optional("enter", out.enter);
}

QJsonValue write(const PartStyle& s) {
  Out out;
  out.put("font", s.font);
  out.put("weight", s.weight);
  out.put("color", s.color);
  out.put("nameColor", s.nameColor);
  out.put("fill", s.fill);
  out.put("border", s.border);
  out.put("borderWidth", s.borderWidth);
  out.put("radius", s.radius);
  out.put("shadow", s.shadow);
  out.put("spacing", s.spacing);
  out.put("uppercase", s.uppercase);
  out.put("enter", s.enter);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, ChatBox& out) {
  In in(d, v);
  in.required("look", out.look);
  in.required("platforms", out.platforms);
  in.required("events", out.events);
  in.required("size", out.size);
  in.required("alignRight", out.alignRight);
  in.required("life", out.life);
  in.required("icons", out.icons);
  in.required("background", out.background);
  // The three members from here on may be absent; the eight above must be present in every chat
  // box.
  in.optional("style", out.style);
  in.optional("pack", out.pack);
  in.optional("values", out.values);
}

QJsonValue write(const ChatBox& c) {
  Out out;
  out.put("look", c.look);
  out.put("platforms", c.platforms);
  out.put("events", c.events);
  out.put("size", c.size);
  out.put("alignRight", c.alignRight);
  out.put("life", c.life);
  out.put("icons", c.icons);
  out.put("background", c.background);
  out.put("style", c.style);
  out.put("pack", c.pack);
  out.put("values", c.values);
  return out.take();
}

// The one record that fills defaults: a missing or null member takes the value
// of a new caption box, a present one must be valid.
void read(Decoder& d, const QJsonValue& v, CaptionBox& out) {
  // The reset has to come first: orKeep leaves a member as it stands when its key is missing, so a
  // reused object would otherwise carry its old values through. An object holding only "lines"
  // thus yields a new caption box with just that member changed.
  out = CaptionBox{};
  In in(d, v);
  in.orKeep("look", out.look);
  in.orKeep("size", out.size);
  in.orKeep("lines", out.lines);
  in.orKeep("align", out.align);
  in.orKeep("hold", out.hold);
  in.orKeep("background", out.background);
  in.orKeep("accent", out.accent);
  in.orKeep("show", out.show);
  in.optional("style", out.style);
}

// The eight members read with orKeep are put without comparing them to the defaults, so a saved
// caption does not shift when the initial values of CaptionBox change.
QJsonValue write(const CaptionBox& c) {
  Out out;
  out.put("look", c.look);
  out.put("size", c.size);
  out.put("lines", c.lines);
  out.put("align", c.align);
  out.put("hold", c.hold);
  out.put("background", c.background);
  out.put("accent", c.accent);
  out.put("show", c.show);
  out.put("style", c.style);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, ThreeBox& out) {
  In in(d, v);
  // Only the item has to be there; path and values may be missing.
  in.required("item", out.item);
  in.optional("path", out.path);
  in.optional("values", out.values);
}

QJsonValue write(const ThreeBox& t) {
  Out out;
  out.put("item", t.item);
  out.put("path", t.path);
  out.put("values", t.values);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, KitValue& out) {
  auto value = kitValueFromJson(v);
  // Hands the converter's code and detail to the Decoder, which adds the path of the current
  // position. The early return leaves out untouched.
  if (!value) return d.fail(value.failure().code, value.failure().detail);
  out = std::move(*value);
}

// Must stay the inverse of kitValueFromJson, which the read above relies on.
QJsonValue write(const KitValue& value) { return toJson(value); }

void read(Decoder& d, const QJsonValue& v, MatteSettings& out) {
  auto value = matteSettingsFromJson(v);
  // Same hand-over as for kit values: a rejected value becomes a Decoder failure and out keeps its
  // previous content.
  if (!value) return d.fail(value.failure().code, value.failure().detail);
  out = *value;
}

// Exists so that Out can put matte settings like any other member; the format itself belongs to
// toJson.
QJsonValue write(const MatteSettings& value) { return toJson(value); }

}  // namespace pellavo::scenejson
