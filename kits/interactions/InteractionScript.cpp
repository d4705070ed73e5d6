/*
 * Runs one interaction's JavaScript in its own context and gathers what it asks for. Creation
 * boots the machine in a fixed order: bridge functions, prelude, language, the 3D layer if wanted,
 * then the item's source. Later calls enter through `call`, `view`, `setTime` and `setAudio`;
 * inside them the script's `S` functions reach `callBridge`, which fills the output lists of the
 * owning object. Those lists have caps that count from the last `resetOutputs`, so the owner reads
 * them and resets them once a cycle. The first error stays in `lastError` until it is taken.
 */
#include "kits/interactions/InteractionScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace pellavo::interaction {

using namespace script;

namespace {

// The prelude every interaction script runs after. `__viewOut` hands view()'s
// result back as JSON with ids and texts already in their text form, so the
// native side reads one string instead of walking script objects.
const char* const kPrelude = R"JS(
var S = {
  lang: "tr",
  time: 0,
  settings: {},
  say: function (t) { __n.say(String(t)); },
  moment: function (id) { __n.moment(String(id)); },
  end: function () { __n.end(); },
  platformPoll: function (title, choices, seconds) {
    __n.platformPoll(String(title), Array.isArray(choices) ? choices.map(String) : [], Number(seconds) || 120);
  },
  endPlatformPoll: function () { __n.endPlatformPoll(); },
  sound: function (name) { __n.sound("once", String(name)); },
  loop: function (name, on) { __n.sound(on === false ? "off" : "on", String(name)); },
  silence: function () { __n.sound("stop", ""); },
  clean: function (s) { return __n.clean(String(s ?? "")); },
  random: function () { return __n.random(); },
  pick: function (a) { return (a && a.length) ? a[Math.floor(__n.random() * a.length)] : undefined; },
  t: function (tr, en) { return S.lang === "en" ? en : tr; },
  clamp: function (v, a, b) { return Math.min(b, Math.max(a, v)); },
  align: function (box, h) {
    var at = String((box && box.at) || "").toLowerCase();
    if (at.indexOf("bottom") === 0) return Math.max(0, box.h - h);
    if (at.indexOf("top") === 0) return 0;
    return Math.max(0, (box.h - h) / 2);
  },
  clock: function (s) {
    s = Math.ceil(Number(s));
    if (!(s > 0)) s = 0;
    var h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), x = s % 60;
    var two = function (n) { return (n < 10 ? "0" : "") + n; };
    return h > 0 ? h + ":" + two(m) + ":" + two(x) : m + ":" + two(x);
  },
  lower: function (s) { return String(s).replace(/I/g, "ı").replace(/İ/g, "i").toLowerCase(); }
};
Math.random = function () { return __n.random(); };
(function () {
  var str = String, isArray = Array.isArray, stringify = JSON.stringify, assign = Object.assign;
  Object.defineProperty(globalThis, "__viewOut", { value: function (box) {
    if (typeof view !== "function") return undefined;
    var r = view(box);
    if (r === null || typeof r !== "object" || isArray(r)) return undefined;
    var list = isArray(r.nodes) ? r.nodes.slice(0, @MAX_NODES@) : [];
    var out = [];
    for (var i = 0; i < list.length; i++) {
      var e = list[i];
      if (e === null || typeof e !== "object" || isArray(e)) { out.push(null); continue; }
      var c = assign({}, e);
      if (e.id !== undefined && e.id !== null) c.id = str(e.id);
      if (e.text !== undefined && e.text !== null) c.text = str(e.text);
      out.push(c);
    }
    var d = r.data;
    if (d === null || typeof d !== "object" || isArray(d)) d = {};
    return stringify({ nodes: out, data: d });
  } });
})();
)JS";

// Names the native function behind each bridge object. They all share the one callback
// `callBridge`, which tells them apart by this value.
enum class Bridge { say, moment, end, platformPoll, endPlatformPoll, sound, clean, random };

