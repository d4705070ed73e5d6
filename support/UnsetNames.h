#pragma once
// A seam names the members nobody filled, so that the start-up wiring can be
// checked whole: a new member left empty shows up instead of doing nothing.

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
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

// For a seam that is an interface of virtual methods with quiet defaults:
// whether a class overrides the method the seam gives a default for, from
// `&Filled::method` and `&Seam::method`. A method a class declares takes that
// class into its member pointer's type; one it inherits keeps the seam's.
template <class FilledMethod, class SeamMethod>
constexpr bool overrides(FilledMethod, SeamMethod) {
  return !std::is_same_v<FilledMethod, SeamMethod>;
}

}  // namespace pellavo
