// A picture-in-picture overlay: where it sits on the story, its place and
// size on the picture, its look, fades, speed, crop and motion keys, the
// looks on it and, when its media has sound, its level and fades. With keys
// every control shows (and writes) the overlay at the playhead.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "editor/window/OverlayPlacementPicker.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

// The doubled sign prints one percent sign before the number, so 35 reads %35 in the source text.
QString overlayPercent(double v) { return localized("%%%.0f", v); }

// The overlay's length on the story at its speed.
double overlayLength(const EditorEdit::Overlay& o) { return (o.b - o.a) / std::clamp(o.speed.value_or(1.0), 0.1, 8.0); }

}  // namespace

// Works on a copy: keys replace only its frame and opacity, and the stored item is left alone.
// Without keys, a key time or a sample, the stored values are returned. Speed, crop, radius, fades
// and mix are not sampled, so their controls read the document's item directly.
std::optional<EditorEdit::Overlay> InspectorSections::shownOverlay(const QUuid& id) const {
  std::optional<EditorEdit::Overlay> o = doc_.overlayItem(id);
  if (!o || !o->keys) return o;
  if (const auto t = doc_.overlayKeyTime(id))
    if (const auto sample = sampleMotionKeys(*o->keys, *t)) {
      o->frame = sample->frame;
      o->opacity = sample->opacity;
    }
  return o;
}

// Without the item or its media nothing is shown; without a timeline row only the timing fold is
// left out. The folds capture the id and fetch the overlay again, so they don't depend on the copy
// read here.
void InspectorSections::overlaySection(QVBoxLayout* column, const QUuid& id) {
  const auto overlay = shownOverlay(id);
  if (!overlay) return;
  const auto media = doc_.mediaItem(overlay->media);
  if (!media) return;
  std::optional<EditorAttached> row;
  for (const EditorAttached& r : doc_.timeline().overlayClips)
    if (r.item == id) {
      row = r;
      break;
    }
  // The keyframe section asks for this too, but only while its fold is open. Size and opacity of a
  // keyed overlay change with the playhead even when that fold is shut.
  if (overlay->keys) followPlayhead();
  const bool image = media->image.value_or(false);
  itemHeader(column, media->name, image ? localized("Bağlı fotoğraf") : localized("Bağlı video"));
  if (row) foldSection(column, localized("Zaman"), [this, id](QVBoxLayout* c) { overlayTiming(c, id); });
  foldSection(column, localized("Yerleşim"), [this, id](QVBoxLayout* c) { overlayPlacement(c, id); });
  foldSection(column, localized("Biçim"), [this, id](QVBoxLayout* c) { overlayStyle(c, id); });
  foldSection(column, localized("Belirme"), [this, id](QVBoxLayout* c) { overlayFades(c, id); });
  if (!image)
    foldSection(column, localized("Hız"), [this, id](QVBoxLayout* c) {
      clipSpeed(
          c, QStringLiteral("ov-speed-") + uuidText(id),
          [this, id] {
            const auto o = doc_.overlayItem(id);
            // No stored speed means 1. The limits match those in overlayLength, so the speed shown
            // is the one the length is computed with.
            return std::clamp(o ? o->speed.value_or(1.0) : 1.0, 0.1, 8.0);
          },
          [this, id](double v) { doc_.operations().updateOverlay(id, [v](EditorEdit::Overlay& o) { o.speed = v; }); });
    });
  foldSection(column, localized("Kırp"), [this, id](QVBoxLayout* c) {
    clipCrop(
        c, QStringLiteral("ov-crop-") + uuidText(id),
        [this, id] {
          const auto o = doc_.overlayItem(id);
          const NRect r = o && o->crop ? *o->crop : NRect{0, 0, 1, 1};
          // Turns the crop rectangle into insets from left, top, right and bottom: x 0.1, y 0.2, w
          // 0.7, h 0.5 gives 0.1, 0.2, 0.2, 0.3. The right and bottom are kept from going below
          // zero, and no crop counts as the full picture.
          return std::array<double, 4>{r.x, r.y, std::max(0.0, 1 - r.x - r.w), std::max(0.0, 1 - r.y - r.h)};
        },
        [this, id](const NRect& r) {
          doc_.operations().updateOverlay(id, [r](EditorEdit::Overlay& o) { o.crop = r; });
        });
  });
  keyframeSection(column, MotionHost{MotionHost::Kind::overlay, id});
  foldSection(column, localized("Görünüm ve mercek"),
              [this, id](QVBoxLayout* c) { lookList(c, LookHost{LookHost::Kind::overlay, id}); });
  if (media->hasAudio) {
    const auto mix = [this, id] {
      const auto o = doc_.overlayItem(id);
      return o ? o->mix : EditorEdit::AudioMix{};
    };
    const auto update = [this, id](const std::function<void(EditorEdit::AudioMix&)>& change) {
      setOverlayMix(id, change);
    };
    foldSection(column, localized("Ses düzeyi"), [this, mix, update](QVBoxLayout* c) { mixLevel(c, mix, update); });
    // Taken once, when the column is built: 8 s of media at speed 2 gives 4 s. The fades fold
    // keeps this number until the next build.
    const double length = overlayLength(*overlay);
    foldSection(column, localized("Sönme"),
                [this, mix, update, length](QVBoxLayout* c) { mixFades(c, mix, length, update); });
  }
}

// The start comes from the timeline row and the length from the item and its speed. Both are
// looked up on each read; a missing row gives an empty text and a missing item a length of zero.
void InspectorSections::overlayTiming(QVBoxLayout* column, const QUuid& id) {
  column->addWidget(infoRow(localized("Başlangıç"), [this, id] {
    for (const EditorAttached& r : doc_.timeline().overlayClips)
      if (r.item == id) return editorTimecode(r.start, doc_.fps());
    return QString();
  }));
  column->addWidget(infoRow(localized("Süre"), [this, id] {
    const auto o = doc_.overlayItem(id);
    return editorTimecode(o ? overlayLength(*o) : 0, doc_.fps());
  }));
}

