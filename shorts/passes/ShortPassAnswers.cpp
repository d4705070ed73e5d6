// The answer formats of the passes. One table of fields per record gives
// both the schema text sent to the agent and the strict check of its answer,
// so the two cannot drift apart.

#include "shorts/passes/ShortPasses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pellavo::shorts {

namespace {

// Shape and Field contain each other. The declaration suffices because a std::vector member may
// name a type that is completed later.
struct Field;

// One node of a tree that describes a JSON value. `kind` decides which of the other members count;
// the rest stay empty. `schemaText` and `checked` both walk this tree, so a new kind needs a
// branch in each.
struct Shape {
  enum class Kind { object, array, integer, string, boolean };
  Kind kind = Kind::string;
  std::vector<Field> fields;           // object
  // A Shape cannot hold another Shape by value, hence the pointer. It is set for arrays, and both
  // walkers dereference it without a check, so build arrays through `array()`. Copies of a Shape
  // share the item, which is constant.
  std::shared_ptr<const Shape> item;   // array
  QStringList values;                  // an enumerated string (schema only; answers are not checked against it)
};

// The name is a borrowed pointer, so it must outlive the shape; the tables below use string
// literals.
struct Field {
  const char* name;  // as the schema spells it (snake case)
  Shape shape;
};

Shape object(std::vector<Field> fields) {
  Shape s;
  s.kind = Shape::Kind::object;
  s.fields = std::move(fields);
  return s;
}
Shape array(Shape item) {
  Shape s;
  s.kind = Shape::Kind::array;
  s.item = std::make_shared<const Shape>(std::move(item));
  return s;
}
Shape integer() {
  Shape s;
  s.kind = Shape::Kind::integer;
  return s;
}
// Without values the schema allows any text; with values it lists them as an enum.
Shape string(QStringList values = {}) {
  Shape s;
  s.kind = Shape::Kind::string;
  s.values = std::move(values);
  return s;
}
Shape boolean() {
  Shape s;
  s.kind = Shape::Kind::boolean;
  return s;
}
// Two integers, with no rule that the start comes before the end: neither the schema nor the check
// compares them, so users of a decoded range must not assume it.
Shape range() { return object({{"start", integer()}, {"end", integer()}}); }

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. A field added here enters the schema and becomes mandatory in the answer at once, but
// reaches the caller only when `decodeMap` reads it too.
const Shape& mapShape() {
  static const Shape shape = object({
      {"content_type", string({QStringLiteral("tutorial"), QStringLiteral("talk"), QStringLiteral("gaming"),
                               QStringLiteral("chatting"), QStringLiteral("vlog"), QStringLiteral("other")})},
      {"topic", string()},
      {"chapters", array(object({{"start", integer()},
                                 {"end", integer()},
                                 {"title", string()},
                                 {"role", string()},
                                 {"summary", string()}}))},
      {"moments", array(object({{"start", integer()}, {"end", integer()}, {"kind", string()}, {"what", string()}}))},
      {"threads", array(object({{"setup", range()}, {"payoff", range()}, {"what", string()}}))},
      {"fixes", array(object({{"wrong", string()}, {"right", string()}}))},
  });
  return shape;
}

// Each clip is a list of ranges, so it can join several places of the recording. The scores are
// plain integers without limits in the schema.
const Shape& designShape() {
  static const Shape shape = object({{"clips", array(object({{"parts", array(range())},
                                                             {"story", string()},
                                                             {"title", string()},
                                                             {"hook_text", string()},
                                                             {"reason", string()},
                                                             {"tag", string()},
                                                             {"hook", integer()},
                                                             {"standalone", integer()},
                                                             {"payoff", integer()},
                                                             {"value", integer()}}))}});
  return shape;
}

// The snake-case names are what the agent sees; after the check they are camel case, so
// `first_line_hook` is read as `firstLineHook` in `decodeReview`. Renaming a field here means
// changing the key there as well, since the compiler cannot connect the two.
const Shape& reviewShape() {
  static const Shape shape = object({{"reviews", array(object({{"candidate", integer()},
                                                               {"about", string()},
                                                               {"dangling", array(string())},
                                                               {"verdict", string({QStringLiteral("keep"), QStringLiteral("drop")})},
                                                               {"start", integer()},
                                                               {"end", integer()},
                                                               {"cold_open", integer()},
                                                               {"first_line_hook", integer()},
                                                               {"teaser_clear", integer()},
                                                               {"hook", integer()},
                                                               {"standalone", integer()},
                                                               {"payoff", integer()},
                                                               {"value", integer()},
                                                               {"reason", string()},
                                                               {"tag", string()},
                                                               {"title", string()},
                                                               {"hook_text", string()},
                                                               {"description", string()},
                                                               {"hashtags", array(string())},
                                                               {"keywords", array(string())}}))}});
  return shape;
}

// `order` is a list of bare integers, while the verdicts are records with a `short` number of
// their own. Nothing here requires the two lists to agree in length or in numbers.
const Shape& rankShape() {
  static const Shape shape = object({{"order", array(integer())},
                                     {"verdicts", array(object({{"short", integer()},
                                                                {"publish", boolean()},
                                                                {"same_as", integer()}}))}});
  return shape;
}

// Adds quotes without escaping anything. That is enough for the field names and enum words of the
// tables above, which contain neither quotes nor backslashes; a new word must keep to that.
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Writes the schema recursively as compact JSON. For example, an array of strings becomes
// {"type":"array","items":{"type":"string"}}.
QString schemaText(const Shape& s) {
  switch (s.kind) {
    case Shape::Kind::object: {
      QStringList required, properties;
      // Every field goes into both lists, so none is optional; this matches `checked`, which
      // refuses an object with a field missing. The order of the table is kept in the text.
      for (const Field& f : s.fields) {
        required << quoted(QLatin1String(f.name));
        properties << quoted(QLatin1String(f.name)) + QLatin1Char(':') + schemaText(f.shape);
      }
      return QStringLiteral(R"({"type":"object","additionalProperties":false,"required":[)") +
             required.join(QLatin1Char(',')) + QStringLiteral(R"(],"properties":{)") + properties.join(QLatin1Char(',')) +
             QStringLiteral("}}");
    }
    case Shape::Kind::array:
      return QStringLiteral(R"({"type":"array","items":)") + schemaText(*s.item) + QLatin1Char('}');
    case Shape::Kind::integer:
      return QStringLiteral(R"({"type":"integer"})");
    case Shape::Kind::boolean:
      return QStringLiteral(R"({"type":"boolean"})");
    case Shape::Kind::string: {
      if (s.values.isEmpty()) return QStringLiteral(R"({"type":"string"})");
      QStringList values;
      for (const QString& v : s.values) values << quoted(v);
      return QStringLiteral(R"({"type":"string","enum":[)") + values.join(QLatin1Char(',')) + QStringLiteral("]}");
    }
  }
  return {};
}

// snake_case → lowerCamelCase; a key without underscores stays as it is.
QString camelKey(const QString& key) {
  // The early return protects names that are already camel case: `hookText` would otherwise be
  // lowered to `hooktext` further down.
  if (!key.contains(QLatin1Char('_'))) return key;
  // Empty parts are skipped, so leading or doubled underscores do no harm: `_hook__text` gives
  // `hook` and `text`, and so `hookText`.
  const QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
  QString out;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString w = words[i].toLower();
    out += i == 0 ? w : w.left(1).toUpper() + w.mid(1);
  }
  return out;
}

