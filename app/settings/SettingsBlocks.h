#pragma once
// The blocks every settings page is built from. Callers pass texts already
// put through localized(); the blocks show them as they are.

#include "app/settings/SettingsControls.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/CardSurface.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;

namespace pellavo {

// A card whose rows are stacked without gaps, with a separator between each
// two shown rows: a hidden row leaves none behind.
class SettingsCard : public CardSurface {
  Q_OBJECT
 public:
  explicit SettingsCard(QWidget* parent = nullptr);
  // Adds `row` below the others; the card takes it.
  void addRow(QWidget* row);
  // A rule line: visible on the card in both appearances.
  static QColor separatorColor(Appearance appearance);
  // The rows shown, top to bottom.
  std::vector<QWidget*> shownRows() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QWidget*> rows_;
};

// Title and optional note on the leading side, the control on the trailing side.
class SettingsRow : public QWidget {
  Q_OBJECT
 public:
  SettingsRow(const QString& title, const std::optional<QString>& note, QWidget* control = nullptr,
              QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setNote(const std::optional<QString>& note);
  QString titleText() const;
  std::optional<QString> noteText() const;
  QWidget* control() const { return control_; }
  // The trailing box the control sits in, for rows with more than one control.
  QHBoxLayout* controlBox() const { return controlBox_; }

 private:
  ToneLabel* title_;
  ToneLabel* note_;
  QWidget* control_;
  QHBoxLayout* controlBox_;
};

// A row whose control is a switch.
class SettingsToggle : public SettingsRow {
  Q_OBJECT
 public:
  SettingsToggle(const QString& title, const std::optional<QString>& note, bool on, QWidget* parent = nullptr);
  SettingsSwitch* toggle() const { return switch_; }
  bool isOn() const;
  // Shows `on` without emitting toggled.
  void setOn(bool on);

 signals:
  // The user flipped the switch.
  void toggled(bool on);

 private:
  SettingsSwitch* switch_;
};

// A plain text field on a faint rounded well. committed() runs on Return and
// when the field loses the focus.
class SettingsField : public QWidget {
  Q_OBJECT
 public:
  SettingsField(const QString& placeholder, const QString& text, int width, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);

 signals:
  void committed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
};

// A note under the cards.
class SettingsFootnote : public ToneLabel {
  Q_OBJECT
 public:
  explicit SettingsFootnote(const QString& text, QWidget* parent = nullptr);
};

// A device's status: a green check when ok, else the attention mark; title,
// detail of at most two lines, and the action on the trailing side.
class SettingsStatusRow : public QWidget {
  Q_OBJECT
 public:
  SettingsStatusRow(const QString& title, QWidget* parent = nullptr);
  void setStatus(bool ok, const QString& detail);
  // Replaces the action (none for null); the row takes it.
  void setAction(QWidget* action);
  bool ok() const { return ok_; }
  QString detail() const;
  QWidget* action() const { return action_; }
  // Where the mark is drawn.
  QRect markRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool ok_ = false;
  ToneLabel* title_;
  ToneLabel* detail_;
  QHBoxLayout* row_;
  QWidget* markSpace_;
  QWidget* action_ = nullptr;
};

// A small heading above a card: 12-point semibold in the secondary tone.
QWidget* settingsSectionTitle(const QString& text, QWidget* parent = nullptr);

// The help text of a control whose action this build does not have yet.
QString notInThisVersion();

}  // namespace pellavo
