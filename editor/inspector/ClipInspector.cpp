// A main-track clip: what it is and where it sits, and for imported pictures
// and videos its speed, scene layout, framing, crop and motion keys; the
// looks on it close the column.

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/MenuPicker.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/LookPainting.h"
#include "platform/gfx/UiFont.h"
#include "engine/switcher/Switcher.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {


// The pointer leads into the document's clip list and holds only until that list changes, so the
// functions below keep the id and look the clip up again each time. It is null for a clip that is
// no longer there.
const EditorEdit::Clip* editClip(const EditorDocument& doc, const QUuid& id) {
  const auto i = doc.editClipIndex(id);
  return i ? &doc.edit().clips[*i] : nullptr;
}

}  // namespace

// Turns four insets, as fractions of the picture, into a rectangle: 0.2 left, 0 top, 0.3 right and
// 0.1 bottom give {0.2, 0, 0.5, 0.9}. Width and height never fall below a tenth, so a crop cannot
// become empty or negative.
NRect InspectorSections::cropRect(double left, double top, double right, double bottom) {
  return NRect{left, top, std::max(1 - left - right, 0.1), std::max(1 - top - bottom, 0.1)};
}

// The percentage is the new width; the height follows in proportion and the centre stays put. The
// full frame {0, 0, 1, 1} at 50 becomes {0.25, 0.25, 0.5, 0.5}. The lower limit on the old width
// prevents a division by zero.
NRect InspectorSections::sizedFrame(const NRect& f, double percent) {
  const double s = percent / 100;
  NRect n;
  n.w = s;
  n.h = f.h / std::max(f.w, 0.001) * s;
  n.x = f.x + f.w / 2 - n.w / 2;
  n.y = f.y + f.h / 2 - n.h / 2;
  return n;
}

