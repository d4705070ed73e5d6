#include "app/content/LaunchOptions.h"

#include "app/content/InputTiming.h"
#include "output/settings/OutputSettings.h"
#include "studio/stage/LiveLink.h"
#include "studio/switcher/Switcher.h"
#include "support/ProcessSwitches.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace pellavo {

namespace {

std::vector<int> sceneNumbers(const QString& value, QChar separator) {
  std::vector<int> out;
  for (const QString& piece : value.split(separator, Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = piece.trimmed().toInt(&ok);
    if (ok) out.push_back(n);
  }
  return out;
}

}  // namespace

std::optional<std::pair<double, double>> timePair(const QString& value) {
  std::vector<double> times;
  for (const QString& piece : value.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double t = piece.toDouble(&ok);
    if (ok) times.push_back(t);
  }
  if (times.size() != 2 || !(times[1] > times[0])) return std::nullopt;
  return std::pair{times[0], times[1]};
}

void runMeasuredRecording(double a, double b, LaunchActions& actions) {
  actions.after(a, [&actions] {
    LaunchActions::Recorder* r = actions.recorder();
    if (r) r->startRecording();
    const bool started = r && r->isRecording();
    actions.log(QStringLiteral("[ölçüm] kayıt başladı") + (started ? QString() : QStringLiteral(" (başlamadı)")));
  });
  actions.after(b, [&actions] {
    if (LaunchActions::Recorder* r = actions.recorder()) r->stop();
    actions.log(QStringLiteral("[ölçüm] kayıt durdu"));
  });
}

void runTour(Switcher& sw, LaunchActions& actions) {
  QPointer<Switcher> guard(&sw);
  auto step = std::make_shared<std::function<void(int)>>();
  // Steps 0..2 make one round; the tour runs two rounds, each step 3 s apart after a 6 s start.
  *step = [guard, &actions, step](int index) {
    if (!guard || index >= 6) return;
    Switcher& s = *guard;
    switch (index % 3) {
      case 0:
        actions.log(QStringLiteral("[tur] Sahneler"));
        if (s.isEditing()) s.setIsEditing(false);
        s.setSection(AppSection::scenes);
        break;
      case 1:
        if (!s.scenes().empty()) {
          actions.log(QStringLiteral("[tur] düzenleyici"));
          s.editScene(s.scenes().front().id);
        }
        break;
      case 2:
        actions.log(QStringLiteral("[tur] Önizleme"));
        if (s.isEditing()) s.setIsEditing(false);
        s.setSection(AppSection::stage);
        break;
    }
    actions.after(3, [step, index] { (*step)(index + 1); });
  };
  actions.after(6, [step] { (*step)(0); });
}

void applyLaunchOptions(const QHash<QString, QString>& o, Switcher& sw, LaunchActions& actions) {
  if (o.isEmpty()) return;
  auto has = [&o](const char* key) { return o.contains(QLatin1String(key)); };
  auto value = [&o](const char* key) { return o.value(QLatin1String(key)); };
  auto absent = [&](const char* key) {
    if (has(key)) actions.log(QStringLiteral("[deneme] %1: bu sürümde yok").arg(QLatin1String(key)));
  };

  if (has("appearance")) actions.setLightAppearance(value("appearance") == QLatin1String("light"));
  absent("guestinvite");
  absent("plantest");
  absent("planpanel");
  absent("oauthpages");
  absent("sim");
  if (has("lowpower")) setForceLowPower();
  if (has("record")) {
    if (!actions.recorder()) absent("record");
    else if (const auto times = timePair(value("record"))) runMeasuredRecording(times->first, times->second, actions);
  }
  absent("stream");
  if (has("section"))
    if (const auto s = sectionFromRaw(value("section"))) sw.setSection(*s);
  if (has("live")) sw.setSection(AppSection::live);
  if (has("settings")) sw.setSection(AppSection::settings);
  if (has("gallery")) sw.setSection(AppSection::scenes);
  if (has("unpin")) {
    sw.stageHiddenTransient = true;
    const auto scenes = sw.scenes();
    for (int n : sceneNumbers(value("unpin"), QLatin1Char(',')))
      if (n >= 1 && n <= int(scenes.size())) sw.setStageHidden(scenes[n - 1].id.toString(QUuid::WithoutBraces), false);
  }
  if (has("editor")) {
    bool ok = false;
    const int n = value("editor").toInt(&ok);
    const auto& scenes = sw.scenes();
    if (ok && n >= 1 && n <= int(scenes.size())) {
      sw.setEditingSceneID(scenes[n - 1].id);
      if (has("inline")) sw.setIsEditing(true);
      else actions.openEditorWindow();
    }
  }
  if (has("editvertical")) sw.setEditVertical(true);
  for (const char* key : {"textdemo", "circledemo", "groupdemo", "rotdemo"}) absent(key);
  if (has("synctest")) actions.after(6, [&actions] { runInputTiming(actions); });
  for (const char* key : {"syncsuggest", "verticaldemo", "secretdemo", "secretlive", "accountlink", "eventdemo"})
    absent(key);
  // The store hand-over sits here; the store client is not part of this build.
  for (const char* key : {"storepublish", "storeget", "storeadd", "kitadd", "kitall", "kitmoment", "demo", "livedemo",
                          "livefake", "livefail", "livevertical", "liveselect"})
    absent(key);
  // The stage's link stands in for the go-live engine's format; it keeps no setting.
  if (has("format"))
    if (const auto format = outputFormatFromString(value("format"))) LiveLink::shared().setFormat(*format);
  for (const char* key : {"livetest", "recordlab", "colorlab", "recorddemo", "momentdemo", "momentlab"}) absent(key);
  if (has("tour")) runTour(sw, actions);
  absent("kickchat");
}

}  // namespace pellavo
