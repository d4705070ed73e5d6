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

// Without a face, where a window `width` wide (a fraction of the picture's
// width) shows most of what the picture holds without halving an element
// that would fit in it whole (a name tag, a camera): so that empty black and
// half a name tag lose to a shared window or a video. None without a picture,
// for a window as wide as the picture, or a picture with nothing lit.
std::optional<double> contentCenterX(const std::optional<QImage>& picture, double width);

}  // namespace pellavo::shorts
