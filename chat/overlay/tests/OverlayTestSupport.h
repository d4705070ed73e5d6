#pragma once
// Messages and pixel probes shared by the chat overlay tests.

#include "platforms/chatmessage/ChatMessage.h"
#include "platform/picture/Picture.h"

#include <QColor>
#include <QImage>

namespace pellavo::test {

inline ChatMessage chatLine(const QString& id, const QString& author, const QString& text,
                            Platform platform = Platform::youtube, ChatMessage::Kind kind = ChatMessage::Message{}) {
  ChatMessage m;
  m.id = id;
  m.author = author;
  m.text = text;
  m.platform = platform;
  m.kind = kind;
  return m;
}

// The picture's pixels over (0, 0, width, height), rows top-down.
QImage renderPixels(const Picture& picture, int width, int height);
// The pixel at (x, y) measured from the bottom-left, like the picture plane.
QColor planePixel(const QImage& image, int x, int y);

}  // namespace pellavo::test
