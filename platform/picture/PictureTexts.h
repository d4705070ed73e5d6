#pragma once
// The texts the studio draws into its own pictures (titles, name tags,
// clocks, captions, tickers, lists, and what kit scripts draw: chat cards,
// alerts, poll cards, pages), kept for the look check of the views that show those
// pictures. Kept only in a look-check run (PELLAVO_LOOK_CHECK=1): otherwise
// every call below returns at once, and a drawing place asks
// pictureTextsKept() before it works anything out.
//
// A renderer opens a PictureTextScope on its thread around one picture; the
// places that draw text into it note each run there, in the picture's pixels
// (origin at the bottom left, as Picture has them). The picture's owner
// keeps the runs under the buffer it was drawn into; a view showing that
// buffer reads them back, in fractions of the picture, top left first.

#include "platform/picture/Geometry.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct PictureText {
  QString text;
  // While noted: pixels of the picture, y up. Kept: fractions, y down.
  QRectF box;
  QColor color;        // the letters' colour with the opacity they are drawn at
  double size = 0;     // the letters' size: pixels while noted, a fraction of the height kept
  bool bold = false;
  // A colour the drawing lays right under the letters, over the picture
  // (an outline around them): the check reads it over what lies beneath.
  std::optional<QColor> ground;
};
using PictureTextsRef = std::shared_ptr<const std::vector<PictureText>>;

bool pictureTextsKept();

// A run of `text` laid out in `box` in `font` (its pixel size, else its
// point size, times `zoom`), in `color` drawn at `opacity`.
PictureText pictureTextRun(const QString& text, const QRectF& box, QColor color, double opacity, const QFont& font,
                           double zoom = 1);

// Collects the runs noted on this thread while it lives; scopes nest, the
// innermost collects.
class PictureTextScope {
 public:
  PictureTextScope();
  ~PictureTextScope();
  PictureTextScope(const PictureTextScope&) = delete;
  PictureTextScope& operator=(const PictureTextScope&) = delete;
  // The runs noted so far, boxes made fractions of a `width` × `height`
  // picture; none when nothing was noted.
  PictureTextsRef finish(double width, double height) const;

 private:
  std::vector<PictureText> runs_;
  PictureTextScope* outer_ = nullptr;
  friend void notePictureText(PictureText);
  friend size_t pictureTextsNoted();
  friend void movePictureTextsSince(size_t, const std::function<RectF(const RectF&)>&, double);
  friend void clipPictureTextsSince(size_t, const RectF&);
};

// Notes a run into this thread's open scope, if any.
void notePictureText(PictureText text);
// How many runs the open scope holds (0 without one).
size_t pictureTextsNoted();
// The runs noted since `mark` moved (a layer's motion) and faded by `opacity`.
void movePictureTextsSince(size_t mark, const std::function<RectF(const RectF&)>& move, double opacity);
// The runs noted since `mark` cut to `clip`; a run wholly outside it goes.
void clipPictureTextsSince(size_t mark, const RectF& clip);
// Notes runs kept with a picture drawn before (a card drawn once, shown on
// many frames), in that picture's pixels, where it is placed now.
void notePictureTexts(const std::vector<PictureText>& runs, const std::function<RectF(const RectF&)>& move,
                      double opacity);
// Runs noted into a QImage's rows (y down) as the picture made of that image
// has them (y up, its first row at the top).
std::vector<PictureText> pictureTextsOfImage(std::vector<PictureText> runs, double imageHeight);

// Whether the look check planted `what` (PELLAVO_LOOK_PLANT, comma-separated)
// for a drawing place to play itself, in a look-check run only: "caption"
// draws a caption's words faintly on what they lie on.
bool pictureFaultPlanted(const QString& what);

// The runs of the last few hundred pictures kept, by a number naming each
// picture, newest found first; in a look-check run only: otherwise nothing
// is kept. Owned by whoever draws or publishes those pictures, so that its
// pictures' words are not pushed out by another's. Any thread.
template <typename Runs>
class KeptTexts {
 public:
  KeptTexts() = default;
  KeptTexts(const KeptTexts&) = delete;
  KeptTexts& operator=(const KeptTexts&) = delete;

  // Runs that are none (no list, an empty one) are not kept.
  void keep(uint64_t picture, Runs runs) {
    if (!pictureTextsKept() || isNone(runs)) return;
    const std::lock_guard lock(lock_);
    kept_.emplace_back(picture, std::move(runs));
    while (kept_.size() > kKept) kept_.pop_front();
  }
  Runs of(uint64_t picture) const {
    if (!pictureTextsKept()) return {};
    const std::lock_guard lock(lock_);
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
      if (it->first == picture) return it->second;
    return {};
  }

 private:
  // A view takes a picture's runs when it is handed the picture, soon after it was drawn.
  static constexpr size_t kKept = 256;
  static bool isNone(const PictureTextsRef& runs) { return !runs; }
  static bool isNone(const std::vector<PictureText>& runs) { return runs.empty(); }

  mutable std::mutex lock_;
  std::deque<std::pair<uint64_t, Runs>> kept_;
};

// Runs kept with pictures drawn once and placed on many frames (the parts
// of a page), by the picture's id, in its own pixels.
using TextsOfPictures = KeptTexts<std::vector<PictureText>>;

// The runs of `under` then those of `over`; either may be none.
PictureTextsRef joinedPictureTexts(PictureTextsRef under, PictureTextsRef over);

// The runs of the pictures in buffers published lately, by the buffer's
// serial. Owned by what the buffers are published through (a frame store
// keeps one), whose makers keep the runs and whose views read them, so a view
// is told only the words of its own set of pictures.
using TextsOfBuffers = KeptTexts<PictureTextsRef>;

}  // namespace pellavo
