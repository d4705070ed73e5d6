// JSON form of the scene document: geometry, layer kinds, layers,
// backgrounds, groups and scenes, and the public entry points.

#include "studio/model/SceneJson.h"

#include "studio/model/JsonCoding.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <cmath>

namespace pellavo {
namespace scenejson {

// ---- Decoder and primitives

void Decoder::fail(const QString& code, const QString& description) {
  // The first failure wins. Reads carry on after an error, and later errors may only be results of
  // the first, so code, description and place are kept from the same spot. The path is joined now
  // because it changes as reading moves on; elements "a" and "b" become "a/b".
  if (failed_) return;
  failed_ = true;
  code_ = code;
  description_ = description;
  where_ = path_.join(QLatin1Char('/'));
}

// Puts the place before the description, as in "a/b: text"; a failure at the root has an empty
// place and shows the description alone. The localized message is the same for all decoding
// failures, so code and detail are what tell them apart.
Failure Decoder::failure() const {
  const QString detail = where_.isEmpty() ? description_ : where_ + QStringLiteral(": ") + description_;
  return makeFailure(localized("Sahne verisi okunamadı"), code_, detail);
}

// Supplies the "found" half of a type mismatch. Undefined is what QJsonObject gives for a key it
// does not hold, hence "nothing". The switch has no default, so the last return serves values
// outside the listed types.
QString describeJson(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
  }
  return QStringLiteral("something else");
}

// Shared by the primitive reads, which can return its call directly because both are void. A
// string where a number belongs gives "Expected to decode Double but found a string instead." Both
// texts go into one arg call, so a percent sign in one is not taken for a placeholder.
void mismatch(Decoder& d, const char* expected, const QJsonValue& found) {
  d.fail(QStringLiteral("typeMismatch"),
         QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1String(expected), describeJson(found)));
}

// No conversion between types: the string "1.5" is a mismatch, and out then keeps its old value.
void read(Decoder& d, const QJsonValue& v, double& out) {
  if (!v.isDouble()) return mismatch(d, "Double", v);
  out = v.toDouble();
}

// The numbers 0 and 1 are not accepted in place of false and true.
void read(Decoder& d, const QJsonValue& v, bool& out) {
  if (!v.isBool()) return mismatch(d, "Bool", v);
  out = v.toBool();
}

void read(Decoder& d, const QJsonValue& v, QString& out) {
  if (!v.isString()) return mismatch(d, "String", v);
  out = v.toString();
}

void read(Decoder& d, const QJsonValue& v, int64_t& out) {
  // JSON has a single number type, so whole numbers are told apart by value: 3.0 passes and 3.5
  // fails.
  if (!v.isDouble()) return mismatch(d, "Int", v);
  const double x = v.toDouble();
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  if (!(std::floor(x) == x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0) {
    // Reached for fractions and for values outside -2^63 up to, but not including, 2^63. The
    // negated comparison also catches NaN, which is unequal to itself. Seventeen digits are enough
    // to identify the double in the message.
    d.fail(QStringLiteral("dataCorrupted"),
           QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(QString::number(x, 'g', 17)));
    return;
  }
  // Asks the JSON value for its integer instead of casting x, because a double is exact only up to
  // 2^53: 9007199254740993 would come back ending in 2. The cast is just the fallback, and the
  // range check above keeps it defined.
  out = v.toInteger(static_cast<qint64>(x));
}

namespace {
// Accepts only the 8-4-4-4-12 form with hyphens, in either letter case. QUuid::fromString alone
// would also take braces and would answer malformed text with a null id instead of an error.
bool isUuidText(const QString& s) {
  // Checking the length first keeps every at(i) below within the string.
  if (s.size() != 36) return false;
  for (qsizetype i = 0; i < 36; ++i) {
    const QChar c = s.at(i);
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != QLatin1Char('-')) return false;
    } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                 (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
      return false;
    }
  }
  return true;
}
}  // namespace

