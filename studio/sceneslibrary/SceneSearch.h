#pragma once
// What the scenes library shows for a search: the matching scenes, the note of
// a card found through one of its layers, and the subtitle under the title.

#include "engine/model/StudioScene.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// Whether `text` contains `query`, ignoring case and diacritics, compared in
// the app locale (so "cerceve" finds "Çerçeve" and İ/ı follow tr_TR there).
// An empty query is contained in everything.
bool searchContains(const QString& text, const QString& query);

// The query without leading and trailing white space; a search is active while
// it is not empty.
QString trimmedQuery(const QString& query);

// The scenes whose name, or the name of one of their layers, contains the
// trimmed query, in list order; all of them for an empty query.
std::vector<StudioScene> filteredScenes(const std::vector<StudioScene>& scenes, const QString& query);

// "İçinde: <layer>" for a scene found only through a layer; none otherwise.
std::optional<QString> matchNote(const StudioScene& scene, const QString& query);

// The key the stage uses for a scene in its hidden set.
QString stageKey(const QUuid& id);
bool isStageHidden(const QSet<QString>& hidden, const QUuid& id);

// The line under the title "Sahneler".
QString librarySubtitle(const std::vector<StudioScene>& scenes, const QSet<QString>& hidden, const QString& query);

// The card's subtitle: the note when there is one, else "Boş" or "N öğe".
QString cardSubtitle(const StudioScene& scene, const std::optional<QString>& note);

}  // namespace pellavo
