#pragma once
// A seam names the members nobody filled, so that the start-up wiring can be
// checked whole: a new member left empty shows up instead of doing nothing.

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <utility>

namespace pellavo {

// The names of the members whose flag says they are filled, left out.
inline QStringList unsetNames(std::initializer_list<std::pair<const char*, bool>> members) {
  QStringList names;
  for (const auto& [name, filled] : members)
    if (!filled) names.append(QString::fromLatin1(name));
  return names;
}

// A service is filled when it is something other than its null form, the base class itself.
template <typename Base>
bool filledService(const std::shared_ptr<Base>& service) {
  return service && typeid(*service) != typeid(Base);
}

// A call is filled when it is set and is not its named null form.
template <typename R, typename... A>
bool filledCall(const std::function<R(A...)>& call, R (*nullForm)(A...)) {
  const auto* target = call.template target<R (*)(A...)>();
  return call && !(target && *target == nullForm);
}

}  // namespace pellavo