// Private data of one bridge function object. The weak pointer lets the JavaScript object outlive
// the script without keeping it alive.
struct Binding {
  std::weak_ptr<InteractionScript> script;
  Bridge fn;
};

QString argText(JSContextRef ctx, size_t count, const JSValueRef args[], size_t i) {
  return i < count ? toQString(ctx, args[i]) : QString();
}

// Single entry for every native function. A script that is already gone turns the requests into
// no-ops, while `clean` and `random` still return a value of the right type, since JavaScript code
// uses their result.
JSValueRef callBridge(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef args[],
                      JSValueRef*) {
  auto* binding = static_cast<Binding*>(JSObjectGetPrivate(function));
  std::shared_ptr<InteractionScript> s = binding ? binding->script.lock() : nullptr;
  if (!binding) return JSValueMakeUndefined(ctx);
  switch (binding->fn) {
    case Bridge::say:
      if (s) s->bridgeSay(argText(ctx, count, args, 0));
      break;
    case Bridge::moment:
      if (s) s->bridgeMoment(argText(ctx, count, args, 0));
      break;
    case Bridge::end:
      if (s) s->ended = true;
      break;
    case Bridge::platformPoll: {
      if (!s) break;
      QStringList choices;
      if (count > 1 && JSValueIsArray(ctx, args[1])) {
        JSObjectRef array = JSValueToObject(ctx, args[1], nullptr);
        const double length = JSValueToNumber(ctx, property(ctx, args[1], "length"), nullptr);
        // The length comes from the script, so at most 1000 entries are read. Entries that are not
        // strings are skipped here; the count of usable choices is judged later in `bridgePoll`.
        for (unsigned i = 0; i < unsigned(std::min(length, 1000.0)); ++i) {
          JSValueRef v = JSObjectGetPropertyAtIndex(ctx, array, i, nullptr);
          if (v && JSValueIsString(ctx, v)) choices << toQString(ctx, v);
        }
      }
      const double seconds = count > 2 ? JSValueToNumber(ctx, args[2], nullptr) : 120;
      s->bridgePoll(argText(ctx, count, args, 0), choices, seconds);
      break;
    }
    case Bridge::endPlatformPoll:
      if (s) s->endPolls = true;
      break;
    case Bridge::sound:
      if (s) s->bridgeSound(argText(ctx, count, args, 0), argText(ctx, count, args, 1));
      break;
    case Bridge::clean: {
      const QString text = argText(ctx, count, args, 0);
      if (!s) return makeString(ctx, text);
      // The text is cut to 200 graphemes before cleaning, so the cost of the filter does not grow
      // with what the script passes.
      return makeString(ctx, s->clean(graphemeLeft(text, 200)));
    }
    case Bridge::random:
      return JSValueMakeNumber(ctx, s ? s->rng.next() : 0.5);
  }
  return JSValueMakeUndefined(ctx);
}

// Runs when the engine collects the function object, which owns its `Binding`; nothing else may
// delete it.
void finalizeBridge(JSObjectRef object) { delete static_cast<Binding*>(JSObjectGetPrivate(object)); }

// One class serves every script. The static local is made on first use and kept for the life of
// the process, as function objects of many contexts refer to it.
JSClassRef bridgeClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "InteractionBridge";
    def.callAsFunction = callBridge;
    def.finalize = finalizeBridge;
    return JSClassCreate(&def);
  }();
  return cls;
}

// Strips spaces, tabs and Unicode space separators from both ends, but leaves line breaks, unlike
// the `trimmed` used for chat lines. Text of blanks alone comes back empty.
QString trimBlanks(const QString& text) {
  qsizetype b = 0, e = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

}  // namespace

// Formats without regard to locale, so the decimal mark is a point and the result is valid
// JavaScript: 0.1 gives "S.time = 0.1;". The 64 bytes hold the shortest form of any double.
QString scriptTimeStatement(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return QStringLiteral("S.time = ") + QString::fromLatin1(buffer, result.ptr - buffer) + QLatin1Char(';');
}

