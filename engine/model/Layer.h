#pragma once
// One element of a scene: what it shows, where, and how it is finished.

#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"
#include "engine/model/LayerKind.h"
#include "engine/model/LayerParts.h"
#include "engine/model/values/MatteSettings.h"

#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

namespace pellavo {

struct Layer {
  enum class Fit { fill, fit };
  enum class Backdrop { keep, blur, remove };

  QUuid id;
  QString name;
  LayerKind kind;
  NRect frame;
  bool visible = true;
  bool locked = false;
  double opacity = 1;
  double cornerRadius = 0;
  double borderWidth = 0;
  RGBA borderColor = kOpaqueWhite;
  bool shadow = false;
  Fit fit = Fit::fill;
  NRect crop = kWholeCanvas;
  std::optional<bool> circle;
  std::optional<QUuid> group;
  std::optional<Backdrop> backdrop;
  std::optional<MatteSettings> matte;
  std::optional<LookSettings> look;
  std::optional<LensSettings> lens;
  std::optional<LayerShader> shader;
  std::optional<double> rotation;  // degrees about the frame's centre, clockwise on screen
  std::optional<LayerMotion> motion;  // loop animation
  std::optional<LayerMotion> enter;   // played once as the scene comes on
  std::optional<VerticalPlacement> vertical;

  // Defined in the library, like LayerKind's: a layer's copies and
  // comparisons are compiled once, not in each file that holds a scene.
  Layer() noexcept;
  Layer(const Layer&);
  Layer(Layer&&) noexcept;
  Layer& operator=(const Layer&);
  Layer& operator=(Layer&&) noexcept;
  ~Layer();

  bool operator==(const Layer&) const;

  // Every other field at its value for a new layer.
  static Layer make(QUuid id, QString name, LayerKind kind, NRect frame);
  static Layer make(QString name, LayerKind kind, NRect frame) {
    return make(QUuid::createUuid(), std::move(name), std::move(kind), frame);
  }

  bool isCircle() const { return circle.value_or(false); }
  // The source identifier of a source layer, else none.
  std::optional<QString> sourceID() const;
  bool isScreenCapture() const;

  // `matte`, or the defaults for a layer without one.
  MatteSettings matteSettings() const;

  // Reshapes a screen-capture layer to the shape of its picture, keeping the
  // frame's centre and area. `pictureSize` is the size of the newest picture
  // the frame store holds for the layer's source (none when it holds none).
  // Returns whether the frame changed.
  bool fitScreenAspect(std::optional<QSize> pictureSize);
  // A circle layer's frame made square in pixels of the 1920 x 1080 canvas about its centre.
  void squareCircleFrame();

  // System symbol names for lists (outline) and the editor canvas (filled).
  QString symbolName() const;
  QString filledSymbolName() const;
};

template <>
struct EnumText<Layer::Fit> {
  static constexpr const char* typeName = "Fit";
  static constexpr std::array<const char*, 2> names = {"fill", "fit"};
};
template <>
struct EnumText<Layer::Backdrop> {
  static constexpr const char* typeName = "Backdrop";
  static constexpr std::array<const char*, 3> names = {"keep", "blur", "remove"};
};

// The rectangle that keeps a rotated layer inside a W x H canvas; never larger than `frame`.
NRect fitRotatedFrame(const NRect& frame, double degrees, double canvasWidth, double canvasHeight);

}  // namespace pellavo
