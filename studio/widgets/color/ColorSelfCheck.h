#pragma once
// The colour arithmetic and the scene-colour gathering against fixed
// expectations, one "[renklab]" log line per check and a summary. Run by the
// start task when the snapshot options hold "colorlab"; it changes nothing.

#include <QString>

#include <functional>
#include <vector>

namespace pellavo {

struct ColorCheck {
  QString name;
  std::function<bool()> holds;
};

// The twelve checks, in order.
std::vector<ColorCheck> colorPanelChecks();
// Logs each check and the summary; returns the number that failed.
int runColorChecks(const std::vector<ColorCheck>& checks);
void colorPanelSelfCheck();

}  // namespace pellavo
