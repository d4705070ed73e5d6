#include "kits/previews/KitKindDocuments.h"

#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/KitLook.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/overlays/alerts/AlertScript.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "kits/overlays/message/KitMessage.h"
#include "kits/page/PageCheck.h"
#include "kits/page/PageItem.h"
#include "kits/previews/KitStandin.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/validation/KitReport.h"
#include "vision/looks/Look.h"
#include "engine/model/LiveBoxes.h"

#include <QElapsedTimer>
#include <QSet>

#include <mutex>

namespace pellavo {

using interaction::InteractionItem;

namespace {

// The moment of the stand-in video a lens is checked on.
constexpr double kLensCheckTime = 0.4;
// The width chat cards are asked for, in points.
constexpr double kCardWidth = 560;

// The readers that take their lookup by reference find nothing without one.
const KitAssetLookup& lookupOrNone(const KitAssetLookup* assets) {
  static const KitAssetLookup none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
  return assets ? *assets : none;
}

// Every check finds nothing in an item of another kind.
KitKindItem noFindings(const KitKindItem&, const KitCheckRequest&, KitReport&) { return {}; }

using DrawnCheck = KitKindItem (*)(const KitKindItem&, const KitCheckRequest&, const KitPreviews&, KitReport&);

// A check run with the previews its request hands it, or with previews of its
// own that track nothing and have no sample chat.
template <DrawnCheck check>
KitKindItem drawn(const KitKindItem& item, const KitCheckRequest& request, KitReport& report) {
  if (request.previews) return check(item, request, *request.previews, report);
  const KitPreviews own;
  return check(item, request, own, report);
}

KitKindItem checkLook(const KitKindItem& item, const KitCheckRequest& request, const KitPreviews& previews,
                      KitReport& report) {
  const auto* parsed = item.as<KitLook::Parsed>();
  if (!parsed) return {};
  const Look& look = parsed->look;
  const double cost = request.frameCost ? *request.frameCost : kitStandinLookCost(previews, look);
  if (cost > kLookCostLimit)
    KitObject::warning(report, QString(),
                       QStringLiteral("one 1080p frame takes ") + QString::number(cost, 'f', 0) +
                           QStringLiteral(" ms on this computer; a look is on for the whole stream, so this will "
                                          "stutter. Lower halation, bloom, skin or soften"));
  return KitKindItem::of(KitLookFindings{cost});
}

// A transition's cost, timed unless the request hands one; it finds nothing
// of its own to give back.
KitKindItem checkTransitionCost(const KitKindItem& item, const KitCheckRequest& request, KitReport& report) {
  if (const auto* transition = item.as<KitTransitionItem>()) transition->costCheck(report, request.frameCost);
  return {};
}

KitKindItem checkLens(const KitKindItem& item, const KitCheckRequest& request, const KitPreviews& previews,
                      KitReport& report) {
  const auto* held = item.as<KitLensItem>();
  if (!held) return {};
  const KitLensItem& lens = *held;
  KitLensFindings found;
  found.input = KitPreview::lensInput(previews, lens.track, kLensCheckTime);
  found.cost = lens.qualityCheck(Picture::fromImage(found.input.camera), found.input.result, found.input.mask, report,
                                 request.frameCost);
  return KitKindItem::of(std::move(found));
}

// A 3D background is replayed: a script that fails or draws nothing makes it invalid.
void checkThree(const KitPreviews& previews, const KitBackgroundItem& item, KitBackgroundFindings& found,
                KitReport& report) {
  found.three = KitSheets::threeSheet(previews, item);
  const KitSheets::ThreePreview& three = *found.three;
  const QString at = QStringLiteral("three");
  if (three.error) KitObject::error(report, at, *three.error);
  if (three.pictures.empty() && report.isValid())
    KitObject::error(report, at,
                     QStringLiteral("nothing was drawn: build the scene in start(settings) (S.scene) and move it in "
                                    "frame(t, dt)"));
  if (report.isValid()) found.threeSheet = KitPreview::contactSheet(three.pictures);
}

KitKindItem checkBackground(const KitKindItem& item, const KitCheckRequest& request, const KitPreviews& previews,
                            KitReport& report) {
  const auto* held = item.as<KitBackgroundItem>();
  if (!held) return {};
  const KitBackgroundItem& background = *held;
  KitBackgroundFindings found;
  if (background.three) {
    checkThree(previews, background, found, report);
    return KitKindItem::of(std::move(found));
  }
  std::optional<std::vector<float>> tried;
  if (request.preview && !background.settings.empty()) {
    const KitSet values = KitSetting::shaderValues(background.settings, request.settings);
    tried = std::vector<float>(values.begin(), values.end());
  }
  found.cost = kitBackgroundQualityCheck(background, report, tried, request.frameCost);
  return KitKindItem::of(std::move(found));
}

KitKindItem checkInteraction(const KitKindItem& item, const KitCheckRequest&, const KitPreviews& previews,
                             KitReport& report) {
  const auto* held = item.as<std::pair<InteractionItem, QString>>();
  if (!held) return {};
  const auto& [interaction, source] = *held;
  KitSheets::InteractionRun run = KitSheets::interactionSheet(previews, interaction, source, QStringLiteral("tr"));
  if (run.replay && run.replay->error)
    KitObject::error(report, QStringLiteral("script"),
                     QStringLiteral("while playing with simulated chat: ") + *run.replay->error);
  return KitKindItem::of(std::move(run));
}

QString eventKind(const ChatMessage& message) {
  QSet<QString> allowed;
  return kitMessageObject(message, allowed).value(QStringLiteral("kind")).toString();
}

// Every sample message drawn once, each one the script cannot draw an error;
// a look that draws them all is timed on a busy chat.
KitKindItem checkChat(const KitKindItem& item, const KitCheckRequest&, const KitPreviews& previews, KitReport& report) {
  const auto* held = item.as<ChatLookItem>();
  if (!held) return {};
  const ChatLookItem& look = *held;
  KitChatFindings found;
  if (!look.script) return KitKindItem::of(found);
  const KitPreviewServices& services = previews.services;
  const auto& samples = services.chatSamples;
  ChatLook& script = *look.script;
  const ChatLookStyle style = ChatLookStyle::from(ChatBox{});
  for (const ChatMessage& message : samples ? samples() : QList<ChatMessage>{}) {
    QElapsedTimer clock;
    clock.start();
    std::optional<ChatRow> drawn;
    std::optional<QString> failure;
    {
      std::lock_guard guard(script.lock);
      drawn = script.row(message, kCardWidth, style, 1);
      failure = script.takeError();
    }
    found.slowestCard = std::max(found.slowestCard, clock.nsecsElapsed() / 1e6);
    if (drawn) continue;
    KitObject::error(report, QStringLiteral("script"),
                     QStringLiteral("row() failed for a ") + eventKind(message) + QStringLiteral(" from ") +
                         message.author + QStringLiteral(": ") +
                         failure.value_or(QStringLiteral("it must return {height, draw(c)}")));
  }
  if (!report.isValid()) return KitKindItem::of(found);
  const auto& cost = services.busyChatCost;
  found.busyCost = cost ? cost(look) : 0;
  return KitKindItem::of(found);
}

// Ten frames of a free plan, drawn back to back; their wall-clock seconds
// times 100 is the milliseconds of one.
KitKindItem checkAlert(const KitKindItem& item, const KitCheckRequest&, KitReport&) {
  const auto* held = item.as<AlertItem>();
  if (!held) return {};
  const AlertItem& alert = *held;
  const QList<ChatMessage> events = sampleChatMessages();
  if (events.size() < 2 || !alert.script) return KitKindItem::of(KitAlertFindings{});
  std::lock_guard guard(alert.script->lock);
  const auto plan =
      alert.script->plan(events[1], AlertScript::settingsObject(alert.settings, QJsonObject()), 1920, 1080, 1);
  (void)alert.script->takeError();
  if (!plan || !plan->isFree()) return KitKindItem::of(KitAlertFindings{});
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 10; ++i) (void)alert.script->drawFree(*plan, 0.3 * i, 1);
  (void)alert.script->takeError();
  return KitKindItem::of(KitAlertFindings{clock.nsecsElapsed() / 1e9 * 100});
}

}  // namespace

