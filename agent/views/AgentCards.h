#pragma once
// The agent chat's cards: tool steps, attachment thumbnails, the empty chat's
// starters, the install card of an agent and the list of ways to connect
// another application.

#include "agent/chat/AgentChat.h"
#include "agent/core/AgentKind.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pellavo {

class Defaults;

class AgentLabel;
class AgentSmallButton;

// "Kopyala", reading "Kopyalandı" once it has put `text()` on the clipboard.
AgentSmallButton* copyButton(std::function<QString()> text, QWidget* parent);
// A command in monospaced type on one line, never broken: cut short with "…"
// at rest, scrolled once clicked into, so that what is selected and copied is
// the whole command.
QLineEdit* commandField(const QString& text, QWidget* parent);

class AgentStepsCard : public QWidget {
  Q_OBJECT
 public:
  // Collapsed, a card of more steps than this shows only the first ones and a row for the rest.
  static constexpr int kCollapsedSteps = 3;
  // `imagesFolder` is the chat's folder of tool-result pictures.
  AgentStepsCard(std::vector<AgentChat::Entry> steps, QString imagesFolder, QWidget* parent = nullptr);
  bool all() const { return all_; }
  void setAll(bool all);
  // The steps drawn as rows now.
  int shownSteps() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  std::vector<AgentChat::Entry> steps_;
  QString imagesFolder_;
  bool all_ = false;
  QVBoxLayout* rows_ = nullptr;
};

class AgentAttachmentThumb : public QWidget {
  Q_OBJECT
 public:
  // `folder` is the chat's attachments folder.
  AgentAttachmentThumb(AgentChat::Attachment file, QString folder, int side, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {side_, side_}; }
  const AgentChat::Attachment& file() const { return file_; }
  bool loaded() const { return !image_.isNull(); }
  // The local file a click opens.
  QString filePath() const;

 signals:
  void imageLoaded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AgentChat::Attachment file_;
  QString folder_;
  int side_;
  QImage image_;
  bool loading_ = false;
};

struct AgentStarter {
  QString title;
  QString prompt;
  QString symbol;
};

class AgentStarters : public QWidget {
  Q_OBJECT
 public:
  static std::vector<AgentStarter> starters();
  explicit AgentStarters(std::function<void(const QString&)> send, QWidget* parent = nullptr);
  bool shown() const { return shown_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool shown_ = false;
};

class AgentInstallCard : public QWidget {
  Q_OBJECT
 public:
  // `setup` opens the agent's install in a terminal.
  AgentInstallCard(AgentSetup& setup, AgentKind kind, QWidget* parent = nullptr);
  // The command a person would type to install the agent by hand.
  static QString manualCommand(AgentKind kind, const Defaults& defaults);
  AgentKind kind() const { return kind_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AgentKind kind_;
};

class AgentConnectList : public QWidget {
  Q_OBJECT
 public:
  explicit AgentConnectList(QWidget* parent = nullptr);
  struct Row {
    QString title;
    QString text;
  };
  // The three ways to add the studio to another application, for the executable `path`.
  static std::vector<Row> rows(const QString& path);
  static QString executablePath();
};

}  // namespace pellavo
