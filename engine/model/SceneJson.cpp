// JSON form of the scene document: geometry, layer kinds, layers,
// backgrounds, groups and scenes, and the public entry points.

#include "engine/model/SceneJson.h"

#include "engine/model/JsonCoding.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <cmath>
#include <utility>
#include <variant>

namespace pellavo {
namespace scenejson {

// ---- Decoder and primitives

void Decoder::fail(const QString& code, const QString& description) {
  // The first failure wins, so later errors that follow from it do not replace the cause. The path
  // is joined at once, while it still points at the failing value.
  if (failed_) return;
  failed_ = true;
  code_ = code;
  description_ = description;
  where_ = path_.join(QLatin1Char('/'));
}

Failure Decoder::failure() const {
  // At the top of the document the path is empty, and the description then stands without a
  // prefix.
  const QString detail = where_.isEmpty() ? description_ : where_ + QStringLiteral(": ") + description_;
  return makeFailure(localized("Sahne verisi okunamadı"), code_, detail);
}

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
  // Reached only for a type value outside the listed ones; the switch has no default, so a
  // compiler can warn when a new type is not handled.
  return QStringLiteral("something else");
}

// Shared by the readers below. It records the failure and returns, so each reader leaves its
// output as it was and the caller learns of the error from the decoder.
void mismatch(Decoder& d, const char* expected, const QJsonValue& found) {
  d.fail(QStringLiteral("typeMismatch"),
         QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1String(expected), describeJson(found)));
}

// Types are not converted: the string "1" is refused here, just as the number 1 is refused as a
// Bool.
void read(Decoder& d, const QJsonValue& v, double& out) {
  if (!v.isDouble()) return mismatch(d, "Double", v);
  out = v.toDouble();
}

void read(Decoder& d, const QJsonValue& v, bool& out) {
  if (!v.isBool()) return mismatch(d, "Bool", v);
  out = v.toBool();
}

void read(Decoder& d, const QJsonValue& v, QString& out) {
  if (!v.isString()) return mismatch(d, "String", v);
  out = v.toString();
}

void read(Decoder& d, const QJsonValue& v, int64_t& out) {
  if (!v.isDouble()) return mismatch(d, "Int", v);
  // The double serves for the whole-number and range tests; the value itself is fetched separately
  // below.
  const double x = v.toDouble();
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  if (!(std::floor(x) == x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0) {
    // Seventeen significant digits are enough to tell any two doubles apart in the message.
    d.fail(QStringLiteral("dataCorrupted"),
           QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(QString::number(x, 'g', 17)));
    return;
  }
  // Reads the integer itself rather than its rounded double: 9007199254740993 stays exact, while
  // as a double it would end in 992. The argument is the fallback if no exact integer is
  // available.
  out = v.toInteger(static_cast<qint64>(x));
}

namespace {
// Accepts just the plain form of 36 characters with dashes at 8, 13, 18 and 23. QUuid also parses
// text in braces, so this stricter test has to come first.
bool isUuidText(const QString& s) {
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

// QUuid turns unreadable text into a null id without complaint. Testing the text beforehand makes
// it a decoding failure instead. Both letter cases are accepted.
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
// int64_t and qint64 can be different types of the same width; the cast picks the integer
// constructor, so large values are not passed through a double.
QJsonValue write(int64_t v) { return QJsonValue(static_cast<qint64>(v)); }
// Written in upper case, which the reader above accepts along with lower case.
QJsonValue write(const QUuid& v) { return uuidText(v); }

// ---- Geometry

template <>
struct Fields<NRect> {
  // Each table ties a JSON key to a member. The strings are the stored format: a member may be
  // renamed freely, but another key would no longer match scenes already saved.
  static constexpr auto list = std::tuple{
      required("x", &NRect::x),
      required("y", &NRect::y),
      required("w", &NRect::w),
      required("h", &NRect::h),
  };
};
// Stands after the table because a template specialisation has to be declared before the first use
// that would instantiate it. The same order holds for the tables below.
PELLAVO_SCENE_JSON_FROM_FIELDS(NRect)

template <>
struct Fields<RGBA> {
  static constexpr auto list = std::tuple{
      required("r", &RGBA::r),
      required("g", &RGBA::g),
      required("b", &RGBA::b),
      required("a", &RGBA::a),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(RGBA)

// ---- Layer kind: {"<case>": {"_0": payload, "_1": style}}

template <>
struct Fields<LayerKind::Source> {
  // The keys are positions within the case: "_0" is its first value and "_1" its second.
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Source::id)};
};
template <>
struct Fields<LayerKind::Image> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Image::path)};
};
template <>
struct Fields<LayerKind::Text> {
  // Two values side by side, as in {"_0": "Hello", "_1": {...}}; the style is a sibling of the
  // text, not nested in it.
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Text::text), required("_1", &LayerKind::Text::style)};
};
template <>
struct Fields<LayerKind::Shape> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Shape::style)};
};
template <>
struct Fields<LayerKind::Ticker> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Ticker::content)};
};
template <>
struct Fields<LayerKind::Clock> {
  // The pattern comes first and the style second, matching the text case above.
  static constexpr auto list =
      std::tuple{required("_0", &LayerKind::Clock::pattern), required("_1", &LayerKind::Clock::style)};
};
template <>
struct Fields<LayerKind::List> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::List::list)};
};
template <>
struct Fields<LayerKind::Metric> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Metric::metric)};
};
template <>
struct Fields<LayerKind::Chat> {
  // The whole box sits under "_0", so its own fields are found one level deeper than the case
  // name.
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Chat::box)};
};
template <>
struct Fields<LayerKind::Caption> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Caption::box)};
};
template <>
struct Fields<LayerKind::Three> {
  static constexpr auto list = std::tuple{required("_0", &LayerKind::Three::box)};
};

