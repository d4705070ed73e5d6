/*
 * Plays one page on a scene of its own and collects captioned stills: first the opening, then the
 * moment each action takes effect. All shots come from the same scene, so each action starts from
 * the busy time the previous one left.
 */
#include "live/pageview/PageViewSheet.h"

#include "live/pageview/PageViewScene.h"
#include "support/Localized.h"

namespace pellavo {

std::vector<CaptionedPicture> pageViewSheet(const PageItem& item, const PageSample& sample) {
  constexpr double W = 1920, H = 1080;
  PageCursor::images();
  PageScene scene;
  scene.synchronous = true;
  scene.data = sample.data;
  scene.feed = sample.messages;
  const Picture program = Picture::linearGradient({0, 0}, {0.12, 0.16, 0.3, 1}, {W, H}, {0.55, 0.3, 0.45, 1})
                              .cropped(RectF(0, 0, W, H));
  std::vector<CaptionedPicture> out;
  auto shot = [&](const QString& caption, double t) {
    const Picture frame = scene.render(program, W, H, t);
    // With no page showing, render hands back the program itself, and such a shot is left out.
    if (frame.id() != program.id()) out.push_back({caption, frame});
  };
  scene.present(item, 100);
  (void)scene.render(program, W, H, 100);
  shot(localized("Sayfa açılıyor"), 100.4);
  shot(localized("Sayfa"), 101.2);
  double next = 104;
  for (const auto& [action, caption] : {std::pair{PageSceneAction::like, localized("Beğeni")},
                                        std::pair{PageSceneAction::subscribe, localized("Abonelik")},
                                        std::pair{PageSceneAction::comment, localized("Yorum")}}) {
    scene.perform(action, next);
    std::optional<double> at;
    {
      std::lock_guard guard(scene.lock);
      at = action == PageSceneAction::like ? scene.likeAt : action == PageSceneAction::subscribe ? scene.subAt : scene.sendAt;
      next = scene.busyUntil;
    }
    // No time is set when the action planned nothing, as with a comment of spaces, so it gets no
    // still.
    if (at) shot(caption, *at + 0.2);
  }
  return out;
}

}  // namespace pellavo
