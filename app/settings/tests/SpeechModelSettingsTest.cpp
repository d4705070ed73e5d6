// The speech model's settings card over a manager with a scripted engine:
// what it shows in each state, what its switch and buttons do, and pictures
// of the states.

#include "app/settings/SpeechModelSettings.h"

#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "speech/whisper/WhisperModel.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

class CardEngine final : public WhisperEngine {
 public:
  // Set by a test before the model is asked to prepare anything.
  bool isAvailable = true;
  // Guards the list below, which a download fills while the test's own thread reads it.
  std::mutex lock;
  QStringList fetched;  // the variants asked for, in order
  bool available() const override { return isAvailable; }
  Result<QString> download(const QString& variant, const QString&, const std::function<void(int64_t, int64_t)>&,
                           const CancelFlag& cancel) override {
    {
      std::lock_guard guard(lock);
      // Noted before the wait, so a test can see which variant was asked for while the download is
      // still under way.
      fetched << variant;
    }
    while (!cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached once cancelled, so no download here ever succeeds. A ready model comes from a marker
    // file instead.
    Failure f;
    f.message = QStringLiteral("stopped");
    return f;
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString&, const WhisperLoadConfig&) override {
    return std::make_shared<WhisperLoaded>();
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>&, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)>) override {}
};

// The member order matters: the model is declared last and so destroyed first, while the settings
// it points to, its engine and its folder still exist.
struct CardFixture {
  QTemporaryDir dir;
  FakeMediaClock clock{5000};
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  std::shared_ptr<CardEngine> engine = std::make_shared<CardEngine>();
  std::unique_ptr<WhisperModel> model;

  // The path alone; the folder is missing until a test creates it, which is the "not downloaded"
  // state.
  QString support() const { return dir.filePath(QStringLiteral("Whisper")); }
  // Builds the model on the fixture's parts. A second call would destroy the first model, along
  // with any reference a card holds to it, so each fixture calls it once.
  WhisperModel& make() {
    WhisperModel::Options o;
    o.engine = engine;
    o.supportFolder = support();
    o.defaults = &defaults;
    // Five milliseconds, so that whatever the model watches for is noticed quickly in a test.
    o.watchInterval = 0.005;
    // Pauses end at once, so no test sits through the model's real waiting times.
    o.pause = [](double) -> QCoro::Task<> { co_return; };
    model = std::make_unique<WhisperModel>(std::move(o));
    return *model;
  }
};

TEST(SpeechModelCard, SwitchingOnWithoutAModelPreparesItAndShowsWhyItCannot) {
  CardFixture f;
  f.engine->isAvailable = false;
  // Declared after the fixture, so the card goes before the model it shows.
  SpeechModelCard card(f.make());
  EXPECT_EQ(card.stateRow()->noteText(), localized("İndirilmedi"));
  EXPECT_FALSE(card.getButton()->isHidden());
  EXPECT_TRUE(card.cancelButton()->isHidden());
  // On by default: the studio uses a model as soon as one is ready. Turned
  // off, then on again, it fetches the model.
  EXPECT_TRUE(f.model->enabled());
  // The first toggle() gives the row and the second its switch. Two clicks are needed because the
  // setting starts on, and preparing is tied to switching on.
  card.toggle()->toggle()->click();
  EXPECT_FALSE(f.model->enabled());
  EXPECT_EQ(f.defaults.boolean(QStringLiteral("transcribe.whisper")), false);
  card.toggle()->toggle()->click();
  EXPECT_TRUE(f.model->enabled());
  EXPECT_EQ(f.defaults.boolean(QStringLiteral("transcribe.whisper")), true);
  // Read straight after the click: an unavailable engine is reported at once, with no download to
  // wait for.
  EXPECT_EQ(card.stateRow()->noteText(), whisperUnavailableText());
  EXPECT_EQ(card.getButton()->text(), localized("Yeniden Dene"));
  EXPECT_TRUE(card.progressRow()->isHidden());
  // Switched on is not the same as usable, for there is still no model in the folder.
  EXPECT_FALSE(WhisperModel::usable(f.defaults, f.support()));
}

