/*
 * Loads the shut titles once, then keeps the set in memory and writes all of it back on each
 * toggle. Both ways of changing what is open end in `changed`, after the state is updated.
 */
#include "editor/inspector/InspectorFolds.h"

#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>

#include <algorithm>

namespace pellavo {
namespace {
}

InspectorFolds::InspectorFolds(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
  const auto array = findSetting(defaults_, keys::editorInspectorClosed);
  if (!array) return;
  // Filled aside, so a bad entry halfway leaves `closed_` empty, not half read.
  QSet<QString> read;
  for (const QJsonValue& v : *array) {
    if (!v.isString()) return;  // a value of another shape shuts nothing
    read.insert(v.toString());
  }
  closed_ = std::move(read);
}

void InspectorFolds::toggle(const QString& title) {
  if (!closed_.remove(title)) closed_.insert(title);
  QStringList titles(closed_.begin(), closed_.end());
  // QSet has no fixed order; sorting stores equal sets as equal arrays.
  std::sort(titles.begin(), titles.end());
  (void)writeSetting(defaults_, keys::editorInspectorClosed, QJsonArray::fromStringList(titles));  // a failed write is logged by the store
  emit changed();
}

void InspectorFolds::setForceOpen(bool on) {
  if (forceOpen_ == on) return;
  forceOpen_ = on;
  emit changed();
}

}  // namespace pellavo
