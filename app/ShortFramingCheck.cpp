/*
 * Runs fixed face and object boxes through ShortMaker::framingPlan and reports for each case
 * whether the plan's kind is the expected one. framingCheckLines() builds the text without
 * printing, and shortFramingCheck() prints it when the flag is given.
 */
#include "app/ShortFramingCheck.h"

#include "editor/model/ShortInfo.h"
#include "speech/labs/SilenceLab.h"

#include <cmath>
#include <cstdio>

namespace pellavo {

namespace {

struct FramingCase {
  const char* label;
  std::optional<ShortInfo::FaceKey> face;
  ShortInfo::FaceKey object;  // the same box at every time stamp
  int objectCount;            // boxes at t = 0, 1, 2, …
  double duration;
  const char* expected;
};

// The first and third cases use the same boxes and differ in time: six boxes in 10 seconds expect
// a crop, two in 20 expect none.
const FramingCase kCases[] = {
    {"yüzün yanında küçük nesne", ShortInfo::FaceKey{0, 0.5, 0.35, 0.12, 0.22}, {0, 0.6, 0.6, 0.12, 0.15}, 6, 10, "crop"},
    {"yüzden uzakta, sağda nesne", ShortInfo::FaceKey{0, 0.3, 0.35, 0.12, 0.22}, {0, 0.82, 0.55, 0.15, 0.2}, 6, 10,
     "split"},
    {"nesne kısa bir an", ShortInfo::FaceKey{0, 0.5, 0.35, 0.12, 0.22}, {0, 0.6, 0.6, 0.12, 0.15}, 2, 20, "none"},
    {"yüz yok, nesne", std::nullopt, {0, 0.8, 0.5, 0.2, 0.3}, 6, 10, "crop"},
};

}  // namespace

QStringList framingCheckLines() {
  QStringList lines;
  for (const FramingCase& c : kCases) {
    std::vector<ShortInfo::FaceKey> objects;
    // Stamps run from 0 in whole seconds, so a count of 6 gives boxes at 0 to 5.
    for (int i = 0; i < c.objectCount; ++i) {
      ShortInfo::FaceKey k = c.object;
      k.t = i;
      objects.push_back(k);
    }
    const ShortMaker::Plan plan = ShortMaker::framingPlan(c.face, objects, c.duration, 16.0 / 9, 9.0 / 16);
    // A plan that is neither a crop nor a split keeps "none". The crop's x range is only printed,
    // not compared.
    QString kind = QStringLiteral("none"), detail;
    if (const auto* crop = std::get_if<NRect>(&plan)) {
      kind = QStringLiteral("crop");
      detail = QString::asprintf(" x %.2f–%.2f", crop->x, crop->x + crop->w);
    } else if (std::holds_alternative<ShortMaker::Split>(plan)) {
      kind = QStringLiteral("split");
    }
    lines << (kind == QLatin1String(c.expected) ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) +
                 QString::fromUtf8(c.label) + QStringLiteral(": ") + kind + detail;
  }
  return lines;
}

std::optional<int> shortFramingCheck(const CommandLine& line) {
  if (!line.has(QStringLiteral("--framingtest"))) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  for (const QString& l : framingCheckLines()) labPrint(l);
  // The marks in the lines carry the outcome; the exit code is 0 with either mark.
  return 0;
}

}  // namespace pellavo