// The value with camel-case keys, only the fields of the shape, every one
// present with its type; none otherwise.
std::optional<QJsonValue> checked(const QJsonValue& v, const Shape& s) {
  // The kinds recurse through objects and arrays, and a single wrong value at any depth makes the
  // whole result none. No partial answer is ever returned.
  switch (s.kind) {
    case Shape::Kind::object: {
      if (!v.isObject()) return std::nullopt;
      const QJsonObject in = v.toObject();
      QJsonObject keyed;
      // Accepts both spellings of a key by bringing them to one form. If an answer holds both
      // `hookText` and `hook_text`, they collide; the one that comes first in the object's key
      // order is kept and the other ignored.
      for (auto it = in.begin(); it != in.end(); ++it) {
        const QString key = camelKey(it.key());
        if (!keyed.contains(key)) keyed.insert(key, it.value());
      }
      // Filled from the table, not from the input, so unknown keys are dropped silently, although
      // the schema sent to the agent forbids them.
      QJsonObject out;
      for (const Field& f : s.fields) {
        const QString key = camelKey(QLatin1String(f.name));
        const auto it = keyed.constFind(key);
        // A missing field is refused instead of getting a default. A null is refused as well, one
        // level down, because it matches none of the kinds.
        if (it == keyed.constEnd()) return std::nullopt;
        std::optional<QJsonValue> c = checked(it.value(), f.shape);
        if (!c) return std::nullopt;
        out.insert(key, *c);
      }
      return QJsonValue(out);
    }
    case Shape::Kind::array: {
      if (!v.isArray()) return std::nullopt;
      QJsonArray out;
      // An empty array passes, so an answer may hold no clips or no reviews. One bad element
      // refuses the whole array rather than being left out.
      for (const QJsonValue& e : v.toArray()) {
        std::optional<QJsonValue> c = checked(e, *s.item);
        if (!c) return std::nullopt;
        out.append(*c);
      }
      return QJsonValue(out);
    }
    case Shape::Kind::integer: {
      // True for any JSON number, whole or not, so the value itself has to be examined: 3 and 3.0
      // pass, 3.5 is refused, and so is the string "3".
      if (!v.isDouble()) return std::nullopt;
      const double d = v.toDouble();
      // Beyond 2^53 a JSON number no longer says which integer it is.
      if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9007199254740992.0) return std::nullopt;
      return v;
    }
    case Shape::Kind::string:
      return v.isString() ? std::optional<QJsonValue>(v) : std::nullopt;
    case Shape::Kind::boolean:
      return v.isBool() ? std::optional<QJsonValue>(v) : std::nullopt;
  }
  // Reached by none of the listed kinds, each of which returns above.
  return std::nullopt;
}

