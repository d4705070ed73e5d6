/*
 * Lays the section rail beside a column of banner and pane, and swaps the pane's single page as
 * navigation changes. Navigation holds the state: the live request and the editor's done button
 * only write to it, and its signals lead to sync(), which compares it with what is shown and
 * replaces the page if they differ. Each swap also decides whether the banner row may show.
 */
#include "app/content/ContentView.h"

#include "app/content/PageFade.h"
#include "app/content/SideRail.h"
#include "studio/sceneeditor/tabs/EditorTabs.h"
#include "studio/widgets/EditorBar.h"
#include "studio/widgets/Palette.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/SyncSuggestionBanner.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The done button only clears the editing flag; sync() then replaces this column. The inspector's
// width is read once, when the column is made.
QWidget* editorColumn(const SectionPages& pages, Switcher& sw, SceneTemplateSource* templates, const Defaults& defaults,
                      QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName(QStringLiteral("editorColumn"));
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new EditorBar(column);
  QObject::connect(bar, &EditorBar::doneRequested, column, [&sw] { Navigation::of(sw).setIsEditing(false); });
  bar->setTabs(new EditorTabs(sw, templates));
  v->addWidget(bar);
  auto* rule = new QWidget(column);
  rule->setObjectName(QStringLiteral("editorRule"));
  rule->setFixedHeight(1);
  // A plain QWidget paints its Window colour only with this set; without it the rule would be
  // invisible.
  rule->setAutoFillBackground(true);
  QPalette pal = rule->palette();
  pal.setColor(QPalette::Window, Palette::track.in(appearanceOf(parent)));
  rule->setPalette(pal);
  v->addWidget(rule);
  const int inspector =
      static_cast<int>(readSetting(defaults, keys::editorInspectorWidth));
  v->addWidget(pages.makeInlineEditor(sw, inspector, column), 1);
  return column;
}

}  // namespace

// `pages`, `defaults` and the switcher are kept as references and must outlive the view. Without
// `parts.pages`, the empty `noPages_` stands in, so `pages_` is valid either way.
ContentView::ContentView(Switcher& sw, RailSources& sources, AVSyncCenter& measurement, const Defaults& defaults,
                         LivePageRequest* liveRequest, QWidget* parent, const ContentParts& parts,
                         SceneTemplateSource* templates)
    : QWidget(parent), sw_(sw), pages_(parts.pages ? *parts.pages : noPages_), liveRequest_(liveRequest),
      templates_(templates), defaults_(defaults) {
  setObjectName(QStringLiteral("contentView"));
  setWindowTitle(QStringLiteral("Pellavo"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  rail_ = new SideRail(sw, sources, this, parts.deckCell);
  row->addWidget(rail_);
  // The sync suggestion sits above the studio page, outside the fading pane.
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  banner_ = new SyncSuggestionBanner(measurement, this);
  // The banner sits in a row of its own so that hiding the row also takes away its margins.
  bannerRow_ = new QWidget(this);
  auto* bannerLayout = new QVBoxLayout(bannerRow_);
  bannerLayout->setContentsMargins(12, 8, 12, 0);
  bannerLayout->addWidget(banner_);
  column->addWidget(bannerRow_);
  pane_ = new QWidget(this);
  pane_->setObjectName(QStringLiteral("contentPane"));
  stack_ = new QStackedLayout(pane_);
  stack_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pane_, 1);
  row->addLayout(column, 1);
  // The row stays while the banner slides away, and goes once it has left.
  connect(banner_, &SyncSuggestionBanner::presentChanged, this, &ContentView::syncBanner);
  connect(&Navigation::of(sw), &Navigation::sectionChanged, this, &ContentView::sync);
  connect(&Navigation::of(sw), &Navigation::isEditingChanged, this, &ContentView::sync);
  if (liveRequest_)
    connect(liveRequest_, &LivePageRequest::pendingChanged, this, [this](bool on) {
      if (on) takeLiveRequest();
    });
  // The signals report only changes, so the first page is made here, once the pane and banner
  // exist.
  sync();
}

void ContentView::takeLiveRequest() {
  if (!liveRequest_ || !liveRequest_->pending()) return;
  // Cleared before navigating, so one request is acted on once. The signal this sends carries
  // false, which the constructor's handler ignores.
  liveRequest_->setPending(false);
  // Editing outranks the section in sync(), so the live page can't show until it is off.
  if (Navigation::of(sw_).isEditing()) Navigation::of(sw_).setIsEditing(false);
  Navigation::of(sw_).setSection(AppSection::live);
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The live window, guest and recorder hand-overs join here once their services exist.
  takeLiveRequest();
  emit appeared();
}

void ContentView::sync() {
  const bool editing = Navigation::of(sw_).isEditing();
  // A section change during editing leaves the editor in place. `shown_` turns null if its widget
  // is deleted elsewhere, and then the page is rebuilt.
  if (editing && shownEditor_ && shown_) return;
  if (!editing && !shownEditor_ && shown_ && shownSection_ == Navigation::of(sw_).section()) return;
  QWidget* old = shown_;
  // Called while the old page is still the current one; on the first run `old` is null.
  fadeOutGrab(pane_, old);
  QWidget* next = editing ? editorColumn(pages_, sw_, templates_, defaults_, pane_) : pages_.make(Navigation::of(sw_).section(), sw_, pane_);
  stack_->addWidget(next);
  stack_->setCurrentWidget(next);
  if (old) {
    stack_->removeWidget(old);
    // Deferred because the change may come from a widget inside the old page, such as the editor's
    // done button, whose signal is still being delivered.
    old->deleteLater();
  }
  shown_ = next;
  shownEditor_ = editing;
  // Empty while the editor shows, so it equals no section and syncBanner() hides the row.
  shownSection_ = editing ? std::nullopt : std::optional(Navigation::of(sw_).section());
  syncBanner();
}

void ContentView::syncBanner() {
  const bool studio = shownSection_ == AppSection::stage;
  bannerRow_->setVisible(studio && banner_->present());
}

void ContentView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
