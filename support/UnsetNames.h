#pragma once
// A seam names the members nobody filled, so that the start-up wiring can be
// checked whole: a new member left empty shows up instead of doing nothing.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace pellavo {

// The names of the members whose flag says they are filled, left out.
inline QStringList unsetNames(std::initializer_list<std::pair<const char*, bool>> members) {
  QStringList names;
  for (const auto& [name, filled] : members)
    if (!filled) names.append(QString::fromLatin1(name));
  return names;
}

}  // namespace pellavo
