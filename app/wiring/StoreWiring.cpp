#include "app/wiring/StoreWiring.h"

#include "app/content/LaunchOptions.h"
#include "app/content/SectionPages.h"
#include "app/engine/StudioModels.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "editor/panels/EditorEffects.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "app/wiring/ReviewWiring.h"
#include "app/wiring/ShellHeld.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/views/AccountButton.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageCenter.h"
#include "store/client/StoreCenter.h"
#include "store/views/StoreArt.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "store/views/media/StoreLive.h"
#include "store/views/media/StoreThumbs.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "engine/recording/RecordCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/LogLine.h"
#include "support/UnsetNames.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace pellavo {

namespace {

constexpr int kEffectsListLimit = 100;

// The editor's effects library over the store: one list per kind, getting an
// item as the store pages do.
class StudioStoreSource final : public EditorStoreSource {
 public:
  StudioStoreSource(StoreCenter& store, const EditorEffects& effects, AccountCenter& account)
      : store_(store), effects_(effects), account_(account) {}

  QCoro::Task<std::optional<std::vector<EditorEffects::StoreItem>>> fetch(EditorEffects::Kind kind) override {
    const QString name = EditorEffects::toString(kind);
    auto items = effects_.publicOnly ? co_await store_.listPublicKind(name, kEffectsListLimit)
                                     : co_await store_.listKind(name, kEffectsListLimit);
    co_return items ? std::optional(effectItems(*items)) : std::nullopt;
  }
  void rebuildInstalled() override { store_.rebuildInstalled(); }
  QHash<QString, QString> installed() const override {
    QHash<QString, QString> out;
    for (const auto& [id, package] : store_.installed()) out.insert(id, package.manifest.id);
    return out;
  }
  bool signedIn() const override { return account_.token().has_value(); }
  QCoro::Task<void> acquire(EditorEffects::StoreItem item) override {
    // Only the id is read; the store's own copy is the fuller one when it has it.
    co_await store_.acquireItem(store_.item(item.id).value_or([&item] {
      StoreCenter::Item only;
      only.id = item.id;
      return only;
    }()));
  }
  std::optional<QString> problem(const QString& storeItem) const override {
    const auto& problems = store_.problems();
    const auto it = problems.constFind(storeItem);
    return it == problems.constEnd() ? std::nullopt : std::optional(*it);
  }
  QCoro::Task<std::optional<QImage>> picture(QString address, bool sheet, int largest) override {
    return StoreThumbs::shared().image(std::move(address), sheet, false, largest);
  }

 private:
  static std::vector<EditorEffects::StoreItem> effectItems(const std::vector<StoreCenter::Item>& items) {
    std::vector<EditorEffects::StoreItem> out;
    for (const StoreCenter::Item& item : items) {
      EditorEffects::StoreItem e;
      e.id = item.id;
      e.cover = item.cover;
      for (const StoreCenter::Content& c : item.contents)
        e.contents.push_back({c.type, c.path, c.title, c.preview, c.previewVideo});
      out.push_back(std::move(e));
    }
    return out;
  }

