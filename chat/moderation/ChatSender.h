#pragma once
// The sending model behind every message box: to which platforms a typed
// message goes, how long it may be, why nothing can be sent, the platforms
// the user switched off and the ready-made messages (both kept in the
// settings), and the send itself, which writes to every target at once and
// reports in the moderation model's one notice once the platforms have
// answered. Main thread only.

#include "chat/moderation/ChatModeration.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace pellavo {

class Defaults;

class ChatSender : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPresetLength = 200;
  static constexpr int kMostPresets = 12;
  static constexpr int kXLimit = 140;
  static constexpr int kYouTubeLimit = 200;
  static constexpr int kLimit = 500;
  // The platforms a message can go to, in the order they are walked.
  static constexpr std::array<Platform, 4> kChatPlatforms = {Platform::youtube, Platform::twitch, Platform::kick,
                                                             Platform::x};

  // The muted platforms and the presets are kept in `settings`.
  ChatSender(ChatModeration& moderation, Defaults& settings, QObject* parent = nullptr);
  ~ChatSender() override;

  ChatModeration& moderation() const { return moderation_; }

  ChatModeration::Ability canWrite(Platform platform) const;
  QList<Platform> writable() const;
  QList<Platform> targets() const;
  int limit() const;
  std::optional<QString> sendProblem() const;

  const QSet<Platform>& muted() const { return muted_; }
  void setMuted(const QSet<Platform>& muted);
  void toggleMuted(Platform platform);
  const QStringList& presets() const { return presets_; }
  void addPreset(const QString& text);
  void removePreset(const QString& text);

  bool sending() const { return sending_; }
  void send(const QString& text);
  // Sends to one platform; fails with the first refusal that counts.
  QCoro::Task<Result<void>> sendOne(QString text, Platform platform);

 signals:
  void mutedChanged();
  void presetsChanged();
  void sendingChanged();

 private:
  struct Batch;
  void setSending(bool sending);
  void finish(const Batch& batch);

  ChatModeration& moderation_;
  Defaults& settings_;
  QSet<Platform> muted_;
  QStringList presets_;
  bool sending_ = false;
};

}  // namespace pellavo
