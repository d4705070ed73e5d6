#include "platforms/account/tests/AccountFixture.h"
#include "platforms/account/views/AccountButton.h"
#include "platforms/account/views/AccountGateView.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/widgets/TextRoll.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVariantAnimation>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Stands in for the updater's button: a fixed face that comes and goes
// through its appearance, as the real one does.
class ComingButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double appearance READ appearance NOTIFY appearanceChanged)
 public:
  // The width of 90 is what the room measurements below count with: 90 and a gap of 8 make 98.
  explicit ComingButton(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(90, 28); }
  double appearance() const { return appearance_; }
  void setAppearance(double a) {
    // Stored before the signal goes out, so a listener that reads appearance() gets the new value.
    appearance_ = a;
    emit appearanceChanged();
  }
  QSize sizeHint() const override { return {90, 28}; }

 signals:
  void appearanceChanged();

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::yellow);
  }

 private:
  double appearance_ = 1;
};

class AccountViewsTest : public AccountFixture {
 protected:
  // Language, motion and style belong to the whole process. The language is saved before it is
  // replaced, and TearDownTestSuite() puts it back and releases the motion clock; the style and
  // the font stay.
  static void SetUpTestSuite() {
    language() = runningLanguage();
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    StudioMotion::setInstant(true);
    // A fixed time makes a looping mark draw the same frame in each run.
    StudioMotion::setFrozenClock(1000.0);
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
  }
  // Holds the saved language between set-up and tear-down, which are static and have no test
  // object to keep it in.
  static QString& language() {
    static QString saved;
    return saved;
  }
  static void TearDownTestSuite() {
    forTesting::setRunningLanguage(language());
    StudioMotion::setFrozenClock(std::nullopt);
    StudioMotion::setInstant(false);
  }
  QString snapshotDir() const {
    // The variable names the folder to write to; without it the pictures go below the working
    // directory. mkpath() also succeeds when the folder is already there.
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath() + QStringLiteral("/snapshots");
    QDir().mkpath(dir);
    return dir;
  }
  // Puts the centre in the named gate state through a snapshot option, with no check-in and no
  // stored login.
  std::unique_ptr<AccountCenter> forced(const QString& state) {
    AccountSettings s = settings();
    s.snapshotOptions.insert(QStringLiteral("gatestate"), state);
    return make(s);
  }
};

}  // namespace

// Each gate screen in both appearances of the application (the screen itself
// is always dark), probed so that a screen that lost its background fails here.
TEST_F(AccountViewsTest, GateScreensSnapshots) {
  struct Case {
    const char* state;
    const char* title;
  };
  const QList<Case> cases = {{"suspended", "Hesabın askıya alındı"},   {"deleted", "Bu hesap artık yok"},
                             {"unreachable", "Sunucuya ulaşılamıyor"}, {"update", "Pellavo'nun yeni sürümü gerekli"},
                             {"waiting", "Tarayıcında devam et"},       {"welcome", "Pellavo'ya hoş geldin"}};
  for (Appearance appearance : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(appearance);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.state);
      auto center = forced(QString::fromLatin1(c.state));
      if (QLatin1String(c.state) == QLatin1String("welcome"))
        center->handleAuthURL(QUrl(QStringLiteral("pellavo://auth?request=x&code=y")));  // shows the problem line
      // Built after the centre has its state, so the texts are right from the start and need no
      // wait.
      AccountGateView view(*center, false);
      view.resize(900, 640);
      EXPECT_TRUE(view.texts().contains(QString::fromUtf8(c.title))) << view.texts().join(" | ").toStdString();
      const QString name = QStringLiteral("gate-%1-%2.png")
                               .arg(QLatin1String(c.state), appearance == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      const auto written = gfx::writeWindowPng(&view, snapshotDir() + QLatin1Char('/') + name);
      ASSERT_TRUE(written.ok());
      const QImage image(written.value());
      // The alpha bits are set on both sides, so only the colours are compared. The point (4, 4)
      // lies in the corner, clear of the content, and shows the bare background.
      EXPECT_EQ(image.pixel(4, 4) | 0xFF000000, Palette::gate().rgb() | 0xFF000000);
    }
  }
  // The appearance is shared by the process, so later tests get the dark one back.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

