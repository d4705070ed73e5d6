/*
 * Reads the legacy edit and replays it on a default edit. decode checks the JSON member by member
 * through small typed readers and fails on the first one of the wrong shape, so a caller gets a
 * complete EditV1 or a failure. migrateEdit then applies the changes in a fixed order: cuts and
 * transitions first, while a segment number still finds a single clip, then splits and removed
 * spans, which can leave several clips with the same segment. Moments and looks follow, and the
 * result is marked version 3.
 */
#include "editor/document/EditV1.h"

#include "support/JsonFile.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace pellavo {
namespace {

using Obj = QJsonObject;

std::optional<int64_t> indexKey(const QString& key) {
  bool ok = false;
  const qlonglong k = key.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return int64_t(k);
}

// A missing member arrives as undefined, which is not a number either, so this reader also
// enforces presence.
Result<double> number(const QJsonValue& v, const char* what) {
  if (!v.isDouble()) return Failure{QStringLiteral("%1 bir sayı değil").arg(QLatin1String(what)), {}, {}, 0, {}};
  return v.toDouble();
}

// An absent member is fine and calls nothing, while an explicit null fails. The first failing key
// or entry ends the walk; entries handled before it stay in the target, which decode discards on
// failure.
template <class F>
Result<void> eachIndexed(const Obj& o, const char* member, F&& f) {
  const QJsonValue v = o.value(QLatin1String(member));
  if (v.isUndefined()) return {};
  if (!v.isObject()) return Failure{QStringLiteral("%1 bir nesne değil").arg(QLatin1String(member)), {}, {}, 0, {}};
  const Obj m = v.toObject();
  for (auto it = m.begin(); it != m.end(); ++it) {
    const auto k = indexKey(it.key());
    if (!k) return Failure{QStringLiteral("%1: sıra numarası değil: %2").arg(QLatin1String(member), it.key()), {}, {}, 0, {}};
    if (auto r = f(*k, it.value()); !r) return r;
  }
  return {};
}

// Absent and null both mean no value. A wrong type sets `bad` and nothing here clears it, so one
// flag can cover several reads and be tested once.
std::optional<bool> optBool(const Obj& o, const char* key, bool& bad) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isBool()) {
    bad = true;
    return std::nullopt;
  }
  return v.toBool();
}

std::optional<double> optNumber(const Obj& o, const char* key, bool& bad) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isDouble()) {
    bad = true;
    return std::nullopt;
  }
  return v.toDouble();
}

