// The context menu of the timeline canvas, built for what lies under a
// secondary click: the edits at the clicked time, the clipboard, the
// commands of the item's kind and delete. Each command is a closure that
// holds the canvas weakly and looks its item up again when it runs.

#include "editor/document/EditorDocument.h"
#include "editor/timeline/TimelineEditing.h"
#include "support/Localized.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace pellavo {

using HK = TimelineHit::Kind;

// Parent is the QAction that menuAt passes in, so the closure lives as long as its menu entry and
// goes with the menu.
TimelineMenuAction::TimelineMenuAction(QObject* canvas, std::function<void()> f, QObject* parent)
    : QObject(parent), canvas_(canvas), f_(std::move(f)) {}

void TimelineMenuAction::run() {
  checkMainThread(__func__);
  if (canvas_ && f_) f_();
}

namespace {

// Picture in picture in the bottom-right corner at the media's aspect, an area of 0.1156 of the picture.
NRect pictureInPicture(QSize output, std::optional<EditorEdit::MediaItem> media) {
  // A height or media height of zero is replaced by 1 so neither ratio divides by zero. Without
  // media the aspect is taken as 16:9.
  const double W = output.width(), H = output.height() < 1 ? 1 : output.height();
  const double A = media ? double(media->width) / (media->height < 2 ? 1.0 : double(media->height)) : 16.0 / 9.0;
  // Frames are fractions of the output, so the 4% side margin is scaled by R to be as many pixels
  // at the bottom as at the right.
  const double R = W / H, m = 0.04 * R;
  const double e = R / std::max(A, 0.05);
  // e is h / w in output fractions, which makes w * h exactly 0.1156. For 16:9 media in a
  // 1920x1080 output e is 1, w and h are 0.34, and the frame starts at x 0.62, y about 0.589.
  double w = std::sqrt(0.1156 / e), h = e * w;
  // Very wide media stops at the width between both side margins, and very tall media at the
  // matching height below. Each limit scales the other side too, so the aspect holds, and the
  // second can only shrink w further.
  if (w > 0.92) {
    h = h * 0.92 / w;
    w = 0.92;
  }
  if (h > 1 - 2 * m) {
    w = w * (1 - 2 * m) / h;
    h = 1 - 2 * m;
  }
  return NRect{0.96 - w, 1 - m - h, w, h};
}

}  // namespace

