#pragma once
// The preview of a candidate short as it will look: the preview model's
// newest picture drawn whole, as a vertical window cut from a wide source, or
// as two boxes showing two rectangles of the same picture one above the
// other, with the caption picture stretched over everything. One painted
// widget over the model's one player; it holds no playback of its own.

#include "platform/picture/PixelBuffer.h"
#include "shorts/preview/ShortPreviewModel.h"

#include <QPointer>
#include <QWidget>

namespace pellavo {

class ShortPreviewPlayer final : public QWidget {
  Q_OBJECT
 public:
  ShortPreviewPlayer(ShortPreviewModel* model, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {270, 480}; }
  ShortPreviewModel* model() const { return model_; }

  // Where the picture goes in a view of `size`, for the modes without a split:
  // the vertical window (`crop` set, a height above 0) or the whole picture fitted.
  static QRectF pictureRect(QSizeF view, QSizeF picture, const std::optional<ShortPreviewModel::Crop>& crop);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<ShortPreviewModel> model_;
};

}  // namespace pellavo
