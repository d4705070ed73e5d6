/*
 * Turns a chat box and its messages into one picture for a given moment. Messages are filtered,
 * then each is drawn by the look and cached as a card; the cards are stacked from the newest on,
 * moved by their age, and finally joined by the look's frame, effects and fade. Looks work in
 * points with y downwards, the picture in pixels with y upwards, and render() converts between
 * them. Calls into a look hold that look's lock, but the caches here change outside it, so one
 * object must serve one render at a time.
 */
#include "chat/overlay/ChatLayerDrawing.h"

#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "engine/model/SceneHash.h"
#include "platforms/account/Platform.h"
#include "support/LogLine.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace pellavo {

// Indexed by the variant's position, so the names must stand in the order of ChatMessage::Kind's
// alternatives, and a new alternative needs its name at the same place. The looks' effects receive
// these names.
QString chatEventKind(const ChatMessage::Kind& kind) {
  static const char* const names[] = {"message", "follow", "superchat", "member", "subscription", "gift", "tip"};
  return QString::fromLatin1(names[kind.index()]);
}

namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
// Seventeen significant digits are enough to tell any two doubles apart, so the smallest change of
// a value gives another key.
QString number(double v) { return QString::number(v, 'g', 17); }

// QJsonObject keeps its keys sorted, so equal values hash alike in whatever order they were set.
// No values at all give 0.
uint64_t valuesHash(const std::optional<KitValues>& values) {
  if (!values) return 0;
  QJsonObject object;
  for (auto it = values->constBegin(); it != values->constEnd(); ++it) object.insert(it.key(), toJson(it.value()));
  return strongHashOfJson(object);
}

// Fast at first, slow at the end: half of the time covers 1 - 0.5³ = 0.875 of the way.
double cubeOut(double p) { return 1 - std::pow(1 - p, 3); }

std::vector<PictureText> shiftedTexts(std::vector<PictureText> texts, double dx, double dy) {
  for (PictureText& text : texts) text.box.translate(dx, dy);
  return texts;
}

}  // namespace

ChatLayerDrawing::ChatLayerDrawing(ChatLayerSources sources) : sources_(std::move(sources)) {}

// Names all that decides how the look draws with this box, and is part of every card's key too. A
// new box setting that reaches ChatLookStyle must be added here, or cards drawn with the old value
// stay in use. Life, platforms and events are left out: they decide which cards show and for how
// long, not how they look.
QString ChatLayerDrawing::motionKey(const ChatBox& box, const ChatLookItem& look) {
  const QString scriptKey = look.script ? look.script->key().left(12) : QString();
  return QStringList{look.id,
                     scriptKey,
                     QString::number(valuesHash(box.values)),
                     QString::number(box.style ? strongHash(*box.style) : 0),
                     number(box.size),
                     flag(box.alignRight),
                     flag(box.icons),
                     number(box.background)}
      .join(QLatin1Char('|'));
}

// An entry later than `now` is hidden, which makes a recorded chat fill up as the take plays. An
// empty platform list lets all platforms through, and a life of 0 means no expiry. The exit time
// is added so that the leaving motion can finish: with life 10 and exit 0.5, an entry aged 10.4 is
// still drawn and one aged 10.6 is not.
bool ChatLayerDrawing::visibleEntry(const ChatLayerEntry& entry, const ChatBox& box, double life, double exit,
                                    double now) {
  if (entry.at > now) return false;
  if (!box.platforms.empty() &&
      std::find(box.platforms.begin(), box.platforms.end(), toString(entry.msg.platform)) == box.platforms.end())
    return false;
  if (!box.events && entry.msg.isEvent()) return false;
  if (life > 0 && now - entry.at > life + exit) return false;
  if (entry.demo && now - entry.at > kDemoLife) return false;
  return true;
}

// cardFor() refreshes `used` on each hit, so what drops out are cards not shown for kCardAge.
QHash<QString, ChatLayerDrawing::Card> ChatLayerDrawing::pruneCards(const QHash<QString, Card>& cards, double now) {
  QHash<QString, Card> kept;
  for (auto it = cards.constBegin(); it != cards.constEnd(); ++it)
    if (now - it->used < kCardAge) kept.insert(it.key(), it.value());
  return kept;
}

