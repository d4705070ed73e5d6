#pragma once
// The 9:16 layout of a 16:9 scene: the main content (a screen share or a
// large picture) on top, the largest cameras below it or filling the frame,
// each camera cropped by a crop provider; every other layer (titles, clocks,
// logos, tickers, chat and captions) laid out as an overlay around them, kept
// off the faces of the placed cameras. A pure function of its inputs.

#include "engine/model/StudioScene.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class FrameStore;

class VerticalLayout {
 public:
  enum class Style { automatic, camera };
  // The unit rectangle of a source's picture that fills a rectangle of the
  // given aspect (width / height) at a time.
  using CropProvider = std::function<NRect(const QString& source, double aspect, double time)>;

  // A face box in unit fractions of a source's picture, origin top left: x
  // and y its centre, w and h its size.
  struct Face {
    double x = 0, y = 0, w = 0, h = 0;
  };
  // What the layout may know of the live pictures: a source's picture aspect
  // (width / height) and the stable face box of a camera. Either may be
  // absent; without them the layout falls back to the layers' own shapes and
  // keeps overlays off no face.
  struct PictureFacts {
    std::function<std::optional<double>(const QString& source)> aspect;
    std::function<std::optional<Face>(const QString& source)> face;
  };

  // Pixels of the 1080 x 1920 frame.
  struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
  };
  // The part of the tall frame around a placed camera's face that overlays
  // keep clear of.
  struct FaceZone {
    Box rect;
    Box bounds;          // the camera's rectangle within the safe area
    double faceY = 0;    // the face centre's height in the 16:9 frame, pixels
  };

  static StudioScene derive(const StudioScene& scene, Style style, const CropProvider& crop, double time,
                            const PictureFacts& facts = {});

  // The same layout where other facts of the pictures are at hand:
  // - a kit's portrait check has no pictures: the layers' own shapes size the
  //   content and no overlay is kept off a face;
  // - a kit preview shows placeholder cameras (sources beginning "kit-c")
  //   whose faces sit where the placeholder videos put them; picture aspects
  //   come from `store` (none: the layers' own shapes);
  // - the video editor knows the recording's source aspects and its recorded
  //   faces, looked up at `faceTime`.
  static StudioScene deriveForCheck(const StudioScene& scene, Style style, const CropProvider& crop, double time);
  static StudioScene deriveForPreview(const StudioScene& scene, Style style, const CropProvider& crop, double time,
                                      const FrameStore* store);
  static StudioScene deriveForEditor(const StudioScene& scene, Style style, const CropProvider& crop, double time,
                                     const std::function<std::optional<double>(const QString& source)>& sourceAspect,
                                     const std::function<std::optional<Face>(const QString& source, double t)>& face,
                                     double faceTime);
  // Where the placeholder camera videos of kit previews show the face.
  static constexpr Face kPlaceholderFace{0.5, 0.43, 0.13, 0.2};
  static NRect wholePicture(const QString&, double, double) { return {0, 0, 1, 1}; }

  static bool isShown(const Layer& layer, const StudioScene& scene);
  static bool isCamera(const Layer& layer);
  static bool isContent(const Layer& layer);
  static double visibleShare(const Layer& layer);
  // The content sizes of a layer (text, speeds, spacing) multiplied by k.
  static Layer scaleContent(Layer layer, double k);
  // The zone around a face `face` of a camera placed at `placed`, whose 16:9
  // frame is `cameraFrame` and whose picture has the aspect `pictureAspect`;
  // none when the zone misses the placement.
  static std::optional<FaceZone> faceZone(const Box& placed, const Face& face, double pictureAspect,
                                          const NRect& cameraFrame);
};

// The least automatic framer: the centred part of a picture of aspect
// `pictureAspect` that fills the aspect asked for.
NRect centredCrop(double pictureAspect, double aspect);

}  // namespace pellavo