// The bytes must be one JSON object and nothing else: words before or after it are a parse error,
// and an array or an empty input is refused too. The caller gets either a complete object with
// camel-case keys or none.
std::optional<QJsonObject> checkedAnswer(const QByteArray& bytes, const Shape& shape) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  std::optional<QJsonValue> c = checked(doc.object(), shape);
  if (!c) return std::nullopt;
  return c->toObject();
}

// Readers of checked values: every field is there with its type.
int64_t num(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toInteger(); }
// Looks up the camel-case key. A key that is not in the object gives an empty string here, and
// zero or an empty container in the other readers, so a misspelt key does not fail but quietly
// yields empty data.
QString str(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }
QJsonArray list(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toArray(); }
QJsonObject obj(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toObject(); }
// The elements need no check, since the shape has already refused an array with anything but
// strings in it.
QStringList texts(const QJsonObject& o, const char* key) {
  QStringList out;
  for (const QJsonValue& v : list(o, key)) out << v.toString();
  return out;
}

}  // namespace

// The text is made once from the same table that `decodeMap` checks against, then returned by
// reference for the life of the program. The other three schemas work the same way.
const QString& ShortPasses::mapSchema() {
  static const QString text = schemaText(mapShape());
  return text;
}
const QString& ShortPasses::designSchema() {
  static const QString text = schemaText(designShape());
  return text;
}
const QString& ShortPasses::reviewSchema() {
  static const QString text = schemaText(reviewShape());
  return text;
}
const QString& ShortPasses::rankSchema() {
  static const QString text = schemaText(rankShape());
  return text;
}

// After the check succeeds nothing below can fail, so the loops read without testing. Types are
// certain by then but meanings are not: a negative number or an end before its start passes
// through unchanged.
std::optional<ShortPasses::MapAnswer> ShortPasses::decodeMap(const QByteArray& bytes) {
  const std::optional<QJsonObject> o = checkedAnswer(bytes, mapShape());
  if (!o) return std::nullopt;
  MapAnswer m;
  m.contentType = str(*o, "contentType");
  m.topic = str(*o, "topic");
  for (const QJsonValue& v : list(*o, "chapters")) {
    const QJsonObject c = v.toObject();
    // The records are filled by position, so the order here must follow the members of the struct.
    // Swapping two texts or two numbers would still compile.
    m.chapters.push_back({num(c, "start"), num(c, "end"), str(c, "title"), str(c, "role"), str(c, "summary")});
  }
  for (const QJsonValue& v : list(*o, "moments")) {
    const QJsonObject c = v.toObject();
    m.moments.push_back({num(c, "start"), num(c, "end"), str(c, "kind"), str(c, "what")});
  }
  for (const QJsonValue& v : list(*o, "threads")) {
    const QJsonObject t = v.toObject();
    const QJsonObject setup = obj(t, "setup"), payoff = obj(t, "payoff");
    // The inner braces are the two ranges, setup first and payoff second, followed by the text
    // that belongs to both.
    m.threads.push_back({{num(setup, "start"), num(setup, "end")}, {num(payoff, "start"), num(payoff, "end")}, str(t, "what")});
  }
  for (const QJsonValue& v : list(*o, "fixes")) {
    const QJsonObject f = v.toObject();
    m.fixes.push_back({str(f, "wrong"), str(f, "right")});
  }
  return m;
}