std::optional<Picture> ChatLayerDrawing::render(const Layer&, const ChatBox& box, bool placeholders,
                                                const std::optional<std::vector<TakeFormat::Chat>>& recorded,
                                                const RectF& rect, double scale, double time) {
  // Without a recording the live source is used. An empty recording is still passed on as a given
  // list, so it shows no live messages.
  if (!recorded) return render(box, placeholders, std::nullopt, std::nullopt, rect, scale, time);
  QList<ChatLayerEntry> entries;
  entries.reserve(qsizetype(recorded->size()));
  for (const TakeFormat::Chat& line : *recorded) entries.push_back(chatLayerEntry(line));
  return render(box, placeholders, entries, std::nullopt, rect, scale, time);
}

ChatLayerEntry chatLayerEntry(const TakeFormat::Chat& line) {
  ChatMessage m;
  m.id = line.id;
  // A platform name that isn't recognised becomes Platform::custom, so the line is kept.
  m.platform = platformFromString(line.platform).value_or(Platform::custom);
  m.author = line.author;
  m.text = line.text;
  m.color = line.color;
  if (line.avatar) m.avatar = QUrl(*line.avatar);
  m.owner = line.owner.value_or(false);
  m.mod = line.mod.value_or(false);
  m.handle = line.handle;
  // The kinds as the take writes them; an event's display text is its detail.
  const QString detail = line.detail.value_or(QString());
  // These spellings belong to the take format and differ from chatEventKind()'s ("superChat" here,
  // "superchat" there), so neither list can stand in for the other. An unlisted kind leaves the
  // message's default kind.
  if (line.kind == QLatin1String("follow")) m.kind = ChatMessage::Follow{};
  else if (line.kind == QLatin1String("superChat")) m.kind = ChatMessage::SuperChat{detail};
  else if (line.kind == QLatin1String("member")) m.kind = ChatMessage::Member{detail};
  else if (line.kind == QLatin1String("subscription")) m.kind = ChatMessage::Subscription{detail};
  else if (line.kind == QLatin1String("gift")) m.kind = ChatMessage::Gift{detail};
  else if (line.kind == QLatin1String("tip")) m.kind = ChatMessage::Tip{detail};
  return ChatLayerEntry{std::move(m), line.at, line.demo.value_or(false)};
}

// Returns a copy of the cached card, or has the look draw it. Later changes to a card, such as its
// animation frames, go to the entry in `cards`, so code that needs the current state looks it up
// again by key.
std::optional<ChatLayerDrawing::Card> ChatLayerDrawing::cardFor(const ChatMessage& message, const QString& motion,
                                                                double width, const ChatLookStyle& s, double scale,
                                                                const ChatLookItem& look, double now) {
  // Width and scale are cut to whole points and thousandths, so tiny changes of the box reuse the
  // card. The message id stands first because render() cuts it back out for the effects.
  const QString key = message.id + QLatin1Char('|') + motion + QLatin1Char('|') + QString::number(int64_t(width)) +
                      QLatin1Char('|') + QString::number(int64_t(1000 * scale));
  // A card drawn while its images were still loading carries a retry time; once that has passed it
  // counts as missing and is drawn again.
  if (auto it = cards.find(key); it != cards.end() && (!it->retry || *it->retry > now)) {
    it->used = now;
    return *it;
  }
  std::optional<ChatRow> row;
  bool pending = false;
  {
    // One lock covers the drawing and both questions after it, so the pending images and the error
    // belong to this row and not to another caller's.
    std::lock_guard guard(look.script->lock);
    ++rowsDrawn;
    row = look.script->row(message, width, s, scale);
    if (row) {
      pending = look.script->hasPendingImages();
    } else if (auto error = look.script->takeError()) {
      logLine(QStringLiteral("[sohbet] ") + look.title + QStringLiteral(": ") + *error);
    }
  }
  // A failed row isn't cached, so the next render tries it again.
  if (!row || row->image.isNull()) return std::nullopt;
  Card card;
  // Moves the margin outside the origin, so the card is placed by its content: a pad of 6 points
  // at scale 2 shifts the picture by -12 pixels both ways.
  card.image = Picture::fromImage(row->image).translated(-row->pad * scale, -row->pad * scale);
  card.texts = shiftedTexts(std::move(row->texts), -row->pad * scale, -row->pad * scale);
  card.size = row->size;
  card.key = key;
  card.used = now;
  if (pending) card.retry = now + kRetry;
  // An animation with no duration that isn't live would have nothing to show beyond the still
  // image, so it isn't kept.
  if (row->anim && row->anim->draw && (row->anim->duration > 0 || row->anim->live)) card.anim = row->anim;
  kinds.insert(key, chatEventKind(message.kind));
  platforms.insert(key, toString(message.platform));
  if (kinds.size() > kNameLimit) {
    kinds.clear();
    platforms.clear();
  }
  cards.insert(key, card);
  return card;
}

