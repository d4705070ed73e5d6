// A plan's setup from the stream details and back.

#include "live/golive/LivePlans.h"

#include "live/golive/LiveCenter.h"

#include <QFileInfo>

namespace pellavo {

// The counterpart of applySetup: a field added here has to be set there too, or it is lost when
// the plan is taken over. Platforms and format are stored as their text identifiers, which
// applySetup matches again.
StreamSetup LivePlans::currentSetup() const {
  StreamSetup s;
  s.title = center_.title();
  s.details = center_.details();
  for (const PlatformAccount* a : center_.destinations().accounts())
    if (a->enabled()) s.platforms << toString(a->platform());
  s.privacy = center_.privacy();
  s.tags = center_.tags();
  s.language = center_.language();
  s.youtubeCategory = center_.youtubeCategory();
  s.xCategory = center_.xCategory();
  s.xChat = center_.xChat();
  s.twitchChat = center_.twitchChat();
  s.twitchCategory = center_.twitchCategory();
  s.twitchCategoryID = center_.twitchCategoryID();
  s.kickCategory = center_.kickCategory();
  s.kickCategoryID = center_.kickCategoryID();
  s.announceOnX = center_.announceOnX();
  s.thumbnail = center_.thumbnailPath();
  s.format = toString(center_.format());
  return s;
}

void LivePlans::applySetup(const StreamSetup& s) {
  // During a start, a broadcast or its ending the setup is dropped without a message.
  if (!center_.broadcast().phase().isIdle()) return;
  center_.setTitle(s.title);
  center_.setDetails(s.details);
  center_.setPrivacy(s.privacy);
  center_.setTags(s.tags);
  center_.setLanguage(s.language);
  center_.setYoutubeCategory(s.youtubeCategory);
  center_.setXCategory(s.xCategory);
  center_.setXChat(s.xChat);
  center_.setTwitchChat(s.twitchChat);
  center_.setTwitchCategory(s.twitchCategory);
  center_.setTwitchCategoryID(s.twitchCategoryID);
  center_.setKickCategory(s.kickCategory);
  center_.setKickCategoryID(s.kickCategoryID);
  center_.setAnnounceOnX(s.announceOnX);
  // The picture may have been moved or deleted since the plan was made; then the thumbnail is
  // cleared, and the previous one does not stay.
  if (s.thumbnail && QFileInfo::exists(*s.thumbnail)) {
    center_.setThumbnailPath(s.thumbnail);
  } else {
    center_.setThumbnailPath(std::nullopt);
  }
  // An unknown format text leaves the current format as it is.
  if (const auto format = outputFormatFromString(s.format)) center_.setFormat(*format);
  // Goes through all accounts, so destinations the setup does not name are turned off.
  for (PlatformAccount* a : center_.destinations().accounts())
    a->setEnabled(s.platforms.contains(toString(a->platform())));
  // Comes last, once the enabled flags are those of the setup.
  center_.chats().connectAccountChats();
}

}  // namespace pellavo
