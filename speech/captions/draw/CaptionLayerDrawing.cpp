/*
 * Turns a snapshot of caption words into one picture per call, with the animation worked out from
 * stored times and the `now` passed in. `draw` calls `drawShowing`, which picks the words of the
 * current showing and hands each row to `drawRow`, or falls back to `drawDemo`. Words are numbered
 * by absolute index, so rows keep their place when the snapshot loses its oldest words. The
 * translation row is drawn first because its top decides where the speech row stands. Epochs and
 * row states carry over between calls, and both are keyed by layer, size, scale and placeholder
 * flag.
 */
#include "speech/captions/draw/CaptionLayerDrawing.h"

#include "platform/picture/PictureTexts.h"

#include "speech/captions/CaptionFeed.h"
#include "support/Localized.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellavo {

std::atomic<bool> CaptionLayerDrawing::instantReveal{false};

namespace {

// Fast at first, slow at the end: half the time gives 1 - 0.5^3 = 0.875. The clamp holds 0 before
// the start and 1 after the end, so callers may pass times outside the span.
double easeOut(double t) { return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3); }

QString capitalizedRow(QStringList words, bool first) {
  if (first && !words.isEmpty()) words[0] = capitalizedFirstLetter(words[0]);
  return words.join(u' ');
}

}  // namespace

// Only a reference is kept, so the feed must outlive this object.
CaptionLayerDrawing::CaptionLayerDrawing(CaptionFeed& feed) : feed_(feed) {}

QString CaptionLayerDrawing::demoSpeech() {
  // Looked up on the first call and kept for the life of the process.
  static const QString s = localized("Merhaba! Konuştuğun her şey burada anında yazıya dönüşür");
  return s;
}

QString CaptionLayerDrawing::demoTranslation() {
  static const QString s = localized("Hi! Everything you say turns into text right here");
  return s;
}

std::optional<Picture> CaptionLayerDrawing::render(const Layer& layer, const CaptionBox& box, bool placeholders,
                                                   const std::optional<CaptionSnapshot>& recorded, const RectF& rect,
                                                   double scale, double now) {
  return draw(layer.id, box, placeholders, recorded, rect, scale, now);
}

std::optional<Picture> CaptionLayerDrawing::draw(const QUuid& id, const CaptionBox& box, bool placeholders,
                                                 const std::optional<CaptionSnapshot>& recorded, const RectF& rect,
                                                 double scale, double now) {
  // The flag and the settled key describe the latest call only. When one object draws several
  // layers, a layer's key has to be read before the next one is drawn.
  moving_ = false;
  std::optional<Picture> picture = drawShowing(id, box, placeholders, recorded, rect, scale, now);
  // Rows are drawn from their cached art at a place, so art keys and places
  // name the picture; what changes with time alone cannot stand still.
  if (moving_)
    settled_.reset();
  else
    settled_ = drawn_;
  return picture;
}

