#pragma once
// The tools over the user's installed interactions: their settings as the
// agent reads them, and new values checked, stored where the studio keeps
// them (a running studio is told over the session bus) and tried once
// offline.

#include "kits/interactions/InteractionItem.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo {

class ItemSettings;

namespace interaction {
class InteractionLibrary;
}

// One block per interaction: heading, note, "Settings:" and a line per setting
// with its current value (from `stored`, the item's saved values).
QString describeInteraction(const interaction::InteractionItem& item, const QJsonObject& stored);
QJsonObject listInteractions(const interaction::InteractionLibrary& library, const ItemSettings& settings);
QJsonObject setInteractionSettings(const QJsonObject& arguments, const interaction::InteractionLibrary& library,
                                   ItemSettings& settings);

// A number in its shortest exact form, always with a fraction ("5.0", "0.25").
QString plainNumber(double value);
// Case and diacritics folded, as interaction titles and choice labels are matched.
QString foldedText(const QString& text);

}  // namespace pellavo