TEST_F(AccountViewsTest, GateScreensFollowTheAccount) {
  auto center = forced(QStringLiteral("unreachable"));
  AccountGateView view(*center, true);
  // The forced state brings its own countdown of 12 seconds, so no failing check-in is needed.
  EXPECT_TRUE(view.texts().contains(QStringLiteral("12 sn sonra yeniden denenecek")));
  EXPECT_EQ(view.mark()->mode(), MarkLoop::Mode::searching);

  auto signedOut = make();
  AccountGateView welcome(*signedOut, false);
  EXPECT_TRUE(welcome.texts().contains(QStringLiteral("Giriş Yap")));
  signedOut->startSignIn(false);
  // This text stands as soon as the sign-in starts. The next screen needs the service's answer,
  // hence the wait.
  EXPECT_TRUE(welcome.texts().contains(QStringLiteral("Bağlanılıyor")));
  EXPECT_EQ(welcome.mark()->mode(), MarkLoop::Mode::writing);
  ASSERT_TRUE(waitUntil([&] { return welcome.texts().contains(QStringLiteral("Tarayıcında devam et")); }));
  signedOut->cancelSignIn();
  EXPECT_EQ(welcome.mark()->mode(), MarkLoop::Mode::still);

  // The countdown of a failing check-in rolls down in place.
  service.setHello({{503, ""}});
  for (int i = 0; i < 4; ++i) service.queueRelease({404, ""});
  AccountSettings looping = settings();
  // Here the centre checks in by itself, and a failure starts the countdown that the view shows.
  looping.background = true;
  looping.base = QUrl(QStringLiteral("http://127.0.0.1:1"));  // nothing listens: offline
  keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));  // a login without a user record
  // A token without a readable user counts as signed out, so being offline leads to the
  // unreachable screen and not to the studio.
  auto failing = make(looping);
  AccountGateView counting(*failing, false);
  ASSERT_TRUE(waitUntil([&] { return failing->retryIn() == 5; }));
  const auto* line = counting.findChild<QLabel*>(QStringLiteral("countdown"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), QStringLiteral("5 sn sonra yeniden denenecek"));
  // The one-second step has to be scheduled before the clock moves, or advance() would have
  // nothing to fire.
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 1.0; }));
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return failing->retryIn() == 4; }));
  // The same label object is still there, so a tick changes its text and does not rebuild the
  // screen.
  EXPECT_EQ(counting.findChild<QLabel*>(QStringLiteral("countdown")), line);
  EXPECT_EQ(line->text(), QStringLiteral("4 sn sonra yeniden denenecek"));
  failing.reset();

  // A button whose click replaces the screen it sits on.
  auto suspended = forced(QStringLiteral("suspended"));
  AccountGateView screen(*suspended, false);
  screen.show();
  QAbstractButton* out = nullptr;
  for (auto* b : screen.findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("Çıkış Yap")) out = b;
  ASSERT_TRUE(out);
  // The click signs out and replaces the screen while the button is still handling it, so that has
  // to work from inside the button's own signal. The pointer is not to be used after this.
  out->click();
  EXPECT_EQ(suspended->gate(), AccountGate(gate::SignIn{}));
  EXPECT_TRUE(screen.texts().contains(QStringLiteral("Pellavo'ya hoş geldin")));
  EXPECT_FALSE(screen.texts().contains(QStringLiteral("Hesabın askıya alındı")));
}

