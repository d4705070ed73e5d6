// The effect lanes of a tile: music, moments, titles, captions, the look and
// lens tags on their hosts, and the marks drawn over all lanes (the black
// screen after the story, anchors of selected items, motion-key diamonds).

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/timeline/TimelineDrawing.h"
#include "kits/page/PageItem.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;

// Rows are 37 apart and 34 high, which leaves a gap of 3; row 2 starts 74 below top. An item
// missing from musicRows goes to row 0. One unit is taken off the width to part items that touch,
// with a minimum of 4 so short ones stay visible.
QRectF musicRect(const EditorDocument& doc, const EditorEdit::MusicItem& item, double top, double zoom) {
  const double row = double(doc.timeline().musicRows.value(item.id, 0));
  return {kPad + item.start * zoom, top + row * 37, std::max(item.length * zoom - 1, 4.0), 34};
}

// Splits the lane height evenly among the title rows with gaps of 3. With height 60 and 3 rows
// each row is (60 - 6) / 3 = 18 high, and row 1 starts 21 below top. The limits on rows avoid a
// division by zero when there are none, and no row gets lower than 10.
QRectF titleRect(const EditorDocument& doc, const EditorAttached& row, double top, double height, double zoom) {
  const long long rows = doc.timeline().titleRows;
  const double rh = std::max(10.0, (height - 3 * double(std::max(0LL, rows - 1))) / double(std::max(1LL, rows)));
  const double x0 = kPad + row.start * zoom, x1 = kPad + row.end * zoom;
  return {x0, top + double(row.row) * (rh + 3), std::max(4.0, x1 - x0 - 1), rh};
}

// The first of adjust, page and card that is set decides the text. titles() picks the fill colour
// in the same order, so change both together. An adjust whose look isn't found shows its raw id.
QString titleLabel(const EditorEdit::TitleItem& t, const EditorLibraries& libraries) {
  if (t.adjust) {
    if (const auto facts = libraries.look ? libraries.look(*t.adjust) : std::nullopt)
      return facts->title;
    return *t.adjust;
  }
  if (t.page) {
    if (const auto page = libraries.pageKit(*t.page)) return page->title;
    return localized("Sayfa");
  }
  if (t.card) {
    if (!t.card->text.isEmpty()) return t.card->author + QStringLiteral(": ") + t.card->text;
    return t.card->kind + QStringLiteral(" · ") + t.card->author;
  }
  // A plain title shows its first line that isn't empty, so leading line breaks don't leave the
  // box blank. A text without such a line gives an empty label, which label() skips.
  for (const QString& line : t.text.split(QLatin1Char('\n')))
    if (!line.isEmpty()) return line;
  return {};
}