// Fills `e` section by section and may leave it half filled on failure; decode returns it only
// when all sections passed.
Result<void> decodeInto(const Obj& o, EditV1& e) {
  const Failure shape{QStringLiteral("eski düzenleme belgesi okunamadı"), {}, {}, 0, {}};
  if (const QJsonValue v = o.value(QLatin1String("removed")); !v.isUndefined()) {
    if (!v.isArray()) return shape;
    for (const QJsonValue& s : v.toArray()) {
      if (!s.isObject()) return shape;
      auto a = number(s.toObject().value(QLatin1String("a")), "a");
      auto b = number(s.toObject().value(QLatin1String("b")), "b");
      if (!a || !b) return shape;
      e.removed.push_back({*a, *b});
    }
  }
  if (const QJsonValue v = o.value(QLatin1String("splits")); !v.isUndefined()) {
    if (!v.isArray()) return shape;
    for (const QJsonValue& s : v.toArray()) {
      if (!s.isDouble()) return shape;
      e.splits.push_back(s.toDouble());
    }
  }
  if (auto r = eachIndexed(o, "cuts", [&](int64_t k, const QJsonValue& v) -> Result<void> {
        if (!v.isDouble()) return shape;
        e.cuts[k] = v.toDouble();
        return {};
      });
      !r)
    return r;
  if (auto r = eachIndexed(o, "transitions", [&](int64_t k, const QJsonValue& v) -> Result<void> {
        if (!v.isObject()) return shape;
        const Obj t = v.toObject();
        EditV1::T out;
        bool bad = false;
        // A transition may go without an id, absent or null; an id of another type rejects the
        // whole document.
        if (const QJsonValue id = t.value(QLatin1String("id")); id.isString()) out.id = id.toString();
        else if (!id.isUndefined() && !id.isNull()) return shape;
        auto d = number(t.value(QLatin1String("duration")), "duration");
        if (!d) return shape;
        out.duration = *d;
        out.off = optBool(t, "off", bad);
        if (bad) return shape;
        e.transitions[k] = out;
        return {};
      });
      !r)
    return r;
  if (auto r = eachIndexed(o, "moments", [&](int64_t k, const QJsonValue& v) -> Result<void> {
        if (!v.isObject()) return shape;
        bool bad = false;
        EditV1::MC mc{optBool(v.toObject(), "deleted", bad), optNumber(v.toObject(), "start", bad)};
        if (bad) return shape;
        e.moments[k] = mc;
        return {};
      });
      !r)
    return r;
  if (const QJsonValue v = o.value(QLatin1String("added")); !v.isUndefined()) {
    if (!v.isArray()) return shape;
    for (const QJsonValue& s : v.toArray()) {
      if (!s.isObject()) return shape;
      const Obj a = s.toObject();
      EditV1::Added add;
      // Missing or malformed text gives a null id, which the check below rejects together with the
      // other required members.
      add.id = QUuid::fromString(a.value(QLatin1String("id")).toString());
      const QJsonValue moment = a.value(QLatin1String("moment"));
      auto start = number(a.value(QLatin1String("start")), "start");
      bool bad = false;
      add.length = optNumber(a, "length", bad);
      if (add.id.isNull() || !moment.isString() || !start || bad) return shape;
      add.moment = moment.toString();
      add.start = *start;
      e.added.push_back(add);
    }
  }
  for (auto [member, target] : {std::pair{"looks", &e.looks}, std::pair{"lenses", &e.lenses}}) {
    if (auto r = eachIndexed(o, member, [&, target = target](int64_t k, const QJsonValue& v) -> Result<void> {
          if (!v.isString()) return shape;
          (*target)[k] = v.toString();
          return {};
        });
        !r)
      return r;
  }
  return {};
}

}  // namespace

Result<EditV1> EditV1::decode(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return json.failure();
  if (!json->isObject()) return Failure{QStringLiteral("eski düzenleme belgesi bir nesne değil"), {}, {}, 0, {}};
  EditV1 e;
  if (auto r = decodeInto(json->toObject(), e); !r) return r.failure();
  return e;
}

