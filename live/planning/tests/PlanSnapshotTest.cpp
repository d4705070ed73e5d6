// Pictures of the planning views in both appearances, for checking by eye:
// the strip with two and with all plans, the sheet new and editing, a
// reminder panel and the tag field with chips.

#include "live/planning/PlanPanel.h"
#include "live/planning/PlanSheet.h"
#include "live/planning/PlanStrip.h"
#include "live/planning/TagField.h"
#include "live/planning/tests/PlanTestSupport.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "platform/gfx/UiFont.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The folder can be chosen through the environment and otherwise lies under the temporary path. It
// is made on each call, so a test run by itself finds it as well.
QString snapshotDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath() + QStringLiteral("/snapshots");
  QDir().mkpath(dir);
  return dir;
}

// The window's own background behind a view, with a margin.
class Backdrop : public QWidget {
 public:
  // Placed by hand at the height the content asks for at that width, as the go-live window places its strips.
  Backdrop(QWidget* content, int width, int margin = 20) {
    // The backdrop becomes the parent and so deletes the content with itself; callers hand over a
    // bare pointer.
    content->setParent(this);
    const int inner = width - 2 * margin;
    // Wrapping content has to be asked for its height at the final width: with a width of 760 and
    // margins of 20 the content is laid out at 720 and the picture is 40 taller than it.
    const int h = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    content->setGeometry(margin, margin, inner, h);
    resize(width, h + 2 * margin);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::window.of(this));
  }
};

// Writes "<name>-koyu.png" and "<name>-acik.png" and returns both pictures.
std::vector<QImage> both(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
  // The studio's own style and font, as the application sets them.
  static const bool styled = [] {
    // Done once per process through the static above. QApplication takes ownership of the style,
    // so it is not deleted here.
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
    return true;
  }();
  (void)styled;
  std::vector<QImage> out;
  for (const auto& [appearance, tail] : {std::pair{Appearance::dark, QStringLiteral("koyu")},
                                         std::pair{Appearance::light, QStringLiteral("acik")}}) {
    // Set before make() runs, so the view is built as well as painted in this appearance. A fresh
    // view is made for each picture.
    StudioAppearance::shared().setAppearance(appearance);
    std::unique_ptr<QWidget> view = make();
    const auto written = gfx::writeWindowPng(view.get(), snapshotDir() + QLatin1Char('/') + name + QLatin1Char('-') +
                                                             tail + QStringLiteral(".png"));
    // A failed write becomes a null image, which the callers' isNull checks then report.
    out.push_back(written.ok() ? QImage(written.value()) : QImage());
  }
  // The appearance is shared by the whole process, so the tests that follow start from dark again.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  return out;
}

// Three plans that bring out different rows: one 20 minutes late and so overdue, one 25 minutes
// ahead with a failed YouTube attempt, and one two days away. Three is also the count from which
// the strip offers its toggle.
void samplePlans(test::PlanFixture& f) {
  f.add(QStringLiteral("Dünkü sohbetin devamı"), -20 * 60, {QStringLiteral("youtube"), QStringLiteral("twitch")});
  StreamPlan soon = f.add(QStringLiteral("Perşembe sohbeti"), 25 * 60,
                          {QStringLiteral("youtube"), QStringLiteral("twitch"), QStringLiteral("x")});
  soon.youtubeError = QStringLiteral("YouTube kotası doldu");
  // add() has already stored the plan without the error, so the changed copy is put again under
  // the same id.
  f.plans->put(soon);
  f.add(QStringLiteral("Yeni sezon açılışı: ilk bölüm"), 2 * 86400, {QStringLiteral("youtube"), QStringLiteral("kick")});
}

TEST(PlanSnapshots, StripWithTwoAndWithAllPlans) {
  // Keeps the fixtures alive past both(). Otherwise the last share would be the one held by
  // links.now, let go at the latest while the strip, which refers to the fixture's plans and
  // engine, is being torn down.
  std::vector<std::shared_ptr<test::PlanFixture>> kept;
  for (const bool all : {false, true}) {
    const auto images = both(all ? QStringLiteral("plan-strip-all") : QStringLiteral("plan-strip-two"), [all, &kept] {
      auto f = std::make_shared<test::PlanFixture>();
      samplePlans(*f);
      PlanStrip::Services links;
      links.now = [f] { return f->now(); };
      auto* strip = new PlanStrip(*f->plans, *f->lc, links);
      strip->setShowsAll(all);
      auto view = std::make_unique<Backdrop>(strip, 760);
      kept.push_back(f);
      return view;
    });
    for (const QImage& image : images) {
      ASSERT_FALSE(image.isNull());
      // Loose floors that catch a collapsed strip, with more asked for when the third row is
      // shown; the look itself is judged by eye.
      EXPECT_GT(image.height(), all ? 250 : 180);
    }
  }
}

