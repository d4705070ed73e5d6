#pragma once
// The direct children of a widget that are of one painted type. The window's
// small painted classes carry no meta-object, so findChildren cannot tell
// them apart.

#include <QList>
#include <QObject>

namespace pellavo {

template <class T>
QList<T*> childrenOfType(const QObject* parent) {
  QList<T*> found;
  for (QObject* child : parent->children())
    if (auto* typed = dynamic_cast<T*>(child)) found.append(typed);
  return found;
}

}  // namespace pellavo
