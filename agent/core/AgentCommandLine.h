#pragma once
// What goes into one agent turn: the argument vector with the studio as the
// agent's only tool server, the system prompt, the text that introduces
// attached files, the picture payload on standard input, and the one failure
// text made of standard error after a failed exit.

#include "agent/core/AgentAttachment.h"
#include "agent/core/AgentKind.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::AgentCommand {

struct TurnInputs {
  AgentKind kind = AgentKind::claude;
  std::optional<QString> conversation;
  QString serverExecutable;
  QString workFolder;
  QString systemPrompt;
  QStringList images;       // codex only
  bool picturesOnInput = false;  // claude with pictures
  std::optional<QString> model;
  std::optional<QString> effort;
  // The studio's PELLAVO_KIT_ROOT, passed to the tool server when not empty.
  std::optional<QString> kitRoot;
};

// The kit root of the studio's environment, when set and not empty.
std::optional<QString> studioKitRoot();
// A text value of a codex "-c" setting.
QString codexQuoted(const QString& text);
QStringList commandLine(const TurnInputs& in);
QString systemPrompt();
// `attachmentsFolder` holds the attachments' copies.
QString referenceText(const QString& text, const std::vector<AgentAttachment>& attachments,
                      const QString& attachmentsFolder);
QByteArray imagePayload(const QString& text, const QStringList& pictures);
std::optional<QByteArray> jpegData(const QImage& image);
QString exitProblem(const QString& standardError, int status);

}  // namespace pellavo::AgentCommand
