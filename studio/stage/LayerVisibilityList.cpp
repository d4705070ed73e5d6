/*
 * Shows one scene's layers as check boxes, grouped and filtered, and writes each tick back to the
 * switcher's scene list. The rows hold no state of their own: a toggle changes the scene list, and
 * its scenesChanged signal leads to rebuild(), which makes all the rows afresh from listing(). The
 * query and the set of closed groups live in this widget, so changing either calls rebuild()
 * directly. The scene is looked up by id each time, so it may vanish while the list is open.
 */
#include "studio/stage/LayerVisibilityList.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// Blanks of every width and tabs, not line breaks.
QString trimBlanks(const QString& text) {
  const auto blank = [](QChar c) { return c == u'\t' || (c.category() == QChar::Separator_Space); };
  qsizetype start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace

// Works from its arguments alone: filters the layers, then sorts them into group sections and
// loose layers. Without a scene it returns the listing's defaults.
LayerVisibilityList::Listing LayerVisibilityList::listing(const std::optional<StudioScene>& scene,
                                                          const QString& query, const QSet<QUuid>& closed) {
  Listing out;
  if (!scene) return out;
  // Reversed, so the layer stored last is listed first. Groups keep their stored order.
  std::vector<Layer> all(scene->layers.rbegin(), scene->layers.rend());
  out.layerCount = static_cast<int>(all.size());
  const QString needle = appLocale().toLower(trimBlanks(query));
  std::vector<Layer> listed;
  for (const Layer& layer : all)
    if (needle.isEmpty() || appLocale().toLower(layer.name).contains(needle)) listed.push_back(layer);
  // Lets a layer whose group id matches no group of the scene be listed as loose instead of
  // dropping out of the list.
  QSet<QUuid> groupIDs;
  for (const LayerGroup& group : scene->groups) groupIDs.insert(group.id);
  for (const LayerGroup& group : scene->groups) {
    // A search opens closed groups so that matches are seen. The closed set is untouched, so they
    // fold again once the query is cleared.
    Section section{group, {}, !closed.contains(group.id) || !needle.isEmpty()};
    for (const Layer& layer : listed)
      if (layer.group == group.id) section.members.push_back(layer);
    // A group without listed layers gets no section, whether the search left none or it had none
    // to begin with.
    if (!section.members.empty()) out.groups.push_back(std::move(section));
  }
  for (const Layer& layer : listed)
    if (!layer.group || !groupIDs.contains(*layer.group)) out.ungrouped.push_back(layer);
  // Looks at all layers, not just the matches, because the button this enables acts on the whole
  // scene.
  for (const Layer& layer : all) out.allShown = out.allShown && scene->isLayerShown(layer);
  return out;
}

LayerVisibilityList::LayerVisibilityList(Switcher& sw, QUuid sceneID, QWidget* parent)
    : QWidget(parent), sw_(sw), sceneID_(sceneID) {
  setFixedWidth(280);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 12, 14, 8);
  header->setSpacing(8);
  auto* title = new QLabel(localized("Öğeler"), this);
  title->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  title->setStyleSheet(QStringLiteral("color: %1").arg(Palette::primary(appearanceOf(parent)).name(QColor::HexArgb)));
  header->addWidget(title);
  header->addStretch(1);
  showAll_ = new QPushButton(localized("Tümünü Göster"), this);
  connect(showAll_, &QPushButton::clicked, this, [this] { sw_.sceneList().showAllLayers(sceneID_); });
  header->addWidget(showAll_);
  column->addLayout(header);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(localized("Öğe ara"));
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(12, 0, 12, 8);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(380);
  rows_ = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 6, 0, 6);
  rowsLayout_->setSpacing(1);
  // The area takes ownership of the rows widget, which was made without a parent. Its layout is
  // already set at this point, as QScrollArea requires.
  scroll->setWidget(rows_);
  // On the popover's own surface.
  // With a style sheet on the area its scroll bar is drawn from the sheet too:
  // a thin rounded thumb in the ink colour.
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                     "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; margin: 0 1px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(Palette::primary(appearanceOf(parent), 0.3).name(QColor::HexArgb)));
  scroll->viewport()->setAutoFillBackground(false);
  rows_->setAutoFillBackground(false);
  column->addWidget(scroll);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &LayerVisibilityList::rebuild);
  rebuild();
}

// Asks whether the field itself was hidden; isVisible() would also be false while the popover is
// not on screen.
bool LayerVisibilityList::searchShown() const { return !search_->isHidden(); }

// Reached both from code and from typing. The query is stored before the field's text is set, so
// the textChanged that setText() sends comes back here, finds no difference and stops.
void LayerVisibilityList::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  if (search_->text() != query) search_->setText(query);
  rebuild();
}

void LayerVisibilityList::toggleGroup(const QUuid& groupID) {
  // remove() returns false when the id was not in the set, which means the group was open and is
  // now to be closed.
  if (!closed_.remove(groupID)) closed_.insert(groupID);
  rebuild();
}