namespace {

// Turns the case number known at run time into a type known at compile time. The fold expression
// tries every index of the variant and runs the one that equals the number found.
template <size_t... I>
void readCase(Decoder& d, const QJsonValue& payload, size_t found, LayerKind& out, std::index_sequence<I...>) {
  const auto readOne = [&]<size_t Index>() {
    // Starts from a value-initialised case, so members the payload does not set keep their
    // defaults.
    std::variant_alternative_t<Index, LayerKind::Value> c{};
    readFields(d, payload, c);
    // Stored without asking whether the fields were read well, so after a failure the output may
    // hold a half-filled case; the decoder's state has to be consulted.
    out = std::move(c);
  };
  ((found == I ? readOne.template operator()<I>() : void()), ...);
}

}  // namespace

// Finds which case name the object holds, then reads the payload under it as that case.
void read(Decoder& d, const QJsonValue& v, LayerKind& out) {
  In in(d, v);
  if (!in) return;
  size_t found = 0;
  int count = 0;
  // Goes through all names instead of stopping at the first match, so that an object with two
  // cases is noticed. Keys that are no case name are not counted.
  for (size_t i = 0; i < LayerKind::caseNames.size(); ++i) {
    if (in.object().contains(QLatin1String(LayerKind::caseNames[i]))) {
      found = i;
      ++count;
    }
  }
  // Zero covers an empty object and an unknown case; two or more would leave the choice open. Both
  // are refused.
  if (count != 1) {
    d.fail(QStringLiteral("typeMismatch"), QStringLiteral("Invalid number of keys found, expected one."));
    return;
  }
  const QString name = QString::fromLatin1(LayerKind::caseNames[found]);
  // Joins the case name to the path before the payload is read, so a failure inside it reports the
  // case as part of its place.
  PathScope scope(d, name);
  // The same number indexes the names and the variant, so caseNames must list the cases in the
  // variant's order. A new case needs its name at the matching position and a Fields table.
  readCase(d, in.object().value(name), found, out, std::make_index_sequence<std::variant_size_v<LayerKind::Value>>{});
}

