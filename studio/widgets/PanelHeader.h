#pragma once
// The header row of a side panel: its title capitalised word by word, an
// optional hint and an accessory (a PanelGear, for example) at the right.

#include <QLocale>
#include <QWidget>

namespace pellavo {

// Each word's first letter upper case and the rest lower case, in `locale`
// ("istanbul" → "İstanbul" in Turkish, "Istanbul" in English).
QString capitalizedWords(const QString& text, const QLocale& locale);

class PanelHeader : public QWidget {
  Q_OBJECT
 public:
  PanelHeader(QString title, QString hint = {}, QWidget* accessory = nullptr, QWidget* parent = nullptr);
  QString shownTitle() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString title_;
  QString hint_;
  QWidget* accessory_;
};

}  // namespace pellavo
