#pragma once
// Where the user chooses the engine of an AI job and, for an outside agent,
// its model and reasoning effort: the full picker and the compact button that
// opens it in a popover.

#include "agent/core/AIModels.h"
#include "agent/core/AgentKind.h"
#include "agent/views/AILogo.h"
#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace pellavo {

struct AIPickerEngine {
  QString id;
  AIBrand brand = AIBrand::claude;
  QString title;
  std::optional<QString> subtitle;
  std::optional<AgentKind> kind;
  bool available = false;
  bool operator==(const AIPickerEngine&) const = default;
};

struct AIPickerInputs {
  std::vector<AIPickerEngine> engines;
  QString selected;
  std::function<void(const QString&)> select;
  AIChoiceStore* store = nullptr;
  QString autoEffort;
};

// The picker's current engine: the first whose id matches, else none.
std::optional<AIPickerEngine> pickerCurrent(const std::vector<AIPickerEngine>& engines, const QString& selected);
// The button's: the first match, else the first engine, else none.
std::optional<AIPickerEngine> pickerButtonCurrent(const std::vector<AIPickerEngine>& engines, const QString& selected);
// The button's help text for its current engine.
QString pickerHelp(const std::optional<AIPickerEngine>& current, const AIChoiceStore& store);
// The button's first words: the engine's title, or the model an installed agent runs.
QString pickerButtonTitle(const std::optional<AIPickerEngine>& current, const AIChoiceStore& store);

class AIPicker : public QWidget {
  Q_OBJECT
 public:
  explicit AIPicker(AIPickerInputs inputs, QWidget* parent = nullptr);
  void setSelected(const QString& selected);
  // Clicks the tile of engine `index` as a user would.
  void clickTile(int index);
  int tileCount() const;

 private:
  void rebuild();
  AIPickerInputs in_;
  QHBoxLayout* tiles_ = nullptr;
  QVBoxLayout* below_ = nullptr;
  QString builtFor_;
  bool built_ = false;
};

class AIPickerButton : public QWidget {
  Q_OBJECT
 public:
  AIPickerButton(AIPickerInputs inputs, bool disabled, QWidget* parent = nullptr);
  void setEngines(std::vector<AIPickerEngine> engines);
  void setSelected(const QString& selected);
  void setDisabled(bool disabled);
  bool isOpen() const { return popover_ && popover_->isVisible(); }
  // Toggles the popover as a click would; refused while disabled.
  void toggle();
  std::optional<AIPickerEngine> current() const { return pickerButtonCurrent(in_.engines, in_.selected); }
  QSize sizeHint() const override;
  AIPicker* picker() const { return picker_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();
  AIPickerInputs in_;
  bool disabled_;
  QPointer<Popover> popover_;
  QPointer<AIPicker> picker_;
};

}  // namespace pellavo