  StoreCenter& store_;
  const EditorEffects& effects_;  // the catalogue the lists are for, which may ask for the public's
  AccountCenter& account_;
};

QCoro::Task<> runStoreTest(KitLibrary& kits, StoreCenter& store, AccountCenter& account, QPointer<Switcher> sw,
                           bool publish, bool get, bool add) {
  if (account.token()) co_await account.hello();
  kits.reload();
  co_await store.sync();
  if (publish) {
    const std::vector<KitLibrary::Package> drafts = kits.packages();
    for (const KitLibrary::Package& draft : drafts) {
      const bool sent = co_await store.publishDraft(draft, QString());
      const QString outcome = sent ? QStringLiteral("tamam")
                                   : store.problems().value(StoreCenter::draftKey(draft.manifest.id), QStringLiteral("?"));
      logLine(QStringLiteral("[mağaza] deneme yayımı: ") + draft.manifest.title + QStringLiteral(" → ") + outcome);
    }
  }
  if (get) {
    const std::vector<StoreCenter::Item> listed = store.items();
    for (const StoreCenter::Item& item : listed) {
      if (item.mine) continue;
      if (store.installed().count(item.id) && !store.hasUpdate(item)) continue;
      co_await store.acquireItem(item);
      // A failure text wins over a copy that an earlier run left installed.
      QString outcome = store.problems().value(item.id);
      if (outcome.isEmpty()) outcome = store.installed().count(item.id) ? QStringLiteral("kuruldu") : QStringLiteral("?");
      logLine(QStringLiteral("[mağaza] deneme edinmesi: ") + item.title + QStringLiteral(" → ") + outcome);
    }
  }
  if (add && sw) {
    std::vector<KitLibrary::Package> packages = kits.packages();
    std::stable_sort(packages.begin(), packages.end(),
                     [](const auto& a, const auto& b) { return a.manifest.title < b.manifest.title; });
    for (const KitLibrary::Package& package : packages) {
      const auto it = std::find_if(package.scenes.begin(), package.scenes.end(),
                                   [](const KitLibrary::Scene& s) { return s.item.type != QLatin1String("moment"); });
      if (it == package.scenes.end()) continue;
      const auto failure = kits.add(*it, package, *sw, account.transient());
      logLine(QStringLiteral("[mağaza] deneme eklemesi: ") + it->item.title + QStringLiteral(" → ") +
              failure.value_or(QStringLiteral("eklendi")));
      break;
    }
  }
}

class StudioLaunchStore final : public LaunchActions::Store {
 public:
  StudioLaunchStore(KitLibrary& kits, StoreCenter& store, AccountCenter& account)
      : kits_(kits), store_(store), account_(account) {}
  void attach(Switcher& sw) override {
    store_.attach(sw);
    if (synced_) return;
    synced_ = true;
    // The kit library reloads as the switcher is made, in a step queued before this one.
    QTimer::singleShot(0, &sw, [&store = store_] { (void)store.sync(); });
  }
  bool testable() const override { return account_.transient(); }
  void runTest(Switcher& sw, bool publish, bool get, bool add) override {
    (void)runStoreTest(kits_, store_, account_, QPointer<Switcher>(&sw), publish, get, add);
  }

 private:
  KitLibrary& kits_;
  StoreCenter& store_;
  AccountCenter& account_;
  bool synced_ = false;
};

}  // namespace

std::optional<store::Creator> storeCreatorOf(StoreCenter& store, const QString& origin) {
  const bool fromStore = origin.startsWith(QLatin1String("store."));
  // A list may be drawn before the store's first refresh has read its packages.
  if (fromStore && store.installed().empty()) store.rebuildPackages();
  return fromStore ? store.creatorForSource(origin) : std::nullopt;
}

// Store kits leaving this computer: what the store's removals reach beyond
// the kind libraries' ports, and the moment centre's sweep after a moment went.
void wireStoreRemoval(StudioModels& models) {
  // The store's adds, prunes and publications work on the studio's list of drafts.
  models.store.setKitLibrary(models.kits);
  StoreCenter::Removal& r = models.store.removal;
  r.closePage = [&pc = *models.pages](const QString& id) {
    if (const auto current = pc.currentPage(); pc.isOpen() && current && current->id == id) pc.close();
  };
  r.endRuns = [&ic = models.interactions](const QString& id) {
    for (interaction::InteractionCenter::Run* run : QList<interaction::InteractionCenter::Run*>(ic.runs()))
      if (run->item.id == id) ic.end(run);
  };
  r.takePage = [&pages = models.pageKits](const QString& id) -> std::optional<KitLibraryEntry> {
    const auto removed = pages.remove(id);
    return removed ? std::optional<KitLibraryEntry>(removed->entry) : std::nullopt;
  };
  r.takeInteraction = [&library = models.interactionLibrary](const QString& id) -> std::optional<KitLibraryEntry> {
    const auto removed = library.remove(id);
    return removed ? std::optional<KitLibraryEntry>(removed->entry) : std::nullopt;
  };
  r.takeTransition = [&transitions = models.transitions](const QString& id) -> std::optional<KitLibraryEntry> {
    const auto removed = transitions.remove(id);
    return removed ? std::optional<KitLibraryEntry>(removed->entry) : std::nullopt;
  };
  r.raiseRevision = [&moments = models.moments] { moments.raiseRevision(); };
  // The scenes as the kit library reads them, so that releases work with or
  // without the account service (which is what attaches the store); none
  // until the studio's switcher exists.
  models.store.setSceneOrigins([&kits = models.kits]() -> std::optional<std::vector<SceneOrigin>> {
    const auto& origins = kits.services.sceneOrigins;
    return origins ? origins() : std::nullopt;
  });
  models.moments.setSweepUnused(
      [&store = models.store](const MomentLibrary::Entry& removed) { store.sweepUnused(removed); });
}

