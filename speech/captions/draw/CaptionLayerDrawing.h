#pragma once
// Draws a caption layer from the caption feed (or a replay's snapshot): a
// translation row under a speech row, translated words revealed at a
// reading pace, full lines rolling up, appended words dissolving in, rows
// gliding to new places, the caption fading in when a showing begins and out
// after a silence, and sample sentences where the editor shows placeholders.
// One per scene renderer, used on its thread only.

#include "speech/captions/draw/CaptionArt.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>

#include <atomic>
#include <cmath>
#include <limits>

namespace pellavo {

class CaptionFeed;

class CaptionLayerDrawing final : public CaptionLayerDraw {
 public:
  struct Epoch {
    double used = 0;
    int64_t block = 0;
    int64_t baseSpeech = 0;
    int64_t baseTr = 0;
    int64_t lastSpeech = 0;
    int64_t lastTr = 0;
    bool hidden = false;
    double shownAt = -1000;
  };
  struct State {
    double used = 0;
    double born = 0;
    int64_t anchor = -1;
    int64_t lineBase = 0;
    int64_t shown = 0;
    double revealAt = -10;
    double idleAt = -10;
    QString key;
    QString text;
    CaptionArt::MadeRef art;
    int64_t first = 0;
    CaptionArt::MadeRef prev;
    int64_t rolled = 0;
    double changeAt = -10;
    double rollAt = -10;
    double y = std::numeric_limits<double>::quiet_NaN();
    double yFrom = 0;
    double yTo = 0;
    double yAt = -10;
  };
  struct Row {
    Picture picture;
    RectF rect;
    double top = 0;
    double y = 0;  // where the row's first line stands now, mid-glide included
  };

  // Translated words all at once instead of at the reading pace (the lab's still pictures).
  // Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
  static std::atomic<bool> instantReveal;

  explicit CaptionLayerDrawing(CaptionFeed& feed);

  std::optional<Picture> render(const Layer& layer, const CaptionBox& box, bool placeholders,
                                const std::optional<CaptionSnapshot>& recorded, const RectF& rect, double scale,
                                double now) override;
  std::optional<QString> settledKey() const override { return settled_; }
  std::optional<Picture> draw(const QUuid& id, const CaptionBox& box, bool placeholders,
                              const std::optional<CaptionSnapshot>& recorded, const RectF& rect, double scale,
                              double now);

  const QHash<QString, State>& states() const { return states_; }
  const QHash<QString, Epoch>& epochs() const { return epochs_; }

  static QString demoSpeech();
  static QString demoTranslation();

  const double roll = 0.3;
  const double dissolve = 0.16;
  const double fadeIn = 0.2;
  const double fadeOut = 0.5;
  const double lift = 0.28;

 private:
  std::optional<Picture> drawShowing(const QUuid& id, const CaptionBox& box, bool placeholders,
                                     const std::optional<CaptionSnapshot>& recorded, const RectF& rect, double scale,
                                     double now);
  std::optional<Row> drawRow(const QString& key, const QStringList& words, int64_t start, int64_t base,
                             const CaptionBox& box, double x0, double y0, const RectF& rect, double scale, double now,
                             CaptionArt::Role role, bool highlight, bool pace);
  std::optional<Picture> drawDemo(const QString& layerKey, const CaptionBox& box, bool translating,
                                  const RectF& rect, double scale, double now);

  CaptionFeed& feed_;
  QHash<QString, State> states_;
  QHash<QString, Epoch> epochs_;
  // Of the frame being drawn: whether anything in it is time-driven (a fade,
  // roll, dissolve or glide), and the art and place of every drawn row.
  bool moving_ = false;
  QString drawn_;
  std::optional<QString> settled_;
};

}  // namespace pellavo
