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
// introduced itself, recorded in the draft.
QJsonObject createDraft(const QJsonObject& arguments, const std::optional<QString>& client);
QJsonObject listDrafts();
QJsonObject getDraft(const QJsonObject& arguments);

// One line of the draft list: id, title, items and the time of the last change.
QString draftLine(const KitManifest& manifest);
// The names that do not begin with ".".
QStringList visibleNames(const QStringList& names);
// A manifest item path the draft may be read at: a standard kit folder and
// one plain file name, so no manifest can point outside its draft.
bool isDraftItemPath(const QString& path);

}  // namespace pellavo
