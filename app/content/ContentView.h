#pragma once
// The studio window's content: the rail of sections and, beside it, the page
// of the current section or the inline scene editor. A page is made when its
// section is shown and deleted when it leaves, so it always starts fresh.

#include "app/content/RailSources.h"
#include "app/content/SectionPages.h"
#include "engine/switcher/AppSection.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace pellavo {

class AVSyncCenter;
class Defaults;
class SceneTemplateSource;
class SideRail;
class SyncSuggestionBanner;
class Switcher;

// Stream planning's request to show the live page; the flag is cleared by
// whoever acts on it.
class LivePageRequest : public QObject {
  Q_OBJECT
 public:
  bool pending() const { return pending_; }
  void setPending(bool on) {
    if (pending_ == on) return;
    pending_ = on;
    emit pendingChanged(on);
  }
 signals:
  void pendingChanged(bool on);

 private:
  bool pending_ = false;
};

// What the content shows beyond its own rail and banner.
struct ContentParts {
  const SectionPages* pages = nullptr;  // the sections' pages and inline editor; none: their notices
  std::function<QWidget*(QWidget* parent)> deckCell;  // the rail's companion app cell; none without the phone remote
};

class ContentView : public QWidget {
  Q_OBJECT
 public:
  // `measurement`: the studio's sync measurement, whose suggestion the banner shows; `templates`
  // the new-scene gallery's source the editor's tabs use (none: a plain one of their own); `defaults`
  // the editor's inspector width.
  ContentView(Switcher& sw, RailSources& sources, AVSyncCenter& measurement, const Defaults& defaults,
              LivePageRequest* liveRequest = nullptr,
              QWidget* parent = nullptr, const ContentParts& parts = {}, SceneTemplateSource* templates = nullptr);

  SideRail* rail() const { return rail_; }
  // The page or editor column shown now.
  QWidget* shown() const { return shown_; }
  bool showsEditor() const { return shownEditor_; }

  static constexpr int kStageSideWidth = 266;

 signals:
  // Emitted each time the content is shown, after the appear hand-overs.
  void appeared();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void sync();
  void syncBanner();
  void takeLiveRequest();

  Switcher& sw_;
  SectionPages noPages_;
  const SectionPages& pages_;
  SideRail* rail_;
  QWidget* pane_;
  QStackedLayout* stack_;
  QPointer<QWidget> shown_;
  QPointer<LivePageRequest> liveRequest_;
  SceneTemplateSource* templates_;
  const Defaults& defaults_;
  bool shownEditor_ = false;
  std::optional<AppSection> shownSection_;
  QWidget* bannerRow_ = nullptr;
  SyncSuggestionBanner* banner_ = nullptr;
};

}  // namespace pellavo
