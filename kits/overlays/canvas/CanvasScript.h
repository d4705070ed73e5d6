#pragma once
// The host of one 2D kit script (an alert look, a chat look or a page
// script): its own JavaScript machine, run once under a time limit, the
// drawing interface (the prelude's Rect, rect, K and c over the natives of
// `__n`), the fonts and pictures the script names, and its first error.
//
// Every use holds `lock` (recursive): owners draw and call from their own
// threads, one at a time. Natives never raise script errors; wrong values
// draw nothing, take a default or draw in magenta.

#include "kits/overlays/pagekit/PageKit.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureTexts.h"
#include "platform/script/ScriptVM.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class CanvasDrawing;

// A value handed to a script function: a plain value (number, text, flag,
// map, list) or a script value of the same context.
using ScriptArg = std::variant<QVariant, JSValueRef>;
// The finished picture of a drawing: a plain image, or a picture of the
// compositing pipeline when the caller asks for that form.
using CanvasImage = std::variant<QImage, Picture>;

class CanvasScript {
 public:
  struct Setup {
    QString source;
    QString key;
    QHash<QString, QString> images;  // package picture name → file path
    QHash<QString, QString> fonts;   // package font name → file path
    double timeLimit = 0.25;         // seconds per entry into the script
    QString extraPrelude;
    QString logTag;
  };

  // None when the engine cannot be set up (no machine, no time limit). A
  // script whose source failed is still given: read `lastError`.
  static std::shared_ptr<CanvasScript> create(const Setup& setup);
  virtual ~CanvasScript();
  CanvasScript(const CanvasScript&) = delete;
  CanvasScript& operator=(const CanvasScript&) = delete;

  virtual bool hasFunction(const QString& name);
  virtual std::optional<QString> takeError();
  virtual PageKit::Style textStyle(JSValueRef st);
  virtual void setNativeValue(const char* name, JSValueRef value);
  virtual void installDrawingAPI();
  virtual std::optional<PageIcon> readIcon(JSValueRef ic);
  virtual std::optional<QImage> loadImage(const QString& reference, double side);
  // The caller holds `lock`. Null when `name` is no function or the call failed.
  virtual JSValueRef callIfDefined(const QString& name, const std::vector<ScriptArg>& arguments);
  virtual std::optional<QString> fontName(const QString& name);

  // Drawing into pictures. The caller holds `lock`. Each gives nothing for a
  // rectangle below one unit or above 8192 × 16384 pixels at the scale.
  using Routine = std::function<void(CanvasScript& script, double scale)>;
  std::optional<CanvasImage> render(const std::optional<QString>& drawingKey, bool asPicture, const QRectF& rect,
                                    double scale, const Routine& routine);
  std::optional<CanvasImage> renderFrame(const std::optional<QString>& drawingKey, bool asPicture, const QRectF& rect,
                                         double scale, double W, double H, const QVariantMap& settings, double t);
  std::optional<CanvasImage> renderEffects(const std::optional<QString>& drawingKey, bool asPicture,
                                           const QRectF& rect, double scale, double W, double H,
                                           const QVariantMap& settings, double t, const QVariantList& list);

  JSGlobalContextRef context() const { return vm_ ? vm_->context() : nullptr; }
  script::ScriptVM* vm() const { return vm_.get(); }
  // A plain value as a script value of this context.
  JSValueRef toScriptValue(const QVariant& value);

  // Fields the owners and the natives use.
  const QString key;
  const QString source;
  std::recursive_mutex lock;
  CanvasDrawing* cg = nullptr;  // set only while a picture is being drawn
  QStringList asked;
  QHash<QString, QStringList> askedBy;
  QSet<QString> allowed;
  std::optional<QString> lastError;
  const QHash<QString, QString> images;
  const QHash<QString, QString> fonts;
  QHash<QString, QString> families;
  QHash<QString, QImage> localImages;
  QHash<QString, PageIcon> icons;
  QHash<int, PageIcon> iconsBySeq;
  double drawScale = 1;
  int depth = 0;
  // In a look-check run, the words the last picture drawn holds, as the
  // picture made of its image has them (y up); and whether the check
  // planted the next pictures' words faint.
  std::vector<PictureText> drawnTexts;
  bool faintWords = false;

 protected:
  explicit CanvasScript(const Setup& setup);
  // Runs the creation steps; false when the engine cannot be set up.
  bool start(const Setup& setup);

 private:
  void recordError(JSValueRef exception);
  std::unique_ptr<script::ScriptVM> vm_;
};

// A package font file registered for this process: its family, or none
// (files of 1 byte to 2 MiB ending in ttf or otf only; refusals are cached).
std::optional<QString> registerPackageFont(const QString& path);

// A script rectangle object with finite numeric x, y, width and height.
std::optional<QRectF> jsRect(JSContextRef ctx, JSValueRef value);

// The drawing prelude every canvas script runs first.
const QString& canvasPrelude();

}  // namespace pellavo