std::optional<Picture> CaptionLayerDrawing::drawShowing(const QUuid& id, const CaptionBox& box, bool placeholders,
                                                        const std::optional<CaptionSnapshot>& recorded,
                                                        const RectF& rect, double scale, double now) {
  const CaptionSnapshot s = recorded ? *recorded : feed_.snapshot();
  // Each size, scale and placeholder setting gets its own epoch and row states, since line breaks
  // differ with them. A 1400 by 260 box at scale 1 ends in "|1400|260|1000|false".
  const QString layerKey = id.toString(QUuid::WithoutBraces) + u'|' + QString::number(int64_t(rect.width())) + u'|' +
                           QString::number(int64_t(rect.height())) + u'|' + QString::number(int64_t(scale * 1000)) +
                           u'|' + (placeholders ? u"true"_s : u"false"_s);
  drawn_ = layerKey;  // the size and scale, which the rows' places alone do not tell apart
  QStringList speech = s.visible ? captionWords(s.segments + QStringList{s.live}) : QStringList{};
  QStringList translated = s.translating ? captionWords(s.trChunks) : QStringList{};
  // Absolute index just past the last word: words already gone from the snapshot plus those still
  // in it.
  const int64_t speechTotal = s.headWords + speech.size();
  const int64_t trTotal = s.trHeadWords + translated.size();

  // Silence counts from the later of the last feed update and the last paced reveal, so a
  // translation still being revealed does not fade away. This has to be read before `dropRows` can
  // remove that state.
  double silence = 0;
  if (const auto it = states_.constFind(layerKey + u"|t"_s); it != states_.constEnd())
    silence = now - std::max(s.updated, it->revealAt);
  else
    silence = s.updated <= -1000 ? now + 1000 : now - s.updated;
  // A hold of 0 never expires. With a hold of 4 the fade runs from 4 to 4.5 seconds of silence,
  // and at 4.25 the alpha is (1 - 0.5)^3 = 0.125.
  const bool expired = box.hold > 0 && silence > box.hold + fadeOut;

  // Epochs: a showing per block, restarted when speech resumes after the caption hid.
  auto eit = epochs_.find(layerKey);
  Epoch e = eit == epochs_.end() ? Epoch{} : *eit;
  // Without their states both rows start over: new anchor, no old art to roll or dissolve from,
  // and no glide from the former place.
  auto dropRows = [&] {
    states_.remove(layerKey + u"|o"_s);
    states_.remove(layerKey + u"|t"_s);
  };
  // A new block shows all its words still in the snapshot. If it is already expired when first
  // seen, the base goes past its last word, so old text does not return when speech resumes.
  if (eit == epochs_.end() || e.block != s.block) {
    e.baseSpeech = expired ? speechTotal : s.headWords;
    e.baseTr = expired ? trTotal : s.trHeadWords;
    e.shownAt = expired ? -1000 : s.started;
    dropRows();
  } else if (e.hidden && !expired) {
    // Speech restarts at the count seen in the last hidden frame, so only words added since then
    // show. The minimum covers a total that has shrunk meanwhile. Translated words present by now
    // are all skipped, as the base is their full count.
    e.baseSpeech = std::min(e.lastSpeech, speechTotal);
    e.baseTr = trTotal;
    e.shownAt = now;
    dropRows();
  }
  e.used = now;
  e.block = s.block;
  e.lastSpeech = speechTotal;
  e.lastTr = trTotal;
  e.hidden = expired;
  epochs_.insert(layerKey, e);
  // Entries unused for 3 seconds go once the table is over its limit. The epoch just stored has
  // `used` equal to `now`, so it stays.
  if (epochs_.size() > 12) epochs_.removeIf([&](auto it) { return !(now - it.value().used < 3); });
  if (states_.size() > 24) states_.removeIf([&](auto it) { return !(now - it.value().used < 3); });

  // A base older than the snapshot is raised to the first word still held. With 10 head words and
  // a base of 12, the first 2 words of the list are skipped.
  const int64_t speechStart = std::max(e.baseSpeech, s.headWords);
  const int64_t trStart = std::max(e.baseTr, s.trHeadWords);
  speech = speech.mid(std::min<qsizetype>(speech.size(), speechStart - s.headWords));
  translated = translated.mid(std::min<qsizetype>(translated.size(), trStart - s.trHeadWords));
  switch (box.show) {
    case CaptionBox::Show::both: break;
    case CaptionBox::Show::translation:
      // Without a running translation this choice shows the speech instead of nothing.
      if (s.translating) speech.clear();
      else translated.clear();
      break;
    case CaptionBox::Show::original: translated.clear(); break;
  }
  if (expired || (speech.isEmpty() && translated.isEmpty())) {
    if (placeholders && (expired || now - s.updated > 4)) return drawDemo(layerKey, box, s.translating, rect, scale, now);
    return std::nullopt;
  }
  double alpha = 1;
  if (box.hold > 0 && silence > box.hold) alpha = std::pow(1 - std::clamp((silence - box.hold) / fadeOut, 0.0, 1.0), 3);
  if (now - e.shownAt < fadeIn) alpha *= easeOut((now - e.shownAt) / fadeIn);
  // Set before the return below, so a frame too faint to draw still counts as moving and leaves no
  // settled key.
  if (alpha < 0.999) moving_ = true;
  if (alpha <= 0.004) return std::nullopt;

  // y grows upwards here: the first row drawn sits at the bottom and the next is stacked on its
  // top.
  const double pad = 24 * scale;
  const double x0 = rect.minX() + pad;
  double y0 = rect.minY() + pad;
  Picture picture = Picture::empty();
  RectF bounds = RectF::null();
  bool any = false;
  std::optional<Row> under;
  if (!translated.isEmpty()) {
    // A translation standing alone takes the speech look, and with it skips the translation row's
    // own fade-in.
    const auto role = speech.isEmpty() ? CaptionArt::Role::speech : CaptionArt::Role::translation;
    if (auto row = drawRow(layerKey + u"|t"_s, translated, trStart, e.baseTr, box, x0, y0, rect, scale, now, role,
                           false, !instantReveal.load())) {
      under = row;
      bounds = row->rect;
      any = true;
      y0 = row->top + 0.08 * box.size * scale;
    }
  }
  std::optional<Row> over;
  if (!speech.isEmpty()) {
    over = drawRow(layerKey + u"|o"_s, speech, speechStart, e.baseSpeech, box, x0, y0, rect, scale, now,
                   CaptionArt::Role::speech, !s.live.isEmpty(), false);
    if (over) {
      bounds = any ? bounds.united(over->rect) : over->rect;
      any = true;
    }
  }
  if (under) {
    // While the speech rows glide up to make room for a grown translation,
    // the translation's new lines show only below them, uncovered as they rise,
    // and kept the resting gap away from the lowest speech line.
    Picture translation = under->picture;
    // Uses the speech row's place in this frame, not its target, so the cut rises with the glide.
    const double cut = over ? over->y - 0.08 * box.size * scale : 0;
    if (over && over->y + 0.5 < y0 && cut > under->rect.minY())
      translation = translation.cropped(RectF(rect.minX(), under->rect.minY(), rect.width(), cut - under->rect.minY()));
    picture = translation;
  }
  if (over) picture = over->picture.compositedOver(picture);
  if (!any) return std::nullopt;
  if (alpha < 0.999) picture = picture.multipliedAlpha(alpha);
  return picture.cropped(bounds);
}

