// `--showlab TAKE OUT`: the road of the on-air shows end to end. First the
// live overlay and the page view write a chat card, an alert and a page into
// a fresh take's log, hooked in as the studio hooks a take it records; then a
// copy of a given take, made in OUT, gets shows appended to its log, and the
// editor must turn them into title layers with the right times, contents and
// pictures, which can be deleted and brought back by undo. The given take is
// only read: its log and edit stay as they were.

#include "diagnostics/editor/EditorLab.h"
#include "editor/document/EditorLibraries.h"

#include "onair/chat/ChatOnAir.h"
#include "chat/overlay/LiveOverlay.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "kits/page/PageLibrary.h"
#include "live/pageview/PageViewScene.h"
#include "output/takes/Take.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/media/PictureScaler.h"
#include "engine/recording/RecordCenter.h"
#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

#include <cmath>

namespace pellavo::EditorLab {

namespace {

using ReplayLab::print;

// Both stages write these names into shows and compare them with what comes back, so samples and
// checks must share them.
const QString kAuthorA = QStringLiteral("Elif");
const QString kAuthorB = QStringLiteral("Mert");

// One instance is handed by reference through both stages. A failed check does not stop the run;
// it only raises the count that decides the last line and the exit code.
struct Checks {
  int failures = 0;
  // Prints the check and counts it when it does not hold.
  void countedCheck(bool holds, const QString& text) {
    print((holds ? QStringLiteral("  ✓ ") : QStringLiteral("  ✗ ")) + text);
    if (!holds) ++failures;
  }
};

// Fills only the fields that the shows are checked for, plus the current time; everything else
// keeps its default. The kind decides whether the message is plain chat, a subscription or a
// follow.
ChatMessage sample(const QString& id, Platform platform, const QString& author, const QString& text,
                   ChatMessage::Kind kind) {
  ChatMessage m;
  m.id = id;
  m.platform = platform;
  m.author = author;
  m.text = text;
  m.kind = std::move(kind);
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

// Times in seconds count as equal up to 0.05 apart. The value -1, used for a missing layer,
// therefore never matches an expected start.
bool near(double a, double b) { return std::abs(a - b) <= 0.05; }

// Returns the shows in the order they stand in the log, which the check of the operations relies
// on. A log that cannot be opened gives an empty list, and lines that are no JSON object or carry
// no show are passed over.
std::vector<TakeFormat::Show> shows(const QString& logPath) {
  QFile file(logPath);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  std::vector<TakeFormat::Show> found;
  for (const QByteArray& piece : bytes.split('\n')) {
    // Splitting text that ends in a newline leaves an empty last piece.
    if (piece.isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(piece);
    if (!doc.isObject()) continue;
    if (auto line = TakeFormat::Line::fromJson(doc.object()); line && line->show) found.push_back(*line->show);
  }
  return found;
}

void liveStage(LiveOverlay& overlay, RecordCenter& records, PageScene& onAir, const QDir& out,
               const std::optional<PageItem>& page, Checks& checks) {
  // The folder is removed before the take is made, so shows from an earlier run cannot be mistaken
  // for ones logged now.
  const QString folder = out.filePath(QStringLiteral("kanca"));
  (void)QDir(folder).removeRecursively();
  const std::shared_ptr<Take> take = Take::init(folder, QStringLiteral("Kanca"), false, {1920, 1080}, false);
  if (!take) {
    print(QStringLiteral("  ✗ deneme kaydı açılamadı"));
    ++checks.failures;
    return;
  }
  take->start({});
  // Attaching takes two steps: the center hands out a function, and calling it with the take gives
  // back the one that detaches it. Either may be empty, and calling an empty std::function would
  // throw, so both are tested.
  const auto attach = records.attachTake();
  const std::function<void()> detach = attach ? attach(take) : std::function<void()>{};

  overlay.pushChat(sample(QStringLiteral("m1"), Platform::twitch, kAuthorA, QStringLiteral("Selam!"), ChatMessage::Message{}));
  overlay.pushAlert(sample(QStringLiteral("a1"), Platform::kick, kAuthorB, QString(),
                           ChatMessage::Subscription{QStringLiteral("3. ay")}));
  (void)overlay.composite(Picture::color(PictureColor::black()).cropped(RectF{0, 0, 320, 180}), 320, 180,
                          MediaClock::now());
  // An empty message takes the chat card down, which is the chatOff expected below. It comes after
  // the composited frame, so that frame is made while the card and the alert are still set.
  overlay.pushChat(std::nullopt);
  if (page) {
    onAir.present(*page, MediaClock::now());
    onAir.dismiss(MediaClock::now());
  }
  // The lines wait for their batch until more come; here no frame follows them.
  take->flushLog();
  if (detach) detach();

  // Reads the file back from disk, so the check covers what was really written and not what the
  // take holds in memory. That is why the flush has to come first.
  const std::vector<TakeFormat::Show> logged = shows(QDir(folder).filePath(QStringLiteral("log.jsonl")));
  QStringList ops;
  for (const auto& s : logged) ops << s.op;
  // The whole list must match in order and number, so an extra or repeated show fails as well. The
  // page entries are expected only if there was a page to present.
  QStringList expected{QStringLiteral("chat"), QStringLiteral("alert"), QStringLiteral("chatOff")};
  if (page) expected << QStringLiteral("pageOpen") << QStringLiteral("pageClose");
  checks.countedCheck(ops == expected, QStringLiteral("canlıdaki gösterimler kayda yazılıyor: ") + ops.join(QStringLiteral(", ")));
  const TakeFormat::Show* alert = nullptr;
  for (const auto& s : logged)
    if (s.op == QStringLiteral("alert")) {
      alert = &s;
      break;
    }
  // The order of the conditions matters: the list is tested for being empty before its first entry
  // is read, and the alert pointer before it is followed.
  const bool card = !logged.empty() && logged[0].author == kAuthorA && logged[0].text == QStringLiteral("Selam!") &&
                    logged[0].platform == QStringLiteral("twitch") && alert &&
                    alert->kind == QStringLiteral("subscription") && alert->detail == QStringLiteral("3. ay");
  checks.countedCheck(card, QStringLiteral("kart içeriği yazılıyor (platform, ad, mesaj, olayın türü ve ayrıntısı)"));
}

// Offsets are seconds from the take's clock start; with a start of 100 the chat card is logged at
// 109.5. The page is open from 2 to 8 with one act at 4, the chat card stands from 9.5 to 12, and
// the alert comes at 13 with no closing line. The expected times in editorStage are worked out
// from these numbers, so change both together.
void appendShows(const QString& logPath, double clockStart, const std::optional<PageItem>& page) {
  std::vector<std::pair<double, TakeFormat::Show>> list;
  if (page) {
    TakeFormat::Show open{QStringLiteral("pageOpen")};
    open.page = page->id;
    TakeFormat::Show act{QStringLiteral("pageAct")};
    act.act = QStringLiteral("subscribe");
    list.emplace_back(2, open);
    list.emplace_back(4, act);
    list.emplace_back(8, TakeFormat::Show{QStringLiteral("pageClose")});
  }
  list.emplace_back(9.5, showOfMessage(QStringLiteral("chat"),
                                       sample(QStringLiteral("m"), Platform::youtube, kAuthorA,
                                              QStringLiteral("Bunu nasıl yaptın?"), ChatMessage::Message{})));
  list.emplace_back(12, TakeFormat::Show{QStringLiteral("chatOff")});
  list.emplace_back(13, showOfMessage(QStringLiteral("alert"), sample(QStringLiteral("a"), Platform::kick, kAuthorB,
                                                                      QString(), ChatMessage::Follow{})));
  QFile file(logPath);
  // Opened for reading and writing and moved to the end, so the take's own lines stay in place
  // before the new ones. If this fails nothing is added, and the checks for the layers fail later.
  if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size())) return;
  for (const auto& [offset, show] : list) {
    TakeFormat::Line line;
    line.k = QStringLiteral("show");
    line.t = clockStart + offset;
    line.show = show;
    const auto text = TakeFormat::encodeLine(line);
    // A show that cannot be encoded is left out without holding back the rest.
    if (!text) continue;
    file.write(*text + '\n');
  }
}

// Start and length of a layer on the timeline, in seconds.
struct Span {
  double start = 0, length = 0;
};

// Looks the title up by id among the timeline's rows, since the span is read from there and not
// from the title itself. A title that has no row gives a start of -1, which fails the time checks.
Span spanOf(const EditorDocument& doc, const EditorEdit::TitleItem* item) {
  if (!item) return {};
  for (const EditorAttached& row : doc.timeline().titleClips)
    if (row.item == item->id) return {row.start, row.end - row.start};
  return {-1, 0};
}

// Shrinks a frame to 160×90 RGBA, always 57600 bytes, so that two frames can be compared byte by
// byte. A missing picture or a failed scaling gives an empty array.
QByteArray thumbnail(const PixelBufferRef& picture, PictureScaler& scaler) {
  if (!picture) return {};
  PixelBufferRef small = PixelBuffer::make(160, 90, PixelFormat::bgra);
  if (!small || !scaler.scale(*picture, *small, PictureScaler::Fit::stretch)) return {};
  QByteArray rgba(160 * 90 * 4, Qt::Uninitialized);
  for (int y = 0; y < 90; ++y) {
    // Each row is fetched on its own because rows in the buffer may be padded, while the result is
    // packed tightly.
    const uint8_t* row = small->row(y);
    for (int x = 0; x < 160; ++x) {
      char* p = rgba.data() + (y * 160 + x) * 4;
      // The source is in BGRA order, so red sits in byte 2 and blue in byte 0; the two change
      // places here.
      p[0] = char(row[x * 4 + 2]);
      p[1] = char(row[x * 4 + 1]);
      p[2] = char(row[x * 4 + 0]);
      p[3] = char(row[x * 4 + 3]);
    }
  }
  return rgba;
}

void writePicture(const PixelBufferRef& picture, const QString& path) {
  if (!picture) return;
  // The QImage only borrows the buffer's memory, so the picture must outlive it. The format fits
  // 32-bit BGRA with premultiplied alpha on a little-endian machine; the conversion below makes a
  // copy of its own.
  const QImage image(picture->row(0), picture->width(), picture->height(), picture->bytesPerRow(0),
                     QImage::Format_ARGB32_Premultiplied);
  (void)image.convertToFormat(QImage::Format_RGBA8888).save(path, "png");
}

// The shows of the copy at `takePath` as editor layers; none when it does
// not open (the run then ends with 1), named by the user's own `given` path.
std::optional<int> editorStage(const QString& takePath, const QString& given, const QDir& out,
                               const std::optional<PageItem>& page, Checks& checks, const EditorLibraries& libraries) {
  const QDir take(takePath);
  // The edit that came along with the copy is dropped, so titles the user made earlier do not
  // count as layers in the first check.
  QFile::remove(take.filePath(QStringLiteral("edit.json")));
  std::unique_ptr<EditorDocument> d1 = EditorDocument::open(takePath, libraries);
  if (!d1) {
    print(QStringLiteral("kayıt açılamadı: ") + given);
    return 1;
  }
  // The baseline before any show is appended. It holds only for a take whose own log makes no
  // title layers, so the mode has to be given such a take.
  checks.countedCheck(d1->edit().titles.empty(),
                      QStringLiteral("gösterimsiz kayıtta katman yok (") + QString::number(d1->timeline().clips.size()) +
                          QStringLiteral(" klip, ") + QString::asprintf("%.1f", d1->duration()) + QStringLiteral(" sn)"));
  // The first document must finish saving before its edit.json is removed below; a save still
  // pending could put the file back. The document itself stays open, as its frames are needed for
  // the comparison.
  d1->flushSave();
  appendShows(take.filePath(QStringLiteral("log.jsonl")), d1->clockStart(), page);
  // The second document reads the edit from the recording again, not from the first one's save.
  QFile::remove(take.filePath(QStringLiteral("edit.json")));
  std::unique_ptr<EditorDocument> d2 = EditorDocument::open(takePath, libraries);
  if (!d2) {
    print(QStringLiteral("kayıt yeniden açılamadı"));
    return 1;
  }

  // These pointers reach into the second document's title list and hold only until that list
  // changes, so every check that uses them comes before the removal at the end.
  std::vector<const EditorEdit::TitleItem*> pages, cards;
  for (const EditorEdit::TitleItem& t : d2->edit().titles) {
    if (t.page) pages.push_back(&t);
    if (t.card) cards.push_back(&t);
  }
  const EditorEdit::TitleItem* chat = nullptr;
  const EditorEdit::TitleItem* alert = nullptr;
  for (const auto* c : cards) {
    if (!chat && c->card->kind == QStringLiteral("chat")) chat = c;
    // The alert was logged under the operation "alert", but its card carries the kind of the
    // message, here a follow.
    if (!alert && c->card->kind == QStringLiteral("follow")) alert = c;
  }
  if (page) {
    const EditorEdit::TitleItem* layer = pages.empty() ? nullptr : pages.front();
    const Span span = layer ? spanOf(*d2, layer) : Span{-1, -1};
    const bool oneAct = layer && layer->acts && layer->acts->size() == 1;
    const double actAt = layer && layer->acts && !layer->acts->empty() ? layer->acts->front().t : -1;
    // The page opens at 2 and closes at 8, and the layer is expected to run 0.7 seconds past the
    // closing, hence 6.7. Acts are timed from the start of the layer: logged at 4, the act sits at
    // 4 - 2 = 2.
    const bool holds = pages.size() == 1 && layer->page == page->id && near(span.start, 2) && near(span.length, 6.7) &&
                       oneAct && layer->acts->front().kind == QStringLiteral("subscribe") && near(actAt, 2);
    checks.countedCheck(holds, QStringLiteral("sayfa görünümü katman oldu (") + page->title +
                                   QString::asprintf("): %.2f. sn'de, %.2f sn; “abone ol” gösterimi başından %.2f sn sonra",
                                                     span.start, span.length, actAt));
  }
  const Span chatSpan = chat ? spanOf(*d2, chat) : Span{-1, -1};
  // From 9.5 to 12 are 2.5 seconds, and the card is expected to stay 0.28 longer, hence 2.78. The
  // count of two cards also catches a chatOff that wrongly became a layer.
  checks.countedCheck(cards.size() == 2 && chat && chat->card->author == kAuthorA &&
                          chat->card->text == QStringLiteral("Bunu nasıl yaptın?") && near(chatSpan.start, 9.5) &&
                          near(chatSpan.length, 2.78),
                      QString::asprintf("ekrana getirilen mesaj katman oldu: %.2f. sn'de, %.2f sn", chatSpan.start,
                                        chatSpan.length));
  const Span alertSpan = alert ? spanOf(*d2, alert) : Span{-1, -1};
  // No closing line was logged for the alert, so its length is checked against a range and not a
  // single value.
  checks.countedCheck(alert && alert->card->platform == QStringLiteral("kick") && alert->card->author == kAuthorB &&
                          near(alertSpan.start, 13) && alertSpan.length > 3 && alertSpan.length <= 5.81,
                      QString::asprintf("uyarı katman oldu: %.2f. sn'de, %.2f sn", alertSpan.start, alertSpan.length));

  // Both renderers draw the same recording, once without and once with the shows, so a difference
  // between their frames comes from the layers.
  EditorRenderer before(d1->reader(), d1->snapshot(), false);
  EditorRenderer after(d2->reader(), d2->snapshot(), false);
  PictureScaler scaler;
  std::vector<double> values;
  // The first time lies before any show; the others fall inside the page (2 to 8.7), the chat card
  // (9.5 to 12.28) and the alert (from 13, for more than 3 seconds). The checks below address the
  // results by this order.
  for (const auto& [time, name] : {std::pair{1.0, "once"}, {6.4, "sayfa"}, {11.0, "mesaj"}, {15.0, "uyari"}}) {
    const PixelBufferRef a = before.renderFrame(time, 1280, 720);
    const PixelBufferRef b = after.renderFrame(time, 1280, 720);
    writePicture(b, out.filePath(QStringLiteral("kayit-") + QString::fromLatin1(name) + QStringLiteral(".png")));
    values.push_back(ReplayLab::psnr(thumbnail(a, scaler), thumbnail(b, scaler)));
  }
  // A higher figure means more alike. The first frame must be nearly unchanged, and the page must
  // change the picture strongly. A card covers less of the frame, so a smaller drop is enough for
  // the two cards.
  checks.countedCheck(values[0] > 40 && (!page || values[1] < 30) && values[2] < 45 && values[3] < 45,
                      QString::asprintf("kayıt karelerinde çiziliyor: öncesi aynı (%.1f dB), sayfa %.1f dB, mesaj %.1f dB, "
                                        "uyarı %.1f dB",
                                        values[0], values[1], values[2], values[3]));

  if (chat) {
    const size_t withPages = pages.size();
    d2->operations().removeTitle(chat->id);
    // The titles should be the pages, the chat card and the alert. With one page that is three,
    // two after the removal and three again after the undo.
    checks.countedCheck(d2->edit().titles.size() == withPages + 1, QStringLiteral("kayıttan gelen kart silinebiliyor"));
    d2->history().undo();
    checks.countedCheck(d2->edit().titles.size() == withPages + 2, QStringLiteral("geri alınca yerine geliyor"));
  }
  d2->flushSave();
  return std::nullopt;
}

}  // namespace

std::optional<int> showLabFlags(const CommandLine& line, LiveOverlay& overlay, RecordCenter& records,
                                const PageLibrary& pages, PageScene& onAir, const EditorLibraries& libraries) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--showlab"));
  // Both TAKE and OUT have to follow the flag; otherwise nullopt lets the caller go on with other
  // modes.
  if (at < 0 || at + 2 >= args.size()) return std::nullopt;
  return showLab(args[at + 1], args[at + 2], overlay, records, pages, onAir, libraries);
}

