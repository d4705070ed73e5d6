#pragma once
// The go-live window as the studio shows it: the shared engine, chat, plans
// and catalogue, the moderation views, and the neighbours in the program.

#include <QHash>
#include <QString>

class QWidget;

namespace pellavo {

class LiveCenterView;
class Switcher;

// `ownHeader`: the view draws its own title row (a page that has a header of
// its own puts headerTrailing() there instead).
LiveCenterView* makeLiveCenterView(Switcher* sw, const QHash<QString, QString>& directives, bool ownHeader,
                                   QWidget* parent);

}  // namespace pellavo
