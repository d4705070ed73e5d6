#pragma once
// The model field of the AI picker: the chosen model of one agent, opening in
// place to the automatic choice and every model the agent offers.

#include "agent/core/AIModels.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace pellavo {

class ModelSelect : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    std::optional<QString> id;
    QString title;
    QString detail;
  };

  ModelSelect(AgentKind kind, AIChoiceStore& store, bool startOpen, QWidget* parent = nullptr);

  // The automatic row names the model last seen in `settings`.
  static std::vector<Row> rows(AgentKind kind, const Defaults& settings);
  // The index into rows() of the current row: the stored model's, else the automatic row.
  static int currentRow(const std::vector<Row>& rows, const std::optional<QString>& stored);

  bool isOpen() const { return open_; }
  void setOpen(bool open);
  // Picks row `index` as a click on it would.
  void choose(int index);
  int rowCount() const { return static_cast<int>(rows_.size()); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void applyOpen(bool open, bool animated);
  AgentKind kind_;
  AIChoiceStore& store_;
  bool startOpen_;
  bool shownOnce_ = false;
  bool open_ = false;
  std::vector<Row> rows_;
  class AgentModelField* field_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listRows_ = nullptr;
};

}  // namespace pellavo
