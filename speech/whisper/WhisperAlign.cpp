// Laying Whisper's words on the recogniser's timings.

#include "speech/whisper/WhisperWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

// Empty text passes too, so joinPieces drops empty pieces before it asks.
bool isPunctuationPiece(const QString& text) {
  static const QString marks = QStringLiteral(".,!?…:;");
  for (const QChar c : text)
    if (!marks.contains(c)) return false;
  return true;
}

// Fills the stretches between anchors, appending to `out`. It holds references only, so the four
// vectors must outlive it.
struct Aligner {
  const std::vector<Span>& ref;
  const std::vector<Span>& wh;
  const std::vector<Span>& speech;
  std::vector<Span>& out;

  // Maps a word from Whisper's gap, which starts at o and lasts U, onto the recogniser's gap from
  // u to t, lasting V. With o = 9, U = 4, u = 10 and V = 2, a word at 11 to 12 lands at 11 to
  // 11.5. Words mostly outside speech are dropped.
  void place(const Span& word, double u, double t, double o, double V, double U, double D, double need) {
    if (!overSpeech(word.start, word.end, speech)) return;
    Span placed{0, 0, word.text, word.brk, word.glue};
    // Too little room for 0.08 s a word: the word is shifted by D instead of squeezed, and may run
    // past t.
    if (need > V) {
      placed.start = std::max(u, word.start + D);
      placed.end = std::max(placed.start + 0.05, word.end + D);
    } else {
      double s0 = u, e0 = u;
      if (U > 0.01) {
        s0 = std::max(u, (word.start - o) / U * V + u);
        e0 = (word.end - o) / U * V + u;
      }
      placed.start = std::min(t, s0);
      placed.end = std::min(std::max(e0, placed.start + 0.02), t);
      // A word pressed against t has no length left and is dropped.
      if (!(placed.end > placed.start)) return;
    }
    out.push_back(placed);
  }

  // The gap lies strictly between the anchors (pi, pk) and (i, k); -1 stands for no anchor before,
  // the vector's size for none after.
  void fillGap(int64_t pi, int64_t pk, int64_t i, int64_t k) {
    const std::vector<Span> gapRef(ref.begin() + (pi + 1), ref.begin() + std::max(pi + 1, i));
    const std::vector<Span> gapWh(wh.begin() + (pk + 1), wh.begin() + std::max(pk + 1, k));
    if (gapWh.empty()) {
      // Where Whisper heard nothing, the recogniser's words stay only if there are more than three
      // or they span over 2.5 s; a shorter run is left out.
      if (!gapRef.empty() && (gapRef.size() > 3 || gapRef.back().end - gapRef.front().start > 2.5))
        out.insert(out.end(), gapRef.begin(), gapRef.end());
      return;
    }
    const double u = pi >= 0 ? ref[size_t(pi)].end : 0;
    // Past the last anchor the gap ends 30 s after the last word. back() needs ref and wh
    // non-empty, which whisperAlignWords ensures by returning early.
    const double t = i < int64_t(ref.size()) ? ref[size_t(i)].start : ref.back().end + 30;
    const double o = pk >= 0 ? wh[size_t(pk)].end : 0;
    const double w = k < int64_t(wh.size()) ? wh[size_t(k)].start : wh.back().end + 30;
    const double V = t - u, U = w - o, D = u - o, need = 0.08 * double(gapWh.size());
    auto put = [&](const Span& word) { place(word, u, t, o, V, U, D, need); };
    if (gapRef.empty()) {
      for (const Span& word : gapWh) put(word);
      return;
    }
    // Words over a second away from the recogniser's run are placed by the gap's scale; the nearer
    // ones share the run's own time.
    const double P = gapRef.front().start, Q = gapRef.back().end;
    std::vector<Span> inside;
    for (const Span& word : gapWh)
      if (word.end < P - 1) put(word);
    for (const Span& word : gapWh)
      if (word.end >= P - 1 && word.start <= Q + 1) inside.push_back(word);
    if (inside.empty()) {
      out.insert(out.end(), gapRef.begin(), gapRef.end());
    } else {
      const std::vector<Span> spread = spreadWords(inside, gapRef);
      out.insert(out.end(), spread.begin(), spread.end());
    }
    for (const Span& word : gapWh)
      if (word.start > Q + 1) put(word);
  }
};

}  // namespace

