#pragma once
// The sheet that makes a polled JSON source or edits one: a short key, the
// address and the refresh interval. Confirming hands one whole source to the
// store (add for a new one, update for an edited one) and closes; the form
// stores and polls nothing itself.

#include "engine/livedata/DataSources.h"
#include "studio/dataviews/SheetView.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace pellavo {

class SolidButton;
class StudioSlider;

class DataSourceForm : public SheetView {
  Q_OBJECT
 public:
  explicit DataSourceForm(std::optional<DataSource> source, DataSources& ds, QWidget* parent = nullptr);

  // The confirm button's rule: a key, and an address with an http(s) scheme.
  static bool entriesValid(const QString& key, const QString& url);
  // Outer blanks removed, inner spaces become "_".
  static QString cleanedKey(const QString& key);
  static QString cleanedAddress(const QString& url);
  // Whole seconds, halves away from zero.
  static double roundedInterval(double seconds);
  // "N sn" with the whole part of the interval; a value beyond the integer range shows as it is.
  static QString intervalText(double seconds);

  QLineEdit* keyField() const { return key_; }
  QLineEdit* urlField() const { return url_; }
  StudioSlider* slider() const { return slider_; }
  SolidButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  double interval() const { return interval_; }
  void setInterval(double seconds);
  // Does nothing while the entries are not valid.
  void confirm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void validate();
  std::optional<DataSource> source_;
  DataSources& ds_;
  double interval_ = 60;
  QLineEdit* key_;
  QLineEdit* url_;
  StudioSlider* slider_;
  SolidButton* confirm_;
  QPushButton* cancel_;
};

}  // namespace pellavo