int showLab(const QString& take, const QString& output, LiveOverlay& overlay, RecordCenter& records,
            const PageLibrary& pages, PageScene& onAir, const EditorLibraries& libraries) {
  prepareRun();
  Q_ASSERT(isMainThread());
  (void)QDir().mkpath(output);
  const QDir out(output);
  // Shows are appended to a log and edits saved: to a copy, never to the user's take.
  const QString copy = out.filePath(QStringLiteral("kayit-kopyasi"));
  (void)QDir(copy).removeRecursively();
  if (!QFileInfo(take).isDir()) {
    print(QStringLiteral("kayıt açılamadı: ") + take);
    return 1;
  }
  // A copy that fails ends the run before either stage, so no check works on half a take.
  if (!copyTree(take, copy)) {
    print(QStringLiteral("kayıt kopyalanamadı: ") + copy);
    return 1;
  }
  std::optional<PageItem> page;
  // The first page of the library is copied out and used by both stages. An empty library leaves
  // it unset, and the page checks are then skipped, not failed.
  if (const auto items = pages.items(); !items.empty()) page = *items.front();
  Checks checks;
  liveStage(overlay, records, onAir, out, page, checks);
  // A value comes back only when a document could not be opened; the run then ends without a
  // result line. Failed checks do not end it here, they are counted.
  if (const auto ended = editorStage(copy, take, out, page, checks, libraries)) return *ended;
  print(checks.failures == 0 ? QStringLiteral("SONUÇ: hepsi geçti") : QStringLiteral("SONUÇ: başarısız olan var"));
  return checks.failures == 0 ? 0 : 1;
}

}  // namespace pellavo::EditorLab