// Clips keep the order of the answer, and a clip with no parts is passed on like any other.
std::optional<ShortPasses::DesignAnswer> ShortPasses::decodeDesign(const QByteArray& bytes) {
  const std::optional<QJsonObject> o = checkedAnswer(bytes, designShape());
  if (!o) return std::nullopt;
  DesignAnswer d;
  for (const QJsonValue& v : list(*o, "clips")) {
    const QJsonObject c = v.toObject();
    DesignAnswer::Clip clip;
    for (const QJsonValue& p : list(c, "parts")) clip.parts.push_back({num(p.toObject(), "start"), num(p.toObject(), "end")});
    clip.story = str(c, "story");
    clip.title = str(c, "title");
    clip.hookText = str(c, "hookText");
    clip.reason = str(c, "reason");
    clip.tag = str(c, "tag");
    clip.hook = num(c, "hook");
    clip.standalone = num(c, "standalone");
    clip.payoff = num(c, "payoff");
    clip.value = num(c, "value");
    d.clips.push_back(std::move(clip));
  }
  return d;
}

// With this many fields of the same two types, each one is assigned by name instead of by
// position, so a new field cannot shift the others.
std::optional<ShortPasses::ReviewAnswer> ShortPasses::decodeReview(const QByteArray& bytes) {
  const std::optional<QJsonObject> o = checkedAnswer(bytes, reviewShape());
  if (!o) return std::nullopt;
  ReviewAnswer a;
  for (const QJsonValue& v : list(*o, "reviews")) {
    const QJsonObject r = v.toObject();
    ReviewAnswer::Review x;
    // The number the agent gave, not checked against any list of candidates here; the caller must
    // test it before using it as an index.
    x.candidate = num(r, "candidate");
    x.about = str(r, "about");
    x.dangling = texts(r, "dangling");
    x.verdict = str(r, "verdict");
    x.start = num(r, "start");
    x.end = num(r, "end");
    x.coldOpen = num(r, "coldOpen");
    x.firstLineHook = num(r, "firstLineHook");
    x.teaserClear = num(r, "teaserClear");
    x.hook = num(r, "hook");
    x.standalone = num(r, "standalone");
    x.payoff = num(r, "payoff");
    x.value = num(r, "value");
    x.reason = str(r, "reason");
    x.tag = str(r, "tag");
    x.title = str(r, "title");
    x.hookText = str(r, "hookText");
    x.description = str(r, "description");
    x.hashtags = texts(r, "hashtags");
    x.keywords = texts(r, "keywords");
    a.reviews.push_back(std::move(x));
  }
  return a;
}

std::optional<ShortPasses::RankAnswer> ShortPasses::decodeRank(const QByteArray& bytes) {
  const std::optional<QJsonObject> o = checkedAnswer(bytes, rankShape());
  if (!o) return std::nullopt;
  RankAnswer a;
  // The numbers are taken as they come: repeated or unknown ones are kept, and so is their order.
  for (const QJsonValue& v : list(*o, "order")) a.order.push_back(v.toInteger());
  for (const QJsonValue& v : list(*o, "verdicts")) {
    const QJsonObject x = v.toObject();
    // `publish` is the one boolean among the answers and is read directly, without a reader of its
    // own.
    a.verdicts.push_back({num(x, "short"), x.value(QStringLiteral("publish")).toBool(), num(x, "sameAs")});
  }
  return a;
}

}  // namespace pellavo::shorts
