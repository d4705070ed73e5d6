// A cut's transition: its name and the clips it joins, its duration, and its removal.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

QString InspectorSections::transitionName(const std::optional<EditorEdit::Transition>& transition) const {
  // No transition at all has a name of its own. One without an id, one whose id the library does
  // not know and one met while no lookup is set share the general name at the end.
  if (!transition) return localized("Geçiş yok");
  if (transition->id) {
    const auto& lookup = doc_.libraries().transition;
    if (lookup)
      if (const auto facts = lookup(*transition->id)) return facts->title;
  }
  return localized("Yumuşak geçiş");
}

// Writes a whole new transition, so the id is read first and carried over; without that, a change
// of duration would also drop the chosen kind. The key holds the clip's id, so a drag on one cut
// does not join with another cut's.
void InspectorSections::setTransitionDuration(const QUuid& clip, double duration) {
  const auto current = doc_.clipTransition(clip);
  EditorEdit::Transition t;
  t.id = current ? current->id : std::nullopt;
  t.duration = duration;
  doc_.history().coalesce(QStringLiteral("tr-") + clip.toString(QUuid::WithoutBraces).toUpper(),
                          [&] { doc_.operations().setTransition(clip, t); });
}

void InspectorSections::transitionInspector(QVBoxLayout* column, const QUuid& clip) {
  const auto transition = doc_.clipTransition(clip);
  const std::vector<EditorClip>& clips = doc_.timeline().clips;
  // The transition is stored with the clip after the cut, so d is the right-hand clip and d - 1
  // the left. A clip that is not found counts as index 0, which has no left neighbour: that name
  // stays empty and longest keeps its 3 s.
  const size_t d = doc_.editClipIndex(clip).value_or(0);
  const QString left = d >= 1 && d - 1 < clips.size() ? doc_.sourceTitle(clips[d - 1]) : QString();
  const QString right = d < clips.size() ? doc_.sourceTitle(clips[d]) : QString();
  double longest = 3;
  // The shorter neighbour sets the limit: clips of 5 s and 2.5 s allow 2.5 s.
  if (d > 0 && d < clips.size())
    longest = std::min(clips[d - 1].de - clips[d - 1].ds, clips[d].de - clips[d].ds);
  itemHeader(column, transitionName(transition), localized("Geçiş · %@ → %@", left, right));
  if (transition) {
    // Held between 0.2 and 4 s: neighbours of 6 s still give 4, and a clip of 0.1 s gives 0.2, so
    // the range never closes on the slider's lowest value of 0.1.
    const double upper = std::max(std::min(longest, 4.0), 0.2);
    foldSection(column, localized("Süre"), [this, clip, upper](QVBoxLayout* c) {
      c->addWidget(sliderRow(
          localized("Süre"),
          [this, clip] {
            const auto t = doc_.clipTransition(clip);
            return t ? t->duration : 0.0;
          },
          [](double v) { return localized("%.2f sn", v); }, 0.1, upper, 0.05,
          [this, clip](double v) { setTransitionDuration(clip, v); }));
    });
  }
  foldSection(column, localized("Değiştir"), [this](QVBoxLayout* c) {
    c->addWidget(note(localized("Kütüphanedeki bir geçişe bas: bu kesmeye uygulanır."), 11.5));
  });
  if (transition) {
    // The button calls rippleDelete without naming a clip, so what is removed is decided by the
    // document's state and not by the clip passed to this method.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(16, 16, 16, 16);
    box->addWidget(
        choiceButton(localized("Geçişi Kaldır (Delete)"), true, [this] { doc_.operations().rippleDelete(); }));
    column->addLayout(box);
  }
}

}  // namespace pellavo