std::optional<Picture> CaptionLayerDrawing::drawDemo(const QString& layerKey, const CaptionBox& box, bool translating,
                                                     const RectF& rect, double scale, double now) {
  // The extra part in the key keeps the sample rows' states apart from the real rows of the same
  // layer.
  const QString key = layerKey + u"|ö"_s;
  const QStringList speech = captionWords(demoSpeech());
  const QStringList translated =
      translating && box.show != CaptionBox::Show::original ? captionWords(demoTranslation()) : QStringList{};
  const double pad = 24 * scale;
  const double x0 = rect.minX() + pad;
  double y0 = rect.minY() + pad;
  Picture picture = Picture::empty();
  RectF bounds = RectF::null();
  bool any = false;
  if (!translated.isEmpty()) {
    const auto role = box.show == CaptionBox::Show::translation ? CaptionArt::Role::speech : CaptionArt::Role::translation;
    if (auto row = drawRow(key + u"|t"_s, translated, 0, 0, box, x0, y0, rect, scale, now, role, false, false)) {
      picture = row->picture.compositedOver(picture);
      bounds = row->rect;
      any = true;
      y0 = row->top + 0.08 * box.size * scale;
    }
  }
  if (auto row = drawRow(key + u"|o"_s, speech, 0, 0, box, x0, y0, rect, scale, now, CaptionArt::Role::speech, false,
                         false)) {
    picture = row->picture.compositedOver(picture);
    bounds = any ? bounds.united(row->rect) : row->rect;
    any = true;
  }
  if (!any) return std::nullopt;
  return picture.cropped(bounds);
}

