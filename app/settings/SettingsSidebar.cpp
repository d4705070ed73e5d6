/*
 * Draws the settings sidebar and keeps its search field, its list and the shared route in step.
 * Typing rebuilds the rows, selecting a row writes its pane to the route, and the route's signal
 * comes back to select the matching row, so the list follows the route whoever wrote it. While the
 * code itself rebuilds or reselects, a flag mutes the selection handler. Rows hand out their pane
 * as its stored name, which the sidebar turns back into a pane when it reads the selection.
 */
#include "app/settings/SettingsSidebar.h"

#include "app/settings/SettingsControls.h"
#include "app/settings/SettingsRoute.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/WindowDragRegion.h"
#include "support/Localized.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pellavo {

namespace {

constexpr int kRowHeight = 30;
constexpr int kSpacerHeight = 14;

// Paints a row from the model's roles alone. The checks run from spacer to empty row to pane, and
// each later step relies on the earlier kinds being gone.
class PaneDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return QSize(200, index.data(SettingsPaneList::SpacerRole).toBool() ? kSpacerHeight : kRowHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(SettingsPaneList::SpacerRole).toBool()) return;
    const auto* view = qobject_cast<const QWidget*>(option.widget);
    const Appearance a = appearanceOf(view);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(8, 1, -8, -1);
    // Spacers have already returned, so a row without a pane name can only be the "no result" row.
    const bool empty = !index.data(SettingsPaneList::PaneRole).isValid();
    if (empty) {
      p->setFont(gfx::uiFont(13));
      p->setPen(Palette::secondary(a));
      p->drawText(box.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
      p->restore();
      return;
    }
    // Selection is tested first, so the row under the pointer keeps its stronger tint when it is
    // also the selected one.
    if (option.state & QStyle::State_Selected) look::fillRounded(*p, box, 6, Palette::rowTintStrong.in(a));
    else if (option.state & QStyle::State_MouseOver) look::fillRounded(*p, box, 6, Palette::primary(a, 0.05));
    const QRectF icon(box.left() + 8, box.center().y() - 8, 16, 16);
    gfx::drawSymbol(*p, icon, index.data(SettingsPaneList::SymbolRole).toString(), Palette::primary(a, 0.8));
    const bool marked = index.data(SettingsPaneList::AttentionRole).isValid();
    const QRectF mark(box.right() - 8 - 13, box.center().y() - 6.5, 13, 13);
    p->setFont(gfx::uiFont(13));
    p->setPen(Palette::primary(a));
    // The text runs from 8 after the icon to 6 before the mark, or to 8 before the box's edge
    // without one. In a row 219 wide the box spans 8 to 211 and the icon ends at 32: the text
    // starts at 40 and gets 163, or 144 when marked.
    const QRectF text(icon.right() + 8, box.top(), (marked ? mark.left() - 6 : box.right() - 8) - icon.right() - 8,
                      box.height());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(text.width())));
    if (marked) AttentionMark::paintMark(*p, mark);
    p->restore();
  }
};

// The search field on a raised well, so it stands out from the sidebar in both appearances.
class SearchLine : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Looked up at each paint, so the well follows a switch of appearance; the palette is touched
    // only when the colour really differs.
    const QColor well = Palette::raised.of(this);
    if (palette().color(QPalette::Base) != well) {
      QPalette pal = palette();
      pal.setColor(QPalette::Base, well);
      setPalette(pal);
    }
    QLineEdit::paintEvent(event);
  }
};

QIcon searchIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  // 32 pixels at ratio 2 make a 16-point icon. The ratio must be set before the painter opens, so
  // that the rectangle below is in points: 2 to 14 there covers pixels 4 to 28.
  pixmap.setDevicePixelRatio(2);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  gfx::drawSymbol(p, QRectF(2, 2, 12, 12), gfx::symbol("magnifyingglass"), QColor(128, 128, 128));
  return QIcon(pixmap);
}

}  // namespace

SettingsPaneList::SettingsPaneList(std::function<std::optional<QString>(SettingsPane)> attention, QObject* parent)
    : QAbstractListModel(parent), attention_(std::move(attention)) {
  // Fills the groups at once, so a view attached later finds its rows ready.
  setQuery(QString());
}

// Rebuilds everything inside one model reset. A view loses its selection with that, so the caller
// has to select the row again afterwards.
void SettingsPaneList::setQuery(const QString& query) {
  beginResetModel();
  results_ = searchSettingsPanes(query);
  rows_.clear();
  // Trimmed as the search trims it: a query of blanks shows the groups, not a flat list.
  if (query.trimmed().isEmpty()) {
    const auto& groups = settingsPaneGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
      // Spacers go only between groups, so three groups get two.
      if (g > 0) rows_.push_back({Row::Kind::spacer});
      for (SettingsPane pane : groups[g]) rows_.push_back({Row::Kind::pane, pane});
    }
  } else if (results_.empty()) {
    rows_.push_back({Row::Kind::empty});
  } else {
    for (SettingsPane pane : results_) rows_.push_back({Row::Kind::pane, pane});
  }
  endResetModel();
}

std::optional<int> SettingsPaneList::rowOf(SettingsPane pane) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].kind == Row::Kind::pane && rows_[i].pane == pane) return int(i);
  return std::nullopt;
}

void SettingsPaneList::refreshMarks() {
  // data() asks for the attention text afresh each time, so telling the views is enough. Without
  // rows there is no valid range to report.
  if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {AttentionRole, Qt::ToolTipRole});
}