// Draws each music item with its waveform, fades, name and gain line. Everything between fillBody
// and the restore is clipped to the rounded box; the gain line and outlines follow it unclipped.
void TileDrawer::music(double y) {
  const TimelineGeometry live = geo();
  for (const EditorEdit::MusicItem& stored : doc.edit().music) {
    const EditorEdit::MusicItem m = live.liveMusic(stored);
    const QRectF box = live.musicBox(stored, y);
    if (!meets(box)) continue;
    const bool sel = selected(EditorItem::music(m.id));
    if (m.mix.muted) {
      QColor fill = k.music;
      // A muted item keeps its box, fades and name but is paler and shows no waveform.
      fill.setAlphaF(fill.alphaF() * 0.45f);
      fillBody(box, fill);
    } else {
      fillBody(box, k.music);
      const auto found = c.peaks_.constFind(m.file);
      // Peaks can be absent, null or empty; in these cases the item is drawn without bars.
      if (found != c.peaks_.constEnd() && *found && !(*found)->empty()) {
        const std::vector<float>& peaks = **found;
        // Turns dB into a factor, capped at 1.6 as in the audio lanes so that both kinds of wave
        // look alike at the same gain.
        const double g = std::min(std::pow(10.0, m.mix.gain / 20), 1.6);
        const double half = box.height() / 2 - 3, mid = box.center().y();
        std::vector<QRectF> bars;
        for (double px = std::max(box.left(), tile.left() - 3); px < std::min(tile.right() + 3, box.right()); px += 2.5) {
          // d is the time since the item's start and s the time in the file, which begins at
          // m.offset. With an offset of 4 and d = 1.5 the file time is 5.5 s, and at 20 peaks a
          // second that is entry 110.
          const double d = (px - box.left()) / zoom, s = m.offset + d;
          long long i0 = (long long)std::floor(s * 20);
          // At zoom 10 a bar covers 0.25 s and takes the largest of 5 entries. At high zoom the
          // span can be shorter than an entry, so at least one is read. The clamps below then drop
          // bars outside the file.
          long long i1 = std::max((long long)std::floor((s + 2.5 / zoom) * 20), i0 + 1);
          i0 = std::max(i0, 0LL);
          i1 = std::min(i1, (long long)peaks.size());
          if (i1 <= i0) continue;
          float peak = 0;
          for (long long i = i0; i < i1; ++i) peak = std::max(peak, peaks[size_t(i)]);
          // The fade-in uses the time since the start, the fade-out the time left until m.length.
          // Both scale the bar linearly and multiply where they overlap.
          double f = g * ((m.mix.fadeIn > 0 && d < m.mix.fadeIn) ? d / m.mix.fadeIn : 1);
          if (m.mix.fadeOut > 0 && m.length - d < m.mix.fadeOut) f *= std::max(m.length - d, 0.0) / m.mix.fadeOut;
          const double a = std::min(peak * f * half, half);
          bars.emplace_back(px, mid - a, 1.4, std::max(2 * a, 0.6));
        }
        fillBars(p, bars, k.musicWave);
      }
    }
    fadeRamps(box, m.mix.fadeIn, m.mix.fadeOut, sel);
    if (box.width() > 40) {
      // tx moves past the note symbol if there is one, so the title begins at the margin when the
      // symbol is missing.
      double tx = box.left() + 7;
      if (const auto img = symbolImage(QStringLiteral("music.note"), k.textSoft, 9)) {
        p.drawImage(QRectF(QPointF(tx, box.top() + 4), QSizeF(img->width() / 2.0, img->height() / 2.0)), *img);
        tx += img->width() / 2.0 + 5;
      }
      label(QRectF(tx, box.top() + 2, box.right() - 7 - tx, 14), m.title, k.clipFont, k.clipColor);
    }
    p.restore();
    gainLine(box, m.mix.gain, sel);
    if (sel) {
      selectionOutline(box);
      edgeGrips(box);
    } else {
      hairline(box, k.hairline);
    }
  }
}

// Draws the effect moments. Their boxes take an outline when selected but no edge grips, unlike
// music, titles and captions.
void TileDrawer::moments(double y) {
  const TimelineGeometry live = geo();
  for (const EditorMomentClip& m : doc.timeline().momentClips) {
    const QRectF box = live.momentBox(m, y);
    if (!meets(box)) continue;
    fillBody(box, k.effect);
    const double w = box.width();
    if (m.hold) {
      // The line climbs over the first time, stays level and falls over the second. Each slope is
      // limited to half the box so they can't cross: at zoom 50 a first time of 0.6 s is 30, but
      // in a box 40 wide it is cut to 20.
      const double a = std::min(m.hold->first * zoom, w / 2), r = std::min(m.hold->second * zoom, w / 2);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(k.effectLine, 1.2));
      p.drawPolyline(QPolygonF({box.bottomLeft(), QPointF(box.left() + a, box.top() + 2),
                                QPointF(box.right() - r, box.top() + 2), box.bottomRight()}));
    }
    double cx = box.left() + 7;
    // Three layouts by width: under 40 the symbol alone, centred; from 40 to 56 the title alone;
    // above 56 both, with the title starting after the symbol.
    if (w > 56 || w < 40)
      if (const auto img = symbolImage(m.symbol, k.textSoft, 9.5)) {
        const QSizeF size(img->width() / 2.0, img->height() / 2.0);
        const double left = w < 40 ? box.center().x() - size.width() / 2 : cx;
        p.drawImage(QRectF(QPointF(left, box.center().y() - size.height() / 2), size), *img);
        cx = left + size.width() + 5;
      }
    if (w >= 40) label(QRectF(cx, box.center().y() - 7, box.right() - 7 - cx, 14), m.title, k.clipFont, k.clipColor);
    p.restore();
    if (selected(EditorItem::moment(m.key)))
      selectionOutline(box);
    else
      hairline(box, k.hairline);
  }
}

