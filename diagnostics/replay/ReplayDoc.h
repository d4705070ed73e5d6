#pragma once
// The run's decision list ("karar-listesi.json"), the moment race test, and
// the lookups by title that pick the script's kit items.

#include "onair/moments/MomentRecords.h"
#include "diagnostics/replay/Capture.h"
#include "kits/moments/Moment.h"
#include "kits/transition/KitTransitionItem.h"

#include <QImage>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {
class MomentLibrary;
}

namespace pellavo::ReplayLab {

struct Doc {
  double t0 = 0;
  std::vector<StateRec> states;
  std::vector<std::array<double, 2>> stateAt;  // [seconds since t0, state index]
  std::vector<MomentEngine::Event> events;
  std::vector<double> frames;
  std::vector<QString> notes;
  bool operator==(const Doc&) const = default;

  static Doc make(const Capture& capture, std::vector<MomentEngine::Event> events, double t0);
  QJsonObject toJson() const;
  static std::optional<Doc> fromJson(const QJsonObject& object);
};

// Written in one plain write; nothing is written when it does not encode.
void writeDecisionList(const QString& folder, const Capture& capture, const std::vector<MomentEngine::Event>& events,
                       double t0);

// 1920×1080: the lab camera's picture covering it, else flat grey.
QImage raceBackdrop();

// Whether a trigger stamped just after a frame's time draws the same pictures
// when it reaches the engine before or after that frame; prints its lines.
// `lookup` finds the moments by id for the trial engines.
struct RaceResult {
  int same = 0, total = 0;
};
// A moment not among them is looked up in `library`, where given.
RaceResult raceTest(const std::vector<Moment>& moments, const std::optional<Moment>& hold,
                    const MomentLibrary* library = nullptr);

std::shared_ptr<const KitTransitionItem> transitionTitled(const QString& title,
                                                          const std::vector<std::shared_ptr<const KitTransitionItem>>& list);
std::optional<Moment> momentTitled(const QString& title, const std::vector<Moment>& list);

}  // namespace pellavo::ReplayLab
