/*
 * Packs a scene drag into mime data, reads it back strictly, and moves the dragged scene within
 * the switcher's list. Reading checks the shape of the data alone; comparing the token with the
 * running drag is left to the caller.
 */
#include "studio/sceneslibrary/SceneReorder.h"

#include "studio/sceneslibrary/SceneSearch.h"
#include "engine/switcher/Switcher.h"

#include <QMimeData>

namespace pellavo {

QMimeData* sceneDragData(const SceneDrag& drag) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kSceneDragFormat), stageKey(drag.id).toLatin1() + ' ' + drag.token);
  data->setText(stageKey(drag.id));
  return data;
}

std::optional<SceneDrag> readSceneDrag(const QMimeData* data) {
  if (!data || !data->hasFormat(QString::fromLatin1(kSceneDragFormat))) return std::nullopt;
  const QList<QByteArray> parts = data->data(QString::fromLatin1(kSceneDragFormat)).split(' ');
  if (parts.size() != 2 || parts[1].isEmpty()) return std::nullopt;
  const QUuid id = QUuid::fromString(QLatin1String(parts[0]));
  if (id.isNull()) return std::nullopt;
  return SceneDrag{id, parts[1]};
}

void reorderScenes(Switcher& sw, const std::optional<QUuid>& dragging, const QUuid& target) {
  if (!dragging || *dragging == target) return;
  if (isStageHidden(sw.stageHidden(), *dragging) != isStageHidden(sw.stageHidden(), target)) return;
  const std::vector<StudioScene>& scenes = sw.sceneList().scenes();
  int from = -1, to = -1;
  for (int i = 0; i < int(scenes.size()); ++i) {
    if (from < 0 && scenes[size_t(i)].id == *dragging) from = i;
    if (to < 0 && scenes[size_t(i)].id == target) to = i;
  }
  if (from < 0 || to < 0) return;
  // The destination index is counted before the scene is taken out, so a move down the list needs
  // one more: from 1 onto 3 passes 4, from 3 onto 1 passes 1.
  sw.sceneList().moveScenes({from}, from < to ? to + 1 : to);
}

}  // namespace pellavo
