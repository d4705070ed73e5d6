/*
 * Compares and hashes the records exchanged with the phone, and converts them to and from JSON.
 * The server's push loop uses the equality operators to decide whether a phone needs a catalogue
 * or state again, so text compares after Unicode composition and the hashes follow the same rule.
 * The writers nest Qt JSON objects from the innermost record outwards. The readers go the other
 * way and return a whole record or nothing: each JSON object gets its own Reader, whose ok flag
 * must be checked before the result is used.
 */
#include "control/remote/RemoteRecords.h"

#include "control/remote/RemoteJson.h"

#include <cmath>

namespace pellavo {

using remotejson::put;
using remotejson::Reader;

// The plain comparison comes first and spares identical texts the cost of normalizing. Otherwise
// "é" as one code point equals "e" followed by a combining accent, while a difference in case
// still counts.
bool sameText(const QString& a, const QString& b) {
  if (a == b) return true;
  return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// An absent text equals only another absent one; absent and empty are different.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameText(*a, *b);
}

// Exact, with no tolerance. NaN does not equal itself, so a state whose since is NaN compares as
// changed even against its own copy.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

namespace {

// An absent part adds neither its text nor its colon: kind "volume" with target "master" gives
// "volume:master", and without a target just "volume".
QString joinKey(const QString& kind, const std::optional<QString>& a, const std::optional<QString>& b) {
  QString key = kind;
  if (a) key += QLatin1Char(':') + *a;
  if (b) key += QLatin1Char(':') + *b;
  return key;
}

// Vector equality checks the size and then each pair with the element's own operator==, so the
// text rule of this file reaches into nested lists. Order counts: the same groups in another order
// are a change.
template <typename T>
bool sameList(const std::vector<T>& a, const std::vector<T>& b) {
  return a == b;
}

// Compares by position, so a reordered list is a different list.
bool sameTexts(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!sameText(a[i], b[i])) return false;
  return true;
}

bool sameTexts(const std::optional<QStringList>& a, const std::optional<QStringList>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameTexts(*a, *b);
}

// Map keys compare after composition too: the same id spelled two ways is one key.
template <typename V, typename Eq>
bool sameMap(const std::map<QString, V>& a, const std::map<QString, V>& b, Eq eq) {
  if (a.size() != b.size()) return false;
  // Holds pointers into b, which outlives this call, so the values are not copied.
  std::map<QString, const V*> nb;
  for (const auto& [k, v] : b) nb[k.normalized(QString::NormalizationForm_C)] = &v;
  // Two keys of b that compose to the same text leave nb smaller than b, and the maps then count
  // as different.
  if (nb.size() != b.size()) return false;
  for (const auto& [k, v] : a) {
    const auto it = nb.find(k.normalized(QString::NormalizationForm_C));
    if (it == nb.end() || !eq(v, *it->second)) return false;
  }
  return true;
}

// An absent text gets a marker of its own, so it hashes differently from an empty one, just as
// sameText tells the two apart.
QString nfc(const std::optional<QString>& s) {
  return s ? s->normalized(QString::NormalizationForm_C) : QStringLiteral("\x01");
}

}  // namespace

QString RemoteAction::key() const { return joinKey(kind, target, value); }
QString RemoteDial::key() const { return joinKey(kind, target, std::nullopt); }

bool RemoteAction::operator==(const RemoteAction& o) const {
  return sameText(kind, o.kind) && sameText(target, o.target) && sameText(value, o.value);
}
bool RemoteDial::operator==(const RemoteDial& o) const {
  return sameText(kind, o.kind) && sameText(target, o.target);
}

// Equal actions must have equal hashes, or a hashed container would miss them. sameText ignores
// how a text is composed, so each text is composed before hashing; a change to one rule needs the
// same change in the other.
size_t qHash(const RemoteAction& a, size_t seed) {
  return qHashMulti(seed, a.kind.normalized(QString::NormalizationForm_C), nfc(a.target), nfc(a.value));
}
size_t qHash(const RemoteDial& d, size_t seed) {
  return qHashMulti(seed, d.kind.normalized(QString::NormalizationForm_C), nfc(d.target));
}

