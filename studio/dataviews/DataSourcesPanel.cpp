/*
 * Mirrors the store's sources as a column of self-painted rows and opens sheets over them.
 * DataSourcesPanel answers both sourcesChanged and statusChanged with rebuild, which discards the
 * rows and makes new ones, so a row does not have to update itself. A click on a row leads to
 * browse and the add button to openAdd; both share sheet_, so one sheet is open at a time. The
 * sheets are given the store itself, and the panel takes no result from them. DataSourcesSheet
 * wraps the panel with a title and a closing button.
 */
#include "studio/dataviews/DataSourcesPanel.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/DataPick.h"
#include "studio/dataviews/DataSourceBrowser.h"
#include "studio/dataviews/DataSourceForm.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioCard.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The card a source row and the empty list's note stand on.
void paintSourceCard(QPainter& p, const QWidget& w) {
  const StudioCardModifier card{10, true, std::nullopt};
  const QRectF box = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  card.paintFill(p, box, appearanceOf(&w));
  card.paintBorder(p, box, appearanceOf(&w));
}

// The plain add button: the symbol and the title in ink.
class AddSourceButton : public QAbstractButton {
 public:
  explicit AddSourceButton(QWidget* parent) : QAbstractButton(parent) {
    setText(localized("Veri kaynağı ekle"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(22);
  }
  QSize sizeHint() const override {
    // 18 is the 14-wide symbol plus a gap of 4, the same x where paintEvent starts the title. The
    // closing 4 makes up for the fraction that int drops. Font and offsets must change together
    // with those in paintEvent, or the title is cut.
    return {int(18 + QFontMetricsF(gfx::uiFont(12.5, gfx::UiWeight::semibold)).horizontalAdvance(text())) + 4, 22};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Palette::ink.of(this, isDown() ? 0.7 : 1.0);
    gfx::drawSymbol(p, QRectF(0, (height() - 14) / 2.0, 14, 14), gfx::symbol("plus.circle.fill"), ink);
    p.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
    p.setPen(ink);
    p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

// What the list holds before its first source: what a source is and what
// it gives, where the rows will stand, so the page is not a title and a link.
class NoSourcesCard : public QWidget {
 public:
  explicit NoSourcesCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("noSourcesCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(viewLabel(localized("Henüz veri kaynağı yok"), 13, gfx::UiWeight::semibold, 0, this));
    QLabel* hint = viewLabel(localized("Skor, hava durumu ya da bağış toplamı veren bir JSON adresi ekle. Değerleri "
                                       "sahnedeki yazılara, sayaçlara ve listelere bağlanır; yayın boyunca kendiliğinden "
                                       "yenilenir."),
                             11.5, gfx::UiWeight::regular, 1, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSourceCard(p, *this);
  }
};

}  // namespace

QString addressSummary(const QString& url) {
  // Text without a scheme, such as kur/usd, parses as a relative path with no host and comes back
  // whole, so the row still has something to show.
  const QUrl parsed(url, QUrl::StrictMode);
  if (parsed.isValid() && !parsed.host().isEmpty()) return parsed.host();
  return url;
}

DataSourceRow::DataSourceRow(DataSource source, QColor dot, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), dot_(dot) {
  setCursor(Qt::PointingHandCursor);
  // The row paints its text itself and has no label child, so assistive tools get the key from
  // here.
  setAccessibleName(source_.key);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
}

QString DataSourceRow::summary() const { return addressSummary(source_.url); }

QString DataSourceRow::intervalText() const { return DataSourceForm::intervalText(source_.interval); }

QSize DataSourceRow::sizeHint() const {
  // Both text lines, 1 between them and 10 above and below: line heights of 15.2 and 12.5 give
  // 28.7, then 48.7, rounded up to 49. The fonts must match those in paintEvent.
  const double lines = QFontMetricsF(gfx::uiFont(12.5, gfx::UiWeight::semibold)).height() + 1 +
                       QFontMetricsF(gfx::uiFont(10.5)).height();
  return {320, int(std::ceil(lines + 20))};
}

void DataSourceRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  paintSourceCard(p, *this);
  double x = 10;
  p.setPen(Qt::NoPen);
  p.setBrush(dot_);
  p.drawEllipse(QRectF(x, height() / 2.0 - 3.5, 7, 7));
  x += 7 + 9;
  // Trailing items first, so the texts know their room.
  const QFont small = gfx::uiFont(10.5);
  const QString interval = intervalText();
  // Worked from the right edge: at width 320 the chevron starts at 302, and an interval 30 wide
  // starts at 302 - 9 - 30 = 263.
  const double chevronX = width() - 10 - 8;
  gfx::drawSymbol(p, QRectF(chevronX, height() / 2.0 - 5, 8, 10), gfx::symbol("chevron.right"), Palette::tertiary(a));
  const double intervalW = QFontMetricsF(small).horizontalAdvance(interval);
  const double intervalX = chevronX - 9 - intervalW;
  p.setFont(small);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(intervalX, 0, intervalW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, interval);
  // The dot takes 10 to 17 and the texts start at 26, so the same example leaves 263 - 9 - 26 =
  // 228. In a very narrow row the difference turns negative and is held at 0.
  const double room = std::max(0.0, intervalX - 9 - x);
  const QFont keyFont = gfx::uiFont(12.5, gfx::UiWeight::semibold);
  const double keyH = QFontMetricsF(keyFont).height();
  const double subH = QFontMetricsF(small).height();
  const double top = (height() - keyH - 1 - subH) / 2;
  p.setFont(keyFont);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(x, top, room, keyH), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(keyFont).elidedText(source_.key, Qt::ElideRight, room));
  p.setFont(small);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(x, top + keyH + 1, room, subH), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(small).elidedText(summary(), Qt::ElideRight, room));
}

void DataSourceRow::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it.
  // Testing the position lets the user back out of a click by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

DataSourcesPanel::DataSourcesPanel(DataSources& ds, QWidget* parent) : QWidget(parent), ds_(ds) {
  setObjectName(QStringLiteral("dataSourcesPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // The rows have a layout of their own, so rebuild can append to it and they still stand above
  // the note and the add button.
  rowsColumn_ = new QVBoxLayout;
  rowsColumn_->setSpacing(6);
  column->addLayout(rowsColumn_);
  empty_ = new NoSourcesCard(this);
  column->addWidget(empty_);
  column->addSpacing(6);
  add_ = new AddSourceButton(this);
  add_->setObjectName(QStringLiteral("addSourceButton"));
  connect(add_, &QAbstractButton::clicked, this, &DataSourcesPanel::openAdd);
  column->addWidget(add_, 0, Qt::AlignLeft);
  connect(&ds_, &DataSources::sourcesChanged, this, &DataSourcesPanel::rebuild);
  // A row's dot colour is fixed when it is made, so a status change needs new rows as well.
  connect(&ds_, &DataSources::statusChanged, this, &DataSourcesPanel::rebuild);
  rebuild();
}

void DataSourcesPanel::rebuild() {
  // Deleting a widget also takes it out of its layout. Pointers handed out by rows() end with each
  // rebuild.
  for (DataSourceRow* row : rows_) delete row;
  rows_.clear();
  for (const DataSource& source : ds_.sources()) {
    auto* row = new DataSourceRow(source, statusColor(sourceStatus(ds_, source.id)), this);
    // The lambda holds its own copy of the source, since a click comes after the loop's reference
    // has gone.
    connect(row, &DataSourceRow::clicked, this, [this, source] { browse(source); });
    rowsColumn_->addWidget(row);
    rows_.push_back(row);
  }
  empty_->setVisible(rows_.empty());
}

void DataSourcesPanel::openAdd() {
  // sheet_ is a QPointer that empties itself when the sheet is destroyed; until then further
  // requests are dropped, here and in browse.
  if (sheet_) return;
  adding_ = true;
  // The callback holds a QPointer because the panel may be destroyed before it runs.
  sheet_ = presentSheet(this, new DataSourceForm(std::nullopt, ds_), [self = QPointer<DataSourcesPanel>(this)] {
    if (self) self->adding_ = false;
  });
}

void DataSourcesPanel::browse(const DataSource& source) {
  if (sheet_) return;
  browsing_ = source;
  sheet_ = presentSheet(this, new DataSourceBrowser(source, ds_), [self = QPointer<DataSourcesPanel>(this)] {
    if (self) self->browsing_.reset();
  });
}

DataSourcesSheet::DataSourcesSheet(DataSources& ds, QWidget* parent) : SheetView(parent) {
  setObjectName(QStringLiteral("dataSourcesSheet"));
  setFixedWidth(480);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(14);
  auto* header = new QVBoxLayout;
  header->setSpacing(3);
  header->addWidget(viewLabel(localized("Veri Kaynakları"), 17, gfx::UiWeight::bold, 0, this));
  // clang-format off
  QLabel* note = viewLabel(localized("JSON adresleri düzenli aralıklarla çekilir; değerleri yazılarda, sayaçlarda, listelerde ve görsellerde canlı kullanılır."),
                           12, gfx::UiWeight::regular, 1, this);
  // clang-format on
  note->setWordWrap(true);
  header->addWidget(note);
  column->addLayout(header);
  panel_ = new DataSourcesPanel(ds, this);
  column->addWidget(panel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* done = new QPushButton(localized("Bitti"), this);
  done->setDefault(true);
  done_ = done;
  // The local variable done hides the inherited signal of that name, so the signal is named
  // through its class.
  connect(done, &QPushButton::clicked, this, &SheetView::done);
  buttons->addWidget(done);
  column->addLayout(buttons);
}

void DataSourcesSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit done();
    return;
  }
  SheetView::keyPressEvent(event);
}

}  // namespace pellavo
