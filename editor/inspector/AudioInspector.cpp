// Sound: the level and fades of a mix, one clip's part of an audio lane with
// the whole lane's mute and gain, and a music item with its actions.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

// The plus flag keeps the sign on boosts: 3 reads "+3 dB", -60 reads "-60 dB".
QString decibels(double v) { return localized("%+.0f dB", v); }
QString seconds(double v) { return localized("%.2f sn", v); }

}  // namespace

// The mix comes in as a getter and changes go out as small functions, so one pair of controls
// serves both clips and music. Each control passes a function that sets its own field and leaves
// the rest of the mix as it was.
void InspectorSections::mixLevel(QVBoxLayout* column, std::function<EditorEdit::AudioMix()> mix,
                               std::function<void(const std::function<void(EditorEdit::AudioMix&)>&)> update) {
  StudioSlider* gain = sliderRow(
      localized("Kazanç"), [mix] { return mix().gain; }, decibels, -60, 12, 1,
      [update](double v) { update([v](EditorEdit::AudioMix& m) { m.gain = v; }); });
  gain->setOrigin(0.0);  // the fill runs from unchanged
  column->addWidget(gain);
  auto* mute = new SwitchRow(localized("Sessiz"));
  // The name is the localized label, so a lookup by object name has to use the text of the current
  // language.
  mute->setObjectName(mute->text());
  mute->setChecked(mix().muted);
  // clicked fires for user clicks but not for setChecked, so filling in the switch from the mix
  // does not write an edit back.
  connect(mute, &QAbstractButton::clicked, this,
          [update](bool on) { update([on](EditorEdit::AudioMix& m) { m.muted = on; }); });
  column->addWidget(mute);
}

void InspectorSections::mixFades(QVBoxLayout* column, std::function<EditorEdit::AudioMix()> mix, double length,
                               std::function<void(const std::function<void(EditorEdit::AudioMix&)>&)> update) {
  // The slider's top is the item's length, held between 0.1 and 10: a length of 4 gives 4, 25
  // gives 10, and 0.02 gives 0.1. The floor keeps the range from being empty for a very short
  // item.
  const double upper = std::max(std::min(length, 10.0), 0.1);
  column->addWidget(sliderRow(
      localized("Başta sönme"), [mix] { return mix().fadeIn; }, seconds, 0, upper, 0.05,
      [update](double v) { update([v](EditorEdit::AudioMix& m) { m.fadeIn = v; }); }));
  column->addWidget(sliderRow(
      localized("Sonda sönme"), [mix] { return mix().fadeOut; }, seconds, 0, upper, 0.05,
      [update](double v) { update([v](EditorEdit::AudioMix& m) { m.fadeOut = v; }); }));
}

