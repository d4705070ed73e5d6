#pragma once
// The deck lab: the phone pairing sheet in each of its states and both
// appearances, written to PNG files without a phone and without the studio's
// own phone server; or, with PELLAVO_DECKLAB_LIVE set, one window that plays a
// scripted pairing while its frames are written as a timed series.

#include <QColor>
#include <QString>

namespace pellavo {

class DeckConnect;

// The live lab's placement from PELLAVO_DECKLAB_LIVE: the settings card only for exactly "settings".
bool deckLabLiveInSettings(const QString& value);

namespace UpdateLab {

// The snapshot lab; returns how many pictures it wrote.
int deckLab(const QString& folder);
// The live run when PELLAVO_DECKLAB_LIVE is set, else the snapshots; the status to exit with.
int deckLabRun(const QString& folder);

// One pop-over or settings-card picture of `sheet` (taken over) on `ground`.
bool deckPopoverPNG(const QString& name, DeckConnect* sheet, bool dark, const QColor& ground, const QString& folder);
bool deckSettingsPNG(const QString& name, DeckConnect* sheet, bool dark, const QColor& ground, const QString& folder);

}  // namespace UpdateLab
}  // namespace pellavo