// Draws every kind of title item in its row. An item that can't be found is passed over before
// fillBody, so no painter state is left saved.
void TileDrawer::titles(double y, double h) {
  const TimelineGeometry live = geo();
  for (const EditorAttached& row : doc.timeline().titleClips) {
    const QRectF box = live.titleBox(row, y, h);
    if (!meets(box)) continue;
    const auto item = doc.titleItem(row.item);
    if (!item) continue;
    const QColor fill = item->adjust ? k.look : item->page ? k.music : item->card ? k.effect : k.title;
    fillBody(box, fill);
    if (box.width() > 40) {
      const double lx = box.left() + 7;
      label(QRectF(lx, box.center().y() - 7, box.right() - 6 - lx, 14), titleLabel(*item, doc.libraries()), k.clipFont,
            k.clipColor);
    }
    p.restore();
    if (selected(EditorItem::title(row.item))) {
      selectionOutline(box);
      edgeGrips(box);
    } else {
      hairline(box, k.hairline);
    }
  }
}

// Draws one box per caption block. The block's first value is what identifies it in the selection.
void TileDrawer::captions(double y, double h) {
  const TimelineGeometry live = geo();
  for (const EditorDocument::CaptionBlock& b : doc.captionBlocks()) {
    const QRectF box = live.captionBox(b, y, h);
    if (!meets(box)) continue;
    fillBody(box, k.captionFill);
    if (box.width() > 44)
      label(QRectF(box.left() + 6, box.center().y() - 7, box.width() - 12, 14), b.text, k.clipFont, k.clipColor);
    p.restore();
    if (selected(EditorItem::caption(b.first))) {
      selectionOutline(box);
      edgeGrips(box);
    } else {
      hairline(box, k.hairline);
    }
  }
}

