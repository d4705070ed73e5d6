/*
 * Turns typed text and a slider position into a DataSource for the store. Text changes run
 * validate, which enables the confirm button when entriesValid accepts the entries. Slider edits
 * go through setInterval, which keeps interval_, the slider and its caption in step. confirm tests
 * the entries again, cleans them and rounds the interval, then emits done. Whether source_ holds a
 * value selects the mode: titles, prefilled fields, and update instead of add.
 */
#include "studio/dataviews/DataSourceForm.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace pellavo {

namespace {

// Tab and the Unicode space separators count, the no-break space among them; a line break does
// not.
bool blank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString stripped(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

QVBoxLayout* block(const QString& caption, QLineEdit* field, QWidget* parent) {
  auto* column = new QVBoxLayout;
  column->setSpacing(5);
  column->addWidget(viewLabel(caption, 11, gfx::UiWeight::medium, 1, parent));
  column->addWidget(field);
  return column;
}

}  // namespace

bool DataSourceForm::entriesValid(const QString& key, const QString& url) {
  if (key.isEmpty()) return false;
  const QUrl parsed(url, QUrl::StrictMode);
  if (url.isEmpty() || !parsed.isValid()) return false;
  // Text without a scheme, such as veri.json, parses as a valid relative URL, so validity alone is
  // not enough. QUrl lowercases the scheme, so HTTPS passes too.
  return !parsed.scheme().isEmpty() && parsed.scheme().startsWith(QLatin1String("http"));
}

// Stripping comes first, so outer blanks do not turn into underscores: " hava durumu " becomes
// hava_durumu. Two inner spaces give two underscores.
QString DataSourceForm::cleanedKey(const QString& key) { return stripped(key).replace(QLatin1Char(' '), QLatin1Char('_')); }

QString DataSourceForm::cleanedAddress(const QString& url) { return stripped(url); }

double DataSourceForm::roundedInterval(double seconds) { return std::round(seconds); }

QString DataSourceForm::intervalText(double seconds) {
  const double whole = std::trunc(seconds);
  // Casting NaN, an infinity or a value beyond the range of long long is undefined, so these are
  // printed as doubles. The limit lies just under the largest long long, about 9.22e18. An
  // interval of 12.9 takes the other branch and reads 12 sn.
  if (!std::isfinite(whole) || std::abs(whole) >= 9.2e18) return localized("%@ sn", QString::number(seconds));
  return localized("%lld sn", static_cast<long long>(whole));
}

DataSourceForm::DataSourceForm(std::optional<DataSource> source, DataSources& ds, QWidget* parent)
    : SheetView(parent), source_(std::move(source)), ds_(ds) {
  setObjectName(QStringLiteral("dataSourceForm"));
  setFixedWidth(460);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(14);
  column->addWidget(viewLabel(source_ ? localized("Veri Kaynağını Düzenle") : localized("Yeni Veri Kaynağı"), 17,
                              gfx::UiWeight::bold, 0, this));
  key_ = new QLineEdit(this);
  key_->setPlaceholderText(localized("ör. bagis, youtube, kur"));
  column->addLayout(block(localized("Kısa anahtar ad"), key_, this));
  url_ = new QLineEdit(this);
  url_->setPlaceholderText(QStringLiteral("https://ornek.com/veri.json"));
  column->addLayout(block(localized("JSON API Adresi"), url_, this));
  slider_ = new StudioSlider(localized("Yenileme Sıklığı"), 5, 600, this);
  slider_->setDefaultValue(60);
  slider_->setTint(Palette::ink.of(this));
  slider_->setMinimumHeight(slider_->sizeHint().height());
  connect(slider_, &StudioSlider::valueEdited, this, [this](double v) { setInterval(v); });
  column->addWidget(slider_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(localized("Vazgeç"), this);
  confirm_ = new SolidButton(source_ ? localized("Kaydet") : localized("Kaynağı Ekle"), ControlSize::regular, this);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  column->addSpacing(4);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &SheetView::done);
  connect(confirm_, &QAbstractButton::clicked, this, &DataSourceForm::confirm);
  connect(key_, &QLineEdit::textChanged, this, &DataSourceForm::validate);
  connect(url_, &QLineEdit::textChanged, this, &DataSourceForm::validate);
  connect(key_, &QLineEdit::returnPressed, this, &DataSourceForm::confirm);
  connect(url_, &QLineEdit::returnPressed, this, &DataSourceForm::confirm);
  // The connections above are already live, so a setText that changes a field also runs validate;
  // confirm_ has to exist by now.
  if (source_) {
    key_->setText(source_->key);
    url_->setText(source_->url);
    interval_ = source_->interval;
  }
  setInterval(interval_);
  // A new source leaves both fields empty and no textChanged fires, so the button's first state is
  // set here.
  validate();
  key_->setFocus();
}

void DataSourceForm::setInterval(double seconds) {
  interval_ = seconds;
  slider_->setValue(seconds);
  slider_->setValueText(intervalText(seconds));
}

void DataSourceForm::validate() { confirm_->setEnabled(entriesValid(key_->text(), url_->text())); }

void DataSourceForm::confirm() {
  // Return in a field calls this even while the button is disabled, hence the second test.
  if (!entriesValid(key_->text(), url_->text())) return;
  const QString key = cleanedKey(key_->text());
  const QString url = cleanedAddress(url_->text());
  const double interval = roundedInterval(interval_);
  if (!source_) {
    ds_.add(DataSource{QUuid::createUuid(), key, url, interval});
  } else {
    // Starting from a copy keeps the source's id, which the form does not show.
    DataSource edited = *source_;
    edited.key = key;
    edited.url = url;
    edited.interval = interval;
    ds_.update(edited);
  }
  emit done();
}

void DataSourceForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    confirm();
    return;
  }
  SheetView::keyPressEvent(event);
}

}  // namespace pellavo
