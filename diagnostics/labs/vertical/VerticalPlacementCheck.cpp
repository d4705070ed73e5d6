// The scene editor's tall-layout edit path run without a window: a layer
// moved by hand keeps its place, undoing every hand placement gives the
// automatic layout back, and moving a group places exactly its members.

#include "diagnostics/labs/vertical/VerticalLab.h"

#include "engine/vertical/VerticalOutput.h"
#include "engine/vertical/VerticalPlacement.h"
#include "support/Defaults.h"

#include <QStringList>

#include <algorithm>

namespace pellavo::VerticalLab {

namespace {

// Style, framing and time are fixed here and no framer takes part, so layouts derived before and
// after an edit can be compared exactly.
StudioScene derived(const StudioScene& scene) {
  return VerticalLayout::derive(scene, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
}

std::vector<NRect> frames(const StudioScene& scene) {
  std::vector<NRect> out;
  for (const Layer& layer : scene.layers) out.push_back(layer.frame);
  return out;
}

// The first match wins when names repeat. The pointer leads into the scene's own layer list and
// holds only until layers are added or removed.
Layer* firstNamed(StudioScene& scene, const QString& name) {
  for (Layer& layer : scene.layers)
    if (layer.name == name) return &layer;
  return nullptr;
}

// A layer may carry vertical settings without a frame; only one with a frame counts as placed by
// hand.
QStringList placedByHand(const StudioScene& scene) {
  QStringList names;
  for (const Layer& layer : scene.layers)
    if (layer.vertical && layer.vertical->frame) names << layer.name;
  return names;
}

QString list(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names) quoted << QLatin1Char('"') + name + QLatin1Char('"');
  return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// Each trial edits a derived tall scene, carries it into a copy of the wide scene with `apply`,
// and then looks at the hand placements there or derives again. `scene` itself stays unchanged, so
// the trials do not affect each other.
bool checkPlacement(const StudioScene& scene, Defaults& settings, const Say& say, const Sync& sync) {
  const Sync apply = sync ? sync : [&settings](const StudioScene& tall, StudioScene& wide) {
    // The style as the studio's vertical output reads it from the settings.
    syncVerticalPlacement(tall, wide, VerticalOutput(settings).currentStyle());
  };
  const QString clockName = QStringLiteral("saat");
  const StudioScene t0 = derived(scene);
  StudioScene moved = t0;
  Layer* clock = firstNamed(moved, clockName);
  if (!clock) {
    say(QStringLiteral("düzenleyici sınaması: saat yok"));
    return false;
  }
  const std::vector<NRect> before = frames(t0);
  // Fractions of the tall picture: 0.3 of 1080 is 324 pixels across, 0.05 of 1920 is 96 down. The
  // target is read back after the addition, because the later comparison is exact.
  clock->frame.x += 0.3;
  clock->frame.y += 0.05;
  const NRect target = clock->frame;

  StudioScene s1 = scene;
  apply(moved, s1);
  // Must come out as the clock alone: a sync that also pins layers nobody moved fails the check.
  const QStringList handPlaced = placedByHand(s1);
  StudioScene t1 = derived(s1);
  const Layer* placedClock = firstNamed(t1, clockName);
  const bool atPlace = placedClock && placedClock->frame == target;

  // Other layers may shift once the clock is pinned; they are only reported and do not decide the
  // result. The shorter length bounds the loop in case the two layouts differ in layer count.
  QStringList reflowed;
  for (size_t i = 0; i < std::min(t1.layers.size(), before.size()); ++i)
    if (t1.layers[i].name != clockName && !(t1.layers[i].frame == before[i])) reflowed << t1.layers[i].name;

  // Dropping the vertical settings of every layer must restore the automatic frames, equal in
  // number, order and value.
  StudioScene s2 = s1;
  for (Layer& layer : s2.layers) layer.vertical.reset();
  const bool backToAutomatic = frames(derived(s2)) == before;

  // Derived from the untouched scene, so the clock's move plays no part. Every layer that belongs
  // to a group moves by 0.2 of the height, 384 pixels.
  StudioScene t2 = derived(scene);
  for (Layer& layer : t2.layers)
    if (layer.group) layer.frame.y -= 0.2;
  StudioScene s3 = scene;
  apply(t2, s3);
  QStringList groupPlaced = placedByHand(s3);
  // Code-point order, whatever the locale: "ş" after every unaccented letter.
  std::sort(groupPlaced.begin(), groupPlaced.end(),
            [](const QString& a, const QString& b) { return a.toStdU32String() < b.toStdU32String(); });

  // The expected names are written out here, so renaming the clock or the grouped layers in the
  // scene passed in makes the check fail.
  const bool passed = handPlaced == QStringList{clockName} && atPlace && backToAutomatic &&
                      groupPlaced == QStringList{QStringLiteral("ad"), QStringLiteral("unvan"), QStringLiteral("şerit")};
  say(QStringLiteral("düzenleyici sınaması: ") + (passed ? QStringLiteral("GEÇTİ") : QStringLiteral("KALDI")) +
      QStringLiteral(" · elle yerleşen ") + list(handPlaced) + QStringLiteral(" · yeri ") +
      (atPlace ? QStringLiteral("istenen yerde") : QStringLiteral("FARKLI")) +
      QStringLiteral(" · yeniden akan diğer öğeler ") + list(reflowed) + QStringLiteral(" · otomatiğe dönüş ") +
      (backToAutomatic ? QStringLiteral("tamam") : QStringLiteral("FARKLI")) + QStringLiteral(" · grup ") +
      list(groupPlaced));
  return passed;
}

}  // namespace pellavo::VerticalLab
