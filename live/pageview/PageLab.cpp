/*
 * Draws a draft page kit around a still picture without the studio, and writes the frames,
 * close-ups and timings to a folder for inspection. The run uses made-up page data and chat, and a
 * timeline of its own that starts at 100, so frames are asked for at chosen moments rather than as
 * real time passes. The scene is taken through opening, chat, like, subscribe, comment and closing
 * in that order, each action starting from the times the scene reports for the one before. All
 * frames collect in one list, and each sheet is cut from it by its starting index. A last pass
 * measures the drawing cost with warm caches.
 */
#include "live/pageview/PageLab.h"

#include "kits/library/KitLibrary.h"
#include "kits/overlays/pagekit/PageKit.h"
#include "live/pageview/PageViewScene.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/ProcessSwitches.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QJsonDocument>
#include <QRawFont>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace pellavo {

namespace {

// The still program, the page frames and the measuring buffers all share this size, so nothing is
// rescaled between the steps.
constexpr int kLabWidth = 1920, kLabHeight = 1080;

// The text is turned into UTF-8 explicitly because the messages hold Turkish letters.
void labSay(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

QString rectText(const QRectF& r) {
  return QString::asprintf("(%.0f, %.0f, %.0f × %.0f)", r.x(), r.y(), r.width(), r.height());
}

// A message carries two times: time is a calendar date, while at lies on the scene's own timeline,
// the one the frames are drawn on. The index makes the id, so it must be unique within a sample.
PageMessage labMessage(int i, const QString& author, const QString& text, const QDateTime& time, double at) {
  PageMessage m;
  m.id = QStringLiteral("m%1").arg(i);
  m.author = author;
  m.text = text;
  m.time = time;
  m.at = at;
  return m;
}

}  // namespace

// The rich sample fills the page with long texts, large counts and nine messages. The other one
// has short texts, tiny counts and one or two messages, and leaves the details, comment and
// related videos as PageData::init made them. The look then adapts authors, handles, badges and
// counts to the platform.
PageSample pageLabSample(bool rich, PageLabLook look) {
  PageSample s;
  PageData& d = s.data;
  d = PageData::init();
  // Read once, so that the stream start and all message times keep exact distances from each
  // other.
  const QDateTime now = QDateTime::currentDateTime();
  if (rich) {
    d.title = QStringLiteral("Building a game engine from scratch, episode 12: shadows, fog and the first boss fight");
    d.details = QStringLiteral("Tonight we add shadow maps and fog to the engine.\nQuestions in the chat are welcome.\n"
                               "Source code link in the description after the stream.");
    d.channel = QStringLiteral("Pixel Forge");
    d.subscribers = 158400;
    d.viewers = 6372;
    d.likes = 9432;
    d.started = now.addSecs(-7500);
    d.comment = QStringLiteral("This looks great, well done 👏");
    // Views and age are given as finished texts, in the form compactCount and relativeAge produce.
    d.related = {{QStringLiteral("Episode 11: the physics step"), std::nullopt, QStringLiteral("12 B"),
                  QStringLiteral("3 gün önce")}};
    const QStringList texts{QStringLiteral("Hello from Izmir!"),
                            QStringLiteral("The fog looks amazing already"),
                            QStringLiteral("Which shadow technique is this, cascaded maps or something simpler?"),
                            QStringLiteral("first time here 👋"),
                            QStringLiteral("can you show the code again"),
                            QStringLiteral("Thanks for watching everyone"),
                            QStringLiteral("lol the boss"),
                            QStringLiteral("🔥🔥🔥"),
                            QStringLiteral("Will you upload the source?")};
    const QStringList handles{QStringLiteral("@ada_codes"),  QStringLiteral("@mertkaya"), QStringLiteral("@lina.dev"),
                              QStringLiteral("@kerem"),      QStringLiteral("@sofiareyes"), QStringLiteral("@pixelforge"),
                              QStringLiteral("@emre_k"),     QStringLiteral("@noor"),    QStringLiteral("@deniz")};
    const QStringList names{QStringLiteral("Ada"),   QStringLiteral("Mert Kaya"), QStringLiteral("Lina"),
                            QStringLiteral("Kerem"), QStringLiteral("Sofia Reyes"), QStringLiteral("Pixel Forge"),
                            QStringLiteral("Emre"),  QStringLiteral("Noor"),     QStringLiteral("Deniz")};
    for (int i = 0; i < 9; ++i) {
      // The page opens at 100, so messages at 50 are already old by then. The last three arrive
      // while it is shown, each 0.4 s before one of the chat frames: 101.5 before 101.9, 102.3
      // before 102.7 and 103.1 before 103.5.
      const double at = i == 6 ? 101.5 : i == 7 ? 102.3 : i == 8 ? 103.1 : 50;
      PageMessage m = labMessage(i, handles[i], texts[i], now.addSecs(-30 + i), at);
      // Message 5 is the one written under the channel's own handle.
      m.owner = i == 5;
      if (look == PageLabLook::x) {
        // On X the handle moves to its own field and the author becomes a display name. Messages 1
        // and 5 get the verified mark, and no message is marked as the owner's.
        m.handle = handles[i];
        m.author = names[i % 9];
        m.verified = i % 4 == 1;
        m.owner = false;
      } else if (look == PageLabLook::kick) {
        m.author.remove(QLatin1Char('@'));
      }
      s.messages.push_back(std::move(m));
    }
    if (look == PageLabLook::x) {
      d.handle = QStringLiteral("@pixelforge");
      d.verified = true;
    } else if (look == PageLabLook::kick) {
      d.category = QStringLiteral("Software & Game Development");
      d.subscribers = 1240;
      d.verified = true;
    }
  } else {
    d.title = QStringLiteral("Test stream");
    d.channel = QStringLiteral("Pixel Forge");
    d.subscribers = 48;
    d.viewers = 1;
    d.likes = 0;
    d.started = now.addSecs(-250);
    if (look == PageLabLook::youtube) {
      PageMessage a = labMessage(0, QStringLiteral("@ada_codes"), QStringLiteral("test"), now.addSecs(-120), 50);
      // Its time on the scene, 100.6, falls between the opening frames at 100.5 and 100.66, so a
      // message arrives while the page is still opening.
      PageMessage b = labMessage(1, QStringLiteral("@ada_codes"), QStringLiteral("test 2"), now.addSecs(60), 100.6);
      a.owner = b.owner = true;
      s.messages = {a, b};
    } else if (look == PageLabLook::x) {
      d.handle = QStringLiteral("@pixelforge");
      PageMessage a = labMessage(0, QStringLiteral("Ada"), QStringLiteral("test"), now.addSecs(-120), 50);
      a.handle = QStringLiteral("@ada_codes");
      s.messages = {a};
    } else {
      d.channel = QStringLiteral("pixelforge");
      d.subscribers = 0;
      PageMessage a = labMessage(0, QStringLiteral("pixelforge"), QStringLiteral("test"), now, 50);
      a.owner = true;
      s.messages = {a};
    }
  }
  return s;
}

// Gives no value when the run is not for the lab, 2 when the kit folder is not named or the page
// cannot be read, and 0 once everything has been drawn.
std::optional<int> pageLabFlags(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const auto at = args.indexOf(QStringLiteral("--pagelab"));
  // The switch needs an output folder and a picture path after it. With only one of them the
  // result is the same as with no switch at all.
  if (at < 0 || args.size() - at - 1 < 2) return std::nullopt;
  // Unbuffered output shows each line at once, even if the run later stops abruptly. It has to be
  // set before the first line is written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  setSuppressSaves();
  const QString folder = args[at + 1];
  const QString picturePath = args[at + 2];
  QDir().mkpath(folder);
  const QStringList options = args.mid(at + 3);
  QString draft;
  std::optional<QString> pageName;
  for (const QString& o : options) {
    // Both prefixes are six characters long, hence mid(6). The first paket= with a value wins,
    // whereas the first sayfa= wins even when its value is empty.
    if (o.startsWith(QLatin1String("paket=")) && draft.isEmpty()) draft = o.mid(6);
    if (o.startsWith(QLatin1String("sayfa=")) && !pageName) pageName = o.mid(6);
  }
  if (draft.isEmpty()) {
    labSay(QStringLiteral("paket=<taslak klasörü> gerekli (pages/ ve assets/ klasörleri olan bir taslak)"));
    return 2;
  }
  const bool rich = options.contains(QStringLiteral("zengin"));
  // The look picks the sample data and whether the like step runs; x wins if kick is given too.
  // The page file follows the look unless sayfa= names another, so a page can be tried with a
  // different platform's data.
  const PageLabLook look = options.contains(QStringLiteral("x"))      ? PageLabLook::x
                           : options.contains(QStringLiteral("kick")) ? PageLabLook::kick
                                                                      : PageLabLook::youtube;
  const QString name = pageName.value_or(look == PageLabLook::x      ? QStringLiteral("x")
                                         : look == PageLabLook::kick ? QStringLiteral("kick")
                                                                     : QStringLiteral("youtube"));

  // The page.
  KitReport report;
  // Stays empty if the file cannot be opened, is not valid JSON or is refused by the parser; all
  // three end in the same message below. Only the parser is handed the report.
  std::optional<PageItem> page;
  QFile file(QDir(draft).filePath(QStringLiteral("pages/") + name + QStringLiteral(".json")));
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError)
      page = PageItem::parse(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()),
                             QStringLiteral("kit:lab/") + name,
                             [draft](const QString& asset) { return KitLibrary::assetURL(draft, asset); }, report);
  }
  if (!page) {
    labSay(QStringLiteral("sayfa okunamadı: ") + name + QLatin1Char('\n') + report.summary());
    return 2;
  }

  // The program: the still picture on a one-layer scene, drawn once.
  StudioScene scene;
  // The picture becomes the one layer of a scene, covering the whole canvas. It is flattened into
  // a single image once, so the frame timings below do not include composing the program.
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("lab");
  scene.layers.push_back(Layer::make(QStringLiteral("kamera"), LayerKind::Image{picturePath}, NRect{0, 0, 1, 1}));
  scene.layers.back().fit = Layer::Fit::fit;
  SceneRenderer renderer(RendererServices::defaults());
  PictureRenderer context;
  const Picture program = Picture::fromImage(
      context.renderImage(renderer.render(scene, false, kLabWidth, kLabHeight, 0), RectF(0, 0, kLabWidth, kLabHeight)));

  // Has to come before the first frame: until the cursors are rendered, PageCursor::image returns
  // nothing for them.
  PageCursor::images();
  PageScene ps;
  const PageSample sample = pageLabSample(rich, look);
  {
    // The block ends the hold on the lock before the field and busy helpers below take it again.
    std::lock_guard guard(ps.lock);
    ps.synchronous = true;
    ps.data = sample.data;
    ps.feed = sample.messages;
  }
  const auto script = page->script();
  if (options.contains(QStringLiteral("yerlesim")) && script) {
    // 0.5625 is 1080 / 1920, the height of the program over its width. This option only prints the
    // layout; the drawing goes on afterwards.
    if (const auto l = script->layout(sample.data, 0.5625)) {
      // Takes the script's own canvas if there is one, else the subscribe area, else the union of
      // the button's two states. The last two grow by 12 on every side, so 100 × 36 becomes 124 ×
      // 60.
      const QRectF layer = l->subCanvas.value_or(
          l->subArea ? l->subArea->adjusted(-12, -12, 12, 12) : l->sub.united(l->subDone).adjusted(-12, -12, 12, 12));
      labSay(QStringLiteral("yerleşim: boyut ") + QString::asprintf("%.0f × %.0f", l->size.width(), l->size.height()) +
             QStringLiteral(" oynatıcı ") + rectText(l->player) + QStringLiteral(" r ") +
             QString::number(l->playerRadius) + QStringLiteral(" abone ") + rectText(l->sub) + QStringLiteral(" / ") +
             rectText(l->subDone) + QStringLiteral(" alan ") + (l->subArea ? rectText(*l->subArea) : QStringLiteral("yok")) +
             QStringLiteral(" katman ") + rectText(layer));
      labSay(QStringLiteral("  beğeni ") + rectText(l->like) + QLatin1Char(' ') + rectText(l->dislike) +
             QStringLiteral(" liste ") + rectText(l->list) + QStringLiteral(" üstten ") +
             (l->listTop ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" yazma ") +
             rectText(l->inputBar) + QStringLiteral(" kutu ") + rectText(l->pill) + QStringLiteral(" gönder ") +
             rectText(l->send) + QStringLiteral(" yakın ") + rectText(l->focusMeta) + QLatin1Char(' ') +
             rectText(l->focusChat));
    }
  }

  std::vector<QImage> frames;
  std::vector<double> timings;
  // A frame that yields no image is left out of both lists, which shifts the later positions in
  // its batch. The time includes reading the result back into an image.
  auto frame = [&](double t) {
    const double start = MediaClock::now();
    const QImage image = context.renderImage(ps.render(program, kLabWidth, kLabHeight, t), RectF(0, 0, kLabWidth, kLabHeight));
    if (image.isNull()) return;
    timings.push_back((MediaClock::now() - start) * 1000);
    frames.push_back(image);
  };
  // The position counts from the start of the batch. If frames were left out and it lies past the
  // end, no file is written.
  auto single = [&](size_t from, size_t position, const char* file) {
    if (from + position < frames.size())
      (void)frames[from + position].save(QDir(folder).filePath(QLatin1String(file)), "PNG");
  };
  // Only a start index is passed, so each sheet must be written right after its own batch, before
  // further frames join the list.
  auto sheet = [&](const char* sheetName, size_t from) { PageKit::writeSheet(QLatin1String(sheetName), int(from), frames, folder); };

  ps.present(*page, 100);
  size_t from = frames.size();
  for (double t : {100.0, 100.12, 100.24, 100.36, 100.5, 100.66, 100.8}) frame(t);
  sheet("1-acilis", from);
  // This frame belongs to no sheet: the first is already written and the next starts after it. It
  // is saved alone as the picture of the fully opened page.
  frame(101.2);
  if (!frames.empty()) (void)frames.back().save(QDir(folder).filePath(QStringLiteral("sayfa.png")), "PNG");
  from = frames.size();
  for (double t : {101.4, 101.9, 102.7, 103.5}) frame(t);
  sheet("1b-sohbet", from);
  // Reads one of the scene's action times under its lock. The fallback applies when the action
  // left no time, so the frames are still drawn, at a fixed place on the timeline.
  auto field = [&](std::optional<double> PageScene::*member, double fallback) {
    std::lock_guard guard(ps.lock);
    return (ps.*member).value_or(fallback);
  };
  auto busy = [&] {
    std::lock_guard guard(ps.lock);
    return ps.busyUntil;
  };
  if (look == PageLabLook::youtube) {
    // perform is given an earliest moment, and the scene then tells when the like really happens.
    // The frames are placed around that moment, from 0.9 s before to 1.6 s after, densest just
    // after it.
    ps.perform(PageSceneAction::like, 104);
    const double L = field(&PageScene::likeAt, 103);
    from = frames.size();
    for (double d : {-0.9, -0.3, -0.03, 0.05, 0.14, 0.24, 0.36, 0.55, 1.6}) frame(L + d);
    sheet("2-begen", from);
    // Position 5 is the frame 0.24 s after the like.
    single(from, 5, "begen-yakin.png");
  }
  // Starts when the like has finished, but not before 104, which matters for the looks that skip
  // the like. The chat frames end at 103.5, so time never runs backwards.
  ps.perform(PageSceneAction::subscribe, std::max(busy(), 104.0));
  const double S = field(&PageScene::subAt, 110);
  from = frames.size();
  for (double d : {-0.5, -0.03, 0.06, 0.16, 0.3, 0.5, 0.75, 1.0, 1.9}) frame(S + d);
  sheet("3-abone", from);
  single(from, 5, "abone-yakin.png");
  ps.perform(PageSceneAction::comment, busy());
  const double F = field(&PageScene::focusAt, 120), E = field(&PageScene::sendAt, 125);
  from = frames.size();
  // Four frames are tied to the sending, one lies 45 % of the way through the typing span, and the
  // rest frame its start and end. With the fallbacks 120 and 125 that middle frame is at 122.25.
  for (double t : {F - 0.6, F + 0.3, F + 0.45 * (E - F), E - 0.9, E - 0.05, E + 0.06, E + 0.12, E + 0.5, E + 1.5}) frame(t);
  sheet("4-yorum", from);
  // Position 3 is 0.9 s before sending, and position 7 below is 0.5 s after it.
  single(from, 3, "yorum-yakin.png");
  single(from, 7, "yorum-sonra.png");
  // Leaves 1.5 s after the last action before the page is drawn at rest.
  const double B = busy() + 1.5;
  // The closing sheet starts here, so it shows these three frames at rest and then the six of the
  // closing.
  from = frames.size();
  for (double t : {B + 0.2, B + 0.5, B + 1.2}) frame(t);
  if (!frames.empty()) (void)frames.back().save(QDir(folder).filePath(QStringLiteral("sayfa-son.png")), "PNG");
  ps.dismiss(B + 3);
  for (double t : {B + 3.1, B + 3.25, B + 3.4, B + 3.55, B + 3.69, B + 3.75}) frame(t);
  sheet("5-kapanis", from);

  // Trial frames with warm caches.
  ps.present(*page, 300);
  (void)ps.render(program, kLabWidth, kLabHeight, 300);
  // Sixty frames one sixtieth of a second apart, from 302 on, are drawn into the same buffer. The
  // first ten are not counted, so the average covers fifty. Without a pool or buffer nothing is
  // measured and the result is 0.
  double sum = 0;
  int measured = 0;
  if (auto pool = PixelBufferPool::create(kLabWidth, kLabHeight, PixelFormat::bgra)) {
    if (PixelBufferRef buffer = pool->make()) {
      for (int i = 0; i < 60; ++i) {
        const double start = MediaClock::now();
        context.render(ps.render(program, kLabWidth, kLabHeight, 302 + i / 60.0), *buffer);
        if (i >= 10) {
          sum += (MediaClock::now() - start) * 1000;
          ++measured;
        }
      }
    }
  }
  const double frameTime = measured ? sum / measured : 0;

  QStringList fonts;
  // Asks the raw font for the family actually used, so a fallback shows up under the weight that
  // caused it.
  for (auto [weight, italic] : {std::pair{400, false}, std::pair{500, false}, std::pair{600, false},
                                std::pair{700, false}, std::pair{400, true}})
    fonts << QRawFont::fromFont(PageKit::Style::font(weight, italic, false, false, std::nullopt, 14)).familyName() +
                 QStringLiteral(" ") + QString::number(weight) + (italic ? QStringLiteral(" italik") : QString());
  labSay(QStringLiteral("yazı tipleri: ") + fonts.join(QStringLiteral(" · ")));
  // Sorting in place loses the frame order, which nothing needs any more. With an even number of
  // frames the median is the upper of the middle two: of four, the third.
  std::sort(timings.begin(), timings.end());
  const double median = timings.empty() ? 0 : timings[timings.size() / 2];
  const double slowest = timings.empty() ? 0 : timings.back();
  labSay(QString::asprintf("yazı tipi: %s · kare (sayfa açık, önbellekli): %.2f ms · deneme kareleri ortanca %.1f ms, en "
                           "yavaş %.1f ms",
                           (robotoAvailable() ? QStringLiteral("Roboto") : QStringLiteral("Helvetica Neue (Roboto yok)"))
                               .toUtf8()
                               .constData(),
                           frameTime, median, slowest));
  if (script) {
    // The script's last error is read under the script's own lock and cleared once printed. It
    // does not change the result, which stays 0.
    std::lock_guard guard(script->lock);
    if (auto error = script->lastError) {
      labSay(QStringLiteral("BETİK HATASI: ") + *error);
      script->lastError.reset();
    }
  }
  labSay(QStringLiteral("yazıldı: ") + folder);
  return 0;
}

}  // namespace pellavo
