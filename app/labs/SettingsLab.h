#pragma once
// The settings lab: the item settings card, the moments page (also with a
// row being dragged) and the live page written as PNGs in both appearances,
// or, with PELLAVO_SETTINGSLAB_LIVE, the settings layout in windows on screen,
// its sidebar's focus probed and each window captured.

#include "app/labs/UpdateLab.h"
#include "app/settings/SettingsPane.h"
#include "kits/library/KitSetting.h"

#include <QString>

#include <vector>

class QWidget;

namespace pellavo {
class ItemSettings;
class MomentLibrary;
}

namespace pellavo::UpdateLab {

// Writes the pictures of the studio's `models` into `folder` (or runs the live windows); 0.
int settingsLab(const QString& folder, const LabModels& models);

// The sample kit item's settings, read as a kit document's are.
std::vector<KitSetting> settingsLabSample();
// A pane's title over its note, as the settings window names the pane.
QWidget* pageHeader(SettingsPane pane);
// The caption over the item settings card of the item "lab", with its values in `store`.
QWidget* itemCardPage(ItemSettings& store, const std::vector<KitSetting>& settings);
// Hides the library's second moment (saved, listener called) so that the
// table shows both kinds of row; a library of fewer moments stays as it is.
void hideSecondMoment(MomentLibrary& library);

}  // namespace pellavo::UpdateLab
