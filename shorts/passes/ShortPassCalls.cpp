// The calls of the passes: each fixes its prompt and schema and hands the
// rest through to the agent runner; the REVIEW calls of a pass run at once.
// Also the live progress of streamed calls, one figure per stage.

#include "shorts/passes/ShortPasses.h"

#include <QDir>
#include <QFileInfo>

#include <future>
#include <random>
#include <thread>

namespace pellavo::shorts {

namespace {

// Joins the settings that stay the same for an agent with the parts that differ per call.
// askDesign, askReview and askRank all build their Ask here, so a new Agent field reaches the
// runner only once it is copied below.
ShortAI::Ask request(const ShortPasses::Agent& agent, const QString& systemPrompt, const QString& task,
                     const QString& schema, const QString& effort, const QStringList& images, const QStringList& labels,
                     const ShortPasses::LineHandler& handler) {
  ShortAI::Ask a;
  a.engine = agent.engine;
  a.agentPath = agent.agentPath;
  a.searchPath = agent.searchPath;
  a.systemPrompt = systemPrompt;
  a.task = task;
  a.schema = schema;
  a.effort = effort;
  a.model = agent.model;
  a.images = images;
  a.labels = labels;
  a.onLine = handler;
  a.workFolder = agent.workFolder;
  a.token = agent.token;
  a.seenModels = agent.seenModels;
  return a;
}

// Process-wide: the lock of this file's own cache.
std::mutex seedLock;
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::optional<uint64_t> fixedSeed;

}  // namespace

// Returns a default handler unless the engine is claude and both a progress handler and a shared
// reader list are given. Otherwise each call gets a reader of its own, listed under its stage, so
// that parallel calls of one stage can be reported as one figure.
ShortPasses::LineHandler ShortPasses::makeStreamReader(int stage, ShortEngine engine, const ShortAI::StepHandler& progress,
                                                       const std::shared_ptr<ShortAI::Readers>& readers) {
  if (engine != ShortEngine::claude || !progress || !readers) return {};
  auto reader = std::make_shared<ShortAI::StreamReader>();
  // Both fields are set before the reader joins the shared list, so another call's handler cannot
  // combine it half set up.
  reader->info.final = stage == kReview;
  reader->info.stage = stage;
  {
    std::lock_guard<std::mutex> hold(readers->lock);
    readers->list.emplace_back(stage, reader);
  }
  // The lambda holds the reader and the list through shared pointers, so both live as long as the
  // handler does, well after this function has returned.
  return [reader, progress, readers, stage](const QByteArray& line) {
    if (!ShortAI::readStreamLine(line, *reader)) return;
    ShortAI::Stream combined;
    {
      // The readers' lock first, a reader's lock (inside the combination) second.
      std::lock_guard<std::mutex> hold(readers->lock);
      combined = ShortAI::combineStreams(*readers, stage);
    }
    // Called after the readers' lock is released, so a slow progress handler does not hold up the
    // lines of other calls and may take that lock itself.
    progress(ShortAI::Step{ShortAI::Step::Streaming{combined}});
  };
}

// Sends text only, with no images or labels. The answer comes back as raw bytes, so decoding is
// left to the caller.
std::variant<QByteArray, ShortAI::Failure> ShortPasses::askDesign(const Agent& agent, const QString& task,
                                                                  const QString& effort, const LineHandler& handler) {
  return ShortAI::ask(request(agent, designPrompt(), task, designSchema(), effort, {}, {}, handler));
}

// Hands the index back with the answer so that reviewAll can file it without knowing which call it
// came from. A failed call becomes nullopt and its Failure is dropped here.
std::pair<int, std::optional<ShortPasses::ReviewAnswer>> ShortPasses::askReview(const Agent& agent,
                                                                                const QString& systemPrompt,
                                                                                const ReviewJob& job,
                                                                                const QString& effort, int index) {
  const std::variant<QByteArray, ShortAI::Failure> asked =
      ShortAI::ask(request(agent, systemPrompt, job.text, reviewSchema(), effort, job.images, job.labels, job.handler));
  if (const QByteArray* bytes = std::get_if<QByteArray>(&asked)) return {index, decodeReview(*bytes)};
  return {index, std::nullopt};
}

std::variant<QByteArray, ShortAI::Failure> ShortPasses::askRank(const Agent& agent, const QString& task,
                                                                const QString& effort, const QStringList& images,
                                                                const QStringList& labels, const LineHandler& handler) {
  return ShortAI::ask(request(agent, rankPrompt(), task, rankSchema(), effort, images, labels, handler));
}

// Returns one slot per job, in job order, with nullopt where the call gave no answer. Returns only
// when all calls have ended.
std::vector<std::optional<ShortPasses::ReviewAnswer>> ShortPasses::reviewAll(const std::vector<ReviewJob>& jobs,
                                                                             const Agent& agent,
                                                                             const QString& systemPrompt,
                                                                             const QString& effort) {
  // Each call blocks on its agent process, so each gets a thread; only this
  // loop writes the results, from the children's futures.
  std::vector<std::future<std::pair<int, std::optional<ReviewAnswer>>>> futures;
  // A jthread joins when destroyed, so even if an exception leaves this function the threads end
  // before the arguments they refer to go away.
  std::vector<std::jthread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The job is captured by reference into the caller's vector, which does not change during the
    // calls, while i is copied because the loop moves on. An exception inside the task is kept in
    // its future and thrown again by get().
    std::packaged_task<std::pair<int, std::optional<ReviewAnswer>>()> task(
        [&agent, &systemPrompt, &effort, &job = jobs[i], i] {
          return askReview(agent, systemPrompt, job, effort, static_cast<int>(i));
        });
    // The future has to be taken before the task is moved into its thread.
    futures.push_back(task.get_future());
    threads.emplace_back(std::move(task));
  }
  std::vector<std::optional<ReviewAnswer>> out(jobs.size());
  for (auto& f : futures) {
    auto [index, answer] = f.get();
    out[size_t(index)] = std::move(answer);
  }
  return out;
}

