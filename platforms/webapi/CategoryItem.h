#pragma once
// One category a platform offers for a stream: its identifier and the label shown.

#include <QString>

namespace pellavo {

struct CategoryItem {
  QString id;
  QString name;
  bool operator==(const CategoryItem&) const = default;
};

}  // namespace pellavo
