/*
 * Connects the page centre and its on-air scene to the shell, side panel, settings, takes and
 * video editor. The shell's model passes its calls to the centre, but sets the close-up on the
 * scene under its lock. Page operations flow from the scene's callback into the current take. The
 * editor's drawer finds or builds a replay for a segment and renders from it. The callbacks keep
 * references to the centre and the scene, which must outlive them.
 */
#include "app/wiring/PageWiring.h"

#include "app/wiring/RecordingTake.h"
#include "app/wiring/UnderLock.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/PageSettings.h"
#include "app/settings/SettingsPane.h"
#include "app/shell/Neighbours.h"
#include "onair/moments/center/MomentCenter.h"
#include "editor/render/EditorRendererServices.h"
#include "kits/page/PageLibrary.h"
#include "kits/previews/KitPreview.h"
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageReplay.h"
#include "live/pageview/PageSection.h"
#include "live/pageview/PageViewScene.h"
#include "live/pageview/PageViewSheet.h"
#include "live/pageview/PromoPages.h"
#include "output/takes/Take.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sidepanel/SidePanelSections.h"

#include <QPointer>

#include <map>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

PageSceneAction sceneAction(PageAction action) {
  switch (action) {
    case PageAction::like: break;
    case PageAction::subscribe: return PageSceneAction::subscribe;
    case PageAction::comment: return PageSceneAction::comment;
  }
  // The like's case: the switch returns every other value.
  return PageSceneAction::like;
}

class StudioPageModel : public PageModel {
 public:
  StudioPageModel(PageCenter& pc, PageScene& onAir) : pc_(pc), onAir_(onAir) {
    QObject::connect(&pc_, &PageCenter::changed, this, &Neighbour::changed);
  }
  bool isOpen() const override { return center().isOpen(); }
  bool closeUp() const override { return center().closeUp(); }
  // closeUp() reads the centre while this writes the scene, which the compositor's thread also
  // uses, hence the lock.
  void setSceneCloseUp(bool on) override {
    underLock(onAir_.lock, [this, on] { onAir_.closeUp = on; });
  }
  std::optional<QString> chosenPage() const override {
    const auto page = center().currentPage();
    if (!page) return std::nullopt;
    return page->id;
  }
  void open(const QString& id) override {
    for (const PageItem& p : center().pages())
      if (p.id == id) {
        center().open(p);
        return;
      }
  }
  void close() override { center().close(); }
  void playActions(const std::vector<PageAction>& actions) override {
    std::vector<PageSceneAction> list;
    for (PageAction a : actions) list.push_back(sceneAction(a));
    center().act(list);
  }
  void loadCursorImages() override { PageCursor::images(); }
  // Nothing is awaited, so the task is already finished when it is returned; that says only that
  // the prefetch call came back.
  QCoro::Task<> warmUp() override {
    center().prefetchChannels();
    co_return;
  }

 private:
  PageCenter& center() const { return pc_; }
  PageCenter& pc_;
  PageScene& onAir_;
};

// The editor's page segments, one replay per segment; renderers ask from their own queues.
struct PageReplays {
  // Guards byKey alone, for a lookup or an insert; replays are built and rendered outside it, so
  // one segment's work does not hold up another's.
  std::mutex lock;
  std::map<QString, std::shared_ptr<PageReplay>> byKey;
};