// `start` is the absolute index of `words[0]` and `base` that of the showing's first word. The
// state's `anchor` and `shown` use the same count and bound the words laid out.
std::optional<CaptionLayerDrawing::Row> CaptionLayerDrawing::drawRow(const QString& rowKey, const QStringList& words,
                                                                     int64_t start, int64_t base, const CaptionBox& box,
                                                                     double x0, double y0, const RectF& rect,
                                                                     double scale, double now, CaptionArt::Role role,
                                                                     bool highlight, bool pace) {
  const double pad = 24 * scale;
  const double width = std::max(80 * scale, rect.width() - 2 * pad);
  auto it = states_.find(rowKey);
  if (it == states_.end()) {
    State fresh;
    fresh.used = fresh.born = now;
    fresh.anchor = start < 0 ? -1 : start;
    fresh.shown = start;
    it = states_.insert(rowKey, fresh);
  } else {
    it->used = now;
    // The feed has let go of words this row still began with. The anchor must follow, because
    // `anchor - start` is used as a position in `words` and may not be negative.
    if (it->anchor < start) {
      it->anchor = start;
      it->shown = std::max(it->shown, start);
    }
  }
  State& st = *it;
  const int64_t end = start + words.size();

  if (!pace) {
    st.shown = end;
  } else {
    // The list can get shorter between frames, so the count is pulled back into range first.
    st.shown = std::min(std::max(st.shown, start), end);
    const int64_t pending = end - st.shown;
    if (pending == 0) {
      st.idleAt = now;
    } else {
      // The longer the backlog, the shorter the wait per word.
      const double interval = pending <= 4 ? 0.25 : pending <= 9 ? 0.19 : pending <= 16 ? 0.13 : 0.08;
      // Going back one interval from the last idle moment lets the first new word show at once.
      // Idle at 1000.5 with 12 words pending gives t0 = 1000.37, so a frame at 1000.6 reveals one
      // word and the next is due 0.13 s later. A new row has both times at -10, so on a clock far
      // past that its whole backlog shows in the first frame.
      const double t0 = std::max(st.revealAt, st.idleAt - interval);
      const int64_t n = static_cast<int64_t>((now - t0) / interval);
      if (n > 0) {
        st.shown += std::min(n, pending);
        st.revealAt = now;
      }
    }
  }
  if (st.shown <= st.anchor) return std::nullopt;

  const QStringList visible = words.mid(st.anchor - start, st.shown - st.anchor);
  // Once old lines are dropped the row begins mid-sentence, and its first word is no longer
  // capitalized.
  const QString text = capitalizedRow(visible, st.anchor == base);
  const QString key = CaptionArt::key(text, box, highlight, role, width, scale);
  if (key != st.key) {
    CaptionArt::MadeRef art = CaptionArt::make(text, box, highlight, role, width, scale);
    // The key is stored even without art, so the same text is not laid out again every frame.
    if (!art) {
      st.art = nullptr;
      st.key = key;
      st.text = text;
      return std::nullopt;
    }
    // Line number counted from the row's beginning, dropped lines included, which makes it
    // comparable across layouts. If it grew, the text rolls up by the difference.
    const int64_t newFirst = st.lineBase + art->first;
    if (st.art) {
      st.prev = st.art;
      if (st.first < newFirst) {
        st.rollAt = now;
        st.changeAt = -10;
        // Dissolving needs the old letters to stay where they were, which holds for text appended
        // to a leading-aligned row. Other changes switch without a transition.
        st.rolled = newFirst - st.first;
      } else if (box.align == CaptionBox::Align::leading && text.size() > st.text.size() && text.startsWith(st.text)) {
        st.changeAt = now;
      } else {
        st.changeAt = -10;
      }
    }
    st.first = newFirst;
    st.art = art;
    st.key = key;
    st.text = text;
    // A row that overflowed by four lines drops its oldest lines' words.
    const auto& starts = art->lineStarts;
    if (static_cast<int64_t>(starts.size()) > box.lines + 3) {
      const int64_t drop = static_cast<int64_t>(starts.size()) - std::max<int64_t>(box.lines, 1) - 1;
      int64_t count = 0;
      qsizetype offset = 0;
      while (count < visible.size() && offset < starts[static_cast<size_t>(drop)]) {
        // The added 1 is the space that joins the words, so `offset` can be compared with the line
        // starts.
        offset += visible[count].size() + 1;
        ++count;
      }
      if (count > 0) {
        st.anchor += count;
        st.lineBase += drop;
        // The current art still shows the right lines, so it stays. Storing the shortened text's
        // key makes the next frame with the same words match it instead of laying out again.
        st.key = CaptionArt::key(capitalizedRow(visible.mid(count), st.anchor == base), box, highlight, role, width,
                                 scale);
      }
    }
  }

  // Glide to the target position.
  if (std::isnan(st.y)) st.y = st.yTo = y0;
  // Moves of half a pixel or less are ignored. A new target in mid-glide starts from the present
  // place, so the row does not jump.
  if (std::abs(y0 - st.yTo) > 0.5) {
    st.yFrom = st.y;
    st.yTo = y0;
    st.yAt = now;
  }
  st.y = now - st.yAt < lift ? st.yFrom + (st.yTo - st.yFrom) * easeOut((now - st.yAt) / lift) : st.yTo;
  if (!st.art) return std::nullopt;

  const CaptionArt::Made& art = *st.art;
  const bool rolling = st.prev && now - st.rollAt < roll;
  const bool dissolving = !rolling && st.prev && now - st.changeAt < dissolve;
  const bool fading = role == CaptionArt::Role::translation && now - st.born < 0.4;
  if (rolling || dissolving || fading || now - st.yAt < lift) moving_ = true;
  drawn_ += u'|' + st.key + u'|' + st.text + u'@' + QString::number(x0) + u',' + QString::number(st.y);
  Picture picture = art.image.translated(x0, st.y);
  if (rolling) {
    const double e = easeOut((now - st.rollAt) / roll);
    // Old and new art move up together, so lines found in both cover each other while they
    // cross-fade. For one line of 40 pixels at e = 0.5, the old art is 20 above its place and the
    // new one 20 below.
    const double d = static_cast<double>(st.rolled) * art.advance;
    const Picture old = st.prev->image.translated(x0, st.y + e * d);
    picture = old.dissolved(art.image.translated(x0, st.y - (1 - e) * d), e);
  } else if (dissolving) {
    const double e = easeOut((now - st.changeAt) / dissolve);
    picture = st.prev->image.translated(x0, st.y).dissolved(picture, e);
  }
  const double top = st.y + art.rows * art.advance;
  // A roll needs one line more of room at each end, for the line leaving and the line coming in.
  const double bottom = rolling ? st.y - pad - art.advance : st.y - pad;
  const double clipTop = rolling ? top + art.advance : top + 1.2 * pad;
  const RectF clip(rect.minX(), bottom, rect.width(), std::max(0.0, clipTop - bottom));
  if (rolling) {
    const double mid = rect.minX() + rect.width() / 2;
    // Opaque until just under the row's top, then fading to nothing one line higher, so the
    // leaving line melts away instead of being cut off.
    const Picture mask = Picture::linearGradient({mid, top - 0.15 * art.advance}, PictureColor{1, 1, 1, 1},
                                                 {mid, clipTop}, PictureColor{1, 1, 1, 0})
                             .cropped(clip);
    picture = picture.blendedWithAlphaMask(mask, Picture::empty());
  }
  // Invisible for the first 0.08 s after the row is born, then eased in over 0.32 s, which
  // together make the 0.4 s tested above.
  if (fading)
    picture = picture.multipliedAlpha(easeOut((now - st.born - 0.08) / 0.32));
  // The look check reads each line where it lies.
  for (const CaptionArt::Made::Line& line : art.lines) {
    // Lines outside the clip are not noted, and a partly cut line is noted with its visible part.
    const RectF at = RectF(x0 + line.box.x(), st.y + line.box.y(), line.box.width(), line.box.height()).intersected(clip);
    if (at.isEmpty()) continue;
    notePictureText({line.text, QRectF(at.minX(), at.minY(), at.width(), at.height()), art.ink, art.pixelSize, art.bold,
                     art.ground});
  }
  // The rectangle includes the padding and serves for cropping, while `top` leaves it out so that
  // the next row stacks on the text itself.
  return Row{picture.cropped(clip), clip, top, st.y};
}

}  // namespace pellavo