std::shared_ptr<InteractionScript> InteractionScript::create(const QString& source, const QString& language,
                                                             uint64_t seed, bool three,
                                                             std::optional<pellavo::three::ThreeLayer::Setup> setup) {
  // The limit counts graphemes, but counting them is slow. A text never has more graphemes than
  // UTF-16 units, so the count is made only when the unit size is already over the limit.
  if (source.size() > kMaxSource && graphemeCount(source) > kMaxSource) return nullptr;
  // The object must be owned by a shared pointer before `boot`, because `boot` takes
  // `weak_from_this`, which would be empty otherwise.
  std::shared_ptr<InteractionScript> s(new InteractionScript);
  if (!s->boot(source, language, seed, three, std::move(setup))) return nullptr;
  return s;
}

InteractionScript::~InteractionScript() {
  // The stage's store is flushed and its GL host released while the context still exists.
  if (three) three->detach();
}

// Returns false only when the machine cannot be made. An error in the script, a 3D layer that does
// not start or an absent `view` still gives true with `lastError` set, so the owner gets an object
// that can report the reason.
bool InteractionScript::boot(const QString& source, const QString& language, uint64_t seed, bool wantsThree,
                             std::optional<pellavo::three::ThreeLayer::Setup> setup) {
  vm_ = ScriptVM::create(wantsThree ? kThreeTimeLimit : kTimeLimit, QStringLiteral("etkileşim"));
  if (!vm_) return false;
  // Seeded before any script code runs, as the source may already draw random numbers at its top
  // level.
  rng = SeededRandom(seed);
  std::weak_ptr<InteractionScript> weak = weak_from_this();
  // The script owns the machine and the machine owns this handler, so a strong pointer here would
  // form a cycle and neither would be freed.
  vm_->onException = [weak](JSValueRef exception) {
    if (auto s = weak.lock()) s->recordError(exception);
  };
  JSContextRef ctx = vm_->context();
  JSObjectRef n = JSObjectMake(ctx, nullptr, nullptr);
  static constexpr std::pair<const char*, Bridge> kBridge[] = {
      {"say", Bridge::say},         {"moment", Bridge::moment},
      {"end", Bridge::end},         {"platformPoll", Bridge::platformPoll},
      {"endPlatformPoll", Bridge::endPlatformPoll}, {"sound", Bridge::sound},
      {"clean", Bridge::clean},     {"random", Bridge::random},
  };
  // Each function object takes ownership of its own `Binding`, released in `finalizeBridge`.
  for (const auto& [name, fn] : kBridge) setProperty(ctx, n, name, JSObjectMake(ctx, bridgeClass(), new Binding{weak, fn}));
  setProperty(ctx, vm_->global(), "__n", n);
  // The node limit is written into the prelude as a number, so `view` results are cut in
  // JavaScript before they are turned into JSON.
  vm_->evaluate(QString::fromUtf8(kPrelude).replace(QStringLiteral("@MAX_NODES@"), QString::number(kMaxNodes)),
                QStringLiteral("pellavo:prelude.js"));
  // Any language but "en" falls back to "tr". It is set before the source runs, so that `S.t`
  // already picks the right text at top level.
  vm_->evaluate(language == QLatin1String("en") ? QStringLiteral("S.lang = \"en\";") : QStringLiteral("S.lang = \"tr\";"));
  if (wantsThree) {
    // The layer gets the bridge object too and must exist before the source runs. On failure the
    // source is not run at all, and an error already recorded is kept in place of the general
    // text.
    three = pellavo::three::ThreeLayer::create(*vm_, n, setup ? std::move(*setup) : pellavo::three::ThreeLayer::Setup{});
    if (!three) {
      if (!lastError) lastError = QStringLiteral("3D could not be started on this computer");
      return true;
    }
  }
  if (!lastError) vm_->evaluate(source);
  // Checked after the source has run, since that is what defines `view`. A 3D item may do without
  // it, and an earlier error is not overwritten.
  if (!wantsThree && !lastError && !hasFunction(QStringLiteral("view")))
    lastError = QStringLiteral("the script must define function view(box)");
  return true;
}