// A field added to Entry has to be compared here too. Otherwise a change in that field alone
// leaves the catalogues equal, and pushUpdates does not send the new one.
bool RemoteCatalog::Entry::operator==(const Entry& o) const {
  return action == o.action && sameText(title, o.title) && sameText(symbol, o.symbol) && sameText(tint, o.tint) &&
         sameText(note, o.note) && sustain == o.sustain;
}
bool RemoteCatalog::Group::operator==(const Group& o) const {
  return sameText(id, o.id) && sameText(title, o.title) && sameText(symbol, o.symbol) && sameList(items, o.items);
}
bool RemoteCatalog::Knob::operator==(const Knob& o) const {
  return dial == o.dial && sameText(title, o.title) && sameText(symbol, o.symbol) && sameText(tint, o.tint);
}
bool RemoteCatalog::operator==(const RemoteCatalog& o) const {
  return sameText(mac, o.mac) && sameList(actions, o.actions) && sameList(dials, o.dials);
}

// Matches by action, not by title, and returns a copy of the first match in group order. If an
// action stands in two groups, the earlier entry wins.
std::optional<RemoteCatalog::Entry> RemoteCatalog::entryFor(const RemoteAction& action,
                                                            const std::vector<Group>& groups) {
  for (const Group& g : groups)
    for (const Entry& e : g.items)
      if (e.action == action) return e;
  return std::nullopt;
}

// The target is part of the match: a call without a target finds only a knob without one, not the
// first knob of that kind.
std::optional<RemoteCatalog::Knob> RemoteCatalog::knobFor(const QString& kind, const std::optional<QString>& target,
                                                          const std::vector<Knob>& knobs) {
  const RemoteDial wanted{kind, target};
  for (const Knob& k : knobs)
    if (k.dial == wanted) return k;
  return std::nullopt;
}

bool RemoteState::Platform::operator==(const Platform& o) const {
  return sameText(id, o.id) && sameText(title, o.title) && enabled == o.enabled && ready == o.ready &&
         vertical == o.vertical && sameText(text, o.text) && ok == o.ok && failed == o.failed &&
         viewers == o.viewers && sameText(account, o.account) && sameText(layout, o.layout) && dualOK == o.dualOK;
}
bool RemoteState::Dial::operator==(const Dial& o) const {
  return value == o.value && sameText(text, o.text) && off == o.off;
}
// Decides whether the phone gets the state again, so a new field must be added here as well as to
// the JSON writer and reader. Dial values and since compare exactly, so the smallest change in
// them counts.
bool RemoteState::operator==(const RemoteState& o) const {
  const auto sameDial = [](const Dial& a, const Dial& b) { return a == b; };
  const auto sameStr = [](const QString& a, const QString& b) { return sameText(a, b); };
  // The presence check comes first, so o.mod is read only when both maps exist. An absent map
  // differs from an empty one.
  const bool sameMod = mod.has_value() == o.mod.has_value() && (!mod || sameMap(*mod, *o.mod, sameStr));
  return sameText(phase, o.phase) && sameText(phaseNote, o.phaseNote) && sameNumber(since, o.since) &&
         viewers == o.viewers && canStart == o.canStart && sameText(title, o.title) && sameText(details, o.details) &&
         sameText(privacy, o.privacy) && sameText(format, o.format) && record == o.record &&
         announceX == o.announceX && sameText(error, o.error) && sameList(platforms, o.platforms) &&
         sameTexts(active, o.active) && sameText(preview, o.preview) && sameMap(dials, o.dials, sameDial) &&
         masks == o.masks && sameText(highlighted, o.highlighted) && sameMod && sameText(modNotice, o.modNotice) &&
         modFailed == o.modFailed && sameText(modUndo, o.modUndo) && sameText(pinned, o.pinned) &&
         sameTexts(say, o.say) && sameText(sayBlocked, o.sayBlocked) && sayMax == o.sayMax;
}