// Joining follows the input order, before the sort: "don" and "'t" become "don't" and the end
// moves on, while a punctuation mark adds its text but no time. A leading piece with nothing
// before it stands as a word.
std::vector<Span> joinPieces(const std::vector<Span>& raw) {
  std::vector<Span> out;
  for (const Span& piece : raw) {
    if (!piece.text) continue;
    const QString text = piece.text->trimmed();
    if (text.isEmpty()) continue;
    if ((text.front() == QLatin1Char('\'') || text.front() == QChar(0x2019)) && !out.empty()) {
      out.back().text = out.back().text.value_or(QString()) + text;
      out.back().end = std::max(out.back().end, piece.end);
    } else if (isPunctuationPiece(text) && !out.empty()) {
      out.back().text = out.back().text.value_or(QString()) + text;
    } else {
      out.push_back({piece.start, std::max(piece.end, piece.start + 0.05), text, {}, {}});
    }
  }
  SilenceCut::sortByStart(out);
  return out;
}

// At least half of the word must be covered, a word under 0.05 s counting as that long. Covers add
// up, so spans that overlap would count twice.
bool overSpeech(double a, double b, const std::vector<Span>& speech) {
  if (speech.empty()) return false;
  double cover = 0;
  for (const Span& r : speech) cover += std::max(0.0, std::min(r.end, b) - std::max(r.start, a));
  return cover >= 0.5 * std::max(b - a, 0.05);
}

// Myers' greedy shortest edit script. Words left unflagged in `a` and `b` pair up in order: {x, y}
// against {x, z, y} flags only inserted[1].
WordDifference wordDifference(const std::vector<QString>& a, const std::vector<QString>& b) {
  WordDifference diff{std::vector<bool>(a.size(), false), std::vector<bool>(b.size(), false)};
  const int64_t N = int64_t(a.size()), M = int64_t(b.size()), MAX = N + M;
  if (MAX == 0) return diff;
  // Diagonal k = x - y runs from -MAX to MAX and its neighbours are read too, hence the extra slot
  // at either end.
  const int64_t offset = MAX + 1;
  std::vector<int64_t> V(size_t(2 * MAX + 3), 0);
  std::vector<std::vector<int64_t>> trace;
  int64_t found = -1;
  for (int64_t d = 0; d <= MAX && found < 0; ++d) {
    // The copy is taken before round d changes V, so the walk back sees what that round read.
    // Memory grows with the number of differences times the length.
    trace.push_back(V);
    for (int64_t k = -d; k <= d; k += 2) {
      int64_t x = (k == -d || (k != d && V[size_t(offset + k - 1)] < V[size_t(offset + k + 1)]))
                      ? V[size_t(offset + k + 1)]
                      : V[size_t(offset + k - 1)] + 1;
      int64_t y = x - k;
      while (x < N && y < M && a[size_t(x)] == b[size_t(y)]) ++x, ++y;
      V[size_t(offset + k)] = x;
      if (x >= N && y >= M) {
        found = d;
        break;
      }
    }
  }
  int64_t x = N, y = M;
  for (int64_t d = found; d > 0; --d) {
    const std::vector<int64_t>& v = trace[size_t(d)];
    const int64_t k = x - y;
    // This must repeat the forward pass's choice, ties included, or the walk back leaves the path
    // found.
    const int64_t prevK =
        (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)])) ? k + 1 : k - 1;
    const int64_t prevX = v[size_t(offset + prevK)];
    const int64_t prevY = prevX - prevK;
    while (x > prevX && y > prevY) --x, --y;
    if (x == prevX) diff.inserted[size_t(prevY)] = true;
    else diff.removed[size_t(prevX)] = true;
    x = prevX;
    y = prevY;
  }
  return diff;
}

// Equal counts take the recogniser's times one to one. Otherwise the run is shared by normalized
// length: over 10 to 13, words of 4 and 2 letters get 10 to 12 and 12 to 13. gapRef must not be
// empty then.
std::vector<Span> spreadWords(const std::vector<Span>& inside, const std::vector<Span>& gapRef) {
  std::vector<Span> out;
  if (inside.size() == gapRef.size()) {
    for (size_t n = 0; n < inside.size(); ++n) out.push_back({gapRef[n].start, gapRef[n].end, inside[n].text, {}, {}});
    return out;
  }
  const double from = gapRef.front().start, to = gapRef.back().end;
  std::vector<double> weights;
  double total = 0;
  for (const Span& w : inside) {
    const double length = double(normalizedWord(w.text.value_or(QString())).size());
    weights.push_back(length < 2 ? 1.0 : length);
    total += weights.back();
  }
  double at = from;
  for (size_t n = 0; n < inside.size(); ++n) {
    // The last word ends exactly at `to`, whatever rounding the sums gathered.
    const double end = n + 1 == inside.size() ? to : at + (to - from) * weights[n] / total;
    out.push_back({at, end, inside[n].text, {}, {}});
    at = end;
  }
  return out;
}