// Returns null for the ruler; otherwise a new menu owned by parent. The selection may change even
// before the menu is shown.
QMenu* TimelineEditing::menuAt(QPointF point, QWidget* parent) {
  checkMainThread(__func__);
  const TimelineHit hit = hitAt(point);
  // An item already in the selection leaves it alone, so cut, copy and delete still act on a whole
  // multiple selection.
  if (const auto item = hit.item(); item && !doc_.selection().contains(*item)) doc_.setSelection({*item});
  if (hit.kind == HK::ruler) return nullptr;
  const double z = zoom(), d = doc_.duration();
  // Pixels become seconds and are held within 0 and the duration: 300 px past the pad at zoom 100
  // gives 3 s, and a click left of the pad gives 0.
  const double t = std::max(0.0, std::min((point.x() - timeline::kPad) / z, d));
  auto* menu = new QMenu(parent);
  QPointer<EditorDocument> doc(&doc_);
  QObject* canvas = &canvas_;
  const auto add = [&](const QString& title, const QKeySequence& key, std::function<void()> f) {
    QAction* action = menu->addAction(title);
    if (!key.isEmpty()) action->setShortcut(key);
    // The commands capture the document as a bare pointer. This wrapper is what keeps them from
    // running once the document is gone, so new entries must go through add.
    auto* target = new TimelineMenuAction(canvas, [doc, f = std::move(f)] {
      if (doc) f();
    }, action);
    action->setData(QVariant::fromValue<QObject*>(target));
    connect(action, &QAction::triggered, target, &TimelineMenuAction::run);
  };
  EditorDocument* D = &doc_;
  // The edit works at the playhead, so the playhead is first moved to the clicked time. Trim and
  // paste do the same.
  add(localized("Böl"), QKeySequence(Qt::Key_T), [D, t] {
    D->setPlayhead(t);
    D->operations().splitAtPlayhead();
  });
  add(localized("Başını Kırp"), QKeySequence(Qt::Key_Q), [D, t] {
    D->setPlayhead(t);
    D->operations().trimStartToPlayhead();
  });
  add(localized("Sonunu Kırp"), QKeySequence(Qt::Key_W), [D, t] {
    D->setPlayhead(t);
    D->operations().trimEndToPlayhead();
  });
  menu->addSeparator();
  // The copy must come first, because the delete takes away what is selected.
  add(localized("Kes"), QKeySequence(Qt::CTRL | Qt::Key_X), [D] {
    D->operations().copySelection();
    D->operations().rippleDelete();
  });
  add(localized("Kopyala"), QKeySequence(Qt::CTRL | Qt::Key_C), [D] { D->operations().copySelection(); });
  add(localized("Yapıştır"), QKeySequence(Qt::CTRL | Qt::Key_V), [D, t] {
    D->setPlayhead(t);
    D->operations().pasteAtPlayhead();
  });
  menu->addSeparator();
  const auto lookItems = [&](const LookHost& host) {
    for (const EditorEdit::LookItem& look : doc_.lookClips(host)) {
      const QUuid id = look.id;
      add(look.kind == EditorEdit::LookItem::Kind::lens ? localized("Merceği Kaldır") : localized("Görünümü Kaldır"), {},
          [D, id] { D->operations().removeLook(id); });
    }
  };
  // The title shows the state at the time the menu is built, while the closure flips whatever
  // state it finds when it runs.
  const auto muteItem = [&](bool muted, std::function<void()> f) {
    add(muted ? localized("Sesi Aç") : localized("Sessize Al"), QKeySequence(Qt::Key_M), std::move(f));
  };
  switch (hit.kind) {
    case HK::look: {
      const QUuid id = hit.look.item;
      add(hit.look.kind == EditorEdit::LookItem::Kind::lens ? localized("Merceği Kaldır") : localized("Görünümü Kaldır"),
          {}, [D, id] { D->operations().removeLook(id); });
      return menu;  // a look has no delete of its own
    }
    case HK::clip:
    case HK::clipEdge: lookItems({LookHost::Kind::clip, hit.clip.id}); break;
    case HK::transition:
    case HK::transitionEdge: {
      // A transition is addressed through its clip's id, and setting it to nullopt removes it.
      const QUuid id = hit.clip.id;
      add(localized("Geçişi Kaldır"), {}, [D, id] { D->operations().setTransition(id, std::nullopt); });
      break;
    }
    case HK::audio:
    case HK::audioFade:
    case HK::audioGain: {
      const QUuid id = hit.clip.id;
      const QString lane = hit.lane;
      muteItem(doc_.clipAudioMix(id, lane).muted, [D, id, lane] {
        D->operations().updateClipLaneMix(id, lane, [](EditorEdit::AudioMix& m) { m.muted = !m.muted; });
      });
      break;
    }
    case HK::music:
    case HK::musicEdge:
    case HK::musicFade:
    case HK::musicGain: {
      const QUuid id = hit.music.id;
      const auto item = doc_.musicItem(id);
      muteItem(item && item->mix.muted,
               [D, id] { D->operations().updateMusicMix(id, [](EditorEdit::AudioMix& m) { m.muted = !m.muted; }); });
      break;
    }
    case HK::overlay:
    case HK::overlayEdge: {
      const QUuid id = hit.row.item;
      const auto ov = doc_.overlayItem(id);
      if (!ov) break;
      // Exact comparison works because the full-screen command stores exactly 0, 0, 1, 1.
      const bool full = ov->frame.x == 0 && ov->frame.y == 0 && ov->frame.w == 1 && ov->frame.h == 1;
      if (!full) {
        add(localized("Tam Ekran Yap"), {}, [D, id] {
          D->operations().updateOverlay(id, [](EditorEdit::Overlay& o) {
            o.frame = NRect{0, 0, 1, 1};
            o.radius = 0;
          });
        });
      } else {
        add(localized("Resim İçinde Resim Yap"), {}, [D, id] {
          // The overlay is read again here because its media decides the frame's aspect and may
          // differ from when the menu was built.
          const auto current = D->overlayItem(id);
          if (!current) return;
          const NRect frame = pictureInPicture(D->output(), D->mediaItem(current->media));
          D->operations().updateOverlay(id, [frame](EditorEdit::Overlay& o) {
            o.frame = frame;
            // A larger corner radius is kept; one reset to 0 by full screen comes back as 18.
            o.radius = std::max(18.0, o.radius);
          });
        });
      }
      if (const auto media = doc_.mediaItem(ov->media); media && media->hasAudio)
        muteItem(ov->mix.muted, [D, id] {
          D->operations().updateOverlay(id, [](EditorEdit::Overlay& o) { o.mix.muted = !o.mix.muted; });
        });
      lookItems({LookHost::Kind::overlay, id});
      break;
    }
    default: break;
  }
  // Delete works on the selection, which includes the clicked item because of the selection step
  // at the top.
  add(localized("Sil"), QKeySequence(Qt::Key_Backspace), [D] { D->operations().rippleDelete(); });
  return menu;
}

}  // namespace pellavo
