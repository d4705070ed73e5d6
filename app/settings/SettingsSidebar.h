#pragma once
// The settings sidebar: a search field in a drag band, the panes in three
// groups (or the search results, or "Sonuç yok"), and the version line. The
// list never takes the keyboard focus, so typing stays in the field.

#include "app/settings/SettingsPane.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;

namespace pellavo {

class SettingsRoute;

// The sidebar's rows: panes, the spacers between groups, or the one "no result" row.
class SettingsPaneList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { PaneRole = Qt::UserRole + 1, SymbolRole, AttentionRole, SpacerRole };
  struct Row {
    enum class Kind { pane, spacer, empty } kind = Kind::pane;
    SettingsPane pane = SettingsPane::output;
  };

  explicit SettingsPaneList(std::function<std::optional<QString>(SettingsPane)> attention, QObject* parent = nullptr);
  // Groups for an empty query, else the flat results or the empty row.
  void setQuery(const QString& query);
  const std::vector<Row>& rows() const { return rows_; }
  // The results of the query (every pane for an empty one).
  const std::vector<SettingsPane>& results() const { return results_; }
  std::optional<int> rowOf(SettingsPane pane) const;
  // The attention marks may have changed.
  void refreshMarks();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::function<std::optional<QString>(SettingsPane)> attention_;
  std::vector<Row> rows_;
  std::vector<SettingsPane> results_;
};

class SettingsSidebar : public QWidget {
  Q_OBJECT
 public:
  SettingsSidebar(SettingsRoute& route, std::function<std::optional<QString>(SettingsPane)> attention,
                  QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  SettingsPaneList* model() const { return model_; }
  QString versionLine() const;
  // The pane selected in the list, if any.
  std::optional<SettingsPane> selectedPane() const;
  // Where the row of `pane` is drawn in the sidebar's coordinates (empty when not listed).
  QRect rowRect(SettingsPane pane) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void search(const QString& text);
  void showRoute();

  SettingsRoute& route_;
  QLineEdit* search_;
  QListView* list_;
  SettingsPaneList* model_;
  class ToneLabel* version_;
  bool syncing_ = false;
};

}  // namespace pellavo