// Each use's model with its reason, and the larger model offered for
// recordings once a smaller one is ready: fetched only when asked.
TEST(SpeechModelCard, ShowsEachUsesModelAndOffersTheLargerOne) {
  CardFixture f;
  QDir().mkpath(f.support());
  // The marker stands for a downloaded model. It is written and closed before the card is built,
  // so the card shows the model as ready from the start.
  QFile marker(WhisperModel::markerURL(f.support(), QStringLiteral("openai/whisper-base")));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(R"({"folder":"/m","gpu":false})");
  marker.close();
  SpeechModelCard card(f.make());
  EXPECT_EQ(card.liveRow()->noteText(), localized("%@ · henüz ölçülmedi", "whisper-base"));
  EXPECT_EQ(card.fileRow()->noteText(), localized("%@ · hazır olanların en iyisi", "whisper-base"));
  ASSERT_FALSE(card.largerButton()->isHidden());
  EXPECT_EQ(card.largerButton()->text(), localized("%@ indir (%@)", "whisper-small", "971 MB"));
  {
    // The engine's list is read under its lock each time, as a download may be adding to it.
    std::lock_guard guard(f.engine->lock);
    EXPECT_TRUE(f.engine->fetched.isEmpty()) << "a larger model was fetched unasked";
  }
  card.largerButton()->click();
  // The click only starts the download, so the engine's call has to be waited for.
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard guard(f.engine->lock);
    return !f.engine->fetched.isEmpty();
  }));
  {
    std::lock_guard guard(f.engine->lock);
    EXPECT_EQ(f.engine->fetched, QStringList{QStringLiteral("openai/whisper-small")});
  }
  EXPECT_EQ(f.model->runVariant(), QStringLiteral("openai/whisper-small"));
  // Ends the engine's wait, which would otherwise go on for as long as nobody cancels.
  f.model->cancel();
  // The pickers: "Automatic", the one ready model and, for recordings, its 8-bit form.
  ASSERT_EQ(card.filePicker()->count(), 3);
  EXPECT_EQ(card.filePicker()->currentIndex(), 0);
  EXPECT_EQ(card.filePicker()->itemData(1).toString(), QStringLiteral("openai/whisper-base"));
  EXPECT_EQ(card.filePicker()->itemData(2).toString(), QStringLiteral("openai/whisper-base+8bit"));
  // This emits the signal a user's choice would send and does not itself change the current index.
  // That the index is 2 further down is therefore the card's own doing, after it stored the
  // choice.
  card.filePicker()->activated(2);
  EXPECT_EQ(f.defaults.string(QStringLiteral("transcribe.whisper.fileModel")), QStringLiteral("openai/whisper-base+8bit"));
  EXPECT_EQ(card.fileRow()->noteText(), localized("%@ · senin seçimin", localized("%@ · 8-bit", "whisper-base")));
  EXPECT_EQ(card.filePicker()->currentIndex(), 2);
  // A model the user chose for recordings is theirs: it stays, and nothing larger is pressed on them.
  card.filePicker()->activated(1);
  EXPECT_EQ(f.defaults.string(QStringLiteral("transcribe.whisper.fileModel")), QStringLiteral("openai/whisper-base"));
  EXPECT_EQ(card.fileRow()->noteText(), localized("%@ · senin seçimin", "whisper-base"));
  EXPECT_TRUE(card.largerButton()->isHidden());
  EXPECT_FALSE(SpeechModelCard::largerOffer(*f.model));
  // Back to the studio's choice.
  card.filePicker()->activated(0);
  // Choosing "Automatic" drops the stored choice and the reason line returns to the best ready
  // model.
  EXPECT_EQ(card.fileRow()->noteText(), localized("%@ · hazır olanların en iyisi", "whisper-base"));
  // The choices for recordings have left the live captions' picker alone.
  EXPECT_EQ(card.livePicker()->currentIndex(), 0);
}

