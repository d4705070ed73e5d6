#pragma once
// The shorts panel's header bar: the title and the last run's summary, the
// topic field, the length menu, the engine picker, the options menu, the find
// button and the close button. Every choice writes into the controller or
// the speech model; the bar keeps nothing itself.

#include "agent/views/AIPicker.h"
#include "shorts/engine/ShortsCenter.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;

namespace pellavo::shorts {

class ShortsButton;
class ShortsPanel;

class ShortsHeader final : public QWidget {
  Q_OBJECT
 public:
  ShortsHeader(ShortsPanel& panel, QWidget* parent);

  // The one line under the title for the controller's state.
  static QString summary(const ShortsCenter& center);
  // The engines of the picker, in their fixed order.
  static std::vector<AIPickerEngine> pickerEngines(const std::vector<ShortEngine>& available,
                                                   const std::function<std::optional<QString>(AgentKind)>& version);
  static std::optional<ShortEngine> engineForId(const QString& id);

  void refresh();

  QLineEdit* topic() const { return topic_; }
  ShortsButton* lengthButton() const { return length_; }
  QMenu* lengthMenu() const { return lengthMenu_; }
  ShortsButton* optionsButton() const { return options_; }
  QMenu* optionsMenu() const { return optionsMenu_; }
  AIPickerButton* enginePicker() const { return picker_; }
  ShortsButton* findButton() const { return find_; }
  ShortsButton* closeButton() const { return close_; }
  QLabel* summaryLabel() const { return summary_; }

 private:
  void buildOptions();
  void refreshOptions();

  ShortsPanel& panel_;
  QLabel* summary_ = nullptr;
  QLineEdit* topic_ = nullptr;
  ShortsButton* length_ = nullptr;
  QMenu* lengthMenu_ = nullptr;
  AIPickerButton* picker_ = nullptr;
  ShortsButton* options_ = nullptr;
  QMenu* optionsMenu_ = nullptr;
  ShortsButton* find_ = nullptr;
  ShortsButton* close_ = nullptr;
};

}  // namespace pellavo::shorts
