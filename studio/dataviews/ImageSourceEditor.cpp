/*
 * Shows and changes one image path through path_. Three routes end in path_.set and refresh:
 * chooseFile binds an imported copy, applyPick binds a live-data token, and Return in the address
 * field binds the typed address. refresh then reads the path back and derives the icon, the
 * summary and the section title from it. The form of a path is not stored; isToken and isAddress
 * tell it from the text. openPicker shows the value picker in a popover that reports to applyPick.
 */
#include "studio/dataviews/ImageSourceEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/dataviews/SheetView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "engine/model/LayerPresentation.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// One line, shortened in the middle to the width it has.
class MiddleLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The text goes to full_ and not to QLabel, so the label's size hint does not follow a long
  // path. Painting shortens it to the current width and the tooltip shows it whole.
  void setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    update();
  }
  QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
  }

 private:
  QString full_;
};

bool isToken(const QString& path) { return path.contains(QLatin1String("{{")); }
bool isAddress(const QString& path) { return path.startsWith(QLatin1String("http")); }

}  // namespace

// The token test comes first, so an address with a token inside it counts as live data. summary
// keeps the same order, or icon and text would disagree.
QString ImageSourceEditor::symbolName(const QString& path) {
  if (isToken(path)) return gfx::symbol("bolt.horizontal");
  if (isAddress(path)) return gfx::symbol("globe");
  return gfx::symbol("photo");
}

QString ImageSourceEditor::summary(const QString& path) {
  if (isToken(path)) {
    QString inner = path;
    inner.remove(QLatin1String("{{")).remove(QLatin1String("}}"));
    // {{kur.usd.alis}} reads kur › usd › alis after the localized prefix; empty parts from doubled
    // dots are left out.
    return localized("Canlı veri: %@", inner.split(QLatin1Char('.'), Qt::SkipEmptyParts).join(QStringLiteral(" › ")));
  }
  if (isAddress(path)) {
    const QUrl url(path, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url.host() : path;
  }
  if (path.isEmpty()) return {};
  // Trailing slashes go before pickedFileName sees the path: media/logo.png/ becomes
  // media/logo.png. The size test leaves a lone slash standing.
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  return pickedFileName(trimmed);
}

ImageSourceEditor::ImageSourceEditor(ValueBinding<QString> path, DataSources& ds, const Defaults& settings,
                                     std::function<QString()> chooseFile, QWidget* parent,
                                     std::function<bool(const QString&)> playsAsVideo)
    : QWidget(parent), path_(std::move(path)), ds_(ds), settings_(settings), chooser_(std::move(chooseFile)),
      playsAsVideo_(std::move(playsAsVideo)) {
  setObjectName(QStringLiteral("imageSourceEditor"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* summaryRow = new QHBoxLayout;
  summaryRow->setSpacing(8);
  icon_ = new QLabel(body);
  icon_->setFixedSize(14, 14);
  summaryRow->addWidget(icon_);
  auto* summary = new MiddleLabel(body);
  summary->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  QPalette ink = summary->palette();
  ink.setColor(QPalette::WindowText, Palette::primary(appearanceOf(this)));
  summary->setPalette(ink);
  // One space gives the label the height of a text line; the path itself arrives through
  // setFullText.
  summary->setText(QStringLiteral(" "));
  summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  summary_ = summary;
  summaryRow->addWidget(summary_, 1);
  column->addLayout(summaryRow);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  file_ = new QPushButton(localized("Dosya Seç…"), body);
  live_ = new QPushButton(localized("Canlı Veriden…"), body);
  for (QPushButton* b : {file_, live_}) {
    b->setFont(gfx::uiFont(11));
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  connect(file_, &QPushButton::clicked, this, &ImageSourceEditor::chooseFile);
  connect(live_, &QPushButton::clicked, this, &ImageSourceEditor::openPicker);
  column->addLayout(buttons);
  url_ = new QLineEdit(body);
  url_->setPlaceholderText(localized("veya https://… görsel adresi"));
  url_->setFont(gfx::uiFont(12));
  connect(url_, &QLineEdit::returnPressed, this, [this] {
    const QString text = url_->text();
    // Other text is ignored and the bound path stays as it was; typing without Return changes
    // nothing either.
    if (!text.startsWith(QLatin1String("http"))) return;
    path_.set(text);
    refresh();
  });
  column->addWidget(url_);
  section_ = new PanelSection(localized("Görsel Kaynağı"), body, this);
  outer->addWidget(section_);
  const QString now = path_.get();
  if (now.startsWith(QLatin1String("http"))) url_->setText(now);
  refresh();
}

void ImageSourceEditor::refresh() {
  const QString path = path_.get();
  symbol_ = symbolName(path);
  icon_->setPixmap(symbolIcon(symbol_, Palette::ink.of(this), 14).pixmap(QSize(14, 14)));
  // The member is declared as QLabel, but the constructor stores a MiddleLabel in it, which makes
  // the cast hold.
  static_cast<MiddleLabel*>(summary_)->setFullText(summary(path));
  // playsAsVideo_ may be empty, and calling an empty std::function throws, so it is tested first.
  section_->setTitle(playsAsVideo_ && playsAsVideo_(path) ? localized("Video Kaynağı") : localized("Görsel Kaynağı"));
}

void ImageSourceEditor::chooseFile() {
  const QString chosen = chooser_ ? chooser_() : QString();
  if (chosen.isEmpty()) return;
  const Result<QString> copy = importMediaFile(chosen);
  // A failed import leaves the bound path untouched.
  if (!copy.ok()) return;
  path_.set(copy.value());
  refresh();
}

void ImageSourceEditor::applyPick(const DataPick& pick) {
  // A pick of kur.logo becomes {{kur.logo}}. For other kinds get_if gives null and the path stays.
  if (const auto* image = std::get_if<pick::Image>(&pick)) path_.set(QStringLiteral("{{") + image->path + QStringLiteral("}}"));
  if (popover_) popover_->dismiss();
  refresh();
}

LiveDataPicker* ImageSourceEditor::picker() const {
  return popover_ ? qobject_cast<LiveDataPicker*>(popover_->content()) : nullptr;
}

void ImageSourceEditor::openPicker() {
  if (popover_) return;
  const PickHandler handler = [self = QPointer<ImageSourceEditor>(this)](const DataPick& pick) {
    if (self) self->applyPick(pick);
  };
  // Both handler arguments lead to applyPick. The closing callback clears popover_ at once, so
  // picking() turns false without waiting for the popover object to be destroyed. The callbacks
  // hold a QPointer because the editor may go first.
  popover_ = Popover::open(live_, new LiveDataPicker(PickMode::image, handler, handler, ds_, settings_), Popover::Side::leading, [self = QPointer<ImageSourceEditor>(this)] {
    if (self) self->popover_ = nullptr;
  });
}

}  // namespace pellavo
