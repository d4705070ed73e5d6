#pragma once
// Small take folders written with the take format's own records, for tests.

#include "engine/model/StudioScene.h"
#include "onair/moments/MomentRecords.h"
#include "output/takes/TakeFormat.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::editortest {

// A state line whose program scene is `scene` (none: no program scene).
QByteArray stateLine(int index, std::optional<QUuid> scene, bool fade = false, double duration = 0,
                     bool previous = false, double takeStarted = 0);
// `take.json` and `log.jsonl`: the states, the moments, then frames of (time, state index).
void writeTake(const QString& folder, const std::vector<QByteArray>& states,
               const std::vector<std::pair<double, int>>& frames,
               std::function<void(TakeFormat::Manifest&)> change = {},
               const std::vector<MomentEngine::Event>& moments = {});

// A take of `seconds` at 30 frames a second from take clock 100 whose one
// state shows `scene` (cut in, no fade), then the `lines` given (chat, captions).
void writeSceneTake(const QString& folder, const StudioScene& scene, double seconds,
                    const std::vector<TakeFormat::Line>& lines = {});

}  // namespace pellavo::editortest
