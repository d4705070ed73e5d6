/*
 * Answers questions about a finished snapshot: which clip plays at a time, which media a key
 * stands for, and what text or hash sums up its state. renderKey and mixKey write the fields in a
 * fixed order with '#' between sections, so two snapshots can be compared by comparing bytes. The
 * two divide the work: volumes, fades and mutes go only into mixKey, while times, media and events
 * go into renderKey. captionKey is a plain hash, for captions alone.
 */
#include "editor/document/EditorSnapshot.h"

#include "editor/document/EditorLibraries.h"
#include "editor/model/EditorStory.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

namespace pellavo {
namespace {

// Fixed notation with six decimals gives equal numbers equal text, and changes too small to show
// in the sixth decimal leave the keys as they were.
QByteArray num(double v) { return QByteArray::number(v, 'f', 6); }
QByteArray idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toUtf8(); }
QByteArray flag(bool b) { return b ? "true" : "false"; }
QByteArray mix(const EditorEdit::AudioMix& m) {
  return num(m.gain) + ',' + num(m.fadeIn) + ',' + num(m.fadeOut) + ',' + flag(m.muted) + ';';
}

const char* accentName(EditorEdit::CaptionStyle::Accent a) {
  switch (a) {
    case EditorEdit::CaptionStyle::Accent::yellow: return "yellow";
    case EditorEdit::CaptionStyle::Accent::green: return "green";
    case EditorEdit::CaptionStyle::Accent::cyan: return "cyan";
    case EditorEdit::CaptionStyle::Accent::pink: return "pink";
    case EditorEdit::CaptionStyle::Accent::none: return "none";
  }
  // Reached only by a value outside the enum; the switch has no default and returns for each named
  // case.
  return "";
}

const char* presetName(EditorEdit::CaptionStyle::Preset p) {
  switch (p) {
    case EditorEdit::CaptionStyle::Preset::classic: return "classic";
    case EditorEdit::CaptionStyle::Preset::bold: return "bold";
    case EditorEdit::CaptionStyle::Preset::clean: return "clean";
    case EditorEdit::CaptionStyle::Preset::box: return "box";
  }
  return "";
}

}  // namespace

// Each value is hashed with the result so far as its seed, so order counts as well as content. A
// word without text mixes in 0 and one with text mixes in 1 first, which keeps a missing text
// apart from an empty one.
size_t captionKey(const std::vector<SilenceCut::Span>& captions, const EditorEdit::CaptionStyle& s) {
  size_t h = QHashSeed::globalSeed();  // never stored: the seed changes with every run
  const auto mixIn = [&h](size_t v) { h = qHashMulti(h, v); };
  const auto real = [&](double v) { mixIn(::qHash(v == 0 ? 0.0 : v)); };  // -0 and +0 alike
  for (const SilenceCut::Span& w : captions) {
    mixIn(w.text ? 1 : 0);
    if (w.text) mixIn(::qHash(*w.text));
    real(w.start);
    real(w.end);
  }
  real(s.y);
  real(s.scale);
  mixIn(::qHash(QByteArray(accentName(s.accent))));
  mixIn(s.upper ? 1 : 0);
  // The size goes in before the entries to mark where each list ends: one word in keepCase and
  // none in emphasis mixes 1, word, 0, and the reverse mixes 0, 1, word.
  for (const auto* list : {&s.keepCase, &s.emphasis}) {
    mixIn(list->size());
    for (const QString& t : *list) mixIn(::qHash(t));
  }
  mixIn(::qHash(QByteArray(presetName(s.preset))));
  return h;
}

// Binary search that needs clips in ascending ds. With ds 0, 2, 5, 9 and t = 6, the first probe at
// index 2 succeeds and leaves 2 to 3, then index 3 fails and the answer is 2. The negated test at
// the top also sends a NaN time to 0.
size_t EditorSnapshot::clipIndexAt(double t) const {
  const size_t n = clips.size();
  if (n < 2 || !(t >= clips.front().ds)) return 0;
  size_t lo = 0, hi = n - 1;
  if (t >= clips[n / 2].ds) lo = n / 2;
  else hi = n / 2 - 1;
  while (lo < hi) {
    const size_t m = (lo + hi + 1) / 2;
    if (t >= clips[m].ds) lo = m;
    else hi = m - 1;
  }
  return lo;
}

// Needs the same media and an in-point within 0.02 of the previous out-point: 4.00 followed by
// 4.01 continues, 4.03 does not. Clips without media never continue, and the rates are not
// compared.
bool EditorSnapshot::continuesPrevious(size_t i) const {
  if (i < 1 || i >= clips.size()) return false;
  const Clip& c = clips[i];
  const Clip& p = clips[i - 1];
  return c.media && p.media == c.media && std::abs(p.b - c.a) < 0.02;
}