double kitStandinLookCost(const KitPreviews& previews, const Look& look) {
  const Picture camera = Picture::fromImage(KitStandin::cameraFrames(previews, 0).first);
  return KitLook::frameCost(look, camera, *KitPreview::srgb());
}

// Each reader is given (document, id, assets, report). A moment's reading is
// its whole check; a transition plays between the test pictures as it is
// read, and its check times it.
KitKindDocument momentDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(parseMomentKit(d, id, a, *r)); },
          noFindings};
}

KitKindDocument transitionDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(
                KitTransitionItem::parse(d, id, lookupOrNone(a), r, KitTransitionItem::Timing::untimed));
          },
          checkTransitionCost};
}

KitKindDocument lookDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(KitLook::parse(d, id, a, *r)); },
          drawn<checkLook>};
}

KitKindDocument lensDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(KitLensItem::parse(d, id, lookupOrNone(a), r));
          },
          drawn<checkLens>};
}

KitKindDocument backgroundDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(KitBackgroundItem::parse(d, id, lookupOrNone(a), r));
          },
          drawn<checkBackground>};
}

KitKindDocument pageDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(PageItem::parse(d, id, lookupOrNone(a), *r));
          },
          [](const KitKindItem& item, const KitCheckRequest&, KitReport& report) {
            const auto* page = item.as<PageItem>();
            return page ? KitKindItem::of(pageQualityCheck(*page, report)) : KitKindItem();
          }};
}

// An interaction's 3D trial frames are drawn as it is read, so a scene that
// draws nothing is found before the 14 s play of its check.
KitKindDocument interactionDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) {
            return KitKindItem::of(InteractionItem::parse(d, id, a, *r, true));
          },
          drawn<checkInteraction>};
}

KitKindDocument chatLookDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(ChatLookItem::parse(d, id, a, *r)); },
          drawn<checkChat>};
}

KitKindDocument alertDocuments() {
  return {[](auto& d, auto& id, auto* a, auto& r) { return KitKindItem::of(AlertItem::parse(d, id, a, *r)); },
          checkAlert};
}

}  // namespace pellavo