// Works from two views of one clip: `row` is its place on the timeline, and the clip found by id
// holds the editable values. Without a row nothing is shown.
void InspectorSections::clipSection(QVBoxLayout* column, const std::optional<EditorClip>& row, const QUuid& id) {
  if (!row) return;
  itemHeader(column, doc_.sourceTitle(*row), row->media ? localized("Video klibi") : localized("Sahne klibi"));
  foldSection(column, localized("Zaman"), [this, id](QVBoxLayout* c) {
    // `which` picks the value: 0 the start, 1 the length, 2 the end. The row is searched for on
    // each call, so the text follows a trim or a move; once the clip is gone it is empty.
    const auto time = [this, id](int which) {
      return [this, id, which] {
        for (const EditorClip& r : doc_.timeline().clips)
          if (r.id == id) return editorTimecode(which == 0 ? r.ds : which == 1 ? r.de - r.ds : r.de, 30);
        return QString();
      };
    };
    c->addWidget(infoRow(localized("Başlangıç"), time(0)));
    c->addWidget(infoRow(localized("Süre"), time(1)));
    c->addWidget(infoRow(localized("Bitiş"), time(2)));
  });
  // Used only while this section is being built; the functions handed to the rows capture the id
  // instead.
  const EditorEdit::Clip* clip = editClip(doc_, id);
  const auto media = row->media ? doc_.mediaItem(*row->media) : std::nullopt;
  const bool image = media && media->image.value_or(false);
  // Scene clips, and media with neither video nor picture, skip everything up to the looks.
  if (clip && media && (media->hasVideo || image)) {
    if (!image)
      foldSection(column, localized("Hız"), [this, id](QVBoxLayout* c) {
        clipSpeed(
            c, QStringLiteral("clip-speed-") + uuidText(id),
            [this, id] {
              const EditorEdit::Clip* x = editClip(doc_, id);
              // A clip without a stored speed runs at 1.
              return std::clamp(x ? x->speed.value_or(1.0) : 1.0, 0.1, 8.0);
            },
            [this, id](double v) { doc_.operations().setClipSpeed(id, v); });
      });
    // A copy, because the picker's handler needs the list later; without a studio it is empty.
    const std::vector<StudioScene> scenes = studio_ ? studio_->sceneList().scenes() : std::vector<StudioScene>{};
    // A clip that already has a scene keeps this section even when the studio offers none, so that
    // the scene can still be taken off.
    if (!scenes.empty() || clip->scene)
      foldSection(column, localized("Sahne düzeni"), [this, id, scenes](QVBoxLayout* c) {
        const EditorEdit::Clip* x = editClip(doc_, id);
        if (!x) return;
        std::vector<MenuPicker::Option> options{{localized("Yok"), QString()}};
        bool listed = false;
        for (const StudioScene& s : scenes) {
          options.push_back({s.name, uuidText(s.id)});
          listed |= x->scene && x->scene->id == s.id;
        }
        // The clip carries its own copy of the scene. If the studio no longer lists it, it is
        // added here, so the picker can still show the current choice.
        if (x->scene && !listed) options.push_back({x->scene->name, uuidText(x->scene->id)});
        auto* picker = new MenuPicker(options, x->scene ? uuidText(x->scene->id) : QString());
        picker->setObjectName(QStringLiteral("scenePicker"));
        connect(picker, &MenuPicker::chosen, this, [this, id, scenes](const QString& tag) {
          // "Yok" has an empty tag, which matches no scene id, so `chosen` stays empty and the
          // clip's scene is removed.
          std::optional<StudioScene> chosen;
          for (const StudioScene& s : scenes)
            if (uuidText(s.id) == tag) chosen = s;
          doc_.operations().setClipScene(id, chosen);
        });
        c->addWidget(picker);
      });
    // With a scene on the clip, the free framing here and the motion keys below are left out.
    if (!clip->scene) foldSection(column, localized("Kadraj"), [this, id](QVBoxLayout* c) { clipFrame(c, id); });
    foldSection(column, localized("Kırp"), [this, id](QVBoxLayout* c) {
      clipCrop(
          c, QStringLiteral("clip-crop-") + uuidText(id),
          [this, id] {
            const EditorEdit::Clip* x = editClip(doc_, id);
            // No stored crop counts as the whole picture, which gives four zero insets. A crop of
            // {0.1, 0, 0.6, 1} reads as 0.1 left, 0 top, 0.3 right, 0 bottom; the limit at zero
            // keeps rounding from showing a negative inset.
            const NRect r = x && x->crop ? *x->crop : NRect{0, 0, 1, 1};
            return std::array<double, 4>{r.x, r.y, std::max(0.0, 1 - r.x - r.w), std::max(0.0, 1 - r.y - r.h)};
          },
          [this, id](const NRect& r) { doc_.operations().setClipCrop(id, r.x, r.y, r.w, r.h); });
    });
    if (!clip->scene) keyframeSection(column, MotionHost{MotionHost::Kind::clip, id});
  }
  foldSection(column, localized("Görünüm ve mercek"),
              [this, id](QVBoxLayout* c) { lookList(c, LookHost{LookHost::Kind::clip, id}); });
}

// Knows nothing about clips: reading, writing and the undo key come from the caller. The slider's
// changes are merged under that key, while a preset button calls setSpeed directly.
void InspectorSections::clipSpeed(QVBoxLayout* column, const QString& key, std::function<double()> speed,
                                std::function<void(double)> setSpeed) {
  column->addWidget(sliderRow(
      localized("Hız"), speed, [](double v) { return QString::asprintf("%.2f×", v); }, 0.25, 4, 0.05,
      [this, key, setSpeed](double v) { doc_.history().coalesce(key, [&] { setSpeed(v); }); }));
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  // Read once for the buttons, so the highlighted preset is the one that matched when the row was
  // built.
  const double current = speed();
  for (const double preset : {0.5, 1.0, 1.5, 2.0}) {
    // Speeds are doubles, so a small tolerance decides: 1.0004 still lights up "1×", 1.05 from the
    // next slider step lights up none.
    const bool chosen = std::abs(preset - current) < 0.001;
    const QString title = QString::asprintf("%g×", preset);
    auto* b = new PaintedButton(
        [title, chosen](QPainter& painter, const QRectF& box, const PaintedButton& self) {
          const Appearance a = appearanceOf(&self);
          if (chosen)
            look::fillRounded(painter, box, 6, Palette::rowTintStrong.in(a));
          else
            paintControlFace(painter, box, a, self.hoverAmount());
          painter.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
          painter.setPen(chosen ? Palette::primary(a) : Palette::secondary(a));
          painter.drawText(box, Qt::AlignCenter, title);
        },
        QSize(40, 24));
    b->setObjectName(title);
    b->setText(title);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setProperty("chosen", chosen);
    connect(b, &QAbstractButton::clicked, this, [setSpeed, preset] { setSpeed(preset); });
    row->addWidget(b, 1);
  }
  column->addLayout(row);
}

