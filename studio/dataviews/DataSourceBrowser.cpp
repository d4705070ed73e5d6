/*
 * Shows one data source in a sheet: its key, address, last error and current fields, with buttons
 * to delete, edit or close. The constructor builds the widgets once; refresh then fills in
 * whatever can change. It runs at the end of construction and again whenever the store reports new
 * values or a new status. The sheet never closes itself but emits done() and leaves the rest to
 * whoever presented it.
 */
#include "studio/dataviews/DataSourceBrowser.h"

#include "platform/gfx/UiFont.h"
#include "engine/livedata/DataFormats.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellavo {

// Keeps its own copy of the source but only a reference to the store, so the store has to outlive
// the sheet.
DataSourceBrowser::DataSourceBrowser(DataSource source, DataSources& ds, QWidget* parent)
    : SheetView(parent), source_(std::move(source)), ds_(ds) {
  setObjectName(QStringLiteral("dataSourceBrowser"));
  setFixedSize(560, 480);
  setFocusPolicy(Qt::StrongFocus);
  const Appearance a = appearanceOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->addWidget(viewLabel(source_.key, 16, gfx::UiWeight::bold, 0, this), 0, Qt::AlignTop);
  header->addStretch(1);
  status_ = viewLabel(QString(), 11, gfx::UiWeight::regular, 0, this);
  QPalette bad = status_->palette();
  bad.setColor(QPalette::WindowText, Palette::live());
  status_->setPalette(bad);
  status_->setWordWrap(true);
  status_->setMaximumWidth(300);
  // Long errors wrap at 300 pixels and are cut after two lines, so they cannot squeeze the list
  // below.
  status_->setMaximumHeight(QFontMetrics(status_->font()).lineSpacing() * 2);
  status_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  header->addWidget(status_);
  column->addLayout(header);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  QLabel* address = viewLabel(QString(), 11, gfx::UiWeight::regular, 1, this);
  address->setFont(mono);
  // 560 - 40 is the sheet's width less its two side margins of 20. The text is measured in the
  // same font the label uses, and the tooltip keeps the full address.
  address->setText(QFontMetrics(mono).elidedText(source_.url, Qt::ElideMiddle, 560 - 40));
  address->setToolTip(source_.url);
  column->addWidget(address);

  list_ = new QTreeWidget(this);
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setMinimumHeight(280);
  // The last column would otherwise take the spare width; this way values get what they need and
  // paths share out the rest.
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list_->setFont(gfx::uiFont(11.5));
  QPalette listPalette = list_->palette();
  listPalette.setColor(QPalette::Base, Palette::primary(a, 0.04 / 0.85));
  listPalette.setColor(QPalette::AlternateBase, Palette::primary(a, 0.07 / 0.85));
  listPalette.setColor(QPalette::Text, Palette::primary(a));
  list_->setPalette(listPalette);
  list_->setAlternatingRowColors(true);
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the tree measure one row and reuse its height, which holds because refresh gives every
  // item the same height hint of 26.
  list_->setUniformRowHeights(true);
  column->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  delete_ = new QPushButton(localized("Kaynağı Sil"), this);
  delete_->setObjectName(QStringLiteral("destructive"));
  markDestructive(delete_);
  edit_ = new QPushButton(localized("Düzenle"), this);
  close_ = new QPushButton(localized("Kapat"), this);
  close_->setDefault(true);
  buttons->addWidget(delete_);
  buttons->addWidget(edit_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  column->addLayout(buttons);

  connect(delete_, &QPushButton::clicked, this, [this] {
    // The source is removed before done(), so whoever handles the signal finds it already gone
    // from the store.
    ds_.remove(source_.id);
    emit done();
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (form_) return;
    editing_ = true;
    // The callback holds a QPointer instead of this, because the browser may be destroyed before
    // the form closes.
    form_ = presentSheet(this, new DataSourceForm(source_, ds_), [self = QPointer<DataSourceBrowser>(this)] {
      if (self) self->editing_ = false;
    });
  });
  connect(close_, &QPushButton::clicked, this, &SheetView::done);
  connect(&ds_, &DataSources::statusChanged, this, &DataSourceBrowser::refresh);
  connect(&ds_, &DataSources::valuesChanged, this, &DataSourceBrowser::refresh);
  refresh();
}

// Rebuilds all rows instead of updating them, so nothing may hold on to an item across calls. A
// source without a status entry is not a failure; any status other than "ok" is itself the message
// shown.
void DataSourceBrowser::refresh() {
  const auto it = ds_.status().constFind(source_.id);
  const bool failed = it != ds_.status().constEnd() && *it != QLatin1String("ok");
  status_->setText(failed ? *it : QString());
  status_->setVisible(failed);
  list_->clear();
  const QColor secondary = secondaryTone(this);
  const QFont valueFont = gfx::uiFont(11.5);
  for (const auto& [path, value] : ds_.fields(source_, true)) {
    // Passing the tree as parent appends the item and gives the tree ownership, so clear() deletes
    // it on the next refresh.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, displayPath(path, source_.key));
    item->setText(1, formatDataValue(value, DataFormat::plain));
    item->setForeground(1, secondary);
    item->setFont(1, valueFont);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 shows the path as displayPath writes it, so the full path is kept with the row.
    item->setData(0, Qt::UserRole, path);
    item->setSizeHint(0, QSize(0, 26));
  }
}

void DataSourceBrowser::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Both Enter keys close the sheet; returning here keeps SheetView from handling the same press
    // again.
    emit done();
    return;
  }
  SheetView::keyPressEvent(event);
}

}  // namespace pellavo