// An absent since passes. One NaN or infinity, in since or in a single dial, makes the whole state
// unfit.
bool isFinite(const RemoteState& s) {
  if (s.since && !std::isfinite(*s.since)) return false;
  for (const auto& [key, dial] : s.dials)
    if (!std::isfinite(dial.value)) return false;
  return true;
}

// ---- JSON ----

QJsonObject toJson(const RemoteAction& a) {
  QJsonObject o{{QStringLiteral("kind"), a.kind}};
  put(o, "target", a.target);
  put(o, "value", a.value);
  return o;
}

QJsonObject toJson(const RemoteDial& d) {
  QJsonObject o{{QStringLiteral("kind"), d.kind}};
  put(o, "target", d.target);
  return o;
}

QJsonObject toJson(const RemoteCatalog& c) {
  QJsonArray groups;
  for (const auto& g : c.actions) {
    // Appending stores the value as it is at that moment, so an entry must be complete before it
    // joins items, and items before it joins the group.
    QJsonArray items;
    for (const auto& e : g.items) {
      QJsonObject eo{{QStringLiteral("action"), toJson(e.action)},
                     {QStringLiteral("title"), e.title},
                     {QStringLiteral("symbol"), e.symbol}};
      put(eo, "tint", e.tint);
      put(eo, "note", e.note);
      put(eo, "sustain", e.sustain);
      items.append(eo);
    }
    groups.append(QJsonObject{{QStringLiteral("id"), g.id},
                              {QStringLiteral("title"), g.title},
                              {QStringLiteral("symbol"), g.symbol},
                              {QStringLiteral("items"), items}});
  }
  QJsonArray knobs;
  for (const auto& k : c.dials) {
    QJsonObject ko{{QStringLiteral("dial"), toJson(k.dial)},
                   {QStringLiteral("title"), k.title},
                   {QStringLiteral("symbol"), k.symbol}};
    put(ko, "tint", k.tint);
    knobs.append(ko);
  }
  return QJsonObject{{QStringLiteral("mac"), c.mac}, {QStringLiteral("actions"), groups}, {QStringLiteral("dials"), knobs}};
}

// Integers are written as doubles, which hold whole numbers exactly up to 2 to the power of 53.
// The required fields, the platform and active lists and the dials are written even when empty.
QJsonObject toJson(const RemoteState& s) {
  QJsonObject o{{QStringLiteral("phase"), s.phase},
                {QStringLiteral("canStart"), s.canStart},
                {QStringLiteral("title"), s.title},
                {QStringLiteral("masks"), double(s.masks)}};
  put(o, "phaseNote", s.phaseNote);
  put(o, "since", s.since);
  // Left out when unknown, so the phone can tell that from a count of 0.
  if (s.viewers) o.insert(QStringLiteral("viewers"), double(*s.viewers));
  put(o, "details", s.details);
  put(o, "privacy", s.privacy);
  put(o, "format", s.format);
  put(o, "record", s.record);
  put(o, "announceX", s.announceX);
  put(o, "error", s.error);
  QJsonArray platforms;
  for (const auto& p : s.platforms) {
    QJsonObject po{{QStringLiteral("id"), p.id},       {QStringLiteral("title"), p.title},
                   {QStringLiteral("enabled"), p.enabled}, {QStringLiteral("ready"), p.ready},
                   {QStringLiteral("vertical"), p.vertical}, {QStringLiteral("ok"), p.ok},
                   {QStringLiteral("failed"), p.failed}};
    put(po, "text", p.text);
    if (p.viewers) po.insert(QStringLiteral("viewers"), double(*p.viewers));
    put(po, "account", p.account);
    put(po, "layout", p.layout);
    put(po, "dualOK", p.dualOK);
    platforms.append(po);
  }
  o.insert(QStringLiteral("platforms"), platforms);
  o.insert(QStringLiteral("active"), QJsonArray::fromStringList(s.active));
  put(o, "preview", s.preview);
  // An object rather than an array: each dial's key becomes the member name, which the reader
  // takes back as the map key.
  QJsonObject dials;
  for (const auto& [key, d] : s.dials)
    dials.insert(key, QJsonObject{{QStringLiteral("value"), d.value}, {QStringLiteral("text"), d.text},
                                  {QStringLiteral("off"), d.off}});
  o.insert(QStringLiteral("dials"), dials);
  put(o, "highlighted", s.highlighted);
  // An empty map is still written, as an empty object, and reads back as an empty map; only an
  // absent one leaves the member out. Equality tells the two apart, so the JSON has to as well.
  if (s.mod) {
    QJsonObject mo;
    for (const auto& [k, v] : *s.mod) mo.insert(k, v);
    o.insert(QStringLiteral("mod"), mo);
  }
  put(o, "modNotice", s.modNotice);
  put(o, "modFailed", s.modFailed);
  put(o, "modUndo", s.modUndo);
  put(o, "pinned", s.pinned);
  // Follows the same rule as mod: an empty list is written as an empty array, an absent one not at
  // all.
  if (s.say) o.insert(QStringLiteral("say"), QJsonArray::fromStringList(*s.say));
  put(o, "sayBlocked", s.sayBlocked);
  if (s.sayMax) o.insert(QStringLiteral("sayMax"), double(*s.sayMax));
  return o;
}