void InspectorSections::audioSection(QVBoxLayout* column, const QUuid& clip, const QString& laneKey) {
  std::optional<EditorClip> row;
  for (const EditorClip& c : doc_.timeline().clips)
    if (c.id == clip) {
      row = c;
      break;
    }
  std::optional<EditorAudioLane> lane;
  for (const EditorAudioLane& l : doc_.audioLanes())
    if (l.id == laneKey) {
      lane = l;
      break;
    }
  // Both lookups must succeed before anything is added, so an unknown clip or lane leaves the
  // column untouched.
  if (!row || !lane) return;
  itemHeader(column, lane->title, localized("Ses · %@", doc_.sourceTitle(*row)));
  // Captures the ids, not the copies found above, so each call asks the document for the mix as it
  // is then.
  const auto mix = [this, clip, laneKey] { return doc_.clipAudioMix(clip, laneKey); };
  const auto update = [this, clip, laneKey](const std::function<void(EditorEdit::AudioMix&)>& change) {
    // Level, mute and both fades of this clip on this lane share one key; another clip or lane
    // gets its own. The inner function borrows its variables by reference, so it has to run before
    // coalesce returns.
    doc_.history().coalesce(QStringLiteral("mix-") + uuidText(clip) + QLatin1Char('-') + laneKey,
                            [&] { doc_.operations().updateClipLaneMix(clip, laneKey, change); });
  };
  foldSection(column, localized("Ses düzeyi"), [this, mix, update](QVBoxLayout* c) { mixLevel(c, mix, update); });
  // Taken once as a number, so the fade range stays as built even if the clip's length changes
  // later.
  const double length = row->de - row->ds;
  foldSection(column, localized("Sönme"), [this, mix, update, length](QVBoxLayout* c) { mixFades(c, mix, length, update); });
  // These controls go by the lane key alone, so a change here is not limited to the selected clip.
  foldSection(column, localized("Bütün iz"), [this, laneKey](QVBoxLayout* c) {
    const auto laneMix = [this, laneKey] { return doc_.edit().lanes.value(laneKey); };
    auto* mute = new SwitchRow(localized("İzi sessize al"));
    mute->setObjectName(mute->text());
    mute->setChecked(laneMix().muted);
    // The switch writes straight to the operations, while the gain slider below goes through
    // coalesce under its own "lane-" key.
    connect(mute, &QAbstractButton::clicked, this, [this, laneKey](bool on) {
      doc_.operations().updateLaneMix(laneKey, [on](EditorEdit::LaneMix& m) { m.muted = on; });
    });
    c->addWidget(mute);
    StudioSlider* gain = sliderRow(
        localized("İzin kazancı"), [laneMix] { return laneMix().gain; }, decibels, -60, 12, 1,
        [this, laneKey](double v) {
          doc_.history().coalesce(QStringLiteral("lane-") + laneKey, [&] {
            doc_.operations().updateLaneMix(laneKey, [v](EditorEdit::LaneMix& m) { m.gain = v; });
          });
        });
    gain->setOrigin(0.0);
    c->addWidget(gain);
  });
}

// Reads the playhead at the time of the call, so the button uses its position at the click, not
// when the section was built.
void InspectorSections::moveMusicToPlayhead(const QUuid& music) { doc_.operations().moveMusic(music, doc_.playhead()); }

void InspectorSections::musicSection(QVBoxLayout* column, const QUuid& id) {
  const auto item = doc_.musicItem(id);
  if (!item) return;
  itemHeader(column, item->title, localized("Müzik"));
  foldSection(column, localized("Zaman"), [this, id](QVBoxLayout* c) {
    c->addWidget(infoRow(localized("Başlangıç"), [this, id] {
      // Looked up again on each read; if the item is gone by then, the row shows time zero.
      const auto m = doc_.musicItem(id);
      return editorTimecode(m ? m->start : 0, 30);
    }));
    c->addWidget(infoRow(localized("Süre"), [this, id] {
      const auto m = doc_.musicItem(id);
      return editorTimecode(m ? m->length : 0, 30);
    }));
  });
  // A removed item yields a default mix, so controls that outlive it still have something to read.
  const auto mix = [this, id] {
    const auto m = doc_.musicItem(id);
    return m ? m->mix : EditorEdit::AudioMix{};
  };
  const auto update = [this, id](const std::function<void(EditorEdit::AudioMix&)>& change) {
    doc_.history().coalesce(QStringLiteral("music-") + uuidText(id),
                            [&] { doc_.operations().updateMusicMix(id, change); });
  };
  foldSection(column, localized("Ses düzeyi"), [this, mix, update](QVBoxLayout* c) { mixLevel(c, mix, update); });
  const double length = item->length;
  foldSection(column, localized("Sönme"), [this, mix, update, length](QVBoxLayout* c) { mixFades(c, mix, length, update); });
  auto* actions = new QVBoxLayout;
  actions->setContentsMargins(16, 16, 16, 16);
  actions->setSpacing(8);
  actions->addWidget(choiceButton(localized("Oynatma Çizgisine Taşı"), false, [this, id] { moveMusicToPlayhead(id); }));
  // Unlike the move above, copy and delete pass no id, so their target is decided by the
  // operations and not by the item this section was built for.
  actions->addWidget(choiceButton(localized("Kopyala"), false, [this] { doc_.operations().copySelection(); }));
  actions->addWidget(choiceButton(localized("Sil (Delete)"), true, [this] { doc_.operations().rippleDelete(); }));
  column->addLayout(actions);
}

}  // namespace pellavo