// The counterpart of the reader: the visit picks the field table of the held case, and the result
// is wrapped in an object with one key, as the reader demands.
QJsonValue write(const LayerKind& kind) {
  const QJsonObject payload = std::visit([](const auto& c) { return writeFields(c); }, kind.value);
  return QJsonObject{{QLatin1String(kind.caseName()), payload}};
}

// ---- Layer parts

template <>
struct Fields<LookSettings> {
  // Has the same JSON keys as the lens table below; the two are told apart by the key under which
  // the layer holds them.
  static constexpr auto list = std::tuple{
      required("id", &LookSettings::id),
      required("amount", &LookSettings::amount),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LookSettings)

template <>
struct Fields<LensSettings> {
  static constexpr auto list = std::tuple{
      required("id", &LensSettings::id),
      required("amount", &LensSettings::amount),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LensSettings)

template <>
struct Fields<LayerShader> {
  static constexpr auto list = std::tuple{
      required("path", &LayerShader::path),
      required("amount", &LayerShader::amount),
      optional("params", &LayerShader::params),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LayerShader)

template <>
struct Fields<VerticalPlacement> {
  static constexpr auto list = std::tuple{
      optional("frame", &VerticalPlacement::frame),
      optional("hidden", &VerticalPlacement::hidden),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(VerticalPlacement)

template <>
struct Fields<LayerMotion::Key> {
  // Keys keep the order they are given in. keyframeValue relies on t rising along the track, and
  // ease is the name it looks up for the step leading to this key.
  static constexpr auto list = std::tuple{
      required("t", &LayerMotion::Key::t),
      required("v", &LayerMotion::Key::v),
      optional("ease", &LayerMotion::Key::ease),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LayerMotion::Key)

template <>
struct Fields<LayerMotion> {
  // A track that is not set makes keyframeValue return its fallback, and a missing loop makes
  // duration use the last key's time.
  static constexpr auto list = std::tuple{
      optional("loop", &LayerMotion::loop),
      optional("x", &LayerMotion::x),
      optional("y", &LayerMotion::y),
      optional("scale", &LayerMotion::scale),
      optional("rotate", &LayerMotion::rotate),
      optional("opacity", &LayerMotion::opacity),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LayerMotion)

// ---- Layer

template <>
struct Fields<Layer> {
  // This table also feeds strongHash, which works on the JSON tree. A field added to Layer but not
  // here would be lost on saving, and two layers differing in it would share a hash and so a
  // cached picture.
  static constexpr auto list = std::tuple{
      required("id", &Layer::id),
      required("name", &Layer::name),
      required("kind", &Layer::kind),
      required("frame", &Layer::frame),
      required("visible", &Layer::visible),
      required("locked", &Layer::locked),
      required("opacity", &Layer::opacity),
      required("cornerRadius", &Layer::cornerRadius),
      required("borderWidth", &Layer::borderWidth),
      required("borderColor", &Layer::borderColor),
      required("shadow", &Layer::shadow),
      required("fit", &Layer::fit),
      required("crop", &Layer::crop),
      optional("circle", &Layer::circle),
      optional("group", &Layer::group),
      optional("backdrop", &Layer::backdrop),
      optional("matte", &Layer::matte),
      optional("look", &Layer::look),
      optional("lens", &Layer::lens),
      optional("shader", &Layer::shader),
      optional("rotation", &Layer::rotation),
      optional("motion", &Layer::motion),
      optional("enter", &Layer::enter),
      optional("vertical", &Layer::vertical),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(Layer)

// ---- Background

// Forgiving: a bad member takes its default and never fails the read; only
// "motion" itself must be an object.
template <>
struct Fields<BackgroundMotion> {
  static constexpr auto list = std::tuple{
      lenient("style", &BackgroundMotion::style),
      lenient("speed", &BackgroundMotion::speed),
      lenient("multicolor", &BackgroundMotion::multicolor),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(BackgroundMotion)

template <>
struct Fields<Background> {
  // A key added later belongs among the optional ones, since scenes saved before it do not contain
  // it.
  static constexpr auto list = std::tuple{
      required("kind", &Background::kind),
      required("color", &Background::color),
      required("color2", &Background::color2),
      required("angle", &Background::angle),
      optional("imagePath", &Background::imagePath),
      optional("verticalImagePath", &Background::verticalImagePath),
      optional("shaderPath", &Background::shaderPath),
      optional("shaderParams", &Background::shaderParams),
      optional("shaderSpeed", &Background::shaderSpeed),
      optional("motion", &Background::motion),
      optional("itemID", &Background::itemID),
      optional("itemPath", &Background::itemPath),
      optional("itemNumbers", &Background::itemNumbers),
      optional("itemColors", &Background::itemColors),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(Background)

// ---- Groups, origin, scene

template <>
struct Fields<LayerGroup> {
  // A group does not list its layers; each layer names its group by id. Reading does not compare
  // the two sides here; tidyGroups clears references to unknown groups and drops empty ones.
  static constexpr auto list = std::tuple{
      required("id", &LayerGroup::id),
      required("name", &LayerGroup::name),
      required("visible", &LayerGroup::visible),
      required("locked", &LayerGroup::locked),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(LayerGroup)

template <>
struct Fields<SceneOrigin> {
  // All four values are required together, so an origin is either whole or absent from the scene.
  static constexpr auto list = std::tuple{
      required("package", &SceneOrigin::package),
      required("version", &SceneOrigin::version),
      required("item", &SceneOrigin::item),
      required("revision", &SceneOrigin::revision),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(SceneOrigin)

template <>
struct Fields<StudioScene> {
  // The order of the layers array is the stacking order, with the last entry on top, so it must
  // survive reading and writing.
  static constexpr auto list = std::tuple{
      required("id", &StudioScene::id),
      required("name", &StudioScene::name),
      required("background", &StudioScene::background),
      required("layers", &StudioScene::layers),
      orDefault("groups", &StudioScene::groups),  // may be missing; written also when empty
      optional("origin", &StudioScene::origin),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(StudioScene)

}  // namespace scenejson

// ---- Public entry points

template <class T>
Result<T> fromJson(const QJsonValue& json) {
  // The template body lives in this source file, so callers elsewhere can link only against the
  // types instantiated by the macro below.
  return scenejson::decodeWith<T>(json);
}

// Gives one type both directions: a toJson overload and an instantiation of fromJson. It suits
// types written as objects; toObject would turn any other JSON value into an empty object.
#define PELLAVO_SCENE_JSON_PUBLIC(T)                                                   \
  QJsonObject toJson(const T& value) { return scenejson::write(value).toObject(); } \
  template Result<T> fromJson<T>(const QJsonValue& json);
// A new public type needs its line in this list; without it, calls from other sources compile but
// fail to link.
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
PELLAVO_SCENE_JSON_PUBLIC(BackgroundMotion)
PELLAVO_SCENE_JSON_PUBLIC(Background)
PELLAVO_SCENE_JSON_PUBLIC(LayerGroup)
PELLAVO_SCENE_JSON_PUBLIC(SceneOrigin)
PELLAVO_SCENE_JSON_PUBLIC(StudioScene)
#undef PELLAVO_SCENE_JSON_PUBLIC

QJsonArray toJson(const std::vector<StudioScene>& scenes) { return scenejson::write(scenes).toArray(); }

// A list of scenes is a JSON array, so it has its own pair of functions beside the object-based
// ones from the macro.
Result<std::vector<StudioScene>> scenesFromJson(const QJsonValue& json) {
  return scenejson::decodeWith<std::vector<StudioScene>>(json);
}

// Returns a Result because the tree can hold values that JSON text cannot, such as NaN or
// infinity.
Result<QByteArray> encodeScenes(const std::vector<StudioScene>& scenes) { return encodeJson(toJson(scenes), true); }

// Works in two stages, bytes to JSON and JSON to scenes. A syntax failure is handed on as it is,
// before any scene is looked at; a failure in the second stage comes from the decoder and can
// carry a path.
Result<std::vector<StudioScene>> decodeScenes(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return json.failure();
  return scenesFromJson(*json);
}

}  // namespace pellavo
