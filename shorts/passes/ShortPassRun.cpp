// The four passes in order: MAP (with its cache file), DESIGN, REVIEW and
// RANK. The run never throws; what fails makes the result smaller, and only
// an unusable map or no designed short gives no result at all.

#include "shorts/passes/ShortPasses.h"

#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <future>
#include <thread>

namespace pellavo::shorts {

namespace {

// An empty handler is allowed, so a run without a progress listener goes through the same calls
// and nothing is sent.
void report(const ShortAI::StepHandler& progress, ShortAI::Step::Value value) {
  if (progress) progress(ShortAI::Step{std::move(value)});
}

// Both the cache file and a fresh answer go through this check. Bytes that do not decode and a map
// without chapters count alike as no map, so a damaged cache file leads to a new MAP call instead
// of ending the run.
std::optional<ShortPasses::MapAnswer> usableMap(const QByteArray& bytes) {
  std::optional<ShortPasses::MapAnswer> map = ShortPasses::decodeMap(bytes);
  if (!map || map->chapters.empty()) return std::nullopt;
  return map;
}

// QSaveFile writes to a temporary file and renames it on commit, so another run reading the same
// path does not see half a map. It does not create folders, hence mkpath first.
void storeMap(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(bytes);
  (void)file.commit();  // a cache that cannot be written is only a slower next search
}

// Runs the calls at once, each on its own thread, and collects their results in call order.
template <class T>
std::vector<T> allAtOnce(std::vector<std::function<T()>> calls) {
  // The threads are declared after the futures and join in their destructors, so no call is still
  // running when this function is left, even if get() rethrows an exception from a call. That is
  // what lets the callers capture their own locals by reference.
  std::vector<std::future<T>> futures;
  std::vector<std::jthread> threads;
  for (auto& call : calls) {
    std::packaged_task<T()> task(std::move(call));
    futures.push_back(task.get_future());
    threads.emplace_back(std::move(task));
  }
  std::vector<T> out;
  // get() blocks until that call is done, so a slow first call holds back the collecting but not
  // the other threads. Result i belongs to call i whatever order they finish in.
  for (auto& f : futures) out.push_back(f.get());
  return out;
}

}  // namespace

std::optional<ShortPasses::Result> ShortPasses::runPasses(const Run& run) {
  // Sentence i and line i describe the same stretch of speech, and later steps index both lists
  // with one number. A length mismatch would shift the texts or read past the end, so it ends the
  // run here.
  if (run.sentences.empty() || run.lines.size() != static_cast<qsizetype>(run.sentences.size())) return std::nullopt;
  const auto readers = std::make_shared<ShortAI::Readers>();
  Video video = run.video;
  // The duration measured for the input replaces whatever the caller put into the video
  // description, and the later passes read it from here.
  video.duration = run.input.duration;
  const ShortEngine engine = run.agent.engine;

  // MAP --------------------------------------------------------------------
  const QStringList glossary = ShortAI::glossary(video.title, run.input);
  const QString block = transcriptBlock(run.lines);
  // Stays empty when the caller gives no cache folder; then the map is neither looked up nor
  // stored.
  std::optional<QString> cachePath;
  if (run.cacheFolder)
    cachePath = QDir(*run.cacheFolder).filePath(QStringLiteral("harita-") +
                                                mapCacheKey(block, engine, run.agent.model, video.genre) +
                                                QStringLiteral(".json"));
  std::optional<MapAnswer> map;
  if (cachePath) {
    QFile file(*cachePath);
    if (file.open(QIODevice::ReadOnly)) map = usableMap(file.readAll());
  }
  if (map) {
    report(run.progress, ShortAI::Step::MapReused{});
  } else {
    report(run.progress, ShortAI::Step::Mapping{});
    ShortAI::Ask call;
    call.engine = engine;
    call.agentPath = run.agent.agentPath;
    call.searchPath = run.agent.searchPath;
    call.systemPrompt = mapPrompt();
    call.task = mapTask(video, glossary, run.lines);
    call.schema = mapSchema();
    call.effort = run.effort.value_or(QStringLiteral("medium"));
    call.model = run.agent.model;
    call.onLine = makeStreamReader(kMap, engine, run.progress, readers);
    call.workFolder = run.agent.workFolder;
    call.token = run.agent.token;
    call.seenModels = run.agent.seenModels;
    const std::variant<QByteArray, ShortAI::Failure> asked = ShortAI::ask(call);
    const QByteArray* bytes = std::get_if<QByteArray>(&asked);
    if (!bytes) return std::nullopt;
    map = usableMap(*bytes);
    if (!map) return std::nullopt;
    // The raw answer is stored, not the decoded map, and only after it proved usable. A bad answer
    // therefore never blocks later searches.
    if (cachePath) storeMap(*cachePath, *bytes);
  }
  // The fixes come out of the map, so MAP itself and the cache key work on the raw lines, while
  // DESIGN, REVIEW and RANK read this corrected copy. Its length does not change, which keeps the
  // indexes valid.
  QStringList lines = run.lines;
  if (!map->fixes.empty())
    for (QString& line : lines) line = ShortAI::applyFixesToText(map->fixes, line);

  // DESIGN -----------------------------------------------------------------
  report(run.progress, ShortAI::Step::Designing{});
  const std::vector<ShortAI::Taste>& taste = run.taste;
  const std::vector<QString> tasks = designTasks(video, run.count, *map, run.sentences, lines, taste);
  const QString designEffort = run.effort.value_or(QStringLiteral("medium"));
  std::vector<std::function<std::variant<QByteArray, ShortAI::Failure>()>> designCalls;
  for (const QString& task : tasks) {
    LineHandler handler = makeStreamReader(kDesign, engine, run.progress, readers);
    // The task and handler are copied because the loop variables are gone before the threads
    // start; run may be a reference because allAtOnce joins before it returns.
    designCalls.emplace_back([&run, task, designEffort, handler] { return askDesign(run.agent, task, designEffort, handler); });
  }
  std::vector<DesignAnswer> designs;
  // A failed call or an undecodable answer is dropped, so one good design out of three is enough
  // to go on.
  for (const auto& asked : allAtOnce(std::move(designCalls)))
    if (const QByteArray* bytes = std::get_if<QByteArray>(&asked))
      if (std::optional<DesignAnswer> d = decodeDesign(*bytes)) designs.push_back(std::move(*d));
  if (designs.empty()) return std::nullopt;
  const std::vector<Cand> cands = candidates(designs, run.sentences, video.minLength, video.maxLength, video.duration);
  if (cands.empty()) return std::nullopt;

  // REVIEW -----------------------------------------------------------------
  const int n = static_cast<int>(cands.size());
  report(run.progress, ShortAI::Step::Reviewing{n});
  // Holds indexes into cands in shuffled order, so the reviewer does not see the candidates in the
  // order the designs gave them. The candidates themselves stay in place.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  shuffle(order);
  // The random part keeps two runs at the same time out of each other's frames. The sheets are
  // still needed by RANK, so the folder is removed only after it.
  const QString framesFolder = QDir(QDir::tempPath())
                                   .filePath(QStringLiteral("pellavo-kare-") +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
  std::map<int, QString> sheets;
  if (run.input.frames) {
    std::vector<std::vector<ShortSheets::Tile>> plans;
    for (const int index : order) plans.push_back(framePlan(size_t(index), cands, run.sentences));
    const std::vector<std::optional<QString>> files = ShortSheets::write(*run.input.frames, plans, framesFolder);
    // Plans and files follow the shuffled order, while the map is keyed by candidate. With order
    // {2, 0, 1}, files[0] is the sheet of candidate 2. A sheet that could not be written simply
    // has no entry.
    for (size_t pos = 0; pos < files.size() && pos < order.size(); ++pos)
      if (files[pos]) sheets[order[pos]] = *files[pos];
  }
  const std::vector<std::vector<int>> batches = reviewBatches(order);
  const QString reviewSystem = sheets.empty() ? reviewPrompt() : reviewPrompt() + reviewFramesNote();
  const std::vector<ReviewJob> jobs =
      reviewJobs(batches, video, *map, cands, run.sentences, lines, sheets, engine, run.progress, readers);
  const std::vector<std::optional<ReviewAnswer>> reviews =
      reviewAll(jobs, run.agent, reviewSystem, run.effort.value_or(QStringLiteral("low")));
  const Reviewed reviewed =
      applyReviews(batches, reviews, cands, run.sentences, run.signalTexts, sheets, video.minLength, video.maxLength);

  // RANK -------------------------------------------------------------------
  std::vector<Picked> picked = reviewed.picked;
  const int m = static_cast<int>(picked.size());
  // With fewer than three shorts no ranking call is made and the order from the review stands.
  if (m >= 3) {
    report(run.progress, ShortAI::Step::Ranking{m});
    std::vector<int> orderA(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) orderA[size_t(i)] = i;
    shuffle(orderA);
    // The second call sees the same shorts backwards, so a liking for early or late places in the
    // list works against itself. For orderA {2, 0, 3, 1} this is {1, 3, 0, 2}.
    const std::vector<int> orderB(orderA.rbegin(), orderA.rend());
    const QString rankEffort = run.effort.value_or(QStringLiteral("low"));
    std::vector<std::function<std::optional<RankAnswer>()>> rankCalls;
    for (const std::vector<int>* o : std::initializer_list<const std::vector<int>*>{&orderA, &orderB}) {
      const QString task = rankText(*o, video, picked, run.sentences, lines, reviewed.sheets);
      auto frames = rankFrames(*o, reviewed.sheets);
      LineHandler handler = makeStreamReader(kRank, engine, run.progress, readers);
      // Not a structured binding: clang before 16 cannot capture one.
      rankCalls.emplace_back([&run, task, rankEffort, images = std::move(frames.first), labels = std::move(frames.second),
                              handler]() -> std::optional<RankAnswer> {
        const std::variant<QByteArray, ShortAI::Failure> asked = askRank(run.agent, task, rankEffort, images, labels, handler);
        if (const QByteArray* bytes = std::get_if<QByteArray>(&asked)) return decodeRank(*bytes);
        return std::nullopt;
      });
    }
    // Only orderA is handed over. The answers arrive as forward first and reversed second, because
    // allAtOnce keeps call order, so the two entries of the loop above must not be swapped.
    picked = applyRanks(picked, orderA, allAtOnce(std::move(rankCalls)));
  }

  Result result;
  result.shorts = finalList(std::move(picked), run.count);
  result.fixes = map->fixes;
  result.contentText = focusLabel(video.genre, *map);
  (void)removeFile(framesFolder);  // a folder left in the temporary folder harms nothing
  return result;
}

}  // namespace pellavo::shorts

namespace pellavo::shorts {

std::variant<ShortAI::Found, ShortAI::Failure> ShortAI::findShorts(const Search& search) {
  if (search.sentences.empty()) return Failure{Failed{localized("Konuşma bulunamadı.")}};
  const Transcript t = transcript(search.sentences, search.input);
  // Any non-empty value of this variable skips the four passes and goes straight to the single
  // pass.
  if (qEnvironmentVariableIsEmpty("PELLAVO_SHORTS_LEGACY")) {
    ShortPasses::Run run;
    run.sentences = search.sentences;
    run.lines = t.lines;
    run.signalTexts = t.signalTexts;
    run.input = search.input;
    run.video = {search.title, search.language, search.genre, search.input.duration, search.minLength, search.maxLength,
                 search.query};
    run.count = search.count;
    run.agent = {search.engine, search.agentPath, search.searchPath, search.model, search.workFolder, search.token,
                 search.seenModels};
    run.effort = search.effort;
    run.cacheFolder = search.cacheFolder;
    run.progress = search.progress;
    run.taste = search.taste;
    // No result from the passes is not yet a failure: control falls through to the single pass,
    // unless the search was cancelled meanwhile.
    if (std::optional<ShortPasses::Result> passes = ShortPasses::runPasses(run); passes)
      return Found{std::move(passes->shorts), std::move(passes->fixes), std::move(passes->contentText)};
    // A cancelled search does not start over with the single pass.
    if (search.token && search.token->cancelled()) return Failure{Failed{localized("Durduruldu.")}};
  }
  return singlePass(search, t);
}

}  // namespace pellavo::shorts
