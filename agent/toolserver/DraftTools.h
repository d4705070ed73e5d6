#pragma once
// The tools by which the agent finds its earlier work: the list of drafts
// and one draft in full.

#include "kits/library/KitManifest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

// Checks title, summary and tags in that order; `client` is the agent as it
// introduced itself, recorded in the draft. `kinds`: the draft's folders.
QJsonObject createDraft(const QJsonObject& arguments, const std::optional<QString>& client, const KitKinds& kinds);
QJsonObject listDrafts();
// The draft's manifest, assets and the documents at item paths of `kinds`.
QJsonObject getDraft(const QJsonObject& arguments, const KitKinds& kinds);

// One line of the draft list: id, title, items and the time of the last change.
QString draftLine(const KitManifest& manifest);
// The names that do not begin with ".".
QStringList visibleNames(const QStringList& names);
// A manifest item path the draft may be read at: a package folder of `kinds`
// and one plain file name, so no manifest can point outside its draft.
bool isDraftItemPath(const QString& path, const KitKinds& kinds);

}  // namespace pellavo