TEST(PlanSnapshots, SheetNewAndEditing) {
  std::vector<std::shared_ptr<test::PlanFixture>> kept;
  for (const bool editing : {false, true}) {
    const auto images = both(editing ? QStringLiteral("plan-sheet-edit") : QStringLiteral("plan-sheet-new"), [editing, &kept] {
      auto f = std::make_shared<test::PlanFixture>();
      f->ready(Platform::youtube);
      f->ready(Platform::twitch);
      f->ready(Platform::kick, false);
      // A new sheet proposes the engine's current title, so this is what its title field shows.
      f->lc->setTitle(QStringLiteral("Cuma akşamı sohbeti"));
      std::optional<StreamPlan> plan;
      if (editing) {
        plan = f->add(QStringLiteral("Perşembe sohbeti"), 3 * 3600, {QStringLiteral("youtube"), QStringLiteral("twitch")},
                      {60, 10});
      }
      PlanSheet::Services links;
      links.now = [f] { return f->now(); };
      links.guests = true;
      auto* sheet = new PlanSheet(plan, *f->plans, *f->lc, [] {}, links);
      // Toggling flips whatever the sheet preselected, so it is left to the new sheet; the edited
      // one keeps the targets of its plan.
      if (!editing) {
        sheet->toggleTarget(Platform::youtube);
        sheet->toggleTarget(Platform::kick);
      }
      // No margin, so the sheet fills the picture at its own width.
      auto view = std::make_unique<Backdrop>(sheet, PlanSheet::kWidth, 0);
      kept.push_back(f);
      return view;
    });
    for (const QImage& image : images) ASSERT_FALSE(image.isNull());
  }
}

TEST(PlanSnapshots, ReminderPanel) {
  // The fixtures outlive the views made over them.
  std::vector<std::shared_ptr<test::PlanFixture>> kept;
  const auto images = both(QStringLiteral("plan-panel"), [&kept] {
    auto f = std::make_shared<test::PlanFixture>();
    // 582 seconds ahead lies within the last hour, so the panel counts down and reads 09:42. The
    // fake clock stands still, which gives both pictures the same text.
    const StreamPlan plan = f->add(QStringLiteral("Perşembe sohbeti: yeni sezon ve sorularınız"), 9 * 60 + 42,
                                   {QStringLiteral("youtube"), QStringLiteral("twitch"), QStringLiteral("kick")});
    PlanPanelView::Services links;
    links.now = [f] { return f->now(); };
    auto* panel = new PlanPanelView(plan.id, *f->plans, *f->lc, links);
    // The 40 are the backdrop's two margins of 20, which leaves the panel exactly kWidth.
    auto view = std::make_unique<Backdrop>(panel, PlanPanelView::kWidth + 40);
    kept.push_back(f);
    return view;
  });
  for (const QImage& image : images) ASSERT_FALSE(image.isNull());
}

TEST(PlanSnapshots, ReminderPanelWindow) {
  // The floating window itself, as the store opens it.
  for (const auto& [appearance, tail] : {std::pair{Appearance::dark, QStringLiteral("koyu")},
                                         std::pair{Appearance::light, QStringLiteral("acik")}}) {
    StudioAppearance::shared().setAppearance(appearance);
    test::PlanFixture f;
    const StreamPlan plan = f.add(QStringLiteral("Canlı soru-cevap"), 40 * 60, {QStringLiteral("youtube")});
    // The window belongs to `panels`, while both() takes ownership of the view it draws, so the
    // two appearances are gone through by hand here.
    PlanPanel panels(*f.plans, *f.lc);
    // A fixed area keeps the window's place independent of the screen the test runs on.
    panels.area = [] { return QRect(0, 0, 1440, 900); };
    panels.now = [&f] { return f.now(); };
    panels.show(plan.id);
    ASSERT_NE(panels.panel(plan.id), nullptr);
    const auto written = gfx::writeWindowPng(panels.panel(plan.id), snapshotDir() + QStringLiteral("/plan-panel-window-") +
                                                                        tail + QStringLiteral(".png"));
    EXPECT_TRUE(written.ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

TEST(PlanSnapshots, TagFieldWithChips) {
  const auto images = both(QStringLiteral("tag-field"), [] {
    auto* field = new TagField({QStringLiteral("sohbet"), QStringLiteral("canlı müzik"), QStringLiteral("soru cevap"),
                                QStringLiteral("türkçe"), QStringLiteral("yeni sezon")},
                               [](const QStringList&) {});
    // The field gets 320 - 40 = 280 and its flow 264. The fixed parts of five chips, 32 each, and
    // the 90 wide typing field already take 250, so with the tag texts the chips have to wrap.
    return std::make_unique<Backdrop>(field, 320);
  });
  for (const QImage& image : images) ASSERT_FALSE(image.isNull());
}

}  // namespace
}  // namespace pellavo
