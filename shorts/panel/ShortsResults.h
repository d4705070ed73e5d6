#pragma once
// The results layout of the shorts panel: the candidate list with its framed
// thumbnails, the preview area around the short preview's player, the
// candidate card with its votes, caption styles, spoken lines, share text and
// making bar, and the video map with its ruler. The small computations they
// rest on are free functions, so they can be checked on their own. Main thread.

#include "shorts/panel/ShortsPanel.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "studio/widgets/Palette.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScrollBar>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;

namespace pellavo {
class ShortPreviewPlayer;
}

namespace pellavo::shorts {

// ---- Computations
// "%02d" of a row or block number (3 → "03", 123 → "123").
QString twoDigits(int n);

// How a row's thumbnail frames its picture: one 9:16 window of the full
// height (`x0`, `d` as fractions of the width), or the screen above and the
// face below (`top`, `bottom`: the crops of the two pieces).
struct ThumbFraming {
  bool split = false;
  double x0 = 0, d = 1;
  NRect top, bottom;
};
ThumbFraming thumbFraming(QSize picture, const std::optional<ShortInfo::FaceKey>& face);
// Draws `picture` framed into `box` (clipped to it).
void drawFramedThumb(QPainter& painter, const QRectF& box, const QImage& picture, const ThumbFraming& framing);

// The text posted with a short: the post text, then the hashtags behind "#".
QString shareText(const ShortFinder::Candidate& candidate);
// Why it was picked: its reason, else its signals, else the plain default.
QString reasonText(const ShortFinder::Candidate& candidate);
// The caption presets' names in their order.
QString presetTitle(EditorEdit::CaptionStyle::Preset preset);

// The video map: the seconds it spans, its blocks and the ruler's ticks.
double mapSpan(double mapLength);
struct MapBlock {
  QString id;
  int rank = 0;
  ShortFinder::Candidate c;
  int k = 0;
  double a = 0, b = 0;
};
std::vector<MapBlock> mapBlocks(const std::vector<ShortFinder::Candidate>& results);
// "03" for a one-piece candidate, "03·2" for the second piece of a longer one.
QString blockLabel(const MapBlock& block);
double rulerStep(double length);
// 0, s, 2s, … up to and including `length`.
std::vector<double> tickTimes(double length);

// The part of a 1080 × 1920 frame that the platforms leave uncovered, for a view of `size`.
QRectF safeRect(QSizeF size);
// Where the poster goes behind the placeholder in a column of `column`.
QRectF posterRect(QSizeF column, const ShortsPoster& poster);

// A small picture of a caption drawn in `preset` for captions in `language`,
// with the same renderer the shorts use; made once per preset and language
// for the process. None when nothing draws.
std::optional<QImage> captionPresetPreview(EditorEdit::CaptionStyle::Preset preset, const QString& language);
// How many sample pictures were drawn since the process started (for tests).
int captionPresetRenders();

// ---- Views
class CandidateList final : public QWidget {
  Q_OBJECT
 public:
  CandidateList(ShortsCenter& center, const PanelTones& palette, std::function<void(const QUuid&)> select,
                QWidget* parent);
  // Rows in list coordinates (before scrolling).
  std::vector<QRectF> rowRects() const;
  QRectF listArea() const;
  QScrollBar* scrollBar() const { return bar_; }
  int rowAt(QPointF point) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  bool event(QEvent*) override;

 private:
  void changed();
  void relayoutRows();
  double headerHeight() const;

  ShortsCenter& center_;
  PanelTones p_;
  std::function<void(const QUuid&)> select_;
  QScrollBar* bar_;
  std::vector<QRectF> rows_;
  std::optional<QUuid> lastSelected_;
};

class VideoMap final : public QWidget {
  Q_OBJECT
 public:
  VideoMap(ShortsCenter& center, const PanelTones& palette, std::function<void(const QUuid&)> select,
           QWidget* parent);
  static constexpr double kStrip = 44, kGap = 5, kRuler = 12;
  QRectF stripRect() const { return QRectF(0, 0, width(), kStrip); }
  // A block's rectangle in the strip.
  QRectF blockRect(const MapBlock& block) const;
  QSize sizeHint() const override { return {600, int(kStrip + kGap + kRuler)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool event(QEvent*) override;

 private:
  ShortsCenter& center_;
  PanelTones p_;
  std::function<void(const QUuid&)> select_;
};

class CandidateCard final : public QWidget {
  Q_OBJECT
 public:
  CandidateCard(ShortsCenter& center, ShortPreviewModel& preview, const PanelTones& palette, QWidget* parent);
  // Rebuilds the body for the selected candidate now (it follows changes on its own).
  void rebuild();
  QWidget* body() const { return body_; }

 private:
  void queueRebuild();

  ShortsCenter& center_;
  QPointer<ShortPreviewModel> preview_;
  PanelTones p_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  QWidget* bar_ = nullptr;
  bool queued_ = false;
  bool hadTranscript_ = false;
};

// The spoken lines of the previewed short: the line being played lit and kept centred.
class SpokenLines final : public QWidget {
  Q_OBJECT
 public:
  // The most height the lines take; past it they scroll.
  static constexpr int kMostHeight = 140;
  SpokenLines(ShortPreviewModel& preview, const PanelTones& palette, QWidget* parent);
  QSize sizeHint() const override { return {280, height()}; }
  QRectF lineRect(int index) const;  // in content coordinates
  QScrollBar* scrollBar() const { return bar_; }
  // The preview moved to line `index`; nothing for a line that is gone.
  void seekToLine(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void modelChanged();
  void relayoutLines();

  QPointer<ShortPreviewModel> preview_;
  PanelTones p_;
  QScrollBar* bar_;
  struct Word {
    int line = 0;
    QRectF box;  // in content coordinates
    QString text;
  };
  std::vector<QRectF> lines_;  // each line's words together
  std::vector<Word> words_;
  std::vector<ShortPreviewModel::Line> shown_;
  std::optional<int> lastLine_;
};

// The dark preview column's content: header, player or placeholder, safe
// zones and the controls.
class PreviewArea final : public QWidget {
  Q_OBJECT
 public:
  PreviewArea(ShortsCenter& center, ShortPreviewModel& preview, QWidget* parent);
  bool safeZones() const { return safeZones_; }
  void setSafeZones(bool on);
  QRectF playerRect() const { return player_; }
  ShortPreviewPlayer* playerView() const { return view_; }
  QString layoutName() const;
  QString numberText() const;
  bool resultsShown() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void relayout();

  ShortsCenter& center_;
  QPointer<ShortPreviewModel> preview_;
  bool safeZones_ = false;
  QRectF player_;
  ShortPreviewPlayer* view_ = nullptr;
  QWidget* overlay_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* controls_ = nullptr;
  class ShortsButton* zoneSwitch_ = nullptr;
  class ShortsButton* play_ = nullptr;
  QSlider* slider_ = nullptr;
  class DigitLabel *now_ = nullptr, *total_ = nullptr;
  QLabel *number_ = nullptr, *layout_ = nullptr;
};

// Fills the panel's results slots and preview hooks that are unset with the
// views above over `preview` (which must outlive the panel's views).
void installResults(ShortsPanelEnvironment& env, ShortsCenter& center, ShortPreviewModel& preview,
                    const PanelTones& palette);

}  // namespace pellavo::shorts