// Size and opacity are read through clipMotion and written through updateClip, whose callback
// receives both the frame and the opacity and changes the one it needs.
void InspectorSections::clipFrame(QVBoxLayout* column, const QUuid& id) {
  // The build clears followsPlayhead_ before the sections are made, so this has to be asked for
  // again each time the section appears.
  followPlayhead();
  const QString key = uuidText(id);
  // The prefix separates the undo keys, so a drag of the size and a following drag of the opacity
  // on the same clip don't merge into one step.
  const auto coalescedUpdate = [this, id, key](const QString& prefix, std::function<void(NRect&, double&)> body) {
    doc_.history().coalesce(prefix + key, [&] { doc_.operations().updateClip(id, body); });
  };
  // Shows the width as a percentage of the frame; above 100 the picture reaches beyond it.
  column->addWidget(sliderRow(
      localized("Boyut"), [this, id] { return 100 * doc_.clipMotion(id).frame.w; },
      [](double v) { return localized("%%%.0f", v); }, 10, 400, 1,
      [coalescedUpdate](double v) {
        coalescedUpdate(QStringLiteral("clip-size-"), [v](NRect& f, double&) { f = sizedFrame(f, v); });
      }));
  column->addWidget(sliderRow(
      localized("Saydamlık"), [this, id] { return 100 * doc_.clipMotion(id).opacity; },
      [](double v) { return localized("%%%.0f", v); }, 0, 100, 1,
      [coalescedUpdate](double v) {
        coalescedUpdate(QStringLiteral("clip-op-"), [v](NRect&, double& o) { o = v / 100; });
      }));
  const NRect f = doc_.clipMotion(id).frame;
  // The reset button appears only when the frame differs from the full one in some value; it
  // leaves the opacity alone.
  if (f.x != 0 || f.y != 0 || f.w != 1 || f.h != 1)
    column->addWidget(choiceButton(localized("Tam Kareye Döndür"), false, [this, id] {
      doc_.operations().updateClip(id, [](NRect& frame, double&) { frame = NRect{0, 0, 1, 1}; });
    }));
}

// Gives each edge its own slider and undo key, and leaves it to `insets` and `setRect` whose crop
// is being changed.
void InspectorSections::clipCrop(QVBoxLayout* column, const QString& prefix, std::function<std::array<double, 4>()> insets,
                               std::function<void(const NRect&)> setRect) {
  struct Edge {
    const char* label;
    const char* suffix;
    int index;
  };
  // Left, right, top, bottom as shown; the insets come as left, top, right, bottom.
  for (const Edge& e : {Edge{"Sol", "l", 0}, Edge{"Sağ", "r", 2}, Edge{"Üst", "t", 1}, Edge{"Alt", "b", 3}}) {
    const int index = e.index;
    const QString key = prefix + QString::fromLatin1(e.suffix);
    column->addWidget(sliderRow(
        localized(e.label), [insets, index] { return 100 * insets()[size_t(index)]; },
        [](double v) { return localized("%%%.0f", v); }, 0, 45, 1,
        [this, insets, setRect, index, key](double v) {
          doc_.history().coalesce(key, [&] {
            // All four insets are read again at each change and one is replaced, so the other
            // edges keep their current values. With 0.1 left and 0.2 right, sliding the right edge
            // to 30 gives {0.1, 0, 0.6, 1}.
            std::array<double, 4> in = insets();
            // With every slider ending at 45, two opposite edges leave at least a tenth of the
            // picture, the same limit that cropRect sets.
            in[size_t(index)] = v / 100;
            setRect(cropRect(in[0], in[1], in[2], in[3]));
          });
        }));
  }
}

}  // namespace pellavo