void read(Decoder& d, const QJsonValue& v, QUuid& out) {
  if (!v.isString()) return mismatch(d, "String", v);
  const QString text = v.toString();
  if (!isUuidText(text)) {
    d.fail(QStringLiteral("dataCorrupted"), QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return;
  }
  out = QUuid::fromString(text);
}

QJsonValue write(double v) { return v; }
QJsonValue write(bool v) { return v; }
QJsonValue write(const QString& v) { return v; }
// int64_t and qint64 can be different types of the same width; the cast selects the integer
// constructor, so large values do not pass through a double.
QJsonValue write(int64_t v) { return QJsonValue(static_cast<qint64>(v)); }
// Has to produce the 36-character hyphenated text, the only form the read lets back in.
QJsonValue write(const QUuid& v) { return uuidText(v); }

// ---- Geometry

void read(Decoder& d, const QJsonValue& v, NRect& out) {
  In in(d, v);
  // All four members are required, so a partial rectangle is a failure and is not filled up with
  // zeros.
  in.required("x", out.x);
  in.required("y", out.y);
  in.required("w", out.w);
  in.required("h", out.h);
}

QJsonValue write(const NRect& r) {
  Out out;
  out.put("x", r.x);
  out.put("y", r.y);
  out.put("w", r.w);
  out.put("h", r.h);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, RGBA& out) {
  In in(d, v);
  in.required("r", out.r);
  in.required("g", out.g);
  in.required("b", out.b);
  // Alpha is required too; a colour without it is not assumed to be opaque.
  in.required("a", out.a);
}

QJsonValue write(const RGBA& c) {
  Out out;
  out.put("r", c.r);
  out.put("g", c.g);
  out.put("b", c.b);
  out.put("a", c.a);
  return out.take();
}

// ---- Layer kind: {"<case>": {"_0": payload, "_1": style}}

namespace {

// Reads a kind with one payload value. The member pointer decides both the case type and the field
// to fill: &LayerKind::Image::path makes Case the Image struct. The new case is moved into out
// even if the payload failed, since the failure is recorded in the Decoder and not in out.
template <class Case, class First>
void readCase(In& payload, LayerKind& out, First Case::*first) {
  Case c{};
  payload.required("_0", c.*first);
  out = std::move(c);
}

// The overload for kinds that carry a text style as a second value, "_1"; passing a second member
// pointer selects it.
template <class Case, class First>
void readCase(In& payload, LayerKind& out, First Case::*first, TextStyle Case::*second) {
  Case c{};
  payload.required("_0", c.*first);
  payload.required("_1", c.*second);
  out = std::move(c);
}

}  // namespace

// Finds the one known case name among the keys, then reads the payload stored under it. Keys that
// are not case names are not counted, so an extra unknown key is ignored, while an object with no
// known name, or with two, is rejected.
void read(Decoder& d, const QJsonValue& v, LayerKind& out) {
  In in(d, v);
  // Without an object there are no keys to search; going on would add nothing to the failure
  // already found.
  if (!in) return;
  int found = -1;
  int count = 0;
  for (int i = 0; i < static_cast<int>(LayerKind::caseNames.size()); ++i) {
    if (in.object().contains(QLatin1String(LayerKind::caseNames[i]))) {
      found = i;
      ++count;
    }
  }
  if (count != 1) {
    d.fail(QStringLiteral("typeMismatch"), QStringLiteral("Invalid number of keys found, expected one."));
    return;
  }
  const QString name = QString::fromLatin1(LayerKind::caseNames[found]);
  // Must be in place before the payload is opened, so that a failure inside it, or a payload that
  // is no object, is reported under the case name.
  PathScope scope(d, name);
  In payload(d, in.object().value(name));
  if (!payload) return;
  // The numbers are positions in LayerKind::caseNames, so that list and this switch must keep the
  // same order. A new kind needs a name there, a case here and, unless its payload is a single
  // member called box, a branch in the write below. An index without a case would leave out
  // unchanged and report no failure.
  switch (found) {
    case 0: return readCase(payload, out, &LayerKind::Source::id);
    case 1: return readCase(payload, out, &LayerKind::Image::path);
    case 2: return readCase(payload, out, &LayerKind::Text::text, &LayerKind::Text::style);
    case 3: return readCase(payload, out, &LayerKind::Shape::style);
    case 4: return readCase(payload, out, &LayerKind::Ticker::content);
    case 5: return readCase(payload, out, &LayerKind::Clock::pattern, &LayerKind::Clock::style);
    case 6: return readCase(payload, out, &LayerKind::List::list);
    case 7: return readCase(payload, out, &LayerKind::Metric::metric);
    case 8: return readCase(payload, out, &LayerKind::Chat::box);
    case 9: return readCase(payload, out, &LayerKind::Caption::box);
    case 10: return readCase(payload, out, &LayerKind::Three::box);
  }
}

QJsonValue write(const LayerKind& kind) {
  Out payload;
  // The branches have to be if constexpr: each names members that only its own case has, and the
  // ones not taken are dropped before they are checked. The final else takes whatever remains, so
  // a new case with no box member stops the build here, but one that has it is written without
  // further notice.
  std::visit(
      [&payload](const auto& c) {
        using Case = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Case, LayerKind::Source>) payload.put("_0", c.id);
        else if constexpr (std::is_same_v<Case, LayerKind::Image>) payload.put("_0", c.path);
        else if constexpr (std::is_same_v<Case, LayerKind::Text>) {
          payload.put("_0", c.text);
          payload.put("_1", c.style);
        } else if constexpr (std::is_same_v<Case, LayerKind::Shape>) payload.put("_0", c.style);
        else if constexpr (std::is_same_v<Case, LayerKind::Ticker>) payload.put("_0", c.content);
        else if constexpr (std::is_same_v<Case, LayerKind::Clock>) {
          payload.put("_0", c.pattern);
          payload.put("_1", c.style);
        } else if constexpr (std::is_same_v<Case, LayerKind::List>) payload.put("_0", c.list);
        else if constexpr (std::is_same_v<Case, LayerKind::Metric>) payload.put("_0", c.metric);
        else payload.put("_0", c.box);  // chat, caption, three
      },
      kind.value);
  // Wraps the payload in an object with exactly one key, the shape the read insists on. An image
  // becomes its case name holding {"_0": path}.
  return QJsonObject{{QLatin1String(kind.caseName()), payload.take()}};
}