// Gives the card's picture at `age`. The still image stands in whenever the animation fails to
// draw, so a card doesn't vanish halfway.
std::optional<Picture> ChatLayerDrawing::animatedCard(const QString& key, const ChatLookItem& look, double age,
                                                      double scale) {
  auto it = cards.find(key);
  if (it == cards.end()) return std::nullopt;
  if (!it->anim) return it->image;
  const ChatAnim& anim = *it->anim;
  auto draw = [&](double t) -> std::optional<Picture> {
    const double w = anim.area.width() * scale, h = anim.area.height() * scale;
    if (anim.area.width() < 1 || anim.area.height() < 1 || w > 8192 || h > 16384) return std::nullopt;
    std::optional<QImage> image;
    {
      std::lock_guard guard(look.script->lock);
      image = anim.draw(t, scale);
    }
    if (!image || image->isNull()) return std::nullopt;
    if (pictureTextsKept() && anim.drawnTexts)
      it->texts = shiftedTexts(anim.drawnTexts(), -anim.pad * scale, -anim.pad * scale);
    return Picture::fromImage(*image).translated(-anim.pad * scale, -anim.pad * scale);
  };
  if (anim.live || age < anim.duration) {
    // Limits the look to about 30 drawings a second. The distance is absolute, so jumping back in
    // time also draws anew.
    if (it->frame && std::abs(it->frame->first - age) < 1.0 / 30) return it->frame->second;
    const auto picture = draw(age);
    if (!picture) return it->image;
    it->frame = std::make_pair(age, *picture);
    return *picture;
  }
  // Ended: one last picture at its end becomes the card's still image.
  if (const auto last = draw(anim.duration)) it->image = *last;
  // Dropping the animation is what lets render() call the layer settled again; a live one never
  // gets here.
  it->anim.reset();
  it->frame.reset();
  return it->image;
}

// The look's background for the whole box, with kPad added on both sides to undo what render()
// took off the row width. The look's image has a further margin of 40 points all round, hence the
// 80 in the size test and the shift by 40.
std::optional<Picture> ChatLayerDrawing::framePicture(const ChatLookItem& look, const ChatLookStyle& s,
                                                      const QString& settleKey, double width, double height,
                                                      double scale, double now, bool live) {
  const double fullWidth = width + 2 * kPad;
  auto draw = [&](double t) -> Picture {
    if (fullWidth < 1 || height < 1 || (fullWidth + 80) * scale > 8192 || (height + 80) * scale > 16384)
      return Picture::empty();
    std::optional<QImage> image;
    {
      std::lock_guard guard(look.script->lock);
      image = look.script->frame(fullWidth, height, s, t, scale);
    }
    if (!image || image->isNull()) return Picture::empty();
    return Picture::fromImage(*image).translated(-40 * scale - kPad * scale, -40 * scale);
  };
  if (live) {
    // One live picture serves for a thirtieth of a second. The last test catches time running
    // backwards, where the difference would be negative and the old picture would stay.
    if (liveFrame && liveFrame->key == settleKey && now - liveFrame->t < 1.0 / 30 && now >= liveFrame->t)
      return liveFrame->image;
    // Time is wrapped to the hour before it reaches the look.
    const Picture picture = draw(std::fmod(now, 3600));
    liveFrame = LiveFrame{now, settleKey, picture};
    return picture;
  }
  // A still frame depends on box, size and scale but on no message, so new messages reuse it. An
  // empty result is cached as well and isn't tried again on each render.
  const QString key = settleKey + QLatin1Char('|') + QString::number(int64_t(width)) + QLatin1Char('x') +
                      QString::number(int64_t(height)) + QLatin1Char('|') + QString::number(int64_t(1000 * scale));
  if (auto it = frames.constFind(key); it != frames.constEnd()) return *it;
  const Picture picture = draw(0);
  if (frames.size() > kFrameLimit) frames.clear();
  frames.insert(key, picture);
  return picture;
}

