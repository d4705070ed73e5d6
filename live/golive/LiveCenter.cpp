/*
 * Restores the stream details from one settings record at construction and writes that whole
 * record back whenever a saved detail is assigned. The constructor fills in missing neighbours,
 * takes the format from the stage, loads the details and only then starts listening to the stage.
 * Setters go through assign(), which signals a real change; the saved details reach it by
 * assignDetail(), which also saves. The format takes its own path: setFormat() hands it to the
 * vertical output and the stage, and a change made on the stage comes back through setFormat().
 */
#include "live/golive/LiveCenter.h"

#include "live/golive/LiveChatLinks.h"
#include "audio/tap/LiveAudioTap.h"

#include "platforms/webapi/PlatformRequest.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "studio/stage/LiveLink.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/DiagnosticOptions.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

// A dry run has to be set before the centre is built, because its constructor loads the details
// and that load already writes the record back. The hooks take their neighbours from services(),
// as `neighbours` has been moved from by then.
std::unique_ptr<LiveCenter> makeStudioLiveCenter(LiveEnvironment environment, LiveServices neighbours) {
  if (!uiSnapshotOptions().isEmpty()) setDryRun();
  auto center = std::make_unique<LiveCenter>(std::move(environment), std::move(neighbours));
  installStudioRunHooks(center->broadcast().runServices, center->services().record, center->services().plans);
  installChatRunHooks(center->broadcast().runServices, *center->services().chat, center->services());
  return center;
}

// The parts are constructed from *this before this body runs, so a neighbour that was not handed
// in is still null during their constructors. Once the body has passed its four checks, stage,
// vertical, output and sound are set, which is why setFormat() and output() can use them without a
// test.
LiveCenter::LiveCenter(LiveEnvironment environment, LiveServices neighbours, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), neighbours_(std::move(neighbours)) {
  if (!neighbours_.stage) {
    ownStage_ = std::make_unique<LiveLink>(environment_.settings());
    neighbours_.stage = ownStage_.get();
  }
  if (!neighbours_.vertical) {
    ownVertical_ = std::make_unique<VerticalOutput>(environment_.settings());
    neighbours_.vertical = ownVertical_.get();
  }
  if (!neighbours_.output) {
    ownOutput_ = std::make_unique<LiveOutput>();
    neighbours_.output = ownOutput_.get();
  }
  if (!neighbours_.sound) neighbours_.sound = std::make_shared<LiveAudioTap>();
  // The stage's link already holds the format in use (the saved one, or one
  // a launch option picked for this run).
  format_ = neighbours_.stage->format();
  loadDetails();
  followStage();
}

// Defined here because the header only forward-declares LiveLink, VerticalOutput and LiveOutput,
// and a unique_ptr needs the complete type to delete what it owns.
LiveCenter::~LiveCenter() = default;

void LiveCenter::followStage() {
  LiveLink* stage = neighbours_.stage;
  stage->setFormat(format_);
  broadcast_.showPhaseOnStage();
  // setFormat() hands the value back to the stage, and this comparison ends the loop: format_
  // already holds the new value if the stage signals again. With `this` as the context, the
  // connection ends with the centre even when the stage lives on.
  connect(stage, &LiveLink::formatChanged, this, [this, stage] {
    if (stage->format() != format_) setFormat(stage->format());
  });
}