// Lays out the tags without painting: a thin line for each look near the span lo to hi and, where
// there is room, a pill. Looks without a host lane or host, or with a host narrower than 6, give
// no tag.
std::vector<LookTag> lookTags(const EditorDocument& doc, const std::vector<TimelineLane>& lanes, const QFont& tagFont,
                              double zoom, double lo, double hi) {
  std::vector<LookTag> out;
  const EditorTimeline& tl = doc.timeline();
  if (tl.lookClips.empty()) return out;
  const std::vector<double> tops = laneTops(lanes);
  const QFontMetricsF fm(tagFont);
  // For each host box, the x where the next pill may start. It is how several looks on one host
  // line up side by side instead of covering each other, in the order of lookClips.
  QHash<QString, double> placed;
  for (const EditorLookClip& L : tl.lookClips) {
    if (xAt(L.end, zoom) < lo || xAt(L.start, zoom) > hi) continue;
    QRectF box;
    QString key;
    // A look on an overlay takes the overlay's whole box as its host, and the overlay's id as its
    // key.
    if (L.overlay) {
      const auto lane = laneIndex(lanes, TimelineLane::Kind::overlays);
      const auto row = std::find_if(tl.overlayClips.begin(), tl.overlayClips.end(),
                                    [&](const EditorAttached& a) { return a.item == *L.overlay; });
      if (!lane || row == tl.overlayClips.end()) continue;
      const auto b = overlayRect(row->start, row->end, row->row, tl.overlayRows, tops[size_t(*lane)] + 3,
                                 lanes[size_t(*lane)].height, zoom);
      box = QRectF(b.x, b.y, b.w, b.h);
      key = L.overlay->toString(QUuid::WithoutBraces).toUpper();
    } else {
      const auto lane = laneIndex(lanes, TimelineLane::Kind::scenes);
      if (!lane || L.clip < 0 || size_t(L.clip) >= tl.clips.size()) continue;
      const auto b = clipRect(tl.clips[size_t(L.clip)], tops[size_t(*lane)] + 3, lanes[size_t(*lane)].height, zoom);
      box = QRectF(b.x, b.y, b.w, b.h);
      const auto item = doc.lookItem(L.item);
      // If the look item isn't bound to a clip, the box is cut to the part of the clip that the
      // look covers in time. A look bound to a clip keeps the whole box.
      if (!item || !item->clip) {
        const double left = std::max(box.left(), xAt(L.start, zoom));
        const double right = std::min(box.right(), xAt(L.end, zoom));
        box = QRectF(left, box.top(), std::max(right - left - 1, 0.0), box.height());
      }
      // Looks on the same clip share a cursor if their boxes start at the same whole x. The bar in
      // the key keeps it apart from an overlay's id.
      key = QString::number(L.clip) + QLatin1Char('|') + QString::number((long long)std::trunc(box.left()));
    }
    if (box.width() < 6) continue;
    // Lines stack upwards from the bottom of the host, 3 apart and 2 high, so row 0 starts 3 above
    // the bottom and row 1 starts 6 above it.
    LookTag tag{L, QRectF(), QRectF(box.left() + 2, box.bottom() - 3 - 3 * double(L.row), box.width() - 4, 2), false};
    const double pillH = std::min(box.height() - 8, 16.0);
    // Full pill width: the text plus 16. The drawing code takes 14 off for margins, which leaves 2
    // to spare, so a full title isn't shortened.
    const double natural = std::ceil(fm.horizontalAdvance(L.title)) + 16;
    // On low hosts the pills share the top with the host's name, so they are placed from the right
    // and keep space free on the left. With room 140 and natural 60 the full pill needs 130 and
    // fits. The next pill has 140 - 64 = 76, turns compact, needs 22 + 26 = 48 and fits too.
    if (box.height() < 44) {
      const double cursor = placed.value(key, box.right() - 5);
      const double room = cursor - (box.left() + 5);
      tag.compact = room < natural + 70;
      const double pillW = tag.compact ? 22 : natural;
      if (pillH >= 10 && room >= pillW + 26) {
        tag.pill = QRectF(cursor - pillW, box.top() + std::max((std::min(22.0, box.height()) - pillH) / 2, 2.0), pillW,
                          pillH);
        placed[key] = tag.pill.left() - 4;
      } else {
        // Without room the pill rect stays null, and the caller then draws just the line. The
        // cursor isn't moved, so a later look can still try the same space.
        tag.compact = true;
      }
    } else {
      // Higher hosts have space along the bottom, so pills run from left to right there, 6 above
      // the edge to clear the lowest line. No space is held back for the name, which sits at the
      // top.
      const double cursor = placed.value(key, box.left() + 5);
      const double room = box.right() - 5 - cursor;
      tag.compact = room < natural;
      const double pillW = tag.compact ? 22 : natural;
      if (pillH >= 10 && room >= pillW) {
        tag.pill = QRectF(cursor, box.bottom() - 6 - pillH, pillW, pillH);
        placed[key] = tag.pill.right() + 4;
      } else {
        tag.compact = true;
      }
    }
    out.push_back(tag);
  }
  return out;
}

