/*
 * Passes a fixed set of small metrics to HeaderButton and adds nothing else.
 */
#include "studio/widgets/SmallPill.h"

#include <utility>

namespace pellavo {

SmallPill::SmallPill(QString title, QString symbol, bool prominent, QWidget* parent)
    : HeaderButton(Metrics{9, 22, 4, 8.5, 11}, std::move(title), std::move(symbol), prominent, parent) {}

}  // namespace pellavo