// A flat list: only the invisible root has children.
int SettingsPaneList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SettingsPaneList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Row& row = rows_[index.row()];
  // Answered before the kinds part ways, because the delegate asks it of each row. After this a
  // spacer has nothing to give, and the empty row only its text.
  if (role == SpacerRole) return row.kind == Row::Kind::spacer;
  if (row.kind == Row::Kind::empty) return role == Qt::DisplayRole ? QVariant(localized("Sonuç yok")) : QVariant();
  if (row.kind != Row::Kind::pane) return {};
  switch (role) {
    case Qt::DisplayRole: return title(row.pane);
    case Qt::AccessibleTextRole: return title(row.pane);
    case PaneRole: return rawValue(row.pane);
    case SymbolRole: return symbolName(row.pane);
    case AttentionRole:
    case Qt::ToolTipRole:
      // The same text serves as mark and tooltip. The delegate tests only whether the value is
      // valid, so even an empty text marks the row; no text means no mark.
      if (const auto text = attention_ ? attention_(row.pane) : std::nullopt) return *text;
      return {};
    default: return {};
  }
}

// Only panes can be selected, so spacers and the "no result" row never reach the route.
Qt::ItemFlags SettingsPaneList::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return Qt::NoItemFlags;
  return rows_[index.row()].kind == Row::Kind::pane ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

SettingsSidebar::SettingsSidebar(SettingsRoute& route, std::function<std::optional<QString>(SettingsPane)> attention,
                                 QWidget* parent)
    : QWidget(parent), route_(route) {
  setFixedWidth(220);
  auto* column = new QVBoxLayout(this);
  // The free pixel on the right is where paintEvent draws the hairline; a child there would cover
  // it.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* band = new WindowDragRegion(this);
  // The field's 28 plus the margins of 9 above and below.
  band->setFixedHeight(46);
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(10, 9, 10, 9);
  search_ = new SearchLine(band);
  search_->setObjectName(QStringLiteral("settingsSearch"));
  search_->setFixedHeight(28);
  search_->setFont(gfx::uiFont(13));
  search_->setPlaceholderText(localized("Ayarlarda ara"));
  search_->setClearButtonEnabled(true);
  search_->addAction(searchIcon(), QLineEdit::LeadingPosition);
  bandRow->addWidget(search_);
  column->addWidget(band);

  model_ = new SettingsPaneList(std::move(attention), this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("settingsPanes"));
  // The selection model connected to further down comes into being here, so this has to run first.
  list_->setModel(model_);
  list_->setItemDelegate(new PaneDelegate(list_));
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMouseTracking(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->setStyleSheet(QString());
  QPalette pal = list_->palette();
  // Lets the panel colour painted by the sidebar show through behind the rows.
  pal.setColor(QPalette::Base, Qt::transparent);
  list_->setPalette(pal);
  column->addWidget(list_, 1);

  version_ = new ToneLabel(QStringLiteral("Pellavo ") + QCoreApplication::applicationVersion(), 11,
                           ToneLabel::Tone::tertiary, this);
  version_->setContentsMargins(18, 6, 0, 14);
  column->addWidget(version_);

  connect(search_, &QLineEdit::textChanged, this, &SettingsSidebar::search);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    // Clearing the selection changes nothing.
    if (const auto pane = selectedPane()) route_.setPane(*pane);
  });
  connect(&route, &SettingsRoute::paneChanged, this, &SettingsSidebar::showRoute);
  // The route signals changes only, so the pane it already holds has to be selected by hand.
  showRoute();
}

QString SettingsSidebar::versionLine() const { return version_->text(); }

std::optional<SettingsPane> SettingsSidebar::selectedPane() const {
  const auto selected = list_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return std::nullopt;
  return settingsPaneFromRaw(selected.first().data(SettingsPaneList::PaneRole).toString());
}

QRect SettingsSidebar::rowRect(SettingsPane pane) const {
  const auto row = model_->rowOf(pane);
  if (!row) return {};
  // visualRect() answers in the viewport's coordinates, which move with scrolling, hence the
  // mapping to the sidebar.
  const QRect r = list_->visualRect(model_->index(*row));
  return QRect(list_->viewport()->mapTo(this, r.topLeft()), r.size());
}

void SettingsSidebar::search(const QString& text) {
  // A copy, because setQuery() replaces the vector that results() refers to.
  const std::vector<SettingsPane> before = model_->results();
  syncing_ = true;
  model_->setQuery(text);
  // The flag is a plain bool and does not nest: showRoute() below raises and drops it for itself.
  syncing_ = false;
  const std::vector<SettingsPane>& after = model_->results();
  // Typing down to a single match opens it; several matches or none leave the choice alone.
  if (after != before && !text.trimmed().isEmpty() && after.size() == 1) route_.setPane(after.front());
  // Needed even when the route did not change, since the rebuilt rows have no selection.
  showRoute();
}

void SettingsSidebar::showRoute() {
  syncing_ = true;
  // Cleared first, so a route pane that the search has filtered out leaves no row selected while
  // the route keeps it.
  list_->selectionModel()->clearSelection();
  if (const auto row = model_->rowOf(route_.pane())) {
    const QModelIndex index = model_->index(*row);
    list_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // Moves the current row along without touching the selection just made.
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::panel.in(a));
  p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::hairline.in(a));
}

}  // namespace pellavo
