#pragma once
// One frame of a metric layer: a big figure, a goal bar or a ring, with the
// label and the change animations (tint and arrow, bubble, pulse, bar shine),
// each a closed-form function of the time since the last change.

#include "platform/picture/PixelBuffer.h"
#include "engine/model/StudioScene.h"

#include <QColor>
#include <QString>

namespace pellavo {

struct MetricFrame {
  QString valueText;   // prefix + shown value + suffix
  QString goalText;    // prefix + goal + suffix
  QString changeText;  // "+5", "−3"
  double progress = 0; // shown ÷ goal, 0 … 1
  double t = 1e9;      // seconds since the last change
  double change = 0;   // the last change; 0 for none
};

// The change colours: up when the change is above 0, down otherwise.
QColor metricUpColor();
QColor metricDownColor();

// The bar's mark: "%" and the progress in whole percent (halves up), in
// every language.
QString metricPercentText(double progress);

// A BGRA premultiplied bitmap of the layer's pixel size (first row at the
// top); none when it cannot be made.
PixelBufferRef drawMetric(const Metric& metric, const MetricFrame& frame, double width, double height,
                          double scale);

}  // namespace pellavo
