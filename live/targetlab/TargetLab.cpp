/*
 * Runs the destination check from the command line: request() turns the arguments into a folder
 * and an optional address, and run() takes the steps in a fixed order. The dry-run switches come
 * first, then the style, and only then is the model asked for through `center`, so it is not
 * fetched while saving is still possible. The rule checks, the pictures and the publishing test
 * share one CheckTally, whose count decides the exit status.
 */
#include "live/targetlab/TargetLab.h"

#include "platforms/account/Platform.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveEnvironment.h"
#include "live/targetlab/TargetLabParts.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"
#include "support/ProcessSwitches.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace pellavo {

std::optional<TargetLab::Request> TargetLab::request(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("--targetlab"));
  if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
  Request request{arguments.at(at + 1), std::nullopt};
  // The match is case-sensitive and also takes "rtmps". A third argument of another kind is
  // ignored, so the run goes on without the publishing test.
  if (at + 2 < arguments.size() && arguments.at(at + 2).startsWith(QLatin1String("rtmp")))
    request.address = arguments.at(at + 2);
  return request;
}

QString TargetLab::renditionLine(const PlannedRendition& rendition) {
  QStringList names;
  for (Platform p : rendition.platforms) names << displayName(p);
  return QStringLiteral("%1 %2×%3 %4")
      .arg(names.join(QLatin1Char('+')))
      .arg(rendition.settings.width)
      .arg(rendition.settings.height)
      .arg(rendition.settings.videoKbps);
}

void runMainLoop(double seconds) {
  QEventLoop loop;
  // The fraction of a millisecond is cut off: 0.02 becomes 20 ms. The timer can fire only once
  // exec() is running, so even 0 seconds ends the loop.
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

void TargetLab::print(const QString& line) {
  // One write per line: publisher queues print from their own threads.
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

int TargetLab::run(const Request& request, const std::function<LiveCenter&()>& center) {
  // Must precede the first output on the stream; without it, lines sent to a pipe would wait in a
  // buffer.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Before any account exists: secrets stay in memory and nothing is saved.
  setDryRun();
  setSuppressSaves();
  const QString language = appLanguage() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr");
  if (!qApp) {
    print(QStringLiteral("HATA: uygulama nesnesi yok"));
    return 1;
  }
  if (!qobject_cast<StudioStyle*>(QApplication::style())) {
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
  }
  QDir().mkpath(request.folder);  // a folder that cannot be made shows in the picture lines

  LiveCenter& lc = center();
  // runRuleChecks compares exact numbers of notes after enabling three destinations itself, so it
  // has to start with every account off.
  for (PlatformAccount* a : lc.destinations().accounts()) a->setEnabled(false);

  CheckTally tally;
  runRuleChecks(lc, tally);
  tally.add(drawTargetPictures(lc, request.folder, language));
  // A status returned here ends the run at once, without the summary line.
  if (request.address)
    if (const auto status = runPublishingTest(*request.address, tally)) return *status;
  // A failed check or a picture not drawn fails the run, for scripts as for people.
  print(tally.failed() == 0 ? QStringLiteral("hepsi tamam") : QStringLiteral("%1 HATA").arg(tally.failed()));
  return tally.failed() == 0 ? 0 : 1;
}

std::optional<int> targetLabFlags(const CommandLine& line, const std::function<LiveCenter&()>& center) {
  const auto request = TargetLab::request(line.arguments());
  if (!request) return std::nullopt;
  return TargetLab::run(*request, center);
}

}  // namespace pellavo