void InspectorSections::overlayPlacement(QVBoxLayout* column, const QUuid& id) {
  column->addWidget(new OverlayPlacementPicker(doc_, p_, id));
  const auto o = shownOverlay(id);
  if (!o) return;
  const NRect& f = o->frame;
  // An overlay that fills the whole picture gets no size slider. The slider stops at 95, so
  // dragging it does not ask for the full width.
  if (f.x != 0 || f.y != 0 || f.w != 1 || f.h != 1)
    column->addWidget(sliderRow(
        localized("Boyut"),
        [this, id] {
          const auto x = shownOverlay(id);
          // The width stands for the size: a frame 0.4 wide shows as 40.
          return x ? 100 * x->frame.w : 100;
        },
        overlayPercent, 10, 95, 1, [this, id](double v) { setOverlaySize(id, v); }));
  auto* fit = new SegmentedPicker({localized("Doldur"), localized("Sığdır")});
  fit->setObjectName(QStringLiteral("overlayFit"));
  // Index 0 is fill and 1 is fit, here and in the handler below; both must follow the order of the
  // labels. The selection is set before connecting, so setting it cannot cause a write.
  fit->setSelection(o->fit == Layer::Fit::fit ? 1 : 0);
  connect(fit, &SegmentedPicker::picked, this, [this, id](int index) {
    doc_.operations().updateOverlay(
        id, [index](EditorEdit::Overlay& x) { x.fit = index == 1 ? Layer::Fit::fit : Layer::Fit::fill; });
  });
  column->addWidget(fit);
}

void InspectorSections::overlayStyle(QVBoxLayout* column, const QUuid& id) {
  column->addWidget(sliderRow(
      localized("Saydamlık"),
      [this, id] {
        // Opacity is read as shown because keys can drive it; the radius below comes from the
        // stored item, since keys do not carry it.
        const auto o = shownOverlay(id);
        return o ? 100 * o->opacity : 100;
      },
      overlayPercent, 0, 100, 1,
      [this, id](double v) {
        setOverlayValue(id, QStringLiteral("ov-op-"), [](EditorEdit::Overlay& o, double x) { o.opacity = x / 100; }, v);
      }));
  column->addWidget(sliderRow(
      localized("Köşe"),
      [this, id] {
        const auto o = doc_.overlayItem(id);
        return o ? o->radius : 0;
      },
      [](double v) { return QString::asprintf("%.0f", v); }, 0, 120, 1,
      [this, id](double v) {
        setOverlayValue(id, QStringLiteral("ov-rad-"), [](EditorEdit::Overlay& o, double x) { o.radius = x; }, v);
      }));
}

void InspectorSections::overlayFades(QVBoxLayout* column, const QUuid& id) {
  const auto o = doc_.overlayItem(id);
  if (!o) return;
  // The fade range follows the overlay's length between 0.1 and 3 s: 10 s gives 3, 2 s gives 2,
  // and a very short overlay still leaves a slider with some range.
  const double upper = std::clamp(overlayLength(*o), 0.1, 3.0);
  const auto text = [](double v) { return localized("%.2f sn", v); };
  column->addWidget(sliderRow(
      localized("Başta belirme"),
      [this, id] {
        const auto x = doc_.overlayItem(id);
        return x ? x->fadeIn : 0;
      },
      text, 0, upper, 0.05,
      [this, id](double v) {
        setOverlayValue(id, QStringLiteral("ov-fi-"), [](EditorEdit::Overlay& x, double s) { x.fadeIn = s; }, v);
      }));
  column->addWidget(sliderRow(
      localized("Sonda sönme"),
      [this, id] {
        const auto x = doc_.overlayItem(id);
        return x ? x->fadeOut : 0;
      },
      text, 0, upper, 0.05,
      [this, id](double v) {
        setOverlayValue(id, QStringLiteral("ov-fo-"), [](EditorEdit::Overlay& x, double s) { x.fadeOut = s; }, v);
      }));
}

// The new frame is computed from the one the operation hands over, with the percentage as a
// fraction: 40 passes 0.4.
void InspectorSections::setOverlaySize(const QUuid& id, double v) {
  doc_.history().coalesce(QStringLiteral("ov-size-") + uuidText(id), [&] {
    doc_.operations().updateOverlay(id, [v](EditorEdit::Overlay& o) { o.frame = overlaySizedFrame(o.frame, v / 100); });
  });
}

// The prefix must differ for each field, as with `ov-op-` and `ov-rad-`, or writes to two fields
// of one overlay would share a coalescing key. The inner functions capture by reference, so they
// must run before this call returns.
void InspectorSections::setOverlayValue(const QUuid& id, const QString& prefix,
                                      const std::function<void(EditorEdit::Overlay&, double)>& field, double v) {
  doc_.history().coalesce(prefix + uuidText(id),
                          [&] { doc_.operations().updateOverlay(id, [&](EditorEdit::Overlay& o) { field(o, v); }); });
}

// Level and fades both write through here under one key per overlay, so they are coalesced as
// changes of the same mix.
void InspectorSections::setOverlayMix(const QUuid& id, const std::function<void(EditorEdit::AudioMix&)>& change) {
  doc_.history().coalesce(QStringLiteral("ov-mix-") + uuidText(id),
                          [&] { doc_.operations().updateOverlay(id, [&](EditorEdit::Overlay& o) { change(o.mix); }); });
}

}  // namespace pellavo
