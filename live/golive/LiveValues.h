#pragma once
// The live facts that text layers and bindings show ("yayin." + key): on
// air, elapsed time, viewers, views, followers, subscribers, title, the
// caption line, the highlighted chat message, the last follower and
// subscriber, and the guests on stage.

#include "platform/picture/PixelBuffer.h"
#include "engine/model/values/CaptionSnapshot.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

namespace pellavo {

// A number (whole counts are published as reals), a text or a flag.
using LiveValue = std::variant<double, QString, bool>;
using LiveValues = QMap<QString, LiveValue>;

// The last 28 words of `words` joined by single spaces, first letter upper case.
QString captionTail(const QString& words);

// The newest program picture and the media-clock time it was stored at.
struct ProgramPicture {
  PixelBufferRef buffer;
  double time = 0;
};

}  // namespace pellavo
