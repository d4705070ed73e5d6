#pragma once
// What the chat layer asks of a chat look: how it stacks and moves its cards
// (motion), the picture of one message (row), and optionally where single
// cards go (place) and a picture behind the cards (frame). The built-in looks
// and those of installed kits are all drawn by their scripts (ChatScript).
//
// Every call is made with `lock` held: one look may serve several layers and
// renderers on their own threads.

#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "engine/model/LiveBoxes.h"
#include "platform/picture/PictureTexts.h"

#include <QImage>
#include <QJsonValue>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

struct ChatMotion {
  enum class Stack { bottom, top };
  enum class From { below, above, left, right, side, none, pop };
  enum class To { fade, up, down, left, right, shrink };

  Stack stack = Stack::bottom;
  double gap = 10;    // points
  double life = 0;    // seconds; 0: cards never leave
  int max = 0;        // 0: no limit
  From from = From::below;
  double enter = 0.36;
  bool enterFade = true;
  To to = To::fade;
  double exit = 0.7;
  bool fadeTop = true;
  bool always = false;     // ask `place` for every card on every frame
  bool frameLive = false;  // redraw the frame on every frame
  double effects = 3;
  bool effectsLive = false;

  bool operator==(const ChatMotion&) const = default;
};

// The settings handed to every call of a look, built from the layer's box.
struct ChatLookStyle {
  double size = 30;
  bool alignRight = false;
  bool icons = true;
  double background = 0.8;
  bool events = true;
  KitValues values;  // the look's setting values, over the older part style
  std::optional<PartStyle> style;

  static ChatLookStyle from(const ChatBox& box);
  double number(const QString& id, double fallback) const;
  bool flag(const QString& id, bool fallback) const;
};

// A card that keeps moving after it is drawn: `draw` paints it at a time
// (seconds since the card entered) in output pixels, on a canvas of `area`
// points around the card; it runs for `duration` seconds, or for ever when live.
struct ChatAnim {
  std::function<std::optional<QImage>(double t, double scale)> draw;
  // In a look-check run, the words of the picture `draw` gave last (y up).
  std::function<std::vector<PictureText>()> drawnTexts;
  QRectF area;
  double pad = 0;
  double duration = 0;
  bool live = false;
};

// One card: the picture in output pixels with `pad` points of margin on every
// side, and the card's own size in output pixels.
struct ChatRow {
  QImage image;
  QSizeF size;
  double pad = 0;
  std::optional<ChatAnim> anim{};
  // In a look-check run, the card's words in the image's picture (y up).
  std::vector<PictureText> texts{};
};

// What a look's effects see of one drawn card (points from the layer's top-left).
struct ChatEffectCard {
  QString id;
  int index = 0;
  double age = 0;
  double x = 0, y = 0, width = 0, height = 0;
  QString kind, platform;
};

struct ChatPlaceInfo {
  int index = 0;
  double age = 0, leaving = -1;
  double x = 0, y = 0, width = 0, height = 0;  // points from the layer's top-left
  double boxW = 0, boxH = 0, now = 0;
};

struct ChatPlace {
  std::optional<double> x, y, alpha, scale, rotate;
};

// A user-adjustable setting a look declares.
struct ChatLookSetting {
  enum class Type { slider, choice, text, color, toggle };
  QString id;
  QString name;
  Type type = Type::slider;
  double number = 0;  // default of sliders, choices and switches
  double min = 0, max = 1, step = 0;  // max: the longest text of a text setting
  std::vector<QString> options;
  QString string;  // default text
  QString color;   // default colour "#RRGGBB"
};

class ChatLook {
 public:
  virtual ~ChatLook() = default;
  // Identifies the look's drawing code; changes with every new version.
  virtual QString key() const = 0;
  virtual ChatMotion motion(const ChatLookStyle&) { return {}; }
  // None when the message cannot be drawn (see takeError).
  virtual std::optional<ChatRow> row(const ChatMessage&, double width, const ChatLookStyle&, double scale) = 0;
  virtual bool hasPlace() const { return false; }
  virtual std::optional<ChatPlace> place(const ChatPlaceInfo&, const ChatLookStyle&) { return std::nullopt; }
  virtual bool hasFrame() const { return false; }
  // The frame behind the cards on a canvas of (width + 80) × (height + 80)
  // points with 40 points of margin, in output pixels.
  virtual std::optional<QImage> frame(double /*width*/, double /*height*/, const ChatLookStyle&, double /*t*/,
                                      double /*scale*/) {
    return std::nullopt;
  }
  virtual bool hasEffects() const { return false; }
  // The layer over the cards on a canvas of (width + 480) × (height + 480)
  // points with 240 points of margin, in output pixels.
  virtual std::optional<QImage> effects(double /*width*/, double /*height*/, const ChatLookStyle&, double /*t*/,
                                        const std::vector<ChatEffectCard>&, double /*scale*/) {
    return std::nullopt;
  }
  // An image asked for during the last row is still loading.
  virtual bool hasPendingImages() const { return false; }
  virtual std::optional<QString> takeError() { return std::nullopt; }

  std::recursive_mutex lock;
};

struct ChatLookItem {
  QString id;
  QString title;
  QString note;
  std::shared_ptr<ChatLook> script;
  std::vector<ChatLookSetting> settings;  // as the layer's settings panel shows them
  bool builtin = false;
  std::vector<KitSetting> kitSettings;    // as the document declares them
  QSet<QString> assets;                   // images, fonts and the script file

  // Reads and checks a chat-look document (type "chat"), makes its script and
  // test-runs it on a sample message. Issues go into `report`; none when it
  // gained an error. `resolver` gives the file of an asset name, or none.
  static std::optional<ChatLookItem> parse(const QJsonValue& document, const QString& id,
                                           const std::function<std::optional<QString>(const QString&)>* resolver,
                                           KitReport& report);
};

// The panel's form of a declared setting.
ChatLookSetting chatLookSetting(const KitSetting& setting);

}  // namespace pellavo
