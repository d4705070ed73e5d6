#pragma once
// The shape of a kind's previews for the preview sheets and the store media
// writer. The pictures are drawn above this library (kits/previews, the chat
// and page areas), which fill each kind's into the kit previews (KitPreviews)
// they are handed at start-up.

#include "kits/library/KitManifest.h"
#include "platform/picture/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

// A picture with its caption: what preview renderers make and sheets lay out.
struct CaptionedPicture {
  QString caption;
  Picture picture;
};

// A frame of a clip at a time in seconds; none ends the clip.
using ClipFrame = std::function<std::optional<QImage>(double time)>;

// The preview functions of one kind of item; an empty one is a preview the kind does not make.
struct KitPreviewKind {
  std::function<std::vector<CaptionedPicture>(const KitManifest::Item&, const QString& folder)> sheet;
  std::function<std::optional<QByteArray>(const KitManifest::Item&, const QString& folder)> picture;
  // The sheet as the kind lays it out itself; unset, the sheet's first nine
  // pictures on a contact sheet.
  std::function<std::optional<QByteArray>(const KitManifest::Item&, const QString& folder)> sheetPicture;
  // The frames an item adds to its package's promotional video (package id,
  // whether other items share the video, size and rate).
  std::function<std::vector<ClipFrame>(const KitManifest::Item&, const QString& folder, const QString& packageID,
                                       bool shared, int width, int height, int fps)>
      promo;
  // The frames of an item's own small video at that size.
  std::function<std::vector<QImage>(const KitManifest::Item&, const QString& folder, const QString& packageID,
                                    int width, int height)>
      frames;
  // Milliseconds a frame the item adds to the stream's drawing, where a kind measures it.
  std::function<std::optional<double>(const KitManifest::Item&, const QString& folder)> cost;
};

}  // namespace pellavo