// Gives nothing for a value that is not an object or when the reader has marked a failure. An
// object with kind "mute" and target "master" becomes an action without a value.
std::optional<RemoteAction> remoteActionFromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  Reader r{o};
  RemoteAction a{r.text("kind"), r.optText("target"), r.optText("value")};
  return r.ok ? std::optional(a) : std::nullopt;
}

std::optional<RemoteDial> remoteDialFromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  Reader r{o};
  RemoteDial d{r.text("kind"), r.optText("target")};
  return r.ok ? std::optional(d) : std::nullopt;
}

namespace {

// One item that is not a string refuses the whole list: ["a", 1] gives nothing. An empty array
// gives an empty list, which callers must not confuse with a refusal.
std::optional<QStringList> textList(const QJsonArray& a) {
  QStringList out;
  for (const QJsonValue& v : a) {
    if (!v.isString()) return std::nullopt;
    out.append(v.toString());
  }
  return out;
}

}  // namespace

// One malformed group, entry or knob discards the whole catalogue, so a caller does not get a list
// with silent gaps.
std::optional<RemoteCatalog> remoteCatalogFromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  Reader r{o};
  RemoteCatalog c;
  c.mac = r.text("mac");
  for (const QJsonValue& gv : r.array("actions")) {
    const QJsonObject go = gv.toObject();
    Reader gr{go};
    // toObject turns a value of another type into an empty object, so the type needs a check of
    // its own.
    if (!gv.isObject()) return std::nullopt;
    RemoteCatalog::Group g{gr.text("id"), gr.text("title"), gr.text("symbol"), {}};
    for (const QJsonValue& ev : gr.array("items")) {
      const QJsonObject eo = ev.toObject();
      Reader er{eo};
      // The nested action is read by its own Reader, and a failure there does not show in er.ok.
      // That is why action is tested separately below, before it is dereferenced.
      const auto action = remoteActionFromJson(er.present("action"));
      RemoteCatalog::Entry e;
      e.title = er.text("title");
      e.symbol = er.text("symbol");
      e.tint = er.optText("tint");
      e.note = er.optText("note");
      e.sustain = er.optFlag("sustain");
      if (!ev.isObject() || !action || !er.ok) return std::nullopt;
      e.action = *action;
      g.items.push_back(e);
    }
    // Checked after the loop because reading items goes through gr too.
    if (!gr.ok) return std::nullopt;
    c.actions.push_back(g);
  }
  for (const QJsonValue& kv : r.array("dials")) {
    const QJsonObject ko = kv.toObject();
    Reader kr{ko};
    // As with an entry's action, a failed dial shows only in this optional and not in kr.ok.
    const auto dial = remoteDialFromJson(kr.present("dial"));
    RemoteCatalog::Knob k;
    k.title = kr.text("title");
    k.symbol = kr.text("symbol");
    k.tint = kr.optText("tint");
    if (!kv.isObject() || !dial || !kr.ok) return std::nullopt;
    k.dial = *dial;
    c.dials.push_back(k);
  }
  return r.ok ? std::optional(c) : std::nullopt;
}

