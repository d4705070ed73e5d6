#pragma once
// The multi-line text field of the layer inspector (a text layer's content, a
// ticker's lines) with an optional hint and "Canlı Veri Ekle", which opens the
// live data picker and appends the picked value's token at the end of the text.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/dataviews/DataPick.h"

#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace pellavo {

class DataSources;
class Defaults;
class LiveDataPicker;


class TextBox : public QWidget {
  Q_OBJECT
 public:
  // `settings` is handed to the value picker.
  TextBox(ValueBinding<QString> text, int height, std::optional<QString> hint, DataSources& ds,
          const Defaults& settings, QWidget* parent = nullptr);

  // The text after a value token is appended: none, or one blank unless the
  // text is empty or ends in a blank or a line break.
  static QString withToken(const QString& text, const QString& token);

  // Reads the text again unless the user is typing in it.
  void refresh();
  void openPicker();
  // The picker's action: a value pick appends its token; every pick closes the picker.
  void insertPick(const DataPick& pick);
  bool pickingData() const { return popover_ != nullptr; }
  LiveDataPicker* picker() const;
  QPlainTextEdit* editor() const { return edit_; }
  QAbstractButton* dataButton() const { return button_; }
  QLabel* hint() const { return hint_; }

 private:
  ValueBinding<QString> text_;
  DataSources& ds_;
  const Defaults& settings_;
  QPlainTextEdit* edit_;
  QLabel* hint_ = nullptr;
  QAbstractButton* button_;
  QPointer<Popover> popover_;
};

}  // namespace pellavo
