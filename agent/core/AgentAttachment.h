#pragma once
// One reference picture or video attached to a chat message: the copy of the
// user's file and the small pictures made of it for the agent.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace pellavo {

struct AgentAttachment {
  QUuid id;
  QString name;        // the user's file name
  QString file;        // the copy's name in the attachments folder
  bool video = false;
  QStringList frames;  // picture file names in the attachments folder, in time order
  std::optional<double> seconds;  // a video's length
  bool operator==(const AgentAttachment&) const = default;
};

}  // namespace pellavo