// Matched words take the recogniser's times and Whisper's text; fillGap settles what lies between
// them. With no Whisper words left the reference returns sorted, and with no reference only words
// over speech are kept.
std::vector<Span> whisperAlignWords(const std::vector<Span>& reference, const std::vector<Span>& whisper,
                                    const std::vector<Span>& speech) {
  std::vector<Span> ref;
  for (const Span& r : reference)
    if (r.text && !r.text->isEmpty()) ref.push_back(r);
  SilenceCut::sortByStart(ref);
  const std::vector<Span> wh = dropHallucinations(joinPieces(whisper), ref, false);
  if (wh.empty()) return ref;
  if (ref.empty()) {
    std::vector<Span> kept;
    for (const Span& w : wh)
      if (overSpeech(w.start, w.end, speech)) kept.push_back(w);
    return kept;
  }
  std::vector<QString> rn, wn;
  for (const Span& r : ref) rn.push_back(normalizedWord(r.text.value_or(QString())));
  for (const Span& w : wh) wn.push_back(normalizedWord(w.text.value_or(QString())));
  const WordDifference diff = wordDifference(rn, wn);

  struct Anchor {
    int64_t i, k;
  };
  std::vector<Anchor> anchors;
  // Unflagged words on both sides are partners, so i and k must step together there. A pair
  // starting over 2 s apart, or with an empty normalized word, gives no anchor.
  for (size_t i = 0, k = 0; i < ref.size() && k < wh.size();) {
    if (diff.removed[i]) {
      ++i;
      continue;
    }
    if (diff.inserted[k]) {
      ++k;
      continue;
    }
    if (!rn[i].isEmpty() && std::fabs(ref[i].start - wh[k].start) <= 2) anchors.push_back({int64_t(i), int64_t(k)});
    ++i, ++k;
  }
  // The diff may pick the wrong one of several equal words, so each anchor moves to the nearest in
  // time between its neighbours. For a reference at 5.0, a partner at 3.5 gives way to one at 5.1.
  // The bounds keep k rising, which fillGap's ranges rely on.
  for (size_t a = 0; a < anchors.size(); ++a) {
    const int64_t lo = a > 0 ? anchors[a - 1].k + 1 : 0;
    const int64_t hi = a + 1 < anchors.size() ? anchors[a + 1].k - 1 : int64_t(wh.size()) - 1;
    const Span& r = ref[size_t(anchors[a].i)];
    std::optional<int64_t> best;
    for (int64_t x = lo; x <= hi; ++x) {
      if (wn[size_t(x)] != rn[size_t(anchors[a].i)]) continue;
      if (!best || std::fabs(wh[size_t(x)].start - r.start) < std::fabs(wh[size_t(*best)].start - r.start)) best = x;
    }
    if (best && std::fabs(wh[size_t(*best)].start - r.start) < std::fabs(wh[size_t(anchors[a].k)].start - r.start))
      anchors[a].k = *best;
  }
  std::vector<Span> out;
  Aligner aligner{ref, wh, speech, out};
  int64_t pi = -1, pk = -1;
  for (const Anchor& anchor : anchors) {
    aligner.fillGap(pi, pk, anchor.i, anchor.k);
    out.push_back({ref[size_t(anchor.i)].start, ref[size_t(anchor.i)].end, wh[size_t(anchor.k)].text, {}, {}});
    pi = anchor.i;
    pk = anchor.k;
  }
  // The stretch after the last anchor, or everything when there is none.
  aligner.fillGap(pi, pk, int64_t(ref.size()), int64_t(wh.size()));
  // Shifted words can pass the next anchor, so the order is restored here.
  SilenceCut::sortByStart(out);
  return out;
}

// Anything but the expected shape gives no words rather than an error; an entry whose times are
// not JSON numbers is skipped alone. Text keeps its spaces, which joinPieces trims.
std::vector<Span> wordsFromJSON(const QByteArray& data) {
  std::vector<Span> out;
  const QJsonDocument doc = QJsonDocument::fromJson(data);
  if (!doc.isObject()) return out;
  const QJsonValue segments = doc.object().value(QStringLiteral("segments"));
  if (!segments.isArray()) return out;
  for (const QJsonValue& segment : segments.toArray()) {
    const QJsonValue words = segment.toObject().value(QStringLiteral("words"));
    if (!words.isArray()) continue;
    for (const QJsonValue& entry : words.toArray()) {
      const QJsonObject w = entry.toObject();
      const QJsonValue text = w.value(QStringLiteral("word"));
      const QJsonValue start = w.value(QStringLiteral("start"));
      const QJsonValue end = w.value(QStringLiteral("end"));
      if (!text.isString() || !start.isDouble() || !end.isDouble()) continue;
      out.push_back({start.toDouble(), end.toDouble(), text.toString(), {}, {}});
    }
  }
  return out;
}

}  // namespace pellavo