// Keeps the first error until `takeError` clears it, as later ones are often only its
// consequences.
void InteractionScript::recordError(JSValueRef exception) {
  if (lastError) return;
  lastError = describeException(vm_->context(), exception);
}

// Opens a new cycle. Without it the caps stay reached: after three chat lines `bridgeSay` would
// drop every further one. `lastError` is left alone, as it has its own way out.
void InteractionScript::resetOutputs() {
  said.clear();
  moments.clear();
  ended = false;
  polls.clear();
  endPolls = false;
  sounds.clear();
}

void InteractionScript::evaluate(const QString& source) {
  if (vm_) vm_->evaluate(source);
}

void InteractionScript::setTime(double seconds) {
  time = seconds;
  evaluate(scriptTimeStatement(seconds));
}

// Blank lines are dropped before they take one of the three places. A line is trimmed first and
// then cut to 300 graphemes.
void InteractionScript::bridgeSay(const QString& text) {
  if (said.size() >= kMaxSaysPerCall) return;
  const QString t = text.trimmed();
  if (t.isEmpty()) return;
  said << graphemeLeft(t, 300);
}

void InteractionScript::bridgeMoment(const QString& id) {
  if (moments.size() >= 3) return;
  moments << graphemeLeft(id, 200);
}

// Accepts one poll per cycle; a refused one leaves the place free for a later call. Choices are
// trimmed and blank ones dropped before counting, so "A", " ", "B" passes with two, while six real
// choices refuse the whole poll instead of being cut to five.
void InteractionScript::bridgePoll(const QString& title, const QStringList& choices, double seconds) {
  if (!polls.empty()) return;
  QStringList kept;
  for (const QString& c : choices)
    if (const QString t = trimBlanks(c); !t.isEmpty()) kept << t;
  if (kept.size() < 2 || kept.size() > 5) return;
  // Seconds that are not finite or do not fit a 64-bit integer are refused.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2233720368547758e18) return;
  // The fraction is dropped towards zero, so 90.7 becomes 90. The range check above keeps this
  // conversion defined.
  polls.push_back(Poll{graphemeLeft(title, 60), kept, qint64(std::trunc(seconds))});
}

// Requests of all kinds share the twelve places and keep their order, which matters when a loop is
// turned on and off in the same cycle.
void InteractionScript::bridgeSound(const QString& kind, const QString& name) {
  if (sounds.size() >= 12) return;
  sounds.push_back(Sound{kind, graphemeLeft(name, 64)});
}

// `typeof` gives "undefined" for an undeclared name instead of raising an error, so a mere
// question never fills `lastError`. The name goes into the source as it is and must be a plain
// identifier.
bool InteractionScript::hasFunction(const QString& name) {
  if (!vm_) return false;
  JSValueRef v = vm_->evaluate(QStringLiteral("typeof ") + name + QStringLiteral(" === 'function'"));
  return v && JSValueIsBoolean(vm_->context(), v) && JSValueToBoolean(vm_->context(), v);
}

// The name becomes source text, so only identifiers of up to 128 characters pass; "a.b" or "f()"
// gives null without being evaluated.
JSValueRef InteractionScript::functionNamed(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]{0,127}$"));
  if (!vm_ || !identifier.match(name).hasMatch()) return nullptr;
  JSValueRef fn = vm_->evaluate(QStringLiteral("typeof %1 === 'function' ? %1 : undefined").arg(name));
  if (!fn || !JSValueIsObject(vm_->context(), fn)) return nullptr;
  return fn;
}

