/*
 * Records the text runs drawn into a picture through a thread-local pointer to the innermost open
 * scope. Drawing code notes runs in picture pixels, may then move, fade or clip those added since
 * a mark, and finish() turns them into fractions of the picture. The pointer is set only in a
 * look-check run, so otherwise the functions that note or change runs find no scope and do
 * nothing.
 */
#include "platform/picture/PictureTexts.h"

#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace pellavo {

namespace {

// Process-wide: the running thread's own context, which no other thread reads.
thread_local PictureTextScope* tOpen = nullptr;

}  // namespace

PictureText pictureTextRun(const QString& text, const QRectF& box, QColor color, double opacity, const QFont& font,
                           double zoom) {
  PictureText run;
  run.text = text;
  run.box = box;
  color.setAlphaF(float(color.alphaF() * opacity));
  run.color = color;
  // QFont gives a pixel size of -1 when the font was set in points; the point size is used then.
  run.size = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()) * zoom;
  run.bold = font.weight() >= QFont::DemiBold;
  return run;
}

bool pictureTextsKept() {
  // Read once per process, so a later change of the variable has no effect.
  static const bool kept = qEnvironmentVariable("PELLAVO_LOOK_CHECK") == QLatin1String("1");
  return kept;
}

bool pictureFaultPlanted(const QString& what) {
  if (!pictureTextsKept()) return false;
  static const QStringList planted =
      qEnvironmentVariable("PELLAVO_LOOK_PLANT").split(QLatin1Char(','), Qt::SkipEmptyParts);
  return planted.contains(what);
}

PictureTextScope::PictureTextScope() : outer_(tOpen) {
  if (pictureTextsKept()) tOpen = this;
}

PictureTextScope::~PictureTextScope() {
  // Outside a look-check run the constructor never set the pointer, so it is left alone. Scopes
  // must end on the thread that opened them, innermost first.
  if (tOpen == this) tOpen = outer_;
}

PictureTextsRef PictureTextScope::finish(double width, double height) const {
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (runs_.empty() || !(width > 0) || !(height > 0)) return nullptr;
  auto out = std::make_shared<std::vector<PictureText>>();
  out->reserve(runs_.size());
  for (PictureText run : runs_) {
    const QRectF b = run.box;
    // Flips y as well as scaling: in a picture 100 high, a box at y 10 with height 20 gets the top
    // (100 − 10 − 20) / 100 = 0.7.
    run.box = QRectF(b.x() / width, (height - b.y() - b.height()) / height, b.width() / width, b.height() / height);
    run.size /= height;
    out->push_back(std::move(run));
  }
  return out;
}

void notePictureText(PictureText text) {
  if (tOpen && !text.text.trimmed().isEmpty() && text.box.width() > 0 && text.box.height() > 0)
    tOpen->runs_.push_back(std::move(text));
}

size_t pictureTextsNoted() { return tOpen ? tOpen->runs_.size() : 0; }

// `mark` is an index taken from pictureTextsNoted() while the same scope was open. An empty `move`
// leaves the boxes alone and only fades.
void movePictureTextsSince(size_t mark, const std::function<RectF(const RectF&)>& move, double opacity) {
  if (!tOpen) return;
  for (size_t i = mark; i < tOpen->runs_.size(); ++i) {
    PictureText& run = tOpen->runs_[i];
    if (move) {
      const RectF moved = move(RectF(run.box.x(), run.box.y(), run.box.width(), run.box.height()));
      run.box = QRectF(moved.minX(), moved.minY(), moved.width(), moved.height());
    }
    run.color.setAlphaF(float(run.color.alphaF() * opacity));
    if (run.ground) run.ground->setAlphaF(float(run.ground->alphaF() * opacity));
  }
}

void clipPictureTextsSince(size_t mark, const RectF& clip) {
  if (!tOpen || mark >= tOpen->runs_.size()) return;
  const QRectF to(clip.minX(), clip.minY(), clip.width(), clip.height());
  auto& runs = tOpen->runs_;
  // Compacts in place and keeps the order. With five runs, mark 2 and run 3 outside the clip, run
  // 4 moves into slot 3 and the list is cut to four.
  size_t kept = mark;
  for (size_t i = mark; i < runs.size(); ++i) {
    const QRectF box = runs[i].box & to;
    if (box.width() <= 0 || box.height() <= 0) continue;
    runs[i].box = box;
    if (kept != i) runs[kept] = std::move(runs[i]);
    ++kept;
  }
  runs.resize(kept);
}

void notePictureTexts(const std::vector<PictureText>& runs, const std::function<RectF(const RectF&)>& move,
                      double opacity) {
  if (!tOpen || runs.empty()) return;
  // Taken before the runs are added, so the move and fade touch only these and not what the scope
  // already held.
  const size_t mark = pictureTextsNoted();
  for (const PictureText& run : runs) notePictureText(run);
  movePictureTextsSince(mark, move, opacity);
}

std::vector<PictureText> pictureTextsOfImage(std::vector<PictureText> runs, double imageHeight) {
  for (PictureText& run : runs) run.box.moveTop(imageHeight - run.box.y() - run.box.height());
  return runs;
}

PictureTextsRef joinedPictureTexts(PictureTextsRef under, PictureTextsRef over) {
  if (!under) return over;
  if (!over) return under;
  // The lists are shared and const, so joining builds a new one; when one side is none, the other
  // is returned uncopied.
  auto both = std::make_shared<std::vector<PictureText>>(*under);
  both->insert(both->end(), over->begin(), over->end());
  return both;
}

}  // namespace pellavo