std::optional<Picture> ChatLayerDrawing::render(const ChatBox& box, bool placeholders,
                                                const std::optional<QList<ChatLayerEntry>>& given,
                                                const std::optional<ChatLookItem>& givenLook, const RectF& rect,
                                                double scale, double now) {
  // 1–3: the look, its settings and its motion.
  const ChatLookItem* look = givenLook ? &*givenLook : nullptr;
  if (!look) {
    // The library is asked again only when the look's id or the library's revision changes, so an
    // updated look is picked up while ordinary renders skip the search.
    const QString id = box.lookPackID();
    const int64_t revision = sources_.looks ? sources_.looks->revision() : -1;
    if (known_.id != id || known_.revision != revision)
      known_ = KnownLook{id, revision, sources_.looks ? sources_.looks->item(id) : std::nullopt};
    look = known_.item ? &*known_.item : nullptr;
  }
  if (!look || !look->script) {
    // With nothing drawn, a key left from an earlier render would describe a picture that is no
    // longer there.
    settled.reset();
    return std::nullopt;
  }
  const ChatLookStyle s = ChatLookStyle::from(box);
  const QString scriptKey = look->script->key();
  QString mKey;
  // Comparing with the last box saves hashing its values and style on every render; look and
  // script are compared too, since either can change under the same box.
  if (lastBox_ && lastBox_->first == box && lastLookID_ == look->id && lastScriptKey_ == scriptKey) {
    mKey = lastBox_->second;
  } else {
    mKey = motionKey(box, *look);
    lastBox_ = std::make_pair(box, mKey);
    lastLookID_ = look->id;
    lastScriptKey_ = scriptKey;
  }
  ChatMotion motion;
  if (auto it = motions.constFind(mKey); it != motions.constEnd()) {
    motion = *it;
  } else {
    {
      std::lock_guard guard(look->script->lock);
      motion = look->script->motion(s);
    }
    if (motions.size() > kMotionLimit) motions.clear();
    motions.insert(mKey, motion);
  }
  const double life = box.life > 0 ? box.life : motion.life;
  // At least a millisecond, because the leaving time is divided by it below; `enter` gets the same
  // floor.
  const double exit = std::max(motion.exit, 0.001);

  // 5–6: what is shown, oldest first.
  struct Shown {
    ChatMessage msg;
    double at;
  };
  std::vector<Shown> kept;
  {
    // A given list wins even when it is empty; the live source is asked only without one.
    const QList<ChatLayerEntry> entries = given ? *given : (sources_.live ? sources_.live() : QList<ChatLayerEntry>{});
    kept.reserve(entries.size());
    for (const auto& entry : entries)
      if (visibleEntry(entry, box, life, exit, now)) kept.push_back({entry.msg, entry.at});
  }
  if (kept.empty()) {
    settled.reset();
    if (!placeholders) return std::nullopt;
    if (sources_.placeholders)
      for (const auto& message : sources_.placeholders(box)) kept.push_back({message, -1000});
  }

  // 7–8: geometry and the cards, newest first.
  const double pad = kPad * scale;
  // The row width in points, which is what the looks lay out in; the floor keeps a very narrow box
  // from leaving them no room.
  const double W = std::max((rect.width() - 2 * pad) / scale, kMinRowWidth);
  const double gap = motion.gap * scale;
  struct Listed {
    Card card;
    double at;
  };
  std::vector<Listed> listed;
  double total = 0;
  // Walks from the newest back and stops once the cards overfill the box by kBeyond, so a long
  // history costs no drawing. A card that fails takes no room in the stack, and a `max` below 1
  // sets no limit.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    auto card = cardFor(it->msg, mKey, W, s, scale, *look, now);
    if (!card) continue;
    listed.push_back({*card, it->at});
    total += card->size.height() + gap;
    if (total > rect.height() + kBeyond * scale) break;
    if (motion.max >= 1 && int(listed.size()) >= motion.max) break;
  }

  // 9: cards still entering from below or above push the stack.
  const double enter = std::max(motion.enter, 0.001);
  // How far the stack still has to travel. A new card counts with its full height and gap at
  // first, so the older ones start where they stood before it came, then glide to their new
  // places. Halfway in, a card 90 high with a gap of 10 adds 0.125 × 100 = 12.5. Cards that pop or
  // come from the side add nothing.
  double push = 0;
  if (motion.from == ChatMotion::From::below || motion.from == ChatMotion::From::above) {
    for (const auto& l : listed) {
      const double age = now - l.at;
      if (age >= enter) continue;
      const double p = std::clamp(age / enter, 0.0, 1.0);
      push += std::pow(1 - p, 3) * (l.card.size.height() + gap);
    }
  }

  // 10–11: the settle key and the frame behind the cards.
  bool isSettled = true;
  // Starts with what holds for the whole box; the keys of the visible cards are added in the loop.
  // The frame is fetched before that, so its cache key contains no messages.
  QString settleKey = QStringLiteral("%1,%2,%3,%4|%5|%6|")
                          .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()),
                               number(scale), flag(placeholders)) +
                      mKey;
  Picture picture = Picture::empty();
  if (motion.frameLive && look->script->hasFrame()) {
    isSettled = false;
    if (auto f = framePicture(*look, s, settleKey, W, rect.height() / scale, scale, now, true))
      picture = f->translated(rect.minX(), rect.minY());
  } else {
    // While the stack slides, all cards change place, including those that have long finished
    // entering.
    isSettled = push == 0;
    if (look->script->hasFrame()) {
      if (auto f = framePicture(*look, s, settleKey, W, rect.height() / scale, scale, now, false))
        picture = f->translated(rect.minX(), rect.minY());
      settleKey += QStringLiteral("|çerçeve");
    }
  }

  // 12–13: the stack.
  const size_t textsBefore = pictureTextsNoted();
  std::vector<ChatEffectCard> effectCards;
  const bool top = motion.stack == ChatMotion::Stack::top;
  // y grows upwards: a top stack starts at the upper edge and runs down, a bottom stack the other
  // way. The push moves the start outwards, which puts the entering card beyond the edge.
  double y = top ? rect.maxY() - pad / 2 + push : rect.minY() + pad / 2 - push;
  for (size_t i = 0; i < listed.size(); ++i) {
    const Card& card = listed[i].card;
    const double w = card.size.width(), h = card.size.height();
    double b = 0;
    if (top) {
      // The stack runs one way, so the first card wholly past the far edge ends the loop. A card
      // still outside the near edge is skipped, but must advance `y` itself because `continue`
      // passes over the step at the end.
      if (rect.minY() > y) break;
      if (rect.maxY() < y - h) {
        y -= h + gap;
        continue;
      }
      b = y - h;
    } else {
      if (rect.maxY() < y) break;
      if (rect.minY() > y + h) {
        y += h + gap;
        continue;
      }
      b = y;
    }
    const double age = now - listed[i].at;
    // Seconds since the card's life ended, or -1 while it stays; looks get the same number in
    // place().
    const double leaving = life > 0 && age > life ? age - life : -1;
    const double x = box.alignRight ? rect.maxX() - pad - w : rect.minX() + pad;
    double dx = 0, dy = 0, alpha = 1, cardScale = 1, rotation = 0;
    const bool entering = enter > age;
    if (entering) {
      const double p = std::clamp(age / enter, 0.0, 1.0);
      const double e = cubeOut(p);
      if (motion.enterFade) alpha = e;
      ChatMotion::From from = motion.from;
      // "Side" means the edge the cards are aligned to, so they come in over the shortest way.
      // From below or above nothing is set here, because the push already moves them.
      if (from == ChatMotion::From::side) from = box.alignRight ? ChatMotion::From::right : ChatMotion::From::left;
      if (from == ChatMotion::From::left) dx = -(2 * pad + w) * (1 - e);
      if (from == ChatMotion::From::right) dx = (2 * pad + w) * (1 - e);
      // Grows from 0.7 to 1 and overshoots slightly on the way: at p = 0.7 the scale is about
      // 1.02.
      if (from == ChatMotion::From::pop)
        cardScale = 0.7 + 0.3 * (1 + 2.4 * std::pow(p - 1, 3) + 1.4 * std::pow(p - 1, 2));
    }
    if (leaving >= 0) {
      const double X = std::clamp(leaving / exit, 0.0, 1.0);
      const double g = cubeOut(X);
      // Multiplied rather than set, so a card that starts to leave while still fading in doesn't
      // jump to full strength.
      alpha *= std::pow(1 - X, 3);
      switch (motion.to) {
        case ChatMotion::To::up: dy = (h + 2 * gap) * g; break;
        case ChatMotion::To::down: dy = -(h + 2 * gap) * g; break;
        case ChatMotion::To::left: dx -= (2 * pad + w) * g; break;
        case ChatMotion::To::right: dx += (2 * pad + w) * g; break;
        case ChatMotion::To::shrink: cardScale *= 1 - 0.6 * g; break;
        case ChatMotion::To::fade: break;
      }
    }
    if (entering || leaving >= 0) isSettled = false;
    // A look with its own placing is asked just for cards in motion, unless it wants every frame.
    // The position goes out in points from the box's top left: with the box from 0 to 600, b 100,
    // h 80 and scale 2, y is (600 - 100 - 80) / 2 = 210. The same answer turns back into dy = 0,
    // and a value left unset keeps the built-in motion.
    if (look->script->hasPlace() && (entering || leaving >= 0 || motion.always)) {
      ChatPlaceInfo info;
      info.index = int(i);
      info.age = age;
      info.leaving = leaving;
      info.x = (x + dx - rect.minX()) / scale;
      info.y = (rect.maxY() - (b + dy) - h) / scale;
      info.width = w / scale;
      info.height = h / scale;
      info.boxW = rect.width() / scale;
      info.boxH = rect.height() / scale;
      info.now = now;
      std::optional<ChatPlace> placed;
      {
        std::lock_guard guard(look->script->lock);
        placed = look->script->place(info, s);
      }
      if (placed) {
        if (placed->x) dx = rect.minX() + *placed->x * scale - x;
        if (placed->y) dy = rect.maxY() - *placed->y * scale - h - b;
        if (placed->alpha) alpha = std::clamp(*placed->alpha, 0.0, 1.0);
        if (placed->scale) cardScale = std::clamp(*placed->scale, 0.0, 8.0);
        if (placed->rotate) rotation = *placed->rotate;
      }
      if (motion.always) isSettled = false;
    }
    // Below about one step of an 8-bit channel nothing would be seen, so the card is neither drawn
    // nor named in the key. It still takes its room in the stack.
    if (alpha > 0.004) {
      settleKey += QLatin1Char('|') + card.key;
      AffineTransform t;
      if (cardScale != 1 || rotation != 0) {
        // Scaling and turning go around the card's centre, except for a pop, which grows from the
        // lower corner on the aligned side; y = 0 is the bottom here. The angle is negated because
        // the look's y axis points down.
        double ax = w / 2, ay = h / 2;
        if (entering && motion.from == ChatMotion::From::pop) {
          ax = box.alignRight ? w : 0;
          ay = 0;
        }
        t = AffineTransform::translation(-ax, -ay)
                .then(AffineTransform::scale(cardScale, cardScale))
                .then(AffineTransform::rotation(-rotation))
                .then(AffineTransform::translation(ax, ay));
      }
      // Whole-pixel placement when nothing else moves the card: a shifted
      // bitmap is copied instead of resampled, which keeps a busy chat cheap.
      if (t.isIdentity())
        t = AffineTransform::translation(std::round(x + dx), std::round(b + dy));
      else
        t = t.then(AffineTransform::translation(x + dx, b + dy));
      Picture image = card.image;
      if (card.anim) {
        if (auto animated = animatedCard(card.key, *look, std::max(age, 0.0), scale)) image = *animated;
        // Must follow animatedCard(), which drops an animation that has ended; `card` is a copy
        // and would still show the old state.
        if (auto it = cards.constFind(card.key); it != cards.constEnd() && it->anim) isSettled = false;
      }
      Picture placed = image.transformed(t);
      // The effects get each card where it is drawn now, motion included, in points from the box's
      // top left, so they can follow a moving card.
      if (look->script->hasEffects()) {
        const double px = x + dx, by = b + dy;
        effectCards.push_back({card.key.section(QLatin1Char('|'), 0, 0), int(i), age, (px - rect.minX()) / scale,
                               (rect.maxY() - by - h) / scale, w / scale, h / scale,
                               kinds.value(card.key, QStringLiteral("message")), platforms.value(card.key)});
      }
      if (alpha < 0.999) placed = placed.multipliedAlpha(alpha);
      // The loop goes from new to old, so where cards overlap the older one lies on top.
      picture = placed.compositedOver(picture);
      // A card fading in or out is passing, not there to be read: the look check reads it once it stands.
      if (pictureTextsKept() && alpha >= 0.999)
        if (auto it = cards.constFind(card.key); it != cards.constEnd())
          notePictureTexts(it->texts, [&t](const RectF& b) { return t.mapRect(b); }, 1);
    }
    // The step ignores the card's own shift and scale, so a card that leaves or pops doesn't drag
    // its neighbours along.
    y += top ? -(h + gap) : h + gap;
  }

  // 14–16: the output rectangle, the look's effects and the far-end fade.
  RectF out = RectF::fromEdges(rect.minX() - pad, rect.minY(), rect.maxX() + pad, rect.maxY());
  // Effects run while a visible card is younger than motion.effects, or all the time when the look
  // says so. They too are drawn about 30 times a second at most, and an empty result is kept for
  // that time as well. The picture may reach 240 points beyond the box on all sides, so the output
  // rectangle grows with it; cropping to the normal one would cut the effects off.
  if (look->script->hasEffects()) {
    const bool young = std::any_of(effectCards.begin(), effectCards.end(),
                                   [&](const ChatEffectCard& c) { return c.age < motion.effects; });
    if (motion.effectsLive || young) {
      if (!effectsFrame || now - effectsFrame->t >= 1.0 / 30 || now < effectsFrame->t) {
        const double w = rect.width() / scale, h = rect.height() / scale;
        Picture drawn = Picture::empty();
        if ((w + 480) * scale <= 8192 && (h + 480) * scale <= 16384) {
          std::optional<QImage> image;
          {
            std::lock_guard guard(look->script->lock);
            image = look->script->effects(w, h, s, std::fmod(now, 3600), effectCards, scale);
          }
          if (image && !image->isNull()) drawn = Picture::fromImage(*image).translated(-240 * scale, -240 * scale);
        }
        effectsFrame = EffectsFrame{now, drawn};
      }
      picture = effectsFrame->image.translated(rect.minX(), rect.minY()).compositedOver(picture);
      out = rect.outsetBy(240 * scale);
      isSettled = false;
    }
  }
  if (motion.fadeTop) {
    // The fade is 4.5 text sizes long but at most 32 % of the box: at size 24, scale 1 and height
    // 300 it is 96 instead of 108. It lies at the end where the oldest cards leave the box, the
    // bottom for a top stack.
    const double L = std::min(scale * box.size * 4.5, 0.32 * rect.height());
    const PictureColor opaque = PictureColor::white(), clear{1, 1, 1, 0};
    const Picture mask = top ? Picture::linearGradient({rect.midX(), rect.minY() + L}, opaque,
                                                       {rect.midX(), rect.minY()}, clear)
                             : Picture::linearGradient({rect.midX(), rect.maxY() - L}, opaque,
                                                       {rect.midX(), rect.maxY()}, clear);
    // Only the band of length L at the far end is masked; the rest stays as it is.
    const RectF band = top ? RectF::fromEdges(out.minX(), rect.minY(), out.maxX(), rect.minY() + L)
                           : RectF::fromEdges(out.minX(), rect.maxY() - L, out.maxX(), rect.maxY());
    const RectF rest = top ? RectF::fromEdges(out.minX(), rect.minY() + L, out.maxX(), out.maxY())
                           : RectF::fromEdges(out.minX(), out.minY(), out.maxX(), rect.maxY() - L);
    picture = picture.cropped(band)
                  .blendedWithAlphaMask(mask.cropped(band), Picture::empty())
                  .compositedOver(picture.cropped(rest));
  }

  // Clips just the words noted since this render began; those of layers noted earlier stay as they
  // are.
  clipPictureTextsSince(textsBefore, out);

  // 17–19.
  if (cards.size() > kCardLimit) cards = pruneCards(cards, now);
  // A key is left behind only when nothing was entering, leaving, sliding or animated, so it
  // stands for a picture at rest and names the visible cards in it.
  if (isSettled)
    settled = settleKey;
  else
    settled.reset();
  return picture.cropped(out);
}

}  // namespace pellavo