void TileDrawer::lookTags() {
  // The pellavo:: prefix is needed because the member of the same name hides the free function.
  // The 200 added on both sides also brings in looks that end shortly before the tile or start
  // shortly after it.
  for (const LookTag& tag : pellavo::lookTags(doc, c.lanes(), k.tagFont, zoom, tile.left() - 200, tile.right() + 200)) {
    const bool sel = selected(EditorItem::look(tag.look.item));
    QColor accent = tag.look.kind == EditorEdit::LookItem::Kind::lens ? k.lensAccent : k.lookAccent;
    // Line and pill are tested apart, because a long line may cross the tile while its pill lies
    // elsewhere, or the other way round.
    if (tag.line.intersects(tile)) {
      QColor a = accent;
      a.setAlphaF(sel ? 1.0f : 0.85f);
      p.setPen(Qt::NoPen);
      p.setBrush(a);
      p.drawRoundedRect(tag.line, 1, 1);
    }
    if (tag.pill.isNull() || !tag.pill.intersects(tile)) continue;
    const double r = tag.pill.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(sel ? k.ink : QColor::fromRgbF(0, 0, 0, 0.62f));
    p.drawRoundedRect(tag.pill, r, r);
    // A selected pill is filled with the ink colour, so its content switches to black in the dark
    // theme and white in the light one to stay readable.
    const QColor content = sel ? (k.dark ? QColor(Qt::black) : QColor(Qt::white)) : accent;
    if (tag.compact) {
      const QString name = tag.look.kind == EditorEdit::LookItem::Kind::lens ? QStringLiteral("face.smiling")
                                                                             : QStringLiteral("camera.filters");
      if (const auto img = symbolImage(name, content, 9)) {
        const QSizeF size(img->width() / 2.0, img->height() / 2.0);
        p.drawImage(QRectF(tag.pill.center() - QPointF(size.width() / 2, size.height() / 2), size), *img);
      }
    } else {
      label(QRectF(tag.pill.left() + 8, tag.pill.center().y() - 6.5, tag.pill.width() - 14, 13), tag.look.title,
            k.tagFont, content);
    }
    if (!sel) {
      QColor a = accent;
      a.setAlphaF(0.55f);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(a, 0.75));
      p.drawRoundedRect(tag.pill, r, r);
    }
  }
}

// Marks the stretch between the end of the story and the end of the document in the scenes lane.
// Differences up to 0.05 s are ignored, so rounding doesn't produce a sliver.
void TileDrawer::blackScreen(const std::vector<double>& tops) {
  const EditorTimeline& tl = doc.timeline();
  const auto lane = laneIndex(c.lanes(), TimelineLane::Kind::scenes);
  if (!(doc.duration() > tl.storyEnd + 0.05) || tl.clips.empty() || !lane) return;
  // Starts 2 after the story and ends 1 before the end of the document. With 3 s left at zoom 20
  // the box is 60 - 3 = 57 wide: it is drawn, but without its text, which needs more than 70.
  const QRectF box(x(tl.storyEnd) + 2, tops[size_t(*lane)] + 3, (doc.duration() - tl.storyEnd) * zoom - 3,
                   c.lanes()[size_t(*lane)].height);
  if (box.width() <= 6 || !meets(box)) return;
  p.save();
  p.setBrush(QColor::fromRgbF(0, 0, 0, k.dark ? 0.28f : 0.06f));
  QPen dash(k.tertiary, 1);
  dash.setDashPattern({4, 3});
  p.setPen(dash);
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  p.restore();
  if (box.width() > 70)
    label(QRectF(box.left() + 9, box.center().y() - 7, box.width() - 18, 14), localized("Siyah ekran"), k.clipFont,
          k.secondary);
}

// Joins each selected overlay, title or moment that lies above the scenes lane to the top of that
// lane, at the point where the item starts. Other kinds of item leave box empty and are passed
// over.
void TileDrawer::anchors(const std::vector<double>& tops) {
  const auto scenes = laneIndex(c.lanes(), TimelineLane::Kind::scenes);
  if (!scenes || doc.selection().isEmpty()) return;
  const EditorTimeline& tl = doc.timeline();
  const double s = tops[size_t(*scenes)] + 3;
  for (const EditorItem& item : doc.selection()) {
    std::optional<QRectF> box;
    double start = 0;
    using K = EditorItem::Kind;
    if (item.kind == K::overlay || item.kind == K::title) {
      const bool ov = item.kind == K::overlay;
      const auto lane = laneIndex(c.lanes(), ov ? TimelineLane::Kind::overlays : TimelineLane::Kind::titles);
      const auto& rows = ov ? tl.overlayClips : tl.titleClips;
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const EditorAttached& a) { return a.item == item.id; });
      if (!lane || row == rows.end()) continue;
      const double top = tops[size_t(*lane)] + 3, h = c.lanes()[size_t(*lane)].height;
      box = ov ? rect(overlayRect(row->start, row->end, row->row, tl.overlayRows, top, h, zoom))
               : titleRect(doc, *row, top, h, zoom);
      start = row->start;
    } else if (item.kind == K::moment) {
      const auto lane = laneIndex(c.lanes(), TimelineLane::Kind::moments);
      const auto row = std::find_if(tl.momentClips.begin(), tl.momentClips.end(),
                                    [&](const EditorMomentClip& m) { return m.key == item.text; });
      if (!lane || row == tl.momentClips.end()) continue;
      // Moment rows are 29 apart and 26 high, with a least width of 22. These numbers must agree
      // with the boxes moments() draws, or the line won't meet its item.
      box = QRectF(x(row->start), tops[size_t(*lane)] + 3 + 29 * double(row->row), std::max(row->length * zoom, 22.0), 26);
      start = row->start;
    }
    // No line is drawn for an item that starts at or after the end of the story, where there is no
    // scene to point to, or for one that doesn't lie wholly above the scenes lane.
    if (!box || !(start < tl.storyEnd) || !(box->bottom() < s)) continue;
    if (box->left() < tile.left() - 4 || box->left() > tile.right() + 4) continue;
    const double lx = std::round(box->left() + 1) + 0.5;
    QColor ink = k.ink;
    ink.setAlphaF(0.6f);
    p.setPen(QPen(ink, 1));
    p.drawLine(QPointF(lx, box->bottom() + 1), QPointF(lx, s + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(k.ink);
    p.drawEllipse(QPointF(lx, s + 1), 2.5, 2.5);
  }
}