// ---- Layer parts

void read(Decoder& d, const QJsonValue& v, LookSettings& out) {
  In in(d, v);
  // Both members are needed; a look without an amount is a failure, not a look at some default
  // strength.
  in.required("id", out.id);
  in.required("amount", out.amount);
}

QJsonValue write(const LookSettings& s) {
  Out out;
  out.put("id", s.id);
  out.put("amount", s.amount);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, LensSettings& out) {
  In in(d, v);
  in.required("id", out.id);
  in.required("amount", out.amount);
}

QJsonValue write(const LensSettings& s) {
  Out out;
  out.put("id", s.id);
  out.put("amount", s.amount);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, LayerShader& out) {
  In in(d, v);
  in.required("path", out.path);
  in.required("amount", out.amount);
  // A shader without parameters is valid, but its path and amount must be given.
  in.optional("params", out.params);
}

QJsonValue write(const LayerShader& s) {
  Out out;
  out.put("path", s.path);
  out.put("amount", s.amount);
  out.put("params", s.params);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, VerticalPlacement& out) {
  In in(d, v);
  // Both members may be missing, so an empty object reads as a placement that sets nothing.
  in.optional("frame", out.frame);
  in.optional("hidden", out.hidden);
}

QJsonValue write(const VerticalPlacement& p) {
  Out out;
  out.put("frame", p.frame);
  out.put("hidden", p.hidden);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, LayerMotion::Key& out) {
  In in(d, v);
  in.required("t", out.t);
  in.required("v", out.v);
  // May be left out, unlike the two members above.
  in.optional("ease", out.ease);
}