// Fields are assigned directly, with no signal or save, except the last two, which use setters.
// Those have to stay last: each save writes all the details, so an earlier one would replace
// stored values with the defaults of fields not loaded yet.
void LiveCenter::loadDetails() {
  const QJsonObject r = readSetting(environment_.settings(), keys::liveCenter);
  auto text = [&](const QString& key) { return jsonText(r, key); };
  auto flag = [&](const QString& key) { return jsonBool(r, key); };
  // Accepts a JSON number only if it is whole and no larger in size than 9.0e15, just under 2^53,
  // the limit up to which a double holds every integer exactly. 42.0 gives 42; 12.5 is refused
  // because trunc() makes it 12; text gives nothing.
  auto whole = [&](const QString& key) -> std::optional<int64_t> {
    const QJsonValue v = r.value(key);
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // Range first: converting a double beyond 64 bits is undefined.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15 || d != std::trunc(d)) return std::nullopt;
    return static_cast<int64_t>(d);
  };
  title_ = text(u"title"_s).value_or(QString());
  details_ = text(u"details"_s).value_or(QString());
  thumbnailPath_ = text(u"thumbnail"_s);
  privacy_ = text(u"privacy"_s).value_or(u"public"_s);
  kickCategory_ = text(u"kickCategory"_s).value_or(QString());
  kickCategoryID_ = whole(u"kickCategoryID"_s);
  twitchCategory_ = text(u"twitchCategory"_s).value_or(QString());
  twitchCategoryID_ = text(u"twitchCategoryID"_s);
  tags_.clear();
  // All or nothing: the tags are collected aside, and one entry that is not text leaves the list
  // empty, so ["a", 3] loads no tags rather than just "a".
  if (const QJsonValue v = r.value(u"tags"_s); v.isArray()) {
    QStringList tags;
    bool allText = true;
    for (const QJsonValue& t : v.toArray()) {
      if (!t.isString()) {
        allText = false;
        break;
      }
      tags << t.toString();
    }
    if (allText) tags_ = tags;
  }
  language_ = text(u"language"_s);
  youtubeCategory_ = text(u"youtubeCategory"_s);
  xCategory_ = text(u"xCategory"_s);
  xChat_ = XChatAudience::standard;
  // A stored number that matches no audience ends up at the same default as a missing entry.
  if (const auto n = whole(u"xChat"_s)) xChat_ = xChatAudienceFromInt(*n).value_or(XChatAudience::standard);
  twitchChat_ = TwitchChatAudience::unchanged;
  if (const auto t = text(u"twitchChat"_s))
    twitchChat_ = twitchChatAudienceFromString(*t).value_or(TwitchChatAudience::unchanged);
  announceOnX_ = flag(u"announceOnX"_s).value_or(true);
  record_ = flag(u"record"_s).value_or(false);
  // Through the setters, which save: the record is rewritten in its normal form.
  setRecordFolder(text(u"recordFolder"_s));
  // The save made by setRecordFolder() runs while lastRecording_ is still unset. This call puts a
  // stored value back, which works because r was read before either write.
  setLastRecording(text(u"lastRecording"_s));
}

// Builds the record from nothing each time. An optional detail that is empty gets no key and so
// loads as empty again, while plain text is written even when empty. In a dry run the fields in
// memory keep their new values and only the write is skipped.
void LiveCenter::saveDetails() {
  QJsonObject r;
  r.insert(u"title"_s, title_);
  r.insert(u"details"_s, details_);
  r.insert(u"privacy"_s, privacy_);
  r.insert(u"kickCategory"_s, kickCategory_);
  r.insert(u"twitchCategory"_s, twitchCategory_);
  r.insert(u"announceOnX"_s, announceOnX_);
  r.insert(u"record"_s, record_);
  r.insert(u"tags"_s, QJsonArray::fromStringList(tags_));
  r.insert(u"xChat"_s, static_cast<qint64>(storedNumber(xChat_)));
  r.insert(u"twitchChat"_s, toString(twitchChat_));
  if (language_) r.insert(u"language"_s, *language_);
  if (youtubeCategory_) r.insert(u"youtubeCategory"_s, *youtubeCategory_);
  if (xCategory_) r.insert(u"xCategory"_s, *xCategory_);
  if (thumbnailPath_) r.insert(u"thumbnail"_s, *thumbnailPath_);
  if (kickCategoryID_) r.insert(u"kickCategoryID"_s, static_cast<qint64>(*kickCategoryID_));
  if (twitchCategoryID_) r.insert(u"twitchCategoryID"_s, *twitchCategoryID_);
  if (recordFolder_) r.insert(u"recordFolder"_s, *recordFolder_);
  if (lastRecording_) r.insert(u"lastRecording"_s, *lastRecording_);
  if (dryRun()) return;
  (void)writeSetting(environment_.settings(), keys::liveCenter, r);
}

