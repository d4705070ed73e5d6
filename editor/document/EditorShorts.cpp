// A short written by the shorts engine, prepared once on its first opening,
// and the speaker layouts of a project short.

#include "editor/document/EditorOperations.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorHistory.h"

#include "editor/model/ProjectInfo.h"
#include "editor/model/TitlePreset.h"
#include "platform/media/FrameReader.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kPunchIn = 1.1;

// A small picture is enough to tell content from empty background.
std::optional<QImage> mediaStill(const EditorEdit::MediaItem& media, double time) {
  if (media.image.value_or(false)) {
    QImage picture(media.path);
    if (picture.isNull()) return std::nullopt;
    return picture;
  }
  const Result<PixelBufferRef> frame = FrameReader::read(media.path, time, 384, 1);
  if (!frame || !*frame || frame.value()->format() != PixelFormat::bgra) return std::nullopt;
  const PixelBuffer& b = **frame;
  return QImage(b.plane(0), b.width(), b.height(), b.bytesPerRow(0), QImage::Format_RGB32).copy();
}

NRect shrunk(const NRect& r) {
  const double w = r.w / kPunchIn, h = r.h / kPunchIn;
  return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

// The crop of one seat in half of the output, the face at 42 % of its height, held in the seat's cell.
NRect seatCrop(const ShortGroup::Seat& s, double sourceAspect, double outputAspect) {
  const double half = 2 * outputAspect;
  const double c0 = s.cell[0], c1 = s.cell[1], c2 = s.cell[2], c3 = s.cell[3];
  double ch = std::min(3.2 * s.h, c3 - c1);
  double cw = half * ch / sourceAspect;
  if (cw > c2 - c0) {
    cw = c2 - c0;
    ch = sourceAspect * cw / half;
  }
  double ox = std::max(s.x - 0.5 * cw, c0), oy = std::max(s.y - 0.42 * ch, c1);
  ox = std::min(ox, c2 - cw);
  oy = std::min(oy, c3 - ch);
  return {ox, oy, cw, ch};
}

template <class Key>
std::vector<Key> within(const QMap<QString, std::vector<Key>>& map, const QString& key, double from, double to) {
  std::vector<Key> out;
  for (const Key& k : map.value(key))
    if (from <= k.t && k.t <= to) out.push_back(k);
  return out;
}

}  // namespace

