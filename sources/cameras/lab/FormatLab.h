#pragma once
// "--formatlab": checks the capture-format rules headless against sample
// devices, a capture card's table of inputs and made-up picture sequences,
// and lists the cameras connected here. Prints its report on standard output
// and ends with "TAMAM" (status 0) or "HATA: <count>" (status 1).

#include "sources/cameras/CameraFormat.h"
#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class CameraBackend;

namespace FormatLab {

struct SampleDevice {
  QString name;
  QString maker;
  bool ruleDecides = true;  // false: a camera whatever the keyword rule says
  char list = 'A';
};
const std::vector<SampleDevice>& sampleDevices();
// The sample format lists 'A' to 'I'.
std::vector<CameraFormat::Spec> sampleList(char name);

// What a capture card can deliver for one signal at its input.
struct Input {
  struct Format {
    int width = 0;
    int height = 0;
    double rate = 0;
    bool hdr = false;
  };
  QString name;
  std::vector<Format> formats;
};
const std::vector<Input>& captureCardInputs();
// Whether the card shows a picture (not its placeholder) in this format at this rate.
bool works(const Input& input, const CameraFormat::Spec& format, double rate);

// The rule the chooser replaced, kept for comparison.
struct LegacyPick {
  int index = 0;
  double rate = 0;
};
std::optional<LegacyPick> legacyPick(const std::vector<CameraFormat::Spec>& specs, int fps);
// The rate a pick runs at on its format.
double effectiveRate(const CameraFormat::Spec& spec, const CameraFormat::Pick& pick);
// "1920×1080 420v @60", "-" for none.
QString pickText(const std::vector<CameraFormat::Spec>& specs, const std::optional<CameraFormat::Pick>& pick);
QString pickText(const std::vector<CameraFormat::Spec>& specs, const std::optional<LegacyPick>& pick);
QString listText(const std::vector<CameraFormat::Spec>& specs);

enum class Verdict { still, moving, none };
struct Scenario {
  QString name;
  int rate = 30;
  Verdict expected = Verdict::none;
};
const std::vector<Scenario>& probeScenarios();
// Runs one scenario's pictures through the still-frame probe; none when the picture buffer cannot be made.
std::optional<Verdict> probeScenario(int index);
QString verdictText(Verdict verdict);

// The whole run over the cameras of `backend`; each line goes to `print`. The exit status.
int run(CameraBackend& backend, const std::function<void(const QString&)>& print);

}  // namespace FormatLab

// The mode table's entry: the run over the system's cameras when "--formatlab" is given.
std::optional<int> formatLabFlags(const CommandLine& line);

}  // namespace pellavo
