/*
 * Answers the remote model from plain public fields and leaves a trace of what the model asked
 * for. A test fills the fields, lets the model run against the RemoteServices interface, then
 * reads the fields or the text lines in `calls`. Setters for the mix, the moments volume, blur,
 * guard and captions write the field that the matching getter returns. Requests to the live
 * engine, platforms, chat moderation, moments and interactions append a line instead and change no
 * state, so their effects must be set by the test.
 */
#pragma once
// Stand-in neighbours for the remote model's tests: the sound mix, the go-live
// engine and the chat as plain values, every call recorded.

#include "control/remote/RemoteServices.h"

#include <QStringList>

namespace pellavo::test {

// Guest actions and pages keep the base class's defaults: a guest action leaves no trace and the
// page list is empty.
class FakeRemoteServices final : public RemoteServices {
 public:
  Switcher* switcher() override { return sw; }
  std::vector<Channel> channels() override { return mix; }
  float masterGainDb() override { return master; }
  bool masterMuted() override { return masterMute; }
  void setMasterGainDb(float db) override { master = db; }
  void setMasterMuted(bool muted) override { masterMute = muted; }
  void setChannelGainDb(const QString& id, float db) override {
    // Without a break, each channel carrying the id is changed; an unknown id changes nothing, and
    // neither case adds to `calls`.
    for (auto& c : mix)
      if (c.id == id) c.gainDb = db;
  }
  void setChannelMuted(const QString& id, bool muted) override {
    for (auto& c : mix)
      if (c.id == id) c.muted = muted;
  }
  Live live() override { return liveState; }
  // `liveState` keeps its phase, so a test that needs "live" afterwards sets it itself.
  void goLive() override { calls << QStringLiteral("goLive"); }
  void stopLive() override { calls << QStringLiteral("stopLive"); }
  void setTitle(const QString& t) override { calls << QStringLiteral("title ") + t; }
  // Records the length in UTF-16 units, not the text: "abc" gives "details 3".
  void setDetails(const QString& t) override { calls << QStringLiteral("details %1").arg(t.size()); }
  void setPrivacy(const QString& t) override { calls << QStringLiteral("privacy ") + t; }
  void setFormat(const QString& t) override { calls << QStringLiteral("format ") + t; }
  // The flag is written as a number, so switching on gives "record 1" and off gives "record 0".
  void setRecord(bool on) override { calls << QStringLiteral("record %1").arg(on); }
  void setAnnounceX(bool on) override { calls << QStringLiteral("announce %1").arg(on); }
  bool isPlatform(const QString& id) override {
    return QStringList{"youtube", "twitch", "kick", "x", "tiktok", "linkedin", "custom"}.contains(id);
  }
  // Excludes just two identifiers, so an unknown one also answers true.
  bool allowsVertical(const QString& id) override { return id != QLatin1String("twitch") && id != QLatin1String("linkedin"); }
  // One flag answers for whichever platform is asked about.
  bool usesAccount(const QString&) override { return youtubeAccount; }
  bool platformReady(const QString& id) override { return ready.contains(id); }
  bool platformStreaming(const QString& id) override { return streaming.contains(id); }
  // Follows the `streaming` list alone; addDestination and removeDestination do not move this
  // count.
  int busyDestinations() override { return int(streaming.size()); }
  void setPlatformEnabled(const QString& id, bool on) override { calls << QStringLiteral("enable %1 %2").arg(id).arg(on); }
  void setPlatformLayout(const QString& id, bool dual, bool vertical) override {
    calls << QStringLiteral("layout %1 %2 %3").arg(id).arg(dual).arg(vertical);
  }
  void connectAccountChats() override { calls << QStringLiteral("connectChats"); }
  void stopPlatformChat(const QString& id) override { calls << QStringLiteral("stopChat ") + id; }
  void addDestination(const QString& id) override { calls << QStringLiteral("add ") + id; }
  void removeDestination(const QString& id) override { calls << QStringLiteral("remove ") + id; }
  bool hasMessage(const QString& id) override { return messages.contains(id); }
  std::optional<QString> highlighted() override { return onAir; }
  void setHighlighted(const std::optional<QString>& id) override {
    // Both stored and recorded, so highlighted() agrees at once; taking the message down records
    // "onAir -". The id is not checked against `messages`.
    onAir = id;
    calls << QStringLiteral("onAir ") + id.value_or(QStringLiteral("-"));
  }
  void removeMessage(const QString& id) override { calls << QStringLiteral("hubRemove ") + id; }
  void deleteMessage(const QString& id) override { calls << QStringLiteral("delete ") + id; }
  void sanction(const QString& id, int minutes, bool ban) override {
    calls << QStringLiteral("sanction %1 %2 %3").arg(id).arg(minutes).arg(ban);
  }
  void undoSanction(const QUuid& id) override { calls << QStringLiteral("undo ") + id.toString(); }
  void setModerator(const QString& id, bool on) override { calls << QStringLiteral("mod %1 %2").arg(id).arg(on); }
  void setPinned(const QString& id, bool on) override { calls << QStringLiteral("pin %1 %2").arg(id).arg(on); }
  QStringList presets() override { return presetTexts; }
  void send(const QString& text) override { calls << QStringLiteral("send ") + text; }
  Moderation moderation() override { return mod; }
  float masterPeakDb() override { return masterPeak; }
  std::vector<RemoteChat> recentChat(int count) override {
    // The comparison comes first because the sizes are unsigned and a plain subtraction would
    // wrap. With 5 lines and a count of 3, copying starts at index 2; with 2 lines it starts at 0
    // and returns both.
    const size_t first = chat.size() > size_t(count) ? chat.size() - size_t(count) : 0;
    return std::vector<RemoteChat>(chat.begin() + std::ptrdiff_t(first), chat.end());
  }
  void holdMoment(const QString& id, bool pressed, const QString& holder) override {
    calls << QStringLiteral("hold %1 %2 %3").arg(id).arg(pressed).arg(holder);
  }
  // Keeps the holder text but drops the time; `heldList` stays as it was.
  void releaseHolder(const QString& holder, double) override { released << holder; }
  double momentsVolume() override { return moments; }
  void setMomentsVolume(double volume) override { moments = volume; }
  std::vector<Moment> installedMoments() override { return momentList; }
  void fireMoment(const QString& id) override { calls << QStringLiteral("fire ") + id; }
  std::optional<QString> playingMoment() override { return playing; }
  QStringList heldMoments() override { return heldList; }
  std::vector<Lens> lenses() override { return lensList; }
  std::vector<Look> looks() override { return lookList; }
  std::vector<Interaction> interactions() override { return interactionList; }
  QStringList runningInteractions() override { return running; }
  void pressInteraction(const QString& id, const std::optional<QString>& action) override {
    // Both texts go into one arg() call, so a "%2" inside the id is not taken for a placeholder. A
    // press without an action ends in "-".
    calls << QStringLiteral("interaction %1 %2").arg(id, action.value_or(QStringLiteral("-")));
  }
  bool blurAll() override { return blur; }
  void setBlurAll(bool on) override { blur = on; }
  bool guardOn() override { return guard; }
  void setGuardOn(bool on) override { guard = on; }
  int maskCount() override { return masks; }
  bool captionsOn() override { return captions; }
  void setCaptionsOn(bool on) override {
    if (!captionsStuck) captions = on;
  }

  // Borrowed, not deleted here; while null, the model has no studio to offer.
  Switcher* sw = nullptr;
  std::vector<Channel> mix;
  float master = 0;
  bool masterMute = false;
  Live liveState;
  bool youtubeAccount = false;
  // `ready` and `streaming` hold platform ids, `messages` the ids hasMessage() knows; deleting a
  // message does not shorten that list.
  QStringList ready, streaming, messages, presetTexts;
  std::optional<QString> onAir;
  Moderation mod;
  // Lines stand in call order, so a test can check sequence as well as content.
  QStringList calls;
  float masterPeak = -90;
  std::vector<RemoteChat> chat;
  QStringList released;  // holders let go of
  double moments = 0;
  std::vector<Moment> momentList;
  std::optional<QString> playing;
  QStringList heldList, running;
  std::vector<Lens> lensList;
  std::vector<Look> lookList;
  std::vector<Interaction> interactionList;
  bool blur = false, guard = false, captions = false;
  // While set, setCaptionsOn() does nothing and captionsOn() keeps its old answer.
  bool captionsStuck = false;  // a switch the studio does not follow
  int masks = 0;
};

}  // namespace pellavo::test
