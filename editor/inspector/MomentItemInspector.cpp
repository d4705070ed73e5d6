// A moment on the timeline: its timing, how long a held moment added in the
// editor is held, the sound and kit settings of its effect (kept with the
// effect, not in the edit), and the move to the playhead.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/EditorUtilities.h"
#include "kits/moments/Moment.h"
#include "editor/inspector/InspectorSections.h"
#include "kits/library/ItemSettings.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace pellavo {
void InspectorSections::setMomentLength(const QString& key, double length) {
  doc_.history().coalesce(QStringLiteral("mo-len-") + key, [&] { doc_.operations().setMomentLength(key, length); });
}

void InspectorSections::setMomentSound(bool on, const QString& momentID) {
  ItemSettings* settings = doc_.libraries().itemSettings;
  if (!settings) return;
  // Kept with the effect wherever it is used: no undo step, not in the project.
  settings->change(momentID, QString::fromLatin1(ItemSettings::kSoundKey),
                   on ? std::nullopt : std::optional<QJsonValue>(false));
  doc_.bumpRevision();
}

void InspectorSections::moveMomentToPlayhead(const QString& key) { doc_.operations().moveMoment(key, doc_.playhead()); }

void InspectorSections::momentInspector(QVBoxLayout* column, const QString& key) {
  std::optional<EditorMomentClip> row;
  for (const EditorMomentClip& m : doc_.timeline().momentClips)
    if (m.key == key) {
      row = m;
      break;
    }
  if (!row) return;
  itemHeader(column, row->title, row->hold ? localized("An · basılı tutulan") : localized("An"));
  const EditorMomentClip r = *row;
  foldSection(column, localized("Zaman"), [this, r](QVBoxLayout* c) {
    c->addWidget(infoRow(localized("Başlangıç"), [r] { return editorTimecode(r.start, 30); }));
    c->addWidget(infoRow(localized("Süre"), [r] { return editorTimecode(r.length, 30); }));
  });
  if (row->hold && doc_.momentItem(key)) {
    foldSection(column, localized("Süre"), [this, key](QVBoxLayout* c) {
      c->addWidget(sliderRow(
          localized("Süre"),
          [this, key] {
            const auto item = doc_.momentItem(key);
            return item ? item->length.value_or(3.0) : 3.0;
          },
          [](double v) { return localized("%.1f sn", v); }, 0.5, 60, 0.5,
          [this, key](double v) { setMomentLength(key, v); }));
    });
  }
  const EditorLibraries& libraries = doc_.libraries();
  const std::optional<Moment> moment = libraries.momentKit ? libraries.momentKit(row->momentID) : std::nullopt;
  // Kit settings need the studio's settings card, the sound switch its item settings; a run with
  // only one shows that one.
  ItemSettings* settings = libraries.itemSettings;
  const bool sounding = moment && settings && (moment->clip || !moment->layers.empty());
  if (sounding || (moment && !moment->settings.empty() && kitSettingsCard_)) {
    const Moment m = *moment;
    foldSection(column, localized("Ayarlar"), [this, m, sounding, settings](QVBoxLayout* c) {
      if (sounding) {
        auto* sound = new SwitchRow(localized("Ses"));
        sound->setObjectName(sound->text());
        sound->setFont(gfx::uiFont(12));
        sound->setChecked(settings->soundOn(m.id));
        const QString id = m.id;
        connect(sound, &QAbstractButton::clicked, this, [this, id](bool on) { setMomentSound(on, id); });
        c->addWidget(sound);
      }
      if (!m.settings.empty() && kitSettingsCard_)
        if (QWidget* card = kitSettingsCard_(m.id, m.settings, [this] { doc_.bumpRevision(); })) c->addWidget(card);
    });
  }
  foldSection(column, localized("Taşı"), [this, key](QVBoxLayout* c) {
    c->addWidget(choiceButton(localized("Oynatma Çizgisine Taşı"), false, [this, key] { moveMomentToPlayhead(key); }));
  });
}

}  // namespace pellavo
