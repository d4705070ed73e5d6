#pragma once
// The two cards the layer inspector shows for a captured screen: the studio's
// own windows in shares (`SelfShareCard`) and the secret guard's controls
// with its live status (`SecretGuardCard`). They hold no logic beyond
// reading the guard and calling its operations; the guard and the screen
// sources keep the settings.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class QLineEdit;
class QLabel;

namespace pellavo {
class SecretGuard;
class SwitchRow;
}  // namespace pellavo

namespace pellavo::screen {

class ScreenSources;

// A switch with a title over a wrapping subtitle.
class CardSwitch : public QWidget {
  Q_OBJECT
 public:
  CardSwitch(const QString& title, const QString& subtitle, bool on, QWidget* parent = nullptr);
  bool isOn() const;
  void setOn(bool on);  // without emitting `toggled`
  SwitchRow* control() const { return switch_; }
 signals:
  void toggled(bool on);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SwitchRow* switch_;
};

// The status line's words, from the guard's state.
struct GuardStatusText {
  QString symbol;
  QString title;
  QString subtitle;
  enum class Tone { waiting, clear, masking } tone = Tone::waiting;
};
GuardStatusText guardStatusText(bool ready, int count, double ms);

// The pieces a words field commits: split at commas, empty pieces dropped,
// nothing trimmed (the guard trims and keeps words of four characters or more).
QStringList wordPieces(const QString& text);

// The blur-all button: its look follows the panic state.
class BlurAllButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit BlurAllButton(QWidget* parent = nullptr);
  void setPanic(bool panic);
  bool panic() const { return panic_; }
  QString label() const;
  // The label wraps rather than being cut short in a narrow column.
  QSize sizeHint() const override { return {240, heightForWidth(240)}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool panic_ = false;
};

class GuardStatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit GuardStatusLine(QWidget* parent = nullptr);
  void setText(const GuardStatusText& text);
  const GuardStatusText& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {240, heightForWidth(240)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GuardStatusText text_;
};

class SecretGuardCard : public QWidget {
  Q_OBJECT
 public:
  explicit SecretGuardCard(SecretGuard& guard, QWidget* parent = nullptr);

  CardSwitch* maskingSwitch() const { return enabled_; }
  CardSwitch* strictSwitch() const { return strict_; }
  QLineEdit* wordsField() const { return words_; }
  BlurAllButton* blurAllButton() const { return blurAll_; }
  GuardStatusLine* statusLine() const { return status_; }
  // The status line, the random-strings switch and the words: shown while masking is on.
  bool maskingShown() const { return status_->isVisible(); }
  // Commits the words field (Return, or the field losing the focus).
  void commitWords();
  // Reads the guard's status again (every second while masking is on).
  void refreshStatus();
  // Reads the switches and the blur-all state from the guard (its change notice).
  void refreshFromGuard();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  SecretGuard& guard_;
  CardSwitch* enabled_;
  CardSwitch* strict_;
  QLineEdit* words_;
  BlurAllButton* blurAll_;
  GuardStatusLine* status_;
  std::vector<QWidget*> masking_;
  QTimer tick_;
};

class SelfShareCard : public QWidget {
  Q_OBJECT
 public:
  SelfShareCard(QString sourceID, ScreenSources& screens, QWidget* parent = nullptr);
  CardSwitch* shareSwitch() const { return share_; }
  QWidget* warning() const { return warning_; }

 private:
  void refresh();

  QString sourceID_;
  QPointer<ScreenSources> screens_;
  CardSwitch* share_;
  QWidget* warning_;
};

}  // namespace pellavo::screen