TEST_F(AccountViewsTest, TheGateWaitsThenRisesIntoPlaceAndSettlesAsItStandsWithoutMotion) {
  // Has to come before the view is made and shown, or the entrance would be over at once.
  StudioMotion::setInstant(false);
  // Runs on each way out, including a skip and a failed ASSERT, so the next test finds motions
  // instant again.
  struct Restore {
    ~Restore() { StudioMotion::setInstant(true); }
  } restore;
  // setInstant(false) only takes back the suite's own wish; the desktop's setting can still keep
  // motions instant, and then there is nothing to step through.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  auto center = make();
  AccountGateView gate(*center, false);
  gate.resize(900, 640);
  EXPECT_DOUBLE_EQ(gate.entrance(), 0) << "hidden until first shown";
  gate.show();
  QApplication::processEvents();
  // Found by its object name, and only once the view has been shown.
  auto* entrance = gate.findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_entrance"));
  ASSERT_TRUE(entrance);
  // The effect is taken off when the entrance ends, so having none means fully opaque.
  const auto opacity = [&] {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(gate.content()->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
  };
  // Measures the final position on a second view of the same size that is shown with motions
  // instant. The switch goes back to false before the stepping starts.
  const int rest = [&] {
    StudioMotion::setInstant(true);
    AccountGateView still(*center, false);
    still.resize(900, 640);
    still.show();
    QApplication::processEvents();
    const int y = still.content()->y();
    StudioMotion::setInstant(false);
    return y;
  }();
  // The whole entrance takes 550 + 700 = 1250 ms. At 540 ms it is still waiting, with the content
  // invisible and 8 pixels low; at 1250 ms it stands in place.
  struct Moment {
    int ms;
    double opacity;
    int below;  // how far under its place the content stands
  };
  // Nothing moves for the first 0.55 s; then it eases out over 0.7 s.
  for (const Moment& m : {Moment{0, 0, 8}, Moment{540, 0, 8}, Moment{1250, 1, 0}}) {
    entrance->setCurrentTime(m.ms);
    // The offset reaches the content through the layout, which would otherwise catch up only in
    // the event loop, and y() would still give the old place.
    gate.layout()->activate();
    EXPECT_NEAR(opacity(), m.opacity, 1e-9) << m.ms;
    EXPECT_EQ(gate.content()->y() - rest, m.below) << m.ms;
  }
  // Both effects are gone at the end: a widget with one is drawn through an extra picture at each
  // repaint.
  EXPECT_EQ(gate.content()->graphicsEffect(), nullptr);
  EXPECT_EQ(gate.footer()->graphicsEffect(), nullptr);
}

TEST_F(AccountViewsTest, GateButtonsEaseTheirHoverInAndOut) {
  StudioMotion::setInstant(false);
  struct Restore {
    ~Restore() { StudioMotion::setInstant(true); }
  } restore;
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  for (bool prominent : {true, false}) {
    QWidget host;
    host.resize(240, 60);
    auto* button = new GateButton(QStringLiteral("Giriş Yap"), prominent, false, &host);
    button->setGeometry(10, 10, 200, 36);
    host.show();
    const QImage rest = button->grab().toImage();
    QEnterEvent enter(QPointF(20, 18), QPointF(20, 18), button->mapToGlobal(QPointF(20, 18)));
    // The event is sent straight to the button, so the place of the real pointer does not matter.
    QApplication::sendEvent(button, &enter);
    // The hover begins at 0 and is carried to 1 by a motion; a jump would already read 1 here.
    EXPECT_DOUBLE_EQ(button->hoverAmount(), 0) << prominent;
    EXPECT_GE(pellavo::test::settleMotions(button), 1) << prominent;
    EXPECT_DOUBLE_EQ(button->hoverAmount(), 1) << prominent;
    EXPECT_NE(button->grab().toImage(), rest) << prominent;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_GE(pellavo::test::settleMotions(button), 1) << prominent;
    // Compared as pixels, so the way out has to undo the whole hover and leave no trace of it.
    EXPECT_EQ(button->grab().toImage(), rest) << prominent;
  }
}

TEST(AccountGateTexts, SuspensionMessageAndMarkFrames) {
  EXPECT_EQ(AccountGateView::suspendedMessage({}),
            QStringLiteral("Hesabın Pellavo kurallarına aykırı bir durum nedeniyle askıya alındı."));
  const QString withDate =
      AccountGateView::suspendedMessage({QStringLiteral("Şikâyet"), QDateTime(QDate(2026, 5, 4), QTime(10, 30), Qt::UTC)});
  // A message given by the service comes first and the end of the suspension follows as its own
  // sentence. Without either, the general text above stands alone.
  EXPECT_TRUE(withDate.startsWith(QStringLiteral("Şikâyet Askı "))) << withDate.toStdString();
  EXPECT_TRUE(withDate.endsWith(QStringLiteral(" tarihinde kalkar.")));
  EXPECT_TRUE(withDate.contains(QStringLiteral("2026")));
  // English puts the month first and keeps its 12-hour clock with it, as every view writes a date.
  const QDateTime until(QDate(2026, 5, 4), QTime(10, 30), Qt::UTC);
  // The message shows local time, so the expected parts are made in the same zone and the test
  // holds in each. The AP in the pattern is what makes h count to 12: 13:30 gives 1 and 30.
  const QString local = until.toLocalTime().toString(QStringLiteral("|d|h|mm|AP|"));
  forTesting::setRunningLanguage(QStringLiteral("en"));
  const QString english = AccountGateView::suspendedMessage({QStringLiteral("Report"), until});
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  // The outer bars would give empty parts; with those skipped, parts[0] is the day, parts[1] the
  // hour and parts[2] the minute. In UTC this asks for "May 4, 2026, 10:30".
  const QStringList parts = local.split(u'|', Qt::SkipEmptyParts);
  EXPECT_TRUE(english.contains(QStringLiteral("May %1, 2026, %2:%3").arg(parts[0], parts[1], parts[2])))
      << english.toStdString();

  EXPECT_EQ(MarkLoop::frameAt(MarkLoop::Mode::still, 10).p1, 1.0);
  EXPECT_EQ(MarkLoop::frameAt(MarkLoop::Mode::writing, 0).p0, 0.0);
  EXPECT_DOUBLE_EQ(MarkLoop::frameAt(MarkLoop::Mode::searching, 1).opacity, 0.55);
}

TEST_F(AccountViewsTest, AccountButtonAndMenu) {
  struct Case {
    const char* name;
    QJsonObject user;
    QStringList menu;
    const char* tooltip;
  };
  // An empty string stands for a separator, whose action has no text. The review queue shows for
  // the role "owner" but not for "Owner", and a restricted account gets a line of its own in the
  // menu and another tooltip.
  const QList<Case> cases = {
      {"named reviewer", QJsonObject{{"id", "1"}, {"email", "deniz@example.com"}, {"name", "Deniz Kaya"}, {"role", "owner"}},
       {"Deniz Kaya", "deniz@example.com", "", "Hesabım…", "Geliştirici Sayfası…", "İnceleme Kuyruğu…", "", "Çıkış Yap"},
       "Pellavo hesabı"},
      {"handle only, restricted",
       QJsonObject{{"id", "2"}, {"email", "ada@example.com"}, {"name", ""}, {"handle", "ada"}, {"status", "restricted"}, {"role", "Owner"}},
       {"ada@example.com", "Hesap kısıtlı: mağaza işlemleri kapalı", "", "Hesabım…", "Geliştirici Sayfası…", "", "Çıkış Yap"},
       "Hesap kısıtlı"},
  };
  for (Appearance appearance : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(appearance);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));
      (void)defaults->set(QStringLiteral("account.user"), c.user);
      auto center = make();
      QWidget host;
      host.setAutoFillBackground(true);
      auto* row = new QHBoxLayout(&host);
      row->setContentsMargins(40, 16, 16, 16);
      AccountButton button(*center, &host);
      button.setReviewQueueOpener([] {});
      row->addWidget(&button);
      EXPECT_EQ(button.capsule()->toolTip(), QString::fromUtf8(c.tooltip));
      // Made without a parent, so the pointer owns the menu. The user can be read without a check
      // because a token and a whole user record were stored before the centre was made.
      std::unique_ptr<QMenu> menu(button.buildMenu(*center->signedInUser(), nullptr));
      QStringList items;
      for (QAction* a : menu->actions()) items << a->text();
      EXPECT_EQ(items, c.menu);
      const QString suffix = QStringLiteral("%1-%2").arg(c.user.value("id").toString(),
                                                        appearance == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      ASSERT_TRUE(gfx::writeWindowPng(&host, snapshotDir() + QStringLiteral("/account-button-") + suffix + QStringLiteral(".png")).ok());
      ASSERT_TRUE(gfx::writeWindowPng(menu.get(), snapshotDir() + QStringLiteral("/account-menu-") + suffix + QStringLiteral(".png")).ok());
      // Signing out from the menu takes the capsule away.
      menu->actions().last()->trigger();
      EXPECT_FALSE(button.capsule()->isVisible());
      row->removeWidget(&button);
      button.setParent(nullptr);
    }
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

TEST_F(AccountViewsTest, TheRowOpensAndShutsTheUpdateButtonsRoomWithIt) {
  keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));
  (void)defaults->set(QStringLiteral("account.user"),
                      QJsonObject{{"id", "1"}, {"email", "deniz@example.com"}, {"name", "Deniz Kaya"}});
  auto center = make();
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(0, 0, 0, 0);
  // The stretch takes the free width and holds the rest against the right edge, so room opened in
  // the button pushes the neighbour to the left.
  row->addStretch(1);
  auto* neighbour = new QWidget(&host);
  neighbour->setFixedSize(20, 28);
  row->addWidget(neighbour);
  auto* button = new AccountButton(*center, &host);
  row->addWidget(button);
  {
    // An update already offered stands in its room from the start.
    AccountButton offered(*center);
    offered.show();
    auto* shown = new ComingButton(&offered);
    shown->show();  // as the updater's button shows itself when it is made with an offer
    offered.setUpdateButton(shown);
    // The button's 90 and the gap of 8 to the capsule.
    EXPECT_EQ(offered.updateRoom(), 98);
  }
  auto* update = new ComingButton;
  update->hide();
  // The update button is made without a parent and joins the account button here; mapTo(&host)
  // below needs the host among its ancestors.
  button->setUpdateButton(update);
  host.resize(400, 40);
  host.show();
  // A change of size only posts a request for a new layout. Sending those requests and activating
  // the layout at once gives the neighbour's new place without running the event loop.
  const auto settle = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    host.layout()->activate();
    return neighbour->x();
  };
  const int alone = settle();
  const int capsuleAt = button->mapTo(&host, button->capsule()->pos()).x();
  EXPECT_EQ(button->updateRoom(), 0);

  // Coming: the room grows with the appearance; the capsule stays, the neighbour slides.
  update->setAppearance(0);
  update->show();
  EXPECT_EQ(settle(), alone) << "an update button that has not come in takes no room";
  // Half of 98 is 49: the gap grows along with the button.
  update->setAppearance(0.5);
  EXPECT_EQ(button->updateRoom(), 49);
  EXPECT_EQ(settle(), alone - 49);
  update->setAppearance(1);
  EXPECT_EQ(button->updateRoom(), 98);
  EXPECT_EQ(settle(), alone - 98);
  EXPECT_EQ(button->mapTo(&host, button->capsule()->pos()).x(), capsuleAt);
  EXPECT_EQ(update->mapTo(&host, QPoint()).x(), capsuleAt - 8 - 90) << "8 from the capsule";

  // Going: the room shuts with it; hidden, it takes none.
  update->setAppearance(0.25);
  // A quarter of 98 is 24.5, which takes up 25 whole pixels.
  EXPECT_EQ(settle(), alone - 25);
  update->hide();
  EXPECT_EQ(button->updateRoom(), 0);
  EXPECT_EQ(settle(), alone);

  // Signed out: no capsule, so no gap either.
  update->setAppearance(1);
  update->show();
  center->signOut();
  // The gap of 8 belongs between button and capsule, so only the button's own 90 are left.
  EXPECT_EQ(button->updateRoom(), 90);
}

