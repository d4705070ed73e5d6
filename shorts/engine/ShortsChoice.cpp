// The engine step of a find run: who chooses the candidates, the fallback to
// the on-device finder with a note saying why, and storing the outcome.

#include "platform/MainThread.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/ShortsTexts.h"
#include "support/Localized.h"

#include <QCoroFuture>
#include <QDir>

#include <algorithm>

namespace pellavo::shorts {

namespace {

// Takes a prepared input to a finished, sorted list of candidates. findCandidates works as a
// coroutine on the center: the engine search and the on-device search run as StudioTasks jobs, and
// their progress comes back through onMain. The result gathers in a local Outcome and moves into
// the members only after the last search has ended. The heat map and the thumbnails are built from
// those stored results, and the state turns to done at the very end. After each co_await the
// center may be gone or the run cancelled, so both are checked before a member is touched.
QString engineName(ShortEngine engine) {
  return engine == ShortEngine::codex ? QStringLiteral("ChatGPT") : QStringLiteral("Claude");
}

AgentKind agentKind(ShortEngine engine) { return engine == ShortEngine::codex ? AgentKind::codex : AgentKind::claude; }

// Holds what either search path yields, so that a run cancelled during a search leaves the earlier
// results, fixes and note in place.
struct Outcome {
  std::vector<ShortFinder::Candidate> candidates;
  bool usedAI = false;
  ShortEngine usedEngine = ShortEngine::device;
  std::vector<ShortAI::Fix> fixes;
  std::optional<QString> note;
};

}  // namespace

QCoro::Task<> ShortsCenter::findCandidates(ShortFinder::Input input, ShortFinder::Length length, QString query,
                                           QString language, QString title) {
  QPointer<ShortsCenter> self(this);
  // Copied so that later checks ask about this run, whatever runToken_ holds by then.
  const TaskTokenPtr token = runToken_;
  const ShortEngine engine = activeEngine();
  const std::optional<QString> agent = engine == ShortEngine::device ? std::nullopt : env_.agentPath(engine);
  const QString searchPath = env_.searchPath();
  const AIModels::Choice choice = engine == ShortEngine::device ? AIModels::Choice{} : env_.choice(engine);
  // Only spans that carry text are counted; this number is what the progress lines show as words.
  const int spoken = int(std::count_if(input.words.begin(), input.words.end(),
                                       [](const SilenceCut::Span& w) { return w.text.has_value(); }));
  std::optional<QString> workFolder;
  if (EditorDocument* doc = doc_.data()) workFolder = QDir(doc->folder()).filePath(QStringLiteral(".editor"));

  phase = 1;
  stepStartedAt = QDateTime::currentDateTimeUtc();
  live = {engine == ShortEngine::device ? localized("Konuşma ve ses puanlanıyor")
                                        : localized("Metin gönderiliyor · %lld kelime", spoken),
          std::nullopt, {}, {}};
  emit changed();

  Outcome outcome;
  std::optional<QString> note;
  // Without an agent path the engine branch is skipped and the device chooses, with no note.
  bool onDevice = !agent;
  if (agent) {
    ShortAI::Search search;
    search.sentences = ShortFinder::sentences(input.words);
    search.input = ShortFinder::Input::mergingOffDevice(input);
    std::tie(search.minLength, search.maxLength) = ShortFinder::lengthRange(length);
    search.title = title;
    search.language = language;
    search.genre = genre_;
    search.taste = ShortTaste::load(*env_.defaults);
    search.seenModels = env_.defaults;
    search.count = ShortFinder::wantedCount(input.duration);
    search.query = query;
    search.engine = engine;
    search.agentPath = *agent;
    search.searchPath = searchPath;
    search.model = choice.model;
    search.effort = choice.effort;
    search.workFolder = workFolder;
    search.token = token;
    // self is tested inside the onMain callback, because the center can be gone by the time it
    // runs.
    search.progress = [self, spoken](const ShortAI::Step& step) {
      onMain([self, step, spoken] {
        if (self) self->showAIStep(step, spoken);
      });
    };
    const auto find = env_.findShorts;
    // find and search are captured by value, so the worker never reaches into the center.
    QFuture<std::variant<ShortAI::Found, ShortAI::Failure>> future =
        StudioTasks::shared().run(token, [find, search] { return find(search); });
    std::variant<ShortAI::Found, ShortAI::Failure> answer = co_await future;
    // self has to be tested before anything else here: once the center is destroyed, touching any
    // member would be invalid.
    if (!self || token->cancelled()) co_return;
    if (const auto* failure = std::get_if<ShortAI::Failure>(&answer)) {
      const QString reason = std::holds_alternative<ShortAI::NotConnected>(*failure)
                                 ? localized("bağlı değil")
                                 : std::get<ShortAI::Failed>(*failure).message;
      note = localized("%@ yanıt vermedi (%@); bu bilgisayardaki model seçti.", engineName(engine), reason);
      onDevice = true;
    } else {
      const auto& found = std::get<ShortAI::Found>(answer);
      // Picks are resolved against the same sentences that were sent, but with input itself rather
      // than search.input.
      for (const ShortAI::Picked& pick : found.picks)
        outcome.candidates.push_back(ShortAI::makeCandidate(pick, search.sentences, input, found.fixes));
      // An answer without a single candidate is treated like a failure, so the device gets its
      // turn.
      if (outcome.candidates.empty()) {
        note = localized("%@ uygun bir aralık önermedi; bu bilgisayardaki model seçti.", engineName(engine));
        onDevice = true;
      } else {
        outcome.usedAI = true;
        outcome.usedEngine = engine;
        outcome.fixes = found.fixes;
      }
    }
  }
  if (onDevice) {
    const ShortFinder::Progress progress = [self](const QString& text) {
      onMain([self, text] {
        if (self) self->showDeviceStep(text);
      });
    };
    QFuture<std::pair<std::vector<ShortFinder::Candidate>, bool>> future =
        StudioTasks::shared().run(token, [input, length, query, language, progress] {
          return ShortFinder::findOnDevice(input, length, query, language, progress);
        });
    std::pair<std::vector<ShortFinder::Candidate>, bool> found = co_await future;
    if (!self || token->cancelled()) co_return;
    // Replaces the whole outcome: the fixes are emptied and the reason for the fallback is carried
    // over. usedAI comes from the finder's second value, so it can be true while usedEngine is
    // device.
    outcome = {std::move(found.first), found.second, ShortEngine::device, {}, note};
  }

  // Equal scores keep the order they came in.
  std::stable_sort(outcome.candidates.begin(), outcome.candidates.end(),
                   [](const ShortFinder::Candidate& x, const ShortFinder::Candidate& y) { return x.score > y.score; });
  results = std::move(outcome.candidates);
  buildHeatMap(input);
  usedAI = outcome.usedAI;
  usedEngine = outcome.usedEngine;
  usedChoice = usedEngine == ShortEngine::device
                   ? QString()
                   : AIModels::choiceLabel(agentKind(usedEngine), choice.model, choice.effort, localized("otomatik efor"),
                                         *env_.defaults);
  fixes = std::move(outcome.fixes);
  // The local note hides the member, hence this->. After a successful engine answer the value is
  // empty, which clears a note left by an earlier run.
  this->note = outcome.note;

  // Measured before stepStartedAt is set again for the thumbnail step below.
  const QString took = minutesSeconds(double(stepStartedAt.secsTo(QDateTime::currentDateTimeUtc())));
  stepNotes[1] = usedEngine == ShortEngine::device
                     ? localized("%lld an seçildi · %@", qint64(results.size()), took)
                     : localized("%lld an seçildi · %lld kelime düzeltildi · %@", qint64(results.size()),
                                 qint64(fixes.size()), took);

  phase = 2;
  stepStartedAt = QDateTime::currentDateTimeUtc();
  live = {localized("Kareler alınıyor, yüzler bulunuyor"), 0.0, QStringLiteral("0/%1").arg(results.size()), {}};
  emit changed();
  // Reads results and counts live.fraction up from the 0.0 set above, so both must be in place
  // before this call.
  co_await makeThumbnails();
  if (!self || token->cancelled()) co_return;

  // The list is sorted by falling score, so the front is the best candidate; an empty list selects
  // nothing.
  selected = results.empty() ? std::nullopt : std::optional<QUuid>(results.front().id);
  resultsKey = currentResultsKey();
  state = {ShortsState::Kind::done, {}};
  emit changed();
}

}  // namespace pellavo::shorts