// The offer climbs in steps from what is ready: small, then the best model.
TEST(SpeechModelCard, OffersTheNextStepAboveWhatIsReady) {
  // From tiny the offer goes straight to small, passing over base. With base and small ready it is
  // the large turbo model, and once that is there nothing is left to offer.
  const struct {
    std::vector<const char*> ready;
    const char* offered;  // none: no offer
    const char* size;
  } cases[] = {
      {{"openai/whisper-tiny"}, "openai/whisper-small", "971 MB"},
      {{"openai/whisper-base", "openai/whisper-small"}, "openai/whisper-large-v3-turbo", "1622 MB"},
      {{"openai/whisper-small", "openai/whisper-large-v3-turbo"}, nullptr, ""},
  };
  for (const auto& c : cases) {
    CardFixture f;
    QDir().mkpath(f.support());
    // Each marker file is closed as its round ends, so all of them are on disk before the model
    // and the card are made.
    for (const char* name : c.ready) {
      QFile marker(WhisperModel::markerURL(f.support(), QString::fromLatin1(name)));
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
      marker.write(R"({"folder":"/m","gpu":false})");
    }
    SpeechModelCard card(f.make());
    const std::optional<QString> offer = SpeechModelCard::largerOffer(*f.model);
    // Comparing presence first makes the dereference below valid, and it stops the test if an
    // offer appears where none is due.
    ASSERT_EQ(offer.has_value(), c.offered != nullptr) << c.ready.back();
    EXPECT_EQ(card.largerButton()->isHidden(), !c.offered) << c.ready.back();
    if (!c.offered) continue;
    EXPECT_EQ(*offer, QString::fromLatin1(c.offered));
    EXPECT_EQ(card.largerButton()->text(),
              localized("%@ indir (%@)", WhisperModel::shortName(*offer), QString::fromLatin1(c.size)));
    // Every ready model and its 8-bit form can be chosen for recordings, beside "Automatic".
    EXPECT_EQ(card.filePicker()->count(), 2 * int(c.ready.size()) + 1) << c.ready.back();
    const QString eightBit = WhisperModel::eightBitForm(QString::fromLatin1(c.ready.back()));
    // findData() gives -1 when the entry is absent, which the live picker is expected to do for
    // the 8-bit form.
    const int at = card.filePicker()->findData(eightBit);
    ASSERT_GE(at, 0) << c.ready.back();
    EXPECT_EQ(card.filePicker()->itemText(at), WhisperModel::shortName(eightBit));
    EXPECT_EQ(card.livePicker()->findData(eightBit), -1) << "the live captions run on float weights";
  }
}

TEST(SpeechModelCard, ShowsTheDownloadAndItsCancel) {
  CardFixture f;
  SpeechModelCard card(f.make());
  card.getButton()->click();
  // The download starts some time after the click, and progress is fed in once the model has
  // reached that phase.
  ASSERT_TRUE(test::waitUntil([&] { return f.model->state().phase == WhisperModel::Phase::downloading; }));
  f.model->downloadProgress(0.1, 626);
  f.clock.advance(2);
  // The total is left out and stays at 626 MB. From 0.1 to 0.3 in 2 seconds is 125.2 MB, or 62.6
  // MB a second; 0.3 of the total is 187.8, shown as 188, and the remaining 438.2 MB take 7
  // seconds.
  f.model->downloadProgress(0.3);
  EXPECT_EQ(card.stateRow()->noteText(), localized("İndiriliyor: %%%lld", 30));
  EXPECT_EQ(card.progressRow()->noteText(),
            localized("%lld / %lld MB · indirme denemesi %lld/3", 188, 626, 1) + localized(" · %@ MB/sn", QStringLiteral("62.6")) +
                localized(" · %lld sn kaldı", 7));
  EXPECT_FALSE(card.cancelButton()->isHidden());
  EXPECT_TRUE(card.getButton()->isHidden());
  card.cancelButton()->click();
  // The model is back to missing as soon as the button is pressed, without waiting for the engine
  // to return.
  EXPECT_EQ(f.model->state().phase, WhisperModel::Phase::missing);
  EXPECT_TRUE(card.cancelButton()->isHidden());
}

TEST(SpeechModelCard, ReadyOffersRemoval) {
  CardFixture f;
  QDir().mkpath(f.support());
  // This form finds the variant from the settings instead of being given a name.
  QFile marker(WhisperModel::markerURL(f.defaults, f.support()));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(R"({"folder":"/m","gpu":false})");
  marker.close();
  (void)f.defaults.set(QStringLiteral("transcribe.whisper"), true);
  SpeechModelCard card(f.make());
  EXPECT_EQ(card.stateRow()->noteText(), localized("Hazır"));
  EXPECT_TRUE(card.toggle()->isOn());
  EXPECT_TRUE(card.getButton()->isHidden());
  // Removing deletes the whole support folder and also turns the setting off, so the card does not
  // go on asking for a model the user has just thrown away.
  card.removeButton()->click();
  EXPECT_FALSE(QFile::exists(f.support()));
  EXPECT_FALSE(card.toggle()->isOn());
  EXPECT_EQ(card.stateRow()->noteText(), localized("İndirilmedi"));
}