// Converts maps and lists recursively. Numbers become doubles, so integers beyond 2^53 may lose
// their last digits. Needs a live machine, which the callers check first.
JSValueRef InteractionScript::toScript(const QVariant& value) {
  JSContextRef ctx = vm_->context();
  switch (value.typeId()) {
    case QMetaType::Bool: return JSValueMakeBoolean(ctx, value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return JSValueMakeNumber(ctx, value.toDouble());
    case QMetaType::QString: return makeString(ctx, value.toString());
    case QMetaType::QVariantMap: {
      JSObjectRef obj = JSObjectMake(ctx, nullptr, nullptr);
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        JsString k(it.key());
        JSObjectSetProperty(ctx, obj, k.get(), toScript(it.value()), kJSPropertyAttributeNone, nullptr);
      }
      return obj;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      const QVariantList list = value.toList();
      std::vector<JSValueRef> items;
      items.reserve(size_t(list.size()));
      for (const QVariant& v : list) items.push_back(toScript(v));
      return JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
    }
    // Invalid or null values become JavaScript null; other types are passed as their text.
    default:
      if (!value.isValid() || value.isNull()) return JSValueMakeNull(ctx);
      return makeString(ctx, value.toString());
  }
}

// True only says that the function exists. Its return value is dropped, and what it wants from the
// native side arrives through the bridge.
bool InteractionScript::call(const QString& name, const QVariantList& args) {
  JSValueRef fn = functionNamed(name);
  if (!fn) return false;
  std::vector<JSValueRef> values;
  values.reserve(size_t(args.size()));
  for (const QVariant& a : args) values.push_back(toScript(a));
  (void)vm_->call(fn, values.data(), values.size());
  return true;
}

std::optional<InteractionScript::View> InteractionScript::view(double w, double h, const QString& at) {
  if (!vm_) return std::nullopt;
  JSContextRef ctx = vm_->context();
  // The prelude defines `__viewOut` as a read-only property, so the source cannot replace it, and
  // it looks up `view` anew on each call.
  JSValueRef fn = property(ctx, vm_->global(), "__viewOut");
  if (!fn || !JSValueIsObject(ctx, fn)) return std::nullopt;
  JSValueRef box = toScript(QVariantMap{{QStringLiteral("w"), w}, {QStringLiteral("h"), h}, {QStringLiteral("at"), at}});
  JSValueRef result = vm_->call(fn, &box, 1);
  // Anything but a string means there was no usable object. An empty object is different: it gives
  // a view with no nodes and no data.
  if (!result || !JSValueIsString(ctx, result)) return std::nullopt;
  const QJsonObject out = QJsonDocument::fromJson(toQString(ctx, result).toUtf8()).object();
  View v;
  for (const QJsonValue& entry : out.value(QStringLiteral("nodes")).toArray()) {
    // The prelude puts null in place of entries that are not objects; those and nodes that `parse`
    // refuses are left out, and the rest keep their order.
    if (!entry.isObject()) continue;
    if (auto node = InteractionNode::parse(entry.toObject())) v.nodes.push_back(std::move(*node));
  }
  v.data = out.value(QStringLiteral("data")).toObject().toVariantMap();
  return v;
}

void InteractionScript::setAudio(double level, double onset, const std::vector<double>& bands,
                                 const std::vector<double>& spectrum) {
  if (!vm_) return;
  JSContextRef ctx = vm_->context();
  // Looked up on every call, because `S` is an ordinary variable that the source may reassign. If
  // it no longer holds an object, the audio is not delivered.
  JSValueRef s = property(ctx, vm_->global(), "S");
  if (!s || !JSValueIsObject(ctx, s)) return;
  QVariantList b, sp;
  for (double v : bands) b << v;
  for (double v : spectrum) sp << v;
  const QVariantMap audio{{QStringLiteral("level"), level}, {QStringLiteral("onset"), onset},
                          {QStringLiteral("bands"), b}, {QStringLiteral("spectrum"), sp}};
  setProperty(ctx, JSValueToObject(ctx, s, nullptr), "audio", toScript(audio));
}

}  // namespace pellavo::interaction