void wireStore(StudioModels& models) {
  AccountCenter& account = models.account();
  models.held().contents.launchStore = std::make_shared<StudioLaunchStore>(models.kits, models.store, account);
  models.editorEffects.setStore(std::make_shared<StudioStoreSource>(models.store, models.editorEffects, account));
  // Store previews hold still while the studio streams or records: they must
  // not take the machine's time from the programme.
  LiveCenter& live = *models.live;
  RecordCenter& record = models.record;
  StoreLive::shared().services().studioBusy = [&live, &record] {
    return !live.broadcast().phase().isIdle() || record.isRecording();
  };
  // The store's previews outlive the models; they must not ask models that have gone.
  models.atEnd([] { StoreLive::shared().services().studioBusy = nullptr; });
  QObject::connect(&live.broadcast(), &LiveBroadcast::phaseChanged, &StoreLive::shared(),
                   [] { StoreLive::shared().schedule(); });
  QObject::connect(&record, &RecordCenter::changed, &StoreLive::shared(),
                   [] { StoreLive::shared().schedule(); });
}

void wireStoreCreators(StoreCenter& store, MomentCenter& moments, const MomentLibrary& library) {
  // The moment lists name a store moment's creator when removing it.
  moments.setStoreCreatorKnown([&store, &library](const QString& momentID) {
    const auto entry = library.entry(momentID);
    return entry && storeCreatorOf(store, entry->origin.package).has_value();
  });
}

void registerStorePage(StudioModels& models) {
  models.store.pictures = [](std::optional<QString> address, bool moment, bool square, int largest) {
    return StoreThumbs::shared().image(std::move(address), moment, square, largest);
  };
  models.held().contents.sections.add(AppSection::market, [&models](Switcher& sw, QWidget* parent) -> QWidget* {
    AccountCenter& account = models.account();
    MarketplaceView::Services s;
    s.account = &account;
    s.route = &models.marketRoute;
    s.defaults = &models.defaults;
    s.chatPanel = [&links = models.held().storePage](QWidget* p) {
      return links.chatPanel ? links.chatPanel(p) : nullptr;
    };
    s.accountButton = [&account, &review = models.review](QWidget* p) -> QWidget* {
      auto* button = new AccountButton(account, p);
      button->setReviewQueueOpener(reviewQueueOpener(review));
      return button;
    };
    // The harness's "markettab", "publishsheet" and "storedetail" are the section's to answer.
    s.snapshot = uiSnapshotOptions();
    return new MarketplaceView(&sw, models.kits, models.store, std::move(s), parent);
  });
}

QStringList storeSeamsUnset(const StoreCenter& store) {
  QStringList previews;
  for (const QString& member : StoreLive::shared().services().unset())
    previews.append(QStringLiteral("StoreLive.") + member);
  return previews + unsetNames({
                     {"StoreCenter.removal.closePage", bool(store.removal.closePage)},
                     {"StoreCenter.removal.endRuns", bool(store.removal.endRuns)},
                     {"StoreCenter.removal.takePage", bool(store.removal.takePage)},
                     {"StoreCenter.removal.takeInteraction", bool(store.removal.takeInteraction)},
                     {"StoreCenter.removal.takeTransition", bool(store.removal.takeTransition)},
                     {"StoreCenter.removal.raiseRevision", bool(store.removal.raiseRevision)},
                     {"StoreCenter.pictures", bool(store.pictures)},
                     {"StoreCenter.kits", store.hasKitLibrary()},
                     {"StoreCenter.sceneOrigins", store.hasSceneOrigins()}});
}

}  // namespace pellavo