TEST(SpeechModelCard, Pictures) {
  // Run alone, the pictures come in the language asked for.
  if (const QString language = qEnvironmentVariable("PELLAVO_SNAPSHOT_LANGUAGE"); !language.isEmpty())
    forTesting::setRunningLanguage(language);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  // The switch's knob stands where it ends, not somewhere on its way there.
  StudioMotion::setInstant(true);
  const QString out = QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(out);
  // A picture's name and two hooks: beforeTheCard runs when the model exists but the card does
  // not, for what the card should find at its start; prepare runs on the visible card.
  struct Shot {
    const char* name;
    std::function<void(CardFixture&)> prepare;
    std::function<void(CardFixture&)> beforeTheCard = [](CardFixture&) {};
  };
  const std::vector<Shot> shots = {
      {"speech-model-missing", [](CardFixture&) {}},
      {"speech-model-unavailable",
       [](CardFixture& f) {
         f.engine->isAvailable = false;
         // Switched on explicitly, then prepared against an engine that is not available, which
         // leaves the reason on the card.
         f.model->setEnabled(true);
         f.model->prepare();
       }},
      {"speech-model-downloading",
       [](CardFixture& f) {
         f.model->prepare();
         ASSERT_TRUE(test::waitUntil([&] { return f.model->state().phase == WhisperModel::Phase::downloading; }));
         // From 0.2 to 0.45 of 626 MB in 3 seconds is 156.5 MB, so the card has a speed of about
         // 52.2 MB a second to show.
         f.model->downloadProgress(0.2, 626);
         f.clock.advance(3);
         f.model->downloadProgress(0.45);
       }},
      // The longest offer's text beside the recordings' picker.
      {"speech-model-larger-offer", [](CardFixture&) {},
       [](CardFixture& f) {
         QDir().mkpath(f.support());
         QFile marker(WhisperModel::markerURL(f.support(), QStringLiteral("openai/whisper-small")));
         ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
         marker.write(R"({"folder":"/m","gpu":false})");
       }},
      // The user's live model measured here, too slow: the reason line says so beside the choice.
      {"speech-model-live-measured", [](CardFixture&) {},
       [](CardFixture& f) {
         // Both models are made ready, so the user's choice below is one of several.
         for (const char* name : {"openai/whisper-base", "openai/whisper-small"}) {
           QDir().mkpath(f.support());
           QFile marker(WhisperModel::markerURL(f.support(), QString::fromLatin1(name)));
           ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
           marker.write(R"({"folder":"/m","gpu":false})");
         }
         // The choice and the measurement name the same variant, so the reason line speaks about
         // the model that was picked. Both go into the settings before the card reads them.
         WhisperModel::choose(f.defaults, WhisperUse::live, QStringLiteral("openai/whisper-small"));
         WhisperModel::storeLiveMeasure(f.defaults, {{{QStringLiteral("openai/whisper-small"), 1.35, 1.2}}});
       }},
  };
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    for (const Shot& shot : shots) {
      // A new fixture for each picture, so markers, choices and downloads do not leak into the
      // next. The page is declared later and is destroyed first, taking the card with it while the
      // model still exists.
      CardFixture f;
      f.make();
      shot.beforeTheCard(f);
      StudioAppearance::shared().setAppearance(a);
      QWidget page;
      page.setPalette(qtPalette(a));
      page.setAutoFillBackground(true);
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(24, 24, 24, 24);
      auto* card = new SpeechModelCard(*f.model, &page);
      column->addWidget(card);
      // Takes up the spare height, so the card keeps its natural size at the top of the page.
      column->addStretch();
      page.resize(640, 320);
      page.show();
      shot.prepare(f);
      const QString name = QString::fromLatin1(shot.name) + (a == Appearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
      const auto written = gfx::writeWindowPng(&page, out + QLatin1Char('/') + name + QStringLiteral(".png"));
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      // Ends the download that one of the shots leaves running, before its fixture is destroyed.
      f.model->cancel();
    }
  }
  // Motion and appearance are shared by the whole process, so later tests get them back as they
  // were expected to be.
  StudioMotion::setInstant(false);
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace
}  // namespace pellavo
