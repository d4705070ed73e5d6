#pragma once
// The timeline canvas's colours for one appearance, its label fonts, and the
// cache of tinted symbol images its lanes draw. The cache is shared by every
// copy of one value and filled ahead of drawing on a background queue.

#include "platform/gfx/UiFont.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class TimelineColors {
 public:
  // Symbol images rendered at twice their point size; drawn at half their pixel size.
  class SymbolCache {
   public:
    std::optional<QImage> image(const QString& name, const QColor& color, double pointSize,
                                gfx::UiWeight weight = gfx::UiWeight::semibold);
    int size() const;

   private:
    mutable std::mutex lock_;
    QHash<QString, QImage> cache_;
  };

  static TimelineColors make(bool dark);
  // Renders the symbols the lanes draw (the moment rows' own among them) into the cache.
  static void prewarmSymbols(const QStringList& names, const TimelineColors& colors);

  bool dark = true;
  QColor lane, hairline, text, textSoft, secondary, tertiary, ink;
  QColor scene, effect, effectLine, look, lens, audio, wave, music, musicWave, overlay, title;
  QColor captionFill, transitionFill;
  QColor lookAccent, lensAccent;
  // The shade at the top of picture boxes: black 0.55 fading to nothing.
  QColor shadeTop, shadeBottom;
  QFont rulerFont, clipFont, sceneFont, tagFont;
  QColor rulerColor, clipColor, sceneColor, tagColor;
  std::shared_ptr<SymbolCache> symbols;
};

// "2×", "0.5×", "1.2×" for 1.25: whole numbers plainly, else two significant digits.
QString speedText(double speed);

}  // namespace pellavo