QJsonValue write(const LayerMotion::Key& k) {
  Out out;
  out.put("t", k.t);
  out.put("v", k.v);
  out.put("ease", k.ease);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, LayerMotion& out) {
  In in(d, v);
  // Nothing is required, so an empty object is a valid motion. Each member present is still read
  // strictly, and a bad one fails the whole layer.
  in.optional("loop", out.loop);
  in.optional("x", out.x);
  in.optional("y", out.y);
  in.optional("scale", out.scale);
  in.optional("rotate", out.rotate);
  in.optional("opacity", out.opacity);
}

QJsonValue write(const LayerMotion& m) {
  Out out;
  out.put("loop", m.loop);
  out.put("x", m.x);
  out.put("y", m.y);
  out.put("scale", m.scale);
  out.put("rotate", m.rotate);
  out.put("opacity", m.opacity);
  return out.take();
}

// ---- Layer

void read(Decoder& d, const QJsonValue& v, Layer& out) {
  In in(d, v);
  // The first thirteen members must be present in every layer; the eleven from "circle" on may be
  // absent. A new member should join the second group, because a required one would make every
  // layer saved without it unreadable.
  in.required("id", out.id);
  in.required("name", out.name);
  in.required("kind", out.kind);
  in.required("frame", out.frame);
  in.required("visible", out.visible);
  in.required("locked", out.locked);
  in.required("opacity", out.opacity);
  in.required("cornerRadius", out.cornerRadius);
  in.required("borderWidth", out.borderWidth);
  in.required("borderColor", out.borderColor);
  in.required("shadow", out.shadow);
  in.required("fit", out.fit);
  in.required("crop", out.crop);
  in.optional("circle", out.circle);
  in.optional("group", out.group);
  in.optional("backdrop", out.backdrop);
  in.optional("matte", out.matte);
  in.optional("look", out.look);
  in.optional("lens", out.lens);
  in.optional("shader", out.shader);
  in.optional("rotation", out.rotation);
  in.optional("motion", out.motion);
  in.optional("enter", out.enter);
  in.optional("vertical", out.vertical);
}

// Puts all 24 keys that the read knows. A member added to the read but not here would be lost the
// next time the scene is saved.
QJsonValue write(const Layer& l) {
  Out out;
  out.put("id", l.id);
  out.put("name", l.name);
  out.put("kind", l.kind);
  out.put("frame", l.frame);
  out.put("visible", l.visible);
  out.put("locked", l.locked);
  out.put("opacity", l.opacity);
  out.put("cornerRadius", l.cornerRadius);
  out.put("borderWidth", l.borderWidth);
  out.put("borderColor", l.borderColor);
  out.put("shadow", l.shadow);
  out.put("fit", l.fit);
  out.put("crop", l.crop);
  out.put("circle", l.circle);
  out.put("group", l.group);
  out.put("backdrop", l.backdrop);
  out.put("matte", l.matte);
  out.put("look", l.look);
  out.put("lens", l.lens);
  out.put("shader", l.shader);
  out.put("rotation", l.rotation);
  out.put("motion", l.motion);
  out.put("enter", l.enter);
  out.put("vertical", l.vertical);
  return out.take();
}

// ---- Background

