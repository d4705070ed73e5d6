/*
 * Answers what the shorts panel asks about a document: whether it can be searched, with which
 * engine, and where its poster frame comes from. The constructor fills each unset callback of the
 * environment and reads the saved choices; the setters then update member, setting and observers
 * in that order. `bind` is the entry point for a panel being shown: it compares the key stored
 * with the results against one built from the present clips, and drops results that no longer
 * match. `shortsCenter` creates the controller on first use and stores it in the document.
 */
#include "shorts/engine/ShortsCenter.h"

#include "agent/core/AgentSetup.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/silence/SilenceCutter.h"
#include "output/takes/TakeReader.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace pellavo::shorts {

namespace {

constexpr double kWide = 16.0 / 9;

// A finished scan that found no install counts as stale too, so each call scans again until one
// turns up.
void refreshAgents(AgentSetup& setup) {
  if (setup.phase() != AgentSetup::Phase::done || setup.installs().empty()) setup.startScan();
}

}  // namespace

// `defaults` must be set, as it is dereferenced below without a check. The fallback callbacks hold
// the raw `agents` and `choices` pointers, so both must outlive the controller.
ShortsCenter::ShortsCenter(EditorDocument& document, Environment environment, QObject* parent)
    : QObject(parent), doc_(&document), env_(std::move(environment)) {
  AgentSetup* agents = env_.agents;
  if (!env_.engines)
    env_.engines = [agents] { return availableShortEngines(agents ? agents->installs() : std::vector<AgentInstall>{}); };
  if (!env_.refreshAgents)
    env_.refreshAgents = [agents] {
      if (agents) refreshAgents(*agents);
    };
  if (!env_.agentPath)
    env_.agentPath = [agents](ShortEngine engine) -> std::optional<QString> {
      // The device engine has no program to look up. Past this check, whatever is not claude is
      // looked up as codex.
      if (engine == ShortEngine::device || !agents) return std::nullopt;
      const auto install = agents->findInstall(engine == ShortEngine::claude ? AgentKind::claude : AgentKind::codex);
      if (!install) return std::nullopt;
      return install->path;
    };
  if (!env_.searchPath) env_.searchPath = [agents] { return agents ? agents->path() : QString(); };
  if (!env_.choice)
    env_.choice = [choices = env_.choices](ShortEngine engine) {
      if (engine == ShortEngine::device || !choices) return AIModels::Choice{};
      return choices->currentChoice(engine == ShortEngine::claude ? AgentKind::claude : AgentKind::codex);
    };
  if (!env_.findShorts) env_.findShorts = [](const ShortAI::Search& search) { return ShortAI::findShorts(search); };
  // Qt can give the arguments only while an application object exists; without one the list stays
  // empty.
  if (env_.arguments.isEmpty() && QCoreApplication::instance()) env_.arguments = QCoreApplication::arguments();

  const Defaults& d = *env_.defaults;
  openingTitle_ = readSetting(d, keys::shortsOpeningTitle);
  coldOpen_ = readSetting(d, keys::shortsColdOpen);
  punchIn_ = readSetting(d, keys::shortsPunchIn);
  // A stored text that names no known genre falls back to automatic; the caption preset and engine
  // below are handled the same way.
  genre_ = shortGenreFromString(readSetting(d, keys::shortsGenre)).value_or(ShortGenre::auto_);
  captionPreset_ = captionPresetFromString(readSetting(d, keys::shortsCaptionPreset))
                       .value_or(EditorEdit::CaptionStyle::Preset::classic);
  engine_ = shortEngineFromString(readSetting(d, keys::shortsEngine)).value_or(ShortEngine::claude);

  startedAt = stepStartedAt = QDateTime::currentDateTimeUtc();
  existing = ShortInfo::list(document.takeFolder());
}

ShortsCenter::~ShortsCenter() { runToken_->cancel(); }


// The result of the write is dropped, so the choice holds here even if saving fails. `changed` is
// emitted for an unchanged value too, as in the other setters.
void ShortsCenter::setOpeningTitle(bool on) {
  openingTitle_ = on;
  (void)writeSetting(*env_.defaults, keys::shortsOpeningTitle, on);
  emit changed();
}

void ShortsCenter::setColdOpen(bool on) {
  coldOpen_ = on;
  (void)writeSetting(*env_.defaults, keys::shortsColdOpen, on);
  emit changed();
}

void ShortsCenter::setPunchIn(bool on) {
  punchIn_ = on;
  (void)writeSetting(*env_.defaults, keys::shortsPunchIn, on);
  emit changed();
}

void ShortsCenter::setGenre(ShortGenre genre) {
  genre_ = genre;
  (void)writeSetting(*env_.defaults, keys::shortsGenre, toString(genre));
  emit changed();
}

void ShortsCenter::setCaptionPreset(EditorEdit::CaptionStyle::Preset preset) {
  captionPreset_ = preset;
  (void)writeSetting(*env_.defaults, keys::shortsCaptionPreset, toString(preset));
  emit changed();
}

void ShortsCenter::setEngine(ShortEngine engine) {
  engine_ = engine;
  (void)writeSetting(*env_.defaults, keys::shortsEngine, toString(engine));
  emit changed();
}