EditorEdit migrateEdit(const EditV1& legacy, EditorEdit e, const std::vector<EditV1Segment>& segments,
                       double length) {
  // The first clip made from the segment, or -1 when there is none, as when the default edit
  // skipped a segment too short for a clip.
  auto clipOf = [&e](int64_t k) -> int {
    for (size_t i = 0; i < e.clips.size(); ++i)
      if (e.clips[i].segment == k) return int(i);
    return -1;
  };
  for (const auto& [k, t] : legacy.cuts) {
    const int i = clipOf(k);
    // Covers both a segment without a clip and the first clip, which has no join before it to
    // move.
    if (i <= 0) continue;
    // Both sides of the join move together, so no gap or overlap opens: clips 0 to 5 and 5 to 9
    // with a cut at 6 become 0 to 6 and 6 to 9.
    e.clips[size_t(i) - 1].b = t;
    e.clips[size_t(i)].a = t;
  }
  for (const auto& [k, t] : legacy.transitions) {
    const int i = clipOf(k);
    if (i <= 0) continue;
    // Switched off wins over any id or duration stored beside it.
    if (t.off.value_or(false)) e.clips[size_t(i)].transition.reset();
    else e.clips[size_t(i)].transition = EditorEdit::Transition{t.id, t.duration, std::nullopt, std::nullopt, std::nullopt};
  }
  std::vector<double> splits = legacy.splits;
  std::sort(splits.begin(), splits.end());
  for (double s : splits) {
    for (size_t i = 0; i < e.clips.size(); ++i) {
      // Strict on both sides, so a split on a clip's edge makes no empty piece. A split at 4 turns
      // a clip 0 to 10 into 0 to 4 and 4 to 10.
      if (!(e.clips[i].a < s && s < e.clips[i].b)) continue;
      EditorEdit::Clip piece = e.clips[i];
      piece.id = QUuid::createUuid();
      piece.a = s;
      // The transition belongs to the join before the original clip, so the first piece keeps it
      // and the second starts without one.
      piece.transition.reset();
      e.clips[i].b = s;
      e.clips.insert(e.clips.begin() + std::ptrdiff_t(i) + 1, std::move(piece));
      break;
    }
  }
  for (const EditV1::Span& span : legacy.removed) {
    std::vector<EditorEdit::Clip> kept;
    for (const EditorEdit::Clip& c : e.clips) {
      // Spans that merely touch the clip leave it whole.
      if (span.a >= c.b || c.a >= span.b) {
        kept.push_back(c);
        continue;
      }
      // What is left before the span keeps the clip's id and transition; what is left after it
      // becomes a new clip with neither. Removing 3 to 5 from a clip 0 to 10 gives 0 to 3 and 5 to
      // 10, and a clip wholly inside the span disappears.
      if (span.a > c.a) {
        EditorEdit::Clip head = c;
        head.b = span.a;
        kept.push_back(std::move(head));
      }
      if (c.b > span.b) {
        EditorEdit::Clip tail = c;
        tail.id = QUuid::createUuid();
        tail.a = span.b;
        tail.transition.reset();
        kept.push_back(std::move(tail));
      }
    }
    e.clips = std::move(kept);
  }
  for (const auto& [k, mc] : legacy.moments) {
    auto it = std::find_if(e.moments.begin(), e.moments.end(),
                           [k = k](const EditorEdit::MomentItem& m) { return m.recorded == k; });
    // A change to a moment that the base edit does not hold is ignored.
    if (it == e.moments.end()) continue;
    if (mc.deleted.value_or(false)) e.moments.erase(it);
    else if (mc.start) it->start = *mc.start;
  }
  for (const EditV1::Added& a : legacy.added) {
    EditorEdit::MomentItem m;
    // The "e" prefix keeps added moments apart from the recorded ones, which defaultEdit names "k"
    // plus their index.
    m.id = QStringLiteral("e") + a.id.toString(QUuid::WithoutBraces).toUpper();
    m.moment = a.moment;
    m.start = a.start;
    m.length = a.length;
    e.moments.push_back(std::move(m));
  }
  for (auto [map, kind] : {std::pair{&legacy.looks, EditorEdit::LookItem::Kind::look},
                           std::pair{&legacy.lenses, EditorEdit::LookItem::Kind::lens}}) {
    for (const auto& [k, id] : *map) {
      if (k < 0 || k >= int64_t(segments.size())) continue;
      const double start = segments[size_t(k)].start;
      // A segment runs to the next one's start and the last to the end of the recording: starts 0,
      // 4 and 9 with length 12 give 4 to 9 for segment 1 and 9 to 12 for segment 2.
      const double end = size_t(k) + 1 < segments.size() ? segments[size_t(k) + 1].start : length;
      // Takes out the looks of this kind that lie wholly inside the segment; one that crosses its
      // edge stays.
      std::erase_if(e.looks, [&, kind = kind](const EditorEdit::LookItem& l) {
        return l.kind == kind && l.a >= start && l.b <= end;
      });
      // An empty id means no effect: the base look has been removed and nothing replaces it.
      if (id.isEmpty()) continue;
      EditorEdit::LookItem l;
      l.id = QUuid::createUuid();
      l.kind = kind;
      l.effect = id;
      l.amount = 1;
      l.a = start;
      l.b = end;
      e.looks.push_back(std::move(l));
    }
  }
  // A removed span can take away the first clip and bring one with a transition to the front,
  // where there is nothing to come from.
  if (!e.clips.empty()) e.clips.front().transition.reset();
  e.version = 3;
  return e;
}

}  // namespace pellavo