std::pair<QStringList, QStringList> ShortPasses::rankFrames(const std::vector<int>& positions,
                                                            const std::vector<std::optional<QString>>& sheets) {
  QStringList images, labels;
  int k = 0;
  for (const int p : positions) {
    // Counts before the check, so a short without a sheet still uses up its number and the labels
    // keep matching places in positions. With positions 4, 0, 2 and no sheet for 0, the labels say
    // short 1 and short 3.
    ++k;
    if (p < 0 || size_t(p) >= sheets.size() || !sheets[size_t(p)]) continue;
    images << *sheets[size_t(p)];
    labels << QStringLiteral("Frames of short %1:").arg(k);
  }
  return {images, labels};
}

// Turns sentence ranges into times: each part runs from the start of its first sentence to the end
// of its last. Nothing is range checked here; the ids in a candidate were checked when
// candidates() built it, but index must be valid.
std::vector<ShortSheets::Tile> ShortPasses::framePlan(size_t index, const std::vector<Cand>& candidates,
                                                      const std::vector<Sentence>& sentences) {
  const Cand& c = candidates[index];
  std::vector<std::pair<double, double>> parts;
  for (const auto& [a, b] : c.parts) parts.emplace_back(sentences[size_t(a)].start, sentences[size_t(b)].end);
  std::optional<std::pair<double, double>> teaser;
  // Only the first sentence of a planned teaser is shown, the same one applyReviews uses as the
  // cold open.
  if (c.teaser) teaser = std::pair{sentences[size_t(c.teaser->first)].start, sentences[size_t(c.teaser->first)].end};
  return ShortSheets::plan(parts, teaser);
}

// A link to a folder is removed as a link, and the folder it points to keeps its contents. Only a
// real folder is emptied recursively.
bool ShortPasses::removeFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// With a fixed seed the generator starts afresh on each call, so lists of equal length are
// permuted the same way every time.
void ShortPasses::shuffle(std::vector<int>& list) {
  std::mt19937_64 random;
  {
    // The lock covers only the read of the seed; the shuffle itself works on local state and the
    // caller's list.
    std::lock_guard<std::mutex> hold(seedLock);
    if (fixedSeed) random.seed(*fixedSeed);
    else random.seed((uint64_t(std::random_device{}()) << 32) ^ std::random_device{}());
  }
  std::shuffle(list.begin(), list.end(), random);
}

// Passing nullopt brings back random seeding.
void ShortPasses::setShuffleSeedForTesting(std::optional<uint64_t> seed) {
  std::lock_guard<std::mutex> hold(seedLock);
  fixedSeed = seed;
}

}  // namespace pellavo::shorts