TEST_F(AccountViewsTest, TheRetryCountdownRollsDownInPlace) {
  service.setHello({{503, ""}});
  for (int i = 0; i < 4; ++i) service.queueRelease({404, ""});
  AccountSettings looping = settings();
  looping.background = true;
  looping.base = QUrl(QStringLiteral("http://127.0.0.1:1"));  // nothing listens: offline
  keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));
  auto failing = make(looping);
  AccountGateView gate(*failing, false);
  gate.resize(900, 640);
  gate.show();
  // Reached while motions are still instant, so the picture taken below shows the number 5 at
  // rest.
  ASSERT_TRUE(waitUntil([&] { return failing->retryIn() == 5; }));
  auto* line = gate.findChild<RollingLabel*>(QStringLiteral("countdown"));
  ASSERT_TRUE(line);
  // The line alone, without what lies behind it.
  const auto drawn = [](QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const QImage five = drawn(*line);
  // Switched only after the first picture and before the tick, so the step from 5 to 4 is the one
  // that rolls.
  StudioMotion::setInstant(false);
  struct Restore {
    ~Restore() { StudioMotion::setInstant(true); }
  } restore;
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 1.0; }));
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return failing->retryIn() == 4; }));
  EXPECT_EQ(gate.findChild<RollingLabel*>(QStringLiteral("countdown")), line) << "the line stays";
  EXPECT_EQ(line->text(), QStringLiteral("4 sn sonra yeniden denenecek"));
  // text() already gives the new number, while the drawing has yet to leave the old one.
  EXPECT_DOUBLE_EQ(line->progress(), 0);
  EXPECT_EQ(drawn(*line), five) << "it starts from the old number";
  if (auto* roll = line->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_roll"))) {
    // A sixth of the way in, the picture catches the line between the two numbers.
    roll->setCurrentTime(roll->duration() / 6);
    ASSERT_TRUE(gfx::writeWindowPng(&gate, snapshotDir() + QStringLiteral("/gate-countdown-rolling.png")).ok());
  }
  EXPECT_GE(test::settleMotions(line), 1);
  const QImage four = drawn(*line);
  EXPECT_NE(four, five);
  EXPECT_DOUBLE_EQ(line->progress(), 1);
  failing.reset();
}