void LayerVisibilityList::rebuild() {
  // Takes a copy, so the listing does not depend on the scene list staying unchanged. A scene that
  // is gone gives an empty list.
  const std::optional<StudioScene> scene = [&]() -> std::optional<StudioScene> {
    for (const StudioScene& s : sw_.sceneList().scenes())
      if (s.id == sceneID_) return s;
    return std::nullopt;
  }();
  const Listing list = listing(scene, query_, closed_);
  // The field stays while it holds text, so a filter can never stay hidden and stuck.
  search_->setVisible(list.layerCount >= 9 || !query_.isEmpty());
  showAll_->setEnabled(!list.allShown);

  // Later, not now: the change that led here may come from one of these rows' own signal.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* row = item->widget()) {
      // Hidden at once because deletion waits for the event loop, and until then the old row would
      // show among the new ones.
      row->hide();
      row->deleteLater();
    }
    // takeAt() hands over the layout item, which does not own its widget, so the two are disposed
    // of separately. The closing stretch has no widget and goes here too.
    delete item;
  }
  rowNames_.clear();
  const Appearance a = appearanceOf(this);
  // The tick shows the layer's own flag even in a hidden group; there just the text is dimmed.
  // Grouped rows are indented by 14 + 22 = 36 pixels, loose ones by 14.
  const auto layerRow = [&](const Layer& layer, bool groupHidden, int indent) {
    auto* box = new QCheckBox(layer.name, rows_);
    box->setChecked(layer.visible);
    box->setFont(gfx::uiFont(12.5));
    box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; padding-left: %2px; }")
                           .arg((layer.visible && !groupHidden ? Palette::primary(a) : Palette::secondary(a))
                                    .name(QColor::HexArgb))
                           .arg(14 + indent));
    box->setFixedHeight(24);
    const QUuid id = layer.id;
    // Connected after setChecked(), so filling in the state does not write it back to the scene.
    // The id is captured by value because the layer belongs to a listing that ends with rebuild().
    connect(box, &QCheckBox::toggled, this,
            [this, id](bool on) { sw_.sceneList().setLayersVisible(sceneID_, {id}, on); });
    rowsLayout_->addWidget(box);
    rowNames_ << layer.name;
  };
  for (const Section& section : list.groups) {
    auto* row = new QWidget(rows_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(6);
    auto* disclose = new QToolButton(row);
    disclose->setArrowType(section.expanded ? Qt::DownArrow : Qt::RightArrow);
    disclose->setAutoRaise(true);
    disclose->setAccessibleName(section.expanded ? localized("%@ grubunu kapat", section.group.name)
                                                 : localized("%@ grubunu aç", section.group.name));
    const QUuid groupID = section.group.id;
    connect(disclose, &QToolButton::clicked, this, [this, groupID] { toggleGroup(groupID); });
    // Counts the listed members, so a search changes both numbers. With layers 5 and 6 of six
    // hidden the label reads 4/6; a search that leaves just layer 5 makes it 0/1.
    int visible = 0;
    for (const Layer& layer : section.members) visible += layer.visible ? 1 : 0;
    const QString count = section.group.visible
                              ? QStringLiteral("%1/%2").arg(visible).arg(section.members.size())
                              : localized("gizli");
    auto* box = new QCheckBox(section.group.name + QStringLiteral("  ") + count, row);
    box->setChecked(section.group.visible);
    box->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
    connect(box, &QCheckBox::toggled, this,
            [this, groupID](bool on) { sw_.sceneList().setGroupVisible(sceneID_, groupID, on); });
    line->addWidget(disclose);
    line->addWidget(box);
    line->addStretch(1);
    row->setFixedHeight(26);
    rowsLayout_->addWidget(row);
    // The row as plain text, in display order, with the same arrow whether the group is open or
    // closed. The divider is not recorded.
    rowNames_ << (QStringLiteral("▸ ") + section.group.name + QStringLiteral(" ") + count);
    if (section.expanded)
      for (const Layer& layer : section.members) layerRow(layer, !section.group.visible, 22);
  }
  if (!list.groups.empty() && !list.ungrouped.empty()) {
    auto* divider = new QFrame(rows_);
    divider->setFrameShape(QFrame::HLine);
    rowsLayout_->addWidget(divider);
  }
  for (const Layer& layer : list.ungrouped) layerRow(layer, false, 0);
  // Covers a scene without layers and a missing scene as well as a search without matches.
  if (list.groups.empty() && list.ungrouped.empty()) {
    auto* none = new QLabel(localized("Bu adla öğe yok."), rows_);
    none->setFont(gfx::uiFont(12));
    none->setContentsMargins(14, 14, 14, 14);
    rowsLayout_->addWidget(none);
    rowNames_ << none->text();
  }
  // Takes up the spare height so that a few rows stay at the top instead of spreading out.
  rowsLayout_->addStretch(1);
}

}  // namespace pellavo
