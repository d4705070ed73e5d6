#pragma once
// The drawn layer kinds: text blocks, tickers, clocks, live metrics and
// lists, made from text bitmaps and kept in the renderer's text cache so that
// text that does not change is laid out once.

#include "engine/renderer/SceneRenderer.h"

#include <optional>

namespace pellavo {

struct DrawnContent {
  // The text laid out in `rect` (output pixels, origin bottom left); the
  // picture spills the text's padding beyond `rect` for its shadow.
  static std::optional<Picture> textPart(SceneRenderer&, const QString& text, const TextStyle& style,
                                         const RectF& rect, double scale, double now);
  // A strip of the items scrolling right to left; the same `now` gives the
  // same picture in every renderer.
  static std::optional<Picture> tickerPart(SceneRenderer&, const TickerContent& ticker, const RectF& rect,
                                           double scale, double now);
  static std::optional<Picture> metricPart(SceneRenderer&, const QUuid& layerID, const Metric& metric,
                                           const RectF& rect, double scale, double now);
  static std::optional<Picture> listPart(SceneRenderer&, const DataList& list, const RectF& rect, double scale,
                                         double now);

  // The value shown by a metric, rounded to whole numbers when the value is whole.
  static double countUpValue(double from, double to, double elapsed, bool countUp);
  // A number as a data format shows it (the change of a percent metric is plain).
  static QString formatNumber(double value, const QString& format);
  // "+5" or "−3" (U+2212); a percent metric's change is a plain number.
  static QString changeText(double delta, const QString& format);
  // The share of the goal reached, 0 without a goal or below zero.
  static double metricProgress(double shown, double goal);

  // The separator of list rows in the ticker layout.
  static QString listTickerSeparator();

  // Notes `text` drawn in `style` over `box` (output pixels) for the look check.
  static void noteText(const QString& text, const TextStyle& style, const RectF& box, double scale);
};

class KitShaders;
class KitBackgroundItems;
class LiveSnapshot;

// Puts the drawn kinds, pictures from paths, symbols, clock texts, the font
// generation, the live values, layer looks and shaders and kit backgrounds
// into a renderer's services. The kit runtimes pass their shaders and
// background packages; the defaults resolve nothing. The renderers made with
// the services hold `values` (the data sources' in the studio); none: values
// of their own, which nothing publishes.
void installRendererContent(RendererServices& services, std::shared_ptr<KitShaders> shaders = nullptr,
                            std::shared_ptr<KitBackgroundItems> backgrounds = nullptr,
                            std::shared_ptr<LiveSnapshot> values = nullptr);

}  // namespace pellavo