// Fields are read straight through and r.ok is looked at once, at the end. The parts with readers
// or checks of their own, such as the platforms, dials and text lists, return early, because r
// does not know of their failures.
std::optional<RemoteState> remoteStateFromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  Reader r{o};
  RemoteState s;
  s.phase = r.text("phase");
  s.phaseNote = r.optText("phaseNote");
  s.since = r.optNumber("since");
  s.viewers = r.optInteger("viewers");
  s.canStart = r.flag("canStart");
  s.title = r.text("title");
  s.details = r.optText("details");
  s.privacy = r.optText("privacy");
  s.format = r.optText("format");
  s.record = r.optFlag("record");
  s.announceX = r.optFlag("announceX");
  s.error = r.optText("error");
  for (const QJsonValue& pv : r.array("platforms")) {
    if (!pv.isObject()) return std::nullopt;
    const QJsonObject po = pv.toObject();
    Reader pr{po};
    RemoteState::Platform p;
    p.id = pr.text("id");
    p.title = pr.text("title");
    p.enabled = pr.flag("enabled");
    p.ready = pr.flag("ready");
    p.vertical = pr.flag("vertical");
    p.text = pr.optText("text");
    p.ok = pr.flag("ok");
    p.failed = pr.flag("failed");
    p.viewers = pr.optInteger("viewers");
    p.account = pr.optText("account");
    p.layout = pr.optText("layout");
    p.dualOK = pr.optFlag("dualOK");
    // Checked for each platform, so one bad platform refuses the state instead of being left out
    // of the list.
    if (!pr.ok) return std::nullopt;
    s.platforms.push_back(p);
  }
  const auto active = textList(r.array("active"));
  if (!active) return std::nullopt;
  s.active = *active;
  s.preview = r.optText("preview");
  const QJsonObject dials = r.object("dials");
  // The member names are the dial keys and not fixed field names, so the object is walked instead
  // of being asked for known fields.
  for (auto it = dials.begin(); it != dials.end(); ++it) {
    if (!it->isObject()) return std::nullopt;
    const QJsonObject dob = it->toObject();
    Reader dr{dob};
    // The order of the three reads must match the order of the members in Dial.
    RemoteState::Dial d{dr.number("value"), dr.text("text"), dr.flag("off")};
    if (!dr.ok) return std::nullopt;
    s.dials[it.key()] = d;
  }
  s.masks = r.integer("masks");
  s.highlighted = r.optText("highlighted");
  // A missing member leaves s.mod unset and is no error, while one of the wrong type, or with a
  // value that is not a string, refuses the state.
  if (const QJsonValue mv = r.present("mod"); !mv.isUndefined()) {
    if (!mv.isObject()) return std::nullopt;
    std::map<QString, QString> mod;
    const QJsonObject mo = mv.toObject();
    for (auto it = mo.begin(); it != mo.end(); ++it) {
      if (!it->isString()) return std::nullopt;
      mod[it.key()] = it->toString();
    }
    s.mod = mod;
  }
  s.modNotice = r.optText("modNotice");
  s.modFailed = r.optFlag("modFailed");
  s.modUndo = r.optText("modUndo");
  s.pinned = r.optText("pinned");
  if (const QJsonValue sv = r.present("say"); !sv.isUndefined()) {
    // A value that is not an array and an array with an item that is not a string end the same
    // way, as nothing, so one check covers both.
    const auto say = sv.isArray() ? textList(sv.toArray()) : std::nullopt;
    if (!say) return std::nullopt;
    s.say = say;
  }
  s.sayBlocked = r.optText("sayBlocked");
  s.sayMax = r.optInteger("sayMax");
  // Covers the fields read directly through r, from phase to sayMax; until this check s may hold
  // values from failed reads.
  return r.ok ? std::optional(s) : std::nullopt;
}

}  // namespace pellavo
