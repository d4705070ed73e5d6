/*
 * Turns the shows recorded with a take into titles of the default edit. buildBaseShows walks the
 * events in order while holding at most one open page and one pending chat card, and emits a title
 * when its end is known: at a closing or replacing event, or at the end of the recording.
 * baseShowTitle fits the times into the recording and picks the host clip, so defaultEdit must
 * have built the clips first.
 */
#include "editor/document/EditorDocument.h"

#include "editor/model/TitlePreset.h"

#include <algorithm>

namespace pellavo {

EditorEdit::Card EditorDocument::baseShowCard(const TakeFormat::Show& show) {
  return EditorEdit::Card{show.kind.value_or(QStringLiteral("chat")), show.platform.value_or(QStringLiteral("youtube")),
                          show.author.value_or(QString()), show.text.value_or(QString()),
                          show.detail.value_or(QString())};
}

std::optional<EditorEdit::TitleItem> EditorDocument::baseShowTitle(const std::vector<EditorEdit::Clip>& clips, double s0,
                                                                   double d) const {
  // The start is held inside the recording but the end uses the raw s0, so the part before zero is
  // lost: s0 = -1 and d = 5.8 give 0 to 4.8. Anything left shorter than 0.2 seconds gets no title.
  const double start = std::min(std::max(length_ - 0.2, 0.0), std::max(s0, 0.0));
  const double end = std::min(s0 + d, length_);
  const double span = end - start;
  if (span < 0.2 || clips.empty()) return std::nullopt;
  const EditorEdit::Clip* host = &clips.front();
  // Searching from the back finds the last clip that begins at or before the start; the first clip
  // serves when none does.
  for (auto it = clips.rbegin(); it != clips.rend(); ++it)
    if (it->a <= start) {
      host = &*it;
      break;
    }
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, start, output_);
  t.text = QString();
  t.length = span;
  t.clip = host->id;
  return t;
}

std::vector<EditorEdit::TitleItem> EditorDocument::buildBaseShows(const std::vector<EditorEdit::Clip>& clips) const {
  std::vector<EditorEdit::TitleItem> out;
  if (baseShows_.empty() || clips.empty()) return out;
  std::optional<QString> page;
  double openAt = 0;
  std::vector<EditorEdit::PageAct> acts;
  std::optional<std::pair<double, TakeFormat::Show>> pending;
  const auto closePage = [&](double c) {
    if (auto t = baseShowTitle(clips, openAt, c - openAt + 0.7)) {
      t->page = page;
      if (!acts.empty()) t->acts = acts;
      out.push_back(std::move(*t));
    }
    // Reset even when no title came out, so acts of a page too short to show do not leak into the
    // next one.
    page.reset();
    openAt = 0;
    acts.clear();
  };
  const auto card = [&](double t0, double d, const TakeFormat::Show& show) {
    if (auto t = baseShowTitle(clips, t0, d)) {
      t->card = baseShowCard(show);
      out.push_back(std::move(*t));
    }
  };
  for (const auto& [time, show] : baseShows_) {
    const double rel = time - clockStart_;
    if (show.op == QLatin1String("pageOpen")) {
      // Opening the page that is already open does not restart it; another page closes the current
      // one at this moment.
      if (!show.page || page == show.page) continue;
      if (page) closePage(rel);
      page = show.page;
      openAt = rel;
    } else if (show.op == QLatin1String("pageClose")) {
      if (page) closePage(rel);
    } else if (show.op == QLatin1String("pageAct")) {
      // Act times count from the page's opening. An act with no page open is dropped.
      if (show.act && page) acts.push_back({std::max(rel - openAt, 0.0), *show.act});
    } else if (show.op == QLatin1String("chat")) {
      // A chat card lasts until the next chat or chatOff, plus 0.28: chats at 2 and 5 make the
      // first card 3.28 long.
      if (pending) card(pending->first, rel - pending->first + 0.28, pending->second);
      pending = std::pair{rel, show};
    } else if (show.op == QLatin1String("chatOff")) {
      if (pending) card(pending->first, rel - pending->first + 0.28, pending->second);
      pending.reset();
    } else if (show.op == QLatin1String("alert")) {
      card(rel, 5.8, show);
    }
  }
  // Whatever is still showing runs to the end of the recording, where baseShowTitle cuts off the
  // added tail.
  if (page) closePage(length_);
  if (pending) card(pending->first, length_ - pending->first + 0.28, pending->second);
  return out;
}

}  // namespace pellavo