// Read member by member and forgiving: a bad member takes its default and
// never fails the read; only "motion" itself must be an object.
void read(Decoder& d, const QJsonValue& v, Motion& out) {
  In in(d, v);
  // This is the one place where the read can fail; the lines below cannot report anything.
  if (!in) return;
  // Looks the members up directly, because In's required would turn a missing or mistyped one into
  // a failure.
  const QJsonObject& o = in.object();
  const QJsonValue style = o.value(QLatin1String("style"));
  const QJsonValue speed = o.value(QLatin1String("speed"));
  const QJsonValue multicolor = o.value(QLatin1String("multicolor"));
  // Each member is assigned in either case, so nothing old survives in out. {"style": 5, "speed":
  // "fast"} gives an empty style, speed 1.0 and no multicolor choice.
  out.style = style.isString() ? style.toString() : QString();
  out.speed = speed.isDouble() ? speed.toDouble() : 1.0;
  out.multicolor = multicolor.isBool() ? std::optional<bool>(multicolor.toBool()) : std::nullopt;
}

QJsonValue write(const Motion& m) {
  Out out;
  out.put("style", m.style);
  out.put("speed", m.speed);
  out.put("multicolor", m.multicolor);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, Background& out) {
  In in(d, v);
  // These four are required whatever the kind is, so a background that uses an image still needs
  // both colours and the angle.
  in.required("kind", out.kind);
  in.required("color", out.color);
  in.required("color2", out.color2);
  in.required("angle", out.angle);
  in.optional("imagePath", out.imagePath);
  in.optional("verticalImagePath", out.verticalImagePath);
  in.optional("shaderPath", out.shaderPath);
  in.optional("shaderParams", out.shaderParams);
  in.optional("shaderSpeed", out.shaderSpeed);
  // Inside a present "motion" object bad members fall back to defaults, so this entry cannot fail
  // the background over a mistyped style or speed.
  in.optional("motion", out.motion);
  in.optional("itemID", out.itemID);
  in.optional("itemPath", out.itemPath);
  in.optional("itemNumbers", out.itemNumbers);
  in.optional("itemColors", out.itemColors);
}

QJsonValue write(const Background& b) {
  Out out;
  out.put("kind", b.kind);
  out.put("color", b.color);
  out.put("color2", b.color2);
  out.put("angle", b.angle);
  out.put("imagePath", b.imagePath);
  out.put("verticalImagePath", b.verticalImagePath);
  out.put("shaderPath", b.shaderPath);
  out.put("shaderParams", b.shaderParams);
  out.put("shaderSpeed", b.shaderSpeed);
  out.put("motion", b.motion);
  out.put("itemID", b.itemID);
  out.put("itemPath", b.itemPath);
  out.put("itemNumbers", b.itemNumbers);
  out.put("itemColors", b.itemColors);
  return out.take();
}

// ---- Groups, origin, scene

void read(Decoder& d, const QJsonValue& v, LayerGroup& out) {
  In in(d, v);
  // A group has no optional parts; one incomplete group fails the scene that contains it.
  in.required("id", out.id);
  in.required("name", out.name);
  in.required("visible", out.visible);
  in.required("locked", out.locked);
}

QJsonValue write(const LayerGroup& g) {
  Out out;
  out.put("id", g.id);
  out.put("name", g.name);
  out.put("visible", g.visible);
  out.put("locked", g.locked);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, SceneOrigin& out) {
  In in(d, v);
  // The origin as a whole may be missing from a scene, but one that is present must have all four
  // members.
  in.required("package", out.package);
  in.required("version", out.version);
  in.required("item", out.item);
  in.required("revision", out.revision);
}

QJsonValue write(const SceneOrigin& o) {
  Out out;
  out.put("package", o.package);
  out.put("version", o.version);
  out.put("item", o.item);
  out.put("revision", o.revision);
  return out.take();
}

void read(Decoder& d, const QJsonValue& v, StudioScene& out) {
  In in(d, v);
  in.required("id", out.id);
  in.required("name", out.name);
  in.required("background", out.background);
  in.required("layers", out.layers);
  // The member is a plain list, so the optional is held in a local: a scene without "groups" gets
  // an empty list, which also replaces anything out held before.
  std::optional<std::vector<LayerGroup>> groups;
  in.optional("groups", groups);
  out.groups = groups.value_or(std::vector<LayerGroup>{});
  in.optional("origin", out.origin);
}

