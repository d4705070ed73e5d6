#pragma once
// The main face of one still picture (a thumbnail, a poster frame): the widest
// one the face detector finds, in fractions of the picture with y from the top.

#include "editor/model/ShortInfo.h"

#include <QImage>

#include <optional>

namespace pellavo::shorts {

// t = 0; none without a picture or a face. Of equally wide faces the first wins.
std::optional<ShortInfo::FaceKey> faceBox(const std::optional<QImage>& picture);
std::optional<double> faceCenterX(const std::optional<QImage>& picture);

}  // namespace pellavo::shorts
