/*
 * Gathers the broadcast's numbers, the title, captions, chat events and guest values into one
 * keyed set and hands it on in a single call. liveValues() is the way out: it has
 * buildLiveValues() make a fresh set each time and passes it to the setStreamValues hook, if there
 * is one. Building only reads the centre's state, so it can also be called alone.
 */
#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"
#include "chat/hub/ChatHub.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

LiveValues LiveCenter::buildLiveValues() const {
  LiveValues v;
  v.insert(u"canli"_s, broadcast_.phase().isLive());
  if (broadcast_.startedAt()) {
    v.insert(u"sure"_s, formatClock(broadcast_.startedAt()->msecsTo(environment_.now()) / 1000.0));
  } else {
    v.insert(u"sure"_s, u"00:00"_s);
  }
  // Totals are written even when nothing is known, as 0, while the keys per platform below appear
  // only when that platform has a status and a number.
  v.insert(u"izleyici.toplam"_s, static_cast<double>(broadcast_.totalViewers().value_or(0)));
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
    const auto it = broadcast_.status().find(p);
    if (it == broadcast_.status().end()) continue;
    if (it->second.viewers) v.insert(u"izleyici."_s + toString(p), static_cast<double>(*it->second.viewers));
    if (it->second.views) v.insert(u"izlenme."_s + toString(p), static_cast<double>(*it->second.views));
  }
  int64_t views = 0;
  // Sums every status entry, counting a missing number as 0: 120, none and 30 give 150.
  for (const auto& [p, s] : broadcast_.status()) views += s.views.value_or(0);
  v.insert(u"izlenme.toplam"_s, static_cast<double>(views));
  if (neighbours_.kickFollowers)
    if (const auto k = neighbours_.kickFollowers()) v.insert(u"takipci.kick"_s, static_cast<double>(*k));
  if (broadcast_.twitchFollowers()) v.insert(u"takipci.twitch"_s, static_cast<double>(*broadcast_.twitchFollowers()));
  if (broadcast_.youtubeSubscribers()) v.insert(u"abone.youtube"_s, static_cast<double>(*broadcast_.youtubeSubscribers()));
  if (broadcast_.kickSubscribers()) v.insert(u"abone.kick"_s, static_cast<double>(*broadcast_.kickSubscribers()));
  if (broadcast_.twitchSubscribers()) v.insert(u"abone.twitch"_s, static_cast<double>(*broadcast_.twitchSubscribers()));
  // An unknown count adds 0, so 40, none and 5 give 45.
  v.insert(u"abone.toplam"_s,
           static_cast<double>(broadcast_.youtubeSubscribers().value_or(0) + broadcast_.kickSubscribers().value_or(0) +
                               broadcast_.twitchSubscribers().value_or(0)));
  v.insert(u"baslik"_s, title_);

  QString caption;
  QString translated;
  if (neighbours_.captions) {
    const CaptionSnapshot c = neighbours_.captions();
    const double now = neighbours_.mediaNow ? neighbours_.mediaNow() : 0;
    // A caption lasts under six seconds of media time: updated at 100.0, it is kept at 105.9 and
    // dropped at 106.0. Demo captions are left out. In both cases the two keys are still written,
    // with empty text.
    if (!c.demo && now - c.updated < 6) {
      caption = captionTail((c.segments + QStringList{c.live}).join(u' '));
      translated = captionTail(c.trChunks.join(u' '));
    }
  }
  v.insert(u"altyazi"_s, caption);
  v.insert(u"altyazi.ceviri"_s, translated);

  if (neighbours_.chat) {
    const ChatHub& chat = *neighbours_.chat;
    if (const auto& h = chat.highlighted()) {
      v.insert(u"sohbet.yazar"_s, h->author);
      v.insert(u"sohbet.mesaj"_s, h->text);
    }
    const auto& messages = chat.messages();
    // Walks from the back and stops at the first match, so the follow nearest the end of the list
    // wins. The next loop is separate because the latest member or subscription can sit anywhere
    // else in the list. Without a match the key is left out.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
      if (std::holds_alternative<ChatMessage::Follow>(it->kind)) {
        v.insert(u"son.takipci"_s, it->author);
        break;
      }
    }
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
      if (std::holds_alternative<ChatMessage::Member>(it->kind) || std::holds_alternative<ChatMessage::Subscription>(it->kind)) {
        v.insert(u"son.abone"_s, it->author);
        break;
      }
    }
  }
  // Guests come last, so a guest value under a key already present replaces it. The result is held
  // in a local so that both iterators belong to the same container.
  if (neighbours_.guestValues) {
    const LiveValues guests = neighbours_.guestValues();
    for (auto it = guests.cbegin(); it != guests.cend(); ++it) v.insert(it.key(), it.value());
  }
  return v;
}

void LiveCenter::liveValues() {
  const LiveValues values = buildLiveValues();
  if (neighbours_.setStreamValues) neighbours_.setStreamValues(values);
}

}  // namespace pellavo