// Marks the motion keys of clips and overlays with diamonds near the bottom of their boxes. It
// runs after all lanes are drawn, so the fills can't hide them.
void TileDrawer::motionKeys(const std::vector<double>& tops) {
  const EditorTimeline& tl = doc.timeline();
  const auto diamonds = [&](const std::vector<double>& times, const QRectF& box) {
    for (double t : times) {
      const double kx = x(t);
      // Keys outside the host's box, for instance in a part that was trimmed away, are left out.
      // The margin of 6 at the tile covers half a diamond and its outline, so one lying across the
      // edge is drawn in both tiles.
      if (kx < box.left() - 1 || kx > box.right() + 1 || kx < tile.left() - 6 || kx > tile.right() + 6) continue;
      const double cy = box.bottom() - 6;
      p.setBrush(Qt::white);
      p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
      p.drawPolygon(QPolygonF({QPointF(kx, cy - 3.5), QPointF(kx + 3.5, cy), QPointF(kx, cy + 3.5), QPointF(kx - 3.5, cy)}));
    }
  };
  if (const auto lane = laneIndex(c.lanes(), TimelineLane::Kind::scenes)) {
    const auto [i0, i1] = clipsIn(tile.left(), tile.right());
    for (size_t i = i0; i <= i1 && i < tl.clips.size(); ++i) {
      const EditorClip& clip = tl.clips[i];
      // The cast turns a negative index into a huge one, so this single test rejects both ends of
      // the range. Clips without keys are skipped before their key list is fetched.
      if (size_t(clip.index) >= doc.edit().clips.size() || !doc.edit().clips[size_t(clip.index)].keys) continue;
      std::vector<double> times;
      // Key times of a clip run at its rate, so they are divided by it to land on the timeline: a
      // clip starting at 10 with rate 2 shows its key at 3 s at 11.5.
      for (const auto& key : doc.hostKeys({MotionHost::Kind::clip, clip.id})) times.push_back(clip.ds + key.t / clip.rate);
      diamonds(times, rect(clipRect(clip, tops[size_t(*lane)] + 3, c.lanes()[size_t(*lane)].height, zoom)));
    }
  }
  if (const auto lane = laneIndex(c.lanes(), TimelineLane::Kind::overlays)) {
    for (const EditorAttached& row : tl.overlayClips) {
      const auto ov = doc.overlayItem(row.item);
      if (!ov || !ov->keys) continue;
      std::vector<double> times;
      for (const auto& key : doc.hostKeys({MotionHost::Kind::overlay, row.item})) times.push_back(row.start + key.t);
      diamonds(times, rect(overlayRect(row.start, row.end, row.row, tl.overlayRows, tops[size_t(*lane)] + 3,
                                       c.lanes()[size_t(*lane)].height, zoom)));
    }
  }
}

}  // namespace pellavo
