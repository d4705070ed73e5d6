#pragma once
// Kit packages in title order: the plain order of the characters (no locale
// rules, so "Zebra" comes before "apple"), stable for equal titles.

#include <QString>

#include <algorithm>
#include <iterator>

namespace pellavo {

template <class List, class TitleOf>
void sortPackagesByTitle(List& packages, TitleOf titleOf) {
  std::stable_sort(std::begin(packages), std::end(packages), [&](const auto& a, const auto& b) {
    return QString::compare(titleOf(a), titleOf(b), Qt::CaseSensitive) < 0;
  });
}

}  // namespace pellavo
