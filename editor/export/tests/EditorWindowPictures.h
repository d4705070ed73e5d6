#pragma once
// When an editor window's picture shows the edit as it stands: the player's
// item built and its seek's frame presented, the last still asked for drawn,
// the timeline's thumbnails and sound peaks of every media item with sound in,
// and no motion of the window's still under way (a panel's cross-fade, a lane growing).

#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorRenderEngine.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "test/support/WaitUntil.h"

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <algorithm>

namespace pellavo::test {

inline bool editorPictureSettled(EditorWindow& w) {
  EditorPlayer& player = w.player();
  if (!player.itemReady() || player.seekPending() || player.needsRebuild() || player.engine().stillPending()) return false;
  EditorTimelinePanel& timeline = w.view().timeline();
  for (const auto& media : w.document().edit().media)
    if (media.hasAudio && !timeline.peaks().contains(media.path)) return false;
  if (timeline.canvas().tileIndexes().isEmpty() || !timeline.canvas().waitingThumbs().isEmpty()) return false;
  const auto moving = w.findChildren<QAbstractAnimation*>();
  return std::none_of(moving.begin(), moving.end(),
                      [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
}

// Waits until the window's picture has settled. A change still queued for the
// timeline is applied and its tiles drawn first, so that the thumbnails they
// lack are asked for before the wait and not after it.
inline bool waitForEditorPicture(EditorWindow& w) {
  QCoreApplication::sendPostedEvents();
  w.repaint();
  return waitUntil([&] { return editorPictureSettled(w); });
}

}  // namespace pellavo::test