void EditorOperations::layoutSpeakers(EditorEdit& e, const QMap<QString, std::vector<ShortInfo::FaceKey>>& faces,
                                      const ShortInfo& info,
                                      const QMap<QString, std::vector<ShortInfo::ActivityKey>>& activity,
                                      double outputAspect, const Still& still) {
  const double A = outputAspect;
  for (EditorEdit::Clip& clip : e.clips) {
    if (!clip.media) continue;
    const auto item = std::find_if(e.media.begin(), e.media.end(), [&](const auto& m) { return m.id == *clip.media; });
    if (item == e.media.end() || item->width < 1 || item->height < 1) continue;
    const QString key = clip.media->toString(QUuid::WithoutBraces).toUpper();
    const double S = double(item->width) / double(item->height);
    std::optional<ShortInfo::FaceKey> M;
    if (const auto keys = within(faces, key, clip.a - 0.3, clip.b + 0.3); !keys.empty()) {
      std::vector<double> xs, ys, ws, hs;
      for (const auto& k : keys) {
        xs.push_back(k.x);
        ys.push_back(k.y);
        ws.push_back(k.w);
        hs.push_back(k.h);
      }
      M = ShortInfo::FaceKey{0, medianValue(xs), medianValue(ys), medianValue(ws), medianValue(hs)};
    }
    if (info.seats && info.seats->contains(key)) {
      std::vector<ShortGroup::Seat> seats = info.seats->value(key);
      const bool laidOut = std::all_of(seats.begin(), seats.end(), [](const auto& s) { return s.cell.size() >= 4; });
      // A seat without a whole cell cannot be cropped; such a clip gets the framing below.
      if (laidOut && ShortGroup::isWideGroup(seats)) {
        std::stable_sort(seats.begin(), seats.end(), [&](const auto& x, const auto& y) {
          return ShortGroup::talkAmount(x.talk, clip.a, clip.b) > ShortGroup::talkAmount(y.talk, clip.a, clip.b);
        });
        clip.scene = shortScene(QStringLiteral("Konuşanlar"),
                                {shortLayer("Konuşan", {0, 0, 1, 0.5}, seatCrop(seats[0], S, A)),
                                 shortLayer("Karşısındaki", {0, 0.5, 1, 0.5}, seatCrop(seats[1], S, A))});
        clip.frame.reset();
        clip.crop.reset();
        continue;
      }
    }
    std::vector<ShortInfo::FaceKey> subjects;
    if (info.subjects) subjects = within(*info.subjects, key, clip.a - 0.3, clip.b + 0.3);
    const ShortMaker::Plan plan = ShortMaker::framingPlan(M, subjects, clip.b - clip.a, S, A);
    if (const auto* crop = std::get_if<NRect>(&plan)) {
      clip.frame = kWholeCanvas;
      clip.crop = *crop;
      continue;
    }
    if (const auto* split = std::get_if<ShortMaker::Split>(&plan)) {
      clip.frame.reset();
      clip.crop.reset();
      clip.scene = ShortMaker::layoutScene(*M, split->x, S, A);
      continue;
    }
    if (M && S > 1.2 && M->w < 0.08) {
      double energy = 0, weighted = 0;
      for (const auto& k : within(activity, key, clip.a, clip.b)) {
        energy += k.e;
        weighted += k.x * k.e;
      }
      clip.frame.reset();
      clip.crop.reset();
      clip.scene = ShortMaker::layoutScene(*M, energy > 0 ? std::optional<double>(weighted / energy) : std::nullopt, S, A);
      continue;
    }
    const double cw = std::min(A / S, 1.0), ch = std::min(S / A, 1.0);
    clip.frame = kWholeCanvas;
    if (M) {
      const ShortInfo::FaceKey c = interpolatedFaceBox({*M}, 0);
      clip.crop = NRect{std::clamp(c.x - cw / 2, 0.0, 1 - cw), std::clamp(c.y + (1.1 - 1) * ch - ch / 2, 0.0, 1 - ch), cw, ch};
    } else {
      // Without a face the window goes where the picture holds something, not
      // on the empty black beside a shared window or across half a name tag.
      std::optional<double> cx;
      if (still)
        if (const std::optional<QImage> picture = still(*item, (clip.a + clip.b) / 2))
          cx = ShortMaker::contentCenterX(*picture, cw);
      clip.crop = NRect{cx ? std::clamp(*cx - cw / 2, 0.0, 1 - cw) : (1 - cw) / 2, (1 - ch) / 2, cw, ch};
    }
  }

  // Push in on every other jump cut of one source.
  if (info.punchIn.value_or(true) && e.clips.size() >= 2) {
    bool punched = false;
    for (size_t i = 1; i < e.clips.size(); ++i) {
      EditorEdit::Clip& c = e.clips[i];
      const EditorEdit::Clip& p = e.clips[i - 1];
      if (c.media != p.media || c.a - p.b <= 0.05 || punched) {
        punched = false;
        continue;
      }
      if (c.scene && c.scene->name == QStringLiteral("Bölünmüş") && c.scene->layers.size() == 2)
        c.scene->layers[1].crop = shrunk(c.scene->layers[1].crop);
      else if (c.crop)
        c.crop = shrunk(*c.crop);
      punched = true;
    }
  }

  // Captions stand above the split line.
  if (std::any_of(e.clips.begin(), e.clips.end(),
                  [](const auto& c) { return c.scene && c.scene->name == QStringLiteral("Bölünmüş"); })) {
    EditorEdit::CaptionStyle style = e.captionStyle.value_or(EditorEdit::CaptionStyle{});
    style.y = 0.6;
    e.captionStyle = style;
  }
}