// The field is set before the signals, so a slot that reads it sees the new value, and the
// specific signal comes before changed(). An equal value emits nothing and returns false.
template <class T>
bool LiveCenter::assign(T& field, T value, void (LiveCenter::*signal)()) {
  if (field == value) return false;
  field = std::move(value);
  (this->*signal)();
  emit changed();
  return true;
}

// Saves even when assign() found no change, and after its signals, so directly connected slots run
// before the record is written.
template <class T>
void LiveCenter::assignDetail(T& field, T value) {
  assign(field, std::move(value), &LiveCenter::detailsChanged);
  saveDetails();
}

void LiveCenter::setTitle(QString value) { assignDetail(title_, std::move(value)); }
void LiveCenter::setDetails(QString value) { assignDetail(details_, std::move(value)); }
void LiveCenter::setThumbnailPath(std::optional<QString> value) { assignDetail(thumbnailPath_, std::move(value)); }
void LiveCenter::setPrivacy(QString value) { assignDetail(privacy_, std::move(value)); }
void LiveCenter::setKickCategory(QString value) { assignDetail(kickCategory_, std::move(value)); }
void LiveCenter::setKickCategoryID(std::optional<int64_t> value) { assignDetail(kickCategoryID_, value); }
void LiveCenter::setTwitchCategory(QString value) { assignDetail(twitchCategory_, std::move(value)); }
void LiveCenter::setTwitchCategoryID(std::optional<QString> value) {
  assignDetail(twitchCategoryID_, std::move(value));
}
void LiveCenter::setTags(QStringList value) { assignDetail(tags_, std::move(value)); }
void LiveCenter::setLanguage(std::optional<QString> value) { assignDetail(language_, std::move(value)); }
void LiveCenter::setYoutubeCategory(std::optional<QString> value) { assignDetail(youtubeCategory_, std::move(value)); }
void LiveCenter::setXCategory(std::optional<QString> value) { assignDetail(xCategory_, std::move(value)); }
void LiveCenter::setAnnounceOnX(bool value) { assignDetail(announceOnX_, value); }
void LiveCenter::setRecord(bool value) { assignDetail(record_, value); }
void LiveCenter::setRecordFolder(std::optional<QString> value) { assignDetail(recordFolder_, std::move(value)); }
void LiveCenter::setLastRecording(std::optional<QString> value) { assignDetail(lastRecording_, std::move(value)); }

// The comparison comes first because assignDetail() overwrites xChat_, and applyXChat() comes last
// so that xChat() already returns the new choice. Setting the same value again saves but does not
// apply it.
void LiveCenter::setXChat(XChatAudience value) {
  const bool different = value != xChat_;
  assignDetail(xChat_, value);
  if (different) chats_.applyXChat();
}

void LiveCenter::setTwitchChat(TwitchChatAudience value) {
  const bool different = value != twitchChat_;
  assignDetail(twitchChat_, value);
  if (different && broadcast_.phase().isLive()) chats_.applyTwitchChat();
}

// format_ is set first because the stage may signal back into followStage()'s slot, which compares
// against it.
void LiveCenter::setFormat(OutputFormat value) {
  assign(format_, value, &LiveCenter::formatChanged);
  neighbours_.vertical->setFormat(value, !dryRun());
  neighbours_.stage->setFormat(value);
}

// Uses assign() rather than assignDetail(), so the notice is signalled without rewriting the saved
// details.
void LiveCenter::setRecordNotice(std::optional<QString> value) {
  assign(recordNotice_, std::move(value), &LiveCenter::recordingChanged);
}

void LiveCenter::setRecordingURL(std::optional<QUrl> value) {
  assign(recordingURL_, std::move(value), &LiveCenter::recordingChanged);
}
}  // namespace pellavo