TEST(AvatarCacheTest, OnlySecureSmallPicturesAreLoadedOnce) {
  pellavo::testing::MakerStandIn service;
  QImage dot(4, 4, QImage::Format_ARGB32);
  dot.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  dot.save(&buffer, "PNG");
  // Fills the picture up with zeros behind its end, which a PNG reader ignores, so it stays
  // readable at an exact size. The size must not be below that of the picture itself.
  auto padded = [&](qint64 size) { return png + QByteArray(size - png.size(), '\0'); };
  // The limit itself is still allowed; one byte more is refused, although the picture in it is the
  // same.
  service.route("/limit.png", {200, padded(AvatarCache::kByteLimit)});
  service.route("/over.png", {200, padded(AvatarCache::kByteLimit + 1)});
  // A 204 gives no picture, whatever body it was set up with.
  service.route("/empty.png", {204, png});
  service.route("/text.png", {200, "not a picture"});
  struct Case {
    QString address;
    bool picture;
    bool asked;
  };
  const QList<Case> cases = {
      {service.url(QStringLiteral("/limit.png")).toString(), true, true},
      {service.url(QStringLiteral("/over.png")).toString(), false, true},
      {service.url(QStringLiteral("/empty.png")).toString(), false, true},
      {service.url(QStringLiteral("/text.png")).toString(), false, true},
      {QStringLiteral("http://pictures.example/a.png"), false, false},
      {QStringLiteral("not an address"), false, false},
  };
  // One cache serves all the cases. Their addresses differ, so none is answered from what another
  // has left behind.
  AvatarCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    const int before = service.requests().size();
    const auto image = finish(cache.image(c.address));
    EXPECT_EQ(image.has_value(), c.picture);
    EXPECT_EQ(service.requests().size(), before + (c.asked ? 1 : 0));
  }
  // A cached picture is never asked for again.
  const int before = service.requests().size();
  EXPECT_TRUE(finish(cache.image(cases.first().address)));
  EXPECT_EQ(service.requests().size(), before);
}

#include "AccountViewsTest.moc"