void EditorOperations::prepareShort() {
  if (!document_.shortInfo() || document_.shortInfo()->prepared) return;
  const ShortInfo info = *document_.shortInfo();
  if (!info.project && !document_.reader()) return;

  if (!info.project) {
    std::vector<std::vector<double>> stretches = info.segments.value_or(std::vector<std::vector<double>>{{info.a, info.b}});
    std::erase_if(stretches, [](const auto& s) { return s.size() != 2; });
    std::stable_sort(stretches.begin(), stretches.end(), [](const auto& x, const auto& y) { return x[0] < y[0]; });
    if (!stretches.empty()) {
      // From the end, so every time still to remove is its recording time.
      removeRange(std::min(document_.duration(), stretches.back()[1]), document_.duration());
      for (size_t i = stretches.size() - 1; i >= 1; --i)
        if (stretches[i][0] > stretches[i - 1][1] + 0.05) removeRange(stretches[i - 1][1], stretches[i][0]);
      removeRange(0, std::max(stretches.front()[0], 0.0));
    }
  }

  if (info.silence) {
    const QStringList presets{QStringLiteral("natural"), QStringLiteral("balanced"), QStringLiteral("fast")};
    const int preset = int(presets.indexOf(*info.silence));
    if (preset >= 0 && silence_) {
      if (info.project) silence_->applyCachedMedia(document_, preset);
      else silence_->applyCachedLane(document_, preset);
      silence_->setIdle();
    }
  }

  if (!info.project && info.coldA && info.coldB) {
    const double coldA = *info.coldA, coldB = *info.coldB;
    const auto holder = std::find_if(document_.edit().clips.begin(), document_.edit().clips.end(),
                                     [&](const auto& c) { return !c.media && c.a <= coldA && coldA < c.b; });
    if (holder != document_.edit().clips.end()) {
      EditorEdit::Clip copy = *holder;
      copy.id = QUuid::createUuid();
      copy.a = coldA;
      copy.b = std::min(holder->b, coldB);
      copy.transition.reset();
      if (copy.b - coldA > 0.3) history_.change([&](EditorEdit& e) { e.clips.insert(e.clips.begin(), copy); });
    }
  }

  const std::vector<QString> keepCase = info.keepCase.value_or(std::vector<QString>{});
  const std::vector<QString> keywords = info.keywords.value_or(std::vector<QString>{});
  std::optional<EditorEdit::CaptionStyle::Preset> preset;
  if (info.captionPreset) preset = enumFromString<EditorEdit::CaptionStyle::Preset>(*info.captionPreset);
  if (!keepCase.empty() || !keywords.empty() || preset)
    history_.change([&](EditorEdit& e) {
      EditorEdit::CaptionStyle style = e.captionStyle.value_or(EditorEdit::CaptionStyle{});
      style.keepCase = keepCase;
      style.emphasis = keywords;
      if (preset) {
        style.preset = *preset;
        style.upper = *preset != EditorEdit::CaptionStyle::Preset::clean;
      }
      e.captionStyle = style;
    });

  if (info.project) {
    const double aspect = double(document_.output().width()) / std::max(double(document_.output().height()), 1.0);
    const auto activity = info.activity.value_or(QMap<QString, std::vector<ShortInfo::ActivityKey>>{});
    history_.change([&](EditorEdit& e) { layoutSpeakers(e, info.faceKeys, info, activity, aspect, mediaStill); });
  } else {
    history_.change([&](EditorEdit& e) {
      if (info.words.empty()) e.captions.reset();
      else e.captions = info.words;
    });
  }

  if (!document_.edit().clips.empty() && !info.hookLine.isEmpty()) {
    const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, 0);
    EditorEdit::TitleItem title = makeTitle(TitlePreset::title, place.media, place.time, document_.output());
    title.clip = place.clip;
    title.text = info.hookLine;
    title.y = 0.19;
    title.width = 0.8;
    title.length = std::min(std::max(document_.duration(), 1.5), 3.0);
    title.motionTime = 0.18;
    title.style.size = 64;
    title.style.weight = TextStyle::Weight::bold;
    title.style.shadow = false;
    title.background = RGBA{0.06, 0.06, 0.07, 0.85};
    history_.change([&](EditorEdit& e) { e.titles.push_back(title); });
  }

  // The preparation is not the user's to undo.
  history_.forget();
  document_.setPlayhead(0);
  document_.setSelection({});

  ShortInfo prepared = info;
  prepared.prepared = true;
  if (!document_.unsaved())
    (void)ShortMaker::saveInfo(document_.folder(), prepared);  // a failed write prepares again on the next opening
  document_.short_ = prepared;
  emit document_.shortChanged();
}

}  // namespace pellavo