// The segment of the title item `item` that shows the page `id`.
std::optional<Picture> editorPage(const PageLibrary& pages, PageScene& live, PageReplays& replays, const Picture& program,
                                  const QString& id, const EditorEdit::TitleItem& item, double ds, double de,
                                  double time, double width, double height) {
  // Page "a" from 2 to 5.5 with three acts gives "a@2-5.5/3", so a moved end or an added act gets
  // a new replay.
  const QString key = id + QLatin1Char('@') + QString::number(ds, 'g', 12) + QLatin1Char('-') +
                      QString::number(de, 'g', 12) + QLatin1Char('/') + QString::number(item.acts ? item.acts->size() : 0);
  // The returned copy keeps the replay alive even if another renderer clears the map meanwhile.
  std::shared_ptr<PageReplay> replay = underLock(replays.lock, [&replays, &key]() -> std::shared_ptr<PageReplay> {
    const auto it = replays.byKey.find(key);
    return it != replays.byKey.end() ? it->second : nullptr;
  });
  if (!replay) {
    std::optional<PageItem> page;
    for (const auto& p : pages.items())
      if (p->id == id) page = *p;
    // Nothing is cached for a page that is not in the library, so a later call looks again and
    // finds it once its kit is there.
    if (!page) return std::nullopt;
    // What the page shows now stands in for what it showed then.
    PageData data;
    std::vector<PageMessage> feed;
    {
      // Data and feed are copied under one lock so that they belong to the same instant.
      std::lock_guard guard(live.lock);
      data = live.data;
      feed = live.feed;
    }
    std::vector<std::pair<double, QString>> acts;
    if (item.acts)
      for (const auto& a : *item.acts) acts.emplace_back(a.t, a.kind);
    replay = std::make_shared<PageReplay>(*page, data, feed, ds, de, acts);
    std::lock_guard guard(replays.lock);
    // Bounds the cache: 17 entries are dropped before the next insert, so the map never holds more
    // than 17. Two renderers that miss the same key both build a replay, and the later insert
    // stays.
    if (replays.byKey.size() > 16) replays.byKey.clear();
    replays.byKey[key] = replay;
  }
  return replay->render(program, width, height, time);
}

}  // namespace

std::unique_ptr<PageModel> makeStudioPageModel(PageCenter& pages, PageScene& onAir) {
  return std::make_unique<StudioPageModel>(pages, onAir);
}

// Copies of the returned function share one cache through the pointer, while a second call here
// starts an empty one. An item without a page draws nothing.
decltype(EditorRendererServices::page) editorPageDrawer(const PageLibrary& pages, PageScene& onAir) {
  return [&pages, &onAir, replays = std::make_shared<PageReplays>()](const Picture& program, const EditorEdit::TitleItem& item,
                                                             double ds, double de, double time, double width,
                                                             double height, double) {
    return item.page ? editorPage(pages, onAir, *replays, program, *item.page, item, ds, de, time, width, height)
                     : std::nullopt;
  };
}

void wirePages(PageCenter& pages, PageScene& onAir, MomentCenter& moments, RecordCenter& record,
               SettingsServices& settings, SidePanelServices& sidePanel, KitPreviews& previews) {
  // The page kits' preview sheets play the page through the page view.
  previews.services.pageSheet = [](const PageItem& item) { return pageViewSheet(item, pageSample()); };
  // The take that records the page operations; the scene reports from the
  // main thread and from the compositor's. A copy shares what it watches.
  RecordingTake recording;
  recording.watch(record);
  // It holds only the take watcher's shared state; the scene, and this with it, ends after the engine.
  onAir.onRecord = [recording](const QString& op, const std::optional<QString>& id, double t) {
    // The shared pointer keeps the take alive through the call. It is null when no take is being
    // recorded, and the operation is then dropped.
    const std::shared_ptr<Take> take = recording.current();
    if (!take) return;
    TakeFormat::Show show;
    show.op = op;
    // The id names the action for "pageAct" and the page for every other operation.
    if (op == QLatin1String("pageAct")) show.act = id;
    else show.page = id;
    take->recordShow(show, t);
  };
  // The section is the connection's receiver, so Qt drops the connection with it and a rebuilt
  // panel leaves no stale refreshes behind.
  sidePanel.sections[SideSection::page] = [&pages, &moments](const SidePanelContext& context, QWidget* parent) -> QWidget* {
    auto* section = new PageSection(pages, context.actions.configurePage, parent);
    // Installed or removed page kits show up without reopening the panel.
    QObject::connect(&moments, &MomentCenter::revisionChanged, section, &PageSection::refresh);
    return section;
  };
  registerSettingsPage(settings, SettingsPane::page, [&pages](Switcher&, SettingsServices&, QWidget* parent) -> QWidget* {
    return new PageSettings(pages, parent);
  });
}

}  // namespace pellavo
