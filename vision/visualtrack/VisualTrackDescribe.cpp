// The visual side of the shorts finder's prompt: one bracketed line of tokens
// per transcript span. Tokens carry over from span to span so that the model
// reads a change once, not the same layout or the same text on every line.
#include "vision/visualtrack/VisualTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace pellavo {

namespace {

using Layout = VisualTrack::Layout;

bool screenOrEmpty(Layout l) { return l == Layout::screen || l == Layout::empty; }

// Screen pictures always change a little (a cursor, a scrolled line); only the
// track's own top tenth counts as motion, and never on a short track whose
// tenth would be a handful of frames.
double motionThreshold(const VisualTrack& track) {
  std::vector<double> changes;
  for (const VisualTrack::Frame& f : track.frames)
    if (f.change && screenOrEmpty(f.layout())) changes.push_back(*f.change);
  if (changes.size() < 60) return std::numeric_limits<double>::infinity();
  std::sort(changes.begin(), changes.end());
  const auto at = static_cast<size_t>(std::floor(static_cast<double>(changes.size() - 1) * 0.9));
  return std::max(changes[at], 0.25);
}

QString quoted(const QString& line) {
  QString shown = line;
  // Counted in characters, so a letter outside the basic plane is never split.
  const std::u32string points = line.toStdU32String();
  if (points.size() > 50) shown = QString::fromStdU32String(points.substr(0, 49)) + QStringLiteral("…");
  shown.replace(QLatin1Char('"'), QLatin1Char('\''));
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

}  // namespace

QStringList VisualTrack::describe(const VisualTrack& track, const std::vector<Span>& spans) {
  QStringList out;
  if (track.frames.empty()) {
    for (size_t i = 0; i < spans.size(); ++i) out.append(QString());
    return out;
  }
  const double threshold = motionThreshold(track);
  double lastMotion = -std::numeric_limits<double>::infinity();
  std::optional<Layout> previous;
  size_t cursor = 0;
  QStringList said;

  for (const Span& span : spans) {
    const std::vector<Frame> near = track.framesNear(span.start, span.end);
    QStringList tokens;

    double sum = 0;
    int counted = 0;
    for (const Frame& f : near)
      if (f.change && screenOrEmpty(f.layout())) {
        sum += *f.change;
        ++counted;
      }
    if (counted > 0 && sum / counted >= threshold && span.start - lastMotion >= 10) {
      tokens.append(QStringLiteral("ekranda hareket"));
      lastMotion = span.start;
    }

    if (!near.empty()) {
      // Indexed in the order ties are broken: screen, camera, group, empty.
      std::array<int, 4> counts{};
      for (const Frame& f : near) ++counts[static_cast<size_t>(f.layout())];
      const int most = *std::max_element(counts.begin(), counts.end());
      Layout chosen = Layout::empty;
      if (previous && counts[static_cast<size_t>(*previous)] == most) {
        chosen = *previous;
      } else {
        for (size_t i = 0; i < counts.size(); ++i)
          if (counts[i] == most) {
            chosen = static_cast<Layout>(i);
            break;
          }
      }
      if (chosen != Layout::empty && chosen != previous) {
        previous = chosen;
        if (chosen == Layout::screen) {
          const bool face = std::any_of(near.begin(), near.end(), [](const Frame& f) { return !f.faces.empty(); });
          tokens.append(face ? QStringLiteral("ekran · yüz köşede") : QStringLiteral("ekran"));
        } else if (chosen == Layout::camera) {
          tokens.append(QStringLiteral("kamera: yüz"));
        } else {
          size_t people = 0;
          for (const Frame& f : near) people = std::max(people, f.faces.size());
          tokens.append(QStringLiteral("kamera: %1 kişi").arg(people));
        }
      }
    }

    if (std::count_if(near.begin(), near.end(), [](const Frame& f) { return f.heldObject().has_value(); }) >= 2)
      tokens.append(QStringLiteral("nesne gösteriyor"));

    if (std::any_of(track.cuts.begin(), track.cuts.end(),
                    [&](double c) { return span.start + 0.3 < c && c <= span.end; }))
      tokens.append(QStringLiteral("sahne değişti"));

    while (cursor < track.texts.size() && track.texts[cursor].t < span.start - 1) ++cursor;
    if (cursor < track.texts.size() && track.texts[cursor].t <= span.end + 1) {
      const Reading& reading = track.texts[cursor];
      QStringList fresh;
      for (const QString& line : reading.lines)
        if (!said.contains(line)) fresh.append(line);
      if (!fresh.isEmpty()) {
        QStringList shown;
        for (qsizetype i = 0; i < fresh.size() && i < 2; ++i) shown.append(quoted(fresh[i]));
        tokens.append(QStringLiteral("yazı: ") + shown.join(QLatin1Char(' ')));
      }
      said = reading.lines;
    }

    out.append(tokens.isEmpty() ? QString() : QStringLiteral("⟦") + tokens.join(QStringLiteral(" · ")) +
                                                  QStringLiteral("⟧"));
  }
  return out;
}

}  // namespace pellavo