std::optional<EditorEdit::MediaItem> EditorSnapshot::mediaItem(const QUuid& id) const {
  for (const auto& m : media)
    if (m.id == id) return m;
  return std::nullopt;
}

std::optional<EditorEdit::MediaItem> EditorSnapshot::mediaForKey(const QString& key) const {
  if (key.startsWith(QLatin1String("clip:"))) {
    const QString rest = key.mid(5);
    // Checked first because toLongLong alone would also take a number with spaces around it. A
    // sign is allowed, so "+2" means clip 2, while "-1" passes here and fails the range test
    // below.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(rest).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong n = rest.toLongLong(&ok);
    // ok is false when the digits overflow 64 bits. The range test must come before the clip is
    // indexed.
    if (!ok || n < 0 || n >= qlonglong(clips.size()) || !clips[size_t(n)].media) return std::nullopt;
    return mediaItem(*clips[size_t(n)].media);
  }
  if (key.startsWith(QLatin1String("ov:"))) {
    for (const OverlayShow& o : overlays)
      if (o.key == key) return mediaItem(o.item.media);
  }
  return std::nullopt;
}

// Anything added to a snapshot that should force a new composition has to be written here too;
// looks, titles and captions are not part of this key.
QByteArray EditorSnapshot::renderKey(const EditorLibraries& libraries) const {
  QByteArray k = num(duration) + '|';
  for (const Clip& c : clips)
    k += (c.media ? idText(*c.media) : QByteArray()) + num(c.a) + '-' + num(c.b) + '-' + num(c.ds) + 'x' + num(c.rate) + '|';
  k += '#';
  for (const auto& m : music) k += idText(m.id) + num(m.start) + ',' + num(m.offset) + ',' + num(m.length) + ';';
  k += '#';
  for (const auto& e : events) k += e.id.toUtf8() + '@' + num(e.time) + (e.on ? "+" : "") + ';';
  k += '#';
  if (momentConfig) {
    QStringList muted;
    for (const QString& m : momentConfig->muted) muted << m;
    k += muted.join(QLatin1Char(',')).toUtf8();
  }
  // The set sorts the ids and drops repeats, so a moment fired five times adds its settings once.
  std::set<QString> ids;
  for (const auto& e : events) ids.insert(e.id);
  for (const QString& id : ids) {
    const auto facts = libraries.momentFacts(id);
    // Only moments whose facts include a voice add their settings. One without stored values still
    // writes its id with empty brackets.
    if (!facts || !facts->voice) continue;
    k += '~' + id.toUtf8() + ':' + '[';
    if (momentConfig)
      if (auto it = momentConfig->sets.find(id); it != momentConfig->sets.end()) {
        QByteArrayList values;
        // Narrowed to float and printed with the default six significant digits, so finer
        // differences do not change the key.
        for (double v : it->second) values << QByteArray::number(float(v));
        k += values.join(", ");
      }
    k += ']';
  }
  // Transition lengths count only when at least one clip has media; otherwise the whole section is
  // left out. A clip without a transition writes 0 to keep its position.
  if (std::any_of(clips.begin(), clips.end(), [](const Clip& c) { return c.media.has_value(); })) {
    k += '#';
    for (const Clip& c : clips) k += num(c.transition ? c.transition->duration : 0.0) + ',';
  }
  if (!overlays.empty()) {
    k += '#';
    // Speed is held to 0.1 to 8 and a missing one counts as 1, so speeds of 8 and 12 give the same
    // text.
    for (const OverlayShow& o : overlays)
      k += o.key.toUtf8() + idText(o.item.media) + num(o.item.a) + '-' + num(o.item.b) + 'x' +
           num(o.item.speed ? std::clamp(*o.item.speed, 0.1, 8.0) : 1.0) + '@' + num(o.ds) + '-' + num(o.de) + 'r' +
           QByteArray::number(qlonglong(o.row)) + ';';
  }
  return k;
}

// The '|' after each clip keeps its entries apart from the next clip's, so the same mix moved to
// the neighbouring clip gives another key. Music and overlay mixes are told apart by position
// alone, so reordering items with different mixes changes the key.
QByteArray EditorSnapshot::mixKey() const {
  QByteArray k;
  for (const Clip& c : clips) {
    for (auto it = c.audio.cbegin(); it != c.audio.cend(); ++it)  // QMap walks in key order
      k += it.key().toUtf8() + ':' + mix(it.value());
    k += '|';
  }
  k += '#';
  for (auto it = laneMix.cbegin(); it != laneMix.cend(); ++it)
    k += it.key().toUtf8() + ':' + flag(it.value().muted) + ',' + num(it.value().gain) + ';';
  k += '#';
  for (const auto& m : music) k += mix(m.mix);
  k += '#';
  for (const OverlayShow& o : overlays) k += mix(o.item.mix);
  return k;
}

}  // namespace pellavo
