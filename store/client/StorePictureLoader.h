#pragma once
// How the store's picture views get their pictures.

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

// address, sheet crop (the top frame of a moment sheet's right quarter),
// square crop, longest side in pixels → the picture, or none.
using StorePictureLoader = std::function<QCoro::Task<std::optional<QImage>>(std::optional<QString> address, bool sheet,
                                                                            bool square, int side)>;

}  // namespace pellavo