QJsonValue write(const StudioScene& s) {
  Out out;
  out.put("id", s.id);
  out.put("name", s.name);
  out.put("background", s.background);
  out.put("layers", s.layers);
  out.put("groups", s.groups);  // written also when empty
  out.put("origin", s.origin);
  return out.take();
}

}  // namespace scenejson

// ---- Public entry points

template <class T>
Result<T> fromJson(const QJsonValue& json) {
  return scenejson::decodeWith<T>(json);
}

// Gives one record type its toJson and an explicit instantiation of fromJson. The template's body
// is visible only in this source file, so a type left out of the list below has no fromJson to
// link against. toObject gives an empty object for any other JSON type, so the list suits only
// records written as objects; the vector of scenes has its own toJson for that reason.
#define PELLAVO_SCENE_JSON_PUBLIC(T)                                                   \
  QJsonObject toJson(const T& value) { return scenejson::write(value).toObject(); } \
  template Result<T> fromJson<T>(const QJsonValue& json);
PELLAVO_SCENE_JSON_PUBLIC(NRect)
PELLAVO_SCENE_JSON_PUBLIC(RGBA)
PELLAVO_SCENE_JSON_PUBLIC(TextStyle)
PELLAVO_SCENE_JSON_PUBLIC(ShapeStyle)
PELLAVO_SCENE_JSON_PUBLIC(TickerContent)
PELLAVO_SCENE_JSON_PUBLIC(DataList)
PELLAVO_SCENE_JSON_PUBLIC(Metric)
PELLAVO_SCENE_JSON_PUBLIC(PartStyle)
PELLAVO_SCENE_JSON_PUBLIC(ChatBox)
PELLAVO_SCENE_JSON_PUBLIC(CaptionBox)
PELLAVO_SCENE_JSON_PUBLIC(ThreeBox)
PELLAVO_SCENE_JSON_PUBLIC(LayerKind)
PELLAVO_SCENE_JSON_PUBLIC(LookSettings)
PELLAVO_SCENE_JSON_PUBLIC(LensSettings)
PELLAVO_SCENE_JSON_PUBLIC(LayerShader)
PELLAVO_SCENE_JSON_PUBLIC(VerticalPlacement)
PELLAVO_SCENE_JSON_PUBLIC(LayerMotion::Key)
PELLAVO_SCENE_JSON_PUBLIC(LayerMotion)
PELLAVO_SCENE_JSON_PUBLIC(Layer)
PELLAVO_SCENE_JSON_PUBLIC(Motion)
PELLAVO_SCENE_JSON_PUBLIC(Background)
PELLAVO_SCENE_JSON_PUBLIC(LayerGroup)
PELLAVO_SCENE_JSON_PUBLIC(SceneOrigin)
PELLAVO_SCENE_JSON_PUBLIC(StudioScene)
#undef PELLAVO_SCENE_JSON_PUBLIC

QJsonArray toJson(const std::vector<StudioScene>& scenes) { return scenejson::write(scenes).toArray(); }

// The document's root is the array of scenes itself, with no object around it. One bad scene fails
// the whole list.
Result<std::vector<StudioScene>> scenesFromJson(const QJsonValue& json) {
  return scenejson::decodeWith<std::vector<StudioScene>>(json);
}

Result<QByteArray> encodeScenes(const std::vector<StudioScene>& scenes) { return encodeJson(toJson(scenes), true); }

// Can fail at two stages: bytes that are not JSON return decodeJson's failure unchanged, while
// JSON of the wrong shape returns the Decoder's failure with the path to the bad value.
Result<std::vector<StudioScene>> decodeScenes(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return json.failure();
  return scenesFromJson(*json);
}

}  // namespace pellavo