// Built on first use, which needs a live document. The two options read `speechSide` when they are
// called, so it may be filled in after the cutter exists, but its `language` must be set before
// the cutter asks for it.
SilenceCutter& ShortsCenter::cutter() const {
  if (!cutter_) {
    SilenceCutter::Options options;
    options.language = [this] { return speechSide.language(); };
    options.tools = [this] { return speechSide.tools ? speechSide.tools() : SilenceCutter::Tools::offline(); };
    cutter_ = std::make_unique<SilenceCutter>(*doc_, *env_.defaults, std::move(options));
  }
  return *cutter_;
}

bool ShortsCenter::isTake() const {
  const EditorDocument* doc = doc_.data();
  // The order matters: the cutter is reached only once the document is known to exist.
  return doc && doc->reader() && cutter().speechLane().has_value();
}

bool ShortsCenter::canRun() const {
  const EditorDocument* doc = doc_.data();
  if (!doc || doc->shortInfo()) return false;
  if (isTake()) return true;
  return !SilenceCutter::mediaItems(*doc).empty();
}

// Identifies the content that results belong to. A take has one fixed key, so edits to its clips
// keep the results. Otherwise each clip with media adds its id and its range in whole tenths of a
// second, cut off rather than rounded: 1.25 to 4.0 gives "@12-40". Clip order counts, and a shift
// within the same tenth leaves the key as it was.
QString ShortsCenter::currentResultsKey() const {
  const EditorDocument* doc = doc_.data();
  if (!doc) return {};
  if (isTake()) return QStringLiteral("take");
  QStringList parts;
  for (const EditorEdit::Clip& c : doc->edit().clips)
    if (c.media)
      parts << c.media->toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('@') +
                   QString::number(static_cast<long long>(c.a * 10)) + QLatin1Char('-') +
                   QString::number(static_cast<long long>(c.b * 10));
  return parts.join(QLatin1Char('|'));
}

// Falls back to the first available engine without touching the saved choice, which applies again
// as soon as its engine is available.
ShortEngine ShortsCenter::activeEngine() const {
  const std::vector<ShortEngine> available = env_.engines();
  if (std::find(available.begin(), available.end(), engine_) != available.end()) return engine_;
  return available.empty() ? ShortEngine::device : available.front();
}

std::optional<PosterRequest> ShortsCenter::posterRequest() const {
  const EditorDocument* doc = doc_.data();
  if (!doc) return std::nullopt;
  // `isTake` has already established that the reader exists. A take without a program movie goes
  // on to the clips below.
  if (isTake() && doc->reader()->manifest().program)
    return PosterRequest{QDir(doc->takeFolder()).filePath(doc->reader()->manifest().program->file), doc->length() / 3,
                         kWide};
  for (const EditorEdit::Clip& c : doc->edit().clips) {
    if (!c.media) continue;
    const auto item = doc->mediaItem(*c.media);
    // The first clip with media decides alone: if its item is missing or a still image, later
    // clips are not tried.
    if (!item || item->image.value_or(false)) return std::nullopt;
    const double aspect = item->height < 1 ? kWide : double(item->width) / double(item->height);
    // A third of the way into the clip, in the media's own time: a clip from 30 to 90 gives 50.
    return PosterRequest{item->path, c.a + (c.b - c.a) / 3, aspect};
  }
  return std::nullopt;
}

void ShortsCenter::bind() {
  env_.refreshAgents();
  loadPoster();
  EditorDocument* doc = doc_.data();
  existing = doc ? ShortInfo::list(doc->takeFolder()) : std::vector<ListedShort>{};
  // A run that is working keeps everything: its results belong to the content it started on.
  if (!resultsKey.isEmpty() && resultsKey != currentResultsKey() && state.kind != ShortsState::Kind::working) {
    results.clear();
    thumbs.clear();
    made.clear();
    fixes.clear();
    note.reset();
    selected.reset();
    query.clear();
    state = {};
    // With the key empty, later binds skip this reset until a key is set again.
    resultsKey.clear();
  }
  emit changed();
}

// Repeating the same vote takes it back: up and up again leaves no vote and forgets the taste
// entry. Up followed by down replaces the vote and records the new one.
void ShortsCenter::vote(const ShortFinder::Candidate& candidate, bool up) {
  const auto it = votes.constFind(candidate.id);
  if (it != votes.constEnd() && it.value() == up) {
    votes.remove(candidate.id);
    ShortTaste::forget(candidate, *env_.defaults);
  } else {
    votes.insert(candidate.id, up);
    ShortTaste::record(candidate, up, *env_.defaults, env_.arguments);
  }
  emit changed();
}

ShortsCenter& shortsCenter(EditorDocument& document, Defaults& defaults, AgentSetup& agents, AIChoiceStore& choices) {
  if (!document.shortsCenter) {
    ShortsEnvironment environment;
    environment.defaults = &defaults;
    environment.agents = &agents;
    environment.choices = &choices;
    // No parent is passed, because the document's shared pointer owns the controller. Later calls
    // return this same object and ignore the other arguments.
    document.shortsCenter = std::make_shared<ShortsCenter>(document, std::move(environment));
  }
  // The cast is unchecked, so the document's slot must hold nothing but a `ShortsCenter`.
  return *static_cast<ShortsCenter*>(document.shortsCenter.get());
}

}  // namespace pellavo::shorts
