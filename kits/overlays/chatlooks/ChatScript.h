#pragma once
// The script of a chat look: row(m, W, s) answers a height and a draw
// function for one message, which is painted into the row picture the chat
// layer caches; optional motion(s) tells how rows stack and move, place(r, s)
// where single rows go, frame and effects draw behind and over the rows.
//
// Scripts with the same source, asset names and kit language are shared
// through one process-wide cache of at most 17. Every call holds the
// script's own lock.

#include "kits/overlays/canvas/CanvasScript.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "support/Result.h"

#include <QVariantMap>

#include <memory>
#include <optional>

namespace pellavo {

class ChatScript : public CanvasScript, public std::enable_shared_from_this<ChatScript> {
 public:
  static constexpr int kMaxSource = 200000;

  // The failure texts begin with "- ".
  static Result<std::shared_ptr<ChatScript>> make(const QString& source, const QHash<QString, QString>& images,
                                                  const QHash<QString, QString>& fonts);
  static void clearCache();
  static int cacheSize();

  bool hasPlace = false;
  bool hasFrame = false;
  bool hasMotion = false;
  bool hasEffects = false;

  // The row picture: `image` has `pad` points of margin on every side; none
  // when the script gives no usable row.
  std::optional<ChatRow> row(const ChatMessage& message, const QVariantMap& settings, double W, double scale);
  // Calls a row's draw(c, t); the caller holds `lock` and has set up `cg` for the row's area.
  void drawAnimated(JSValueRef draw, double t);
  ChatMotion motion(const QVariantMap& settings);
  std::optional<ChatPlace> place(const ChatPlaceInfo& info, const QVariantMap& settings);
  bool waitingForPictures();

 private:
  explicit ChatScript(const Setup& setup) : CanvasScript(setup) {}
};

// The script's view of a part style: one entry per field that is set.
QVariantMap partStyleObject(const PartStyle& style);
// "#RRGGBB", with "AA" appended when the alpha is below 0.999.
QString hexColorText(const RGBA& color);
// The settings object `s` of a look for a layer: the part style, the
// layer's stored values over the look's declared settings, and the box.
QVariantMap chatSettingsObject(const std::vector<KitSetting>& settings, const ChatLookStyle& style);

// A chat look drawn by its script, as the chat layer asks for it.
std::shared_ptr<ChatLook> makeScriptChatLook(std::shared_ptr<ChatScript> script, std::vector<KitSetting> settings);

}  // namespace pellavo
