#pragma once
// One destination's set-up: a header about the platform or the signed-in
// account, the controls of its connection method, the picture it receives
// and its last failure and error. It keeps only two passing flags; every
// edit goes straight to the account, which stores it. It recomposes when
// what it shows changes, keeping the field being typed in focused.

#include "live/golive/PlatformAccount.h"
#include "live/sheet/MethodChooser.h"
#include "live/sheet/PictureChoice.h"
#include "live/sheet/SetupRules.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

class QLineEdit;

namespace pellavo {

class LiveCenter;
class PlatformAccount;
struct LiveWindowServices;

class PlatformSetup : public QWidget {
  Q_OBJECT
 public:
  // What the panel calls outside itself; tests replace any of them.
  struct Services {
    std::function<void(PlatformAccount&)> connect;      // starts a sign-in and returns
    std::function<void(PlatformAccount&)> loadProfile;  // starts a profile read and returns
    std::function<void(const QUrl&)> openLink;
    std::function<bool(Platform)> needsReconnect;
    // A confirmation over the window; the default asks through InWindowSheet.
    std::function<void(QWidget* host, const QString& title, const QString& message, std::function<void()> yes)> confirm;
    // A new sign-in is asked for as `lc`'s chat moderation says.
    static Services standard(LiveCenter& lc, const LiveWindowServices& links);
  };

  PlatformSetup(PlatformAccount& a, LiveCenter& lc, Services hooks, QWidget* parent = nullptr);
  ~PlatformSetup() override;

  PlatformAccount& account() const { return a_; }
  bool others() const { return others_; }
  void toggleOthers();
  void chooseMethod(ConnectionMethod method);
  const SetupComposition& composition() const { return shown_; }
  MethodChooser* methodChooser() const { return methods_; }
  PictureChoice* pictureChoice() const { return picture_; }
  // The button Return presses, when the shown section has one and it is enabled.
  QAbstractButton* defaultButton() const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void rebuild();
  QString signature() const;
  void addHeader(QVBoxLayout* column);
  QWidget* summary();
  QWidget* connectedSection();
  QWidget* signInSection();
  QWidget* ownAppSection();
  QWidget* keyFields();
  QLineEdit* secretInput(const QString& name, PlatformAccount::Secret which, const QString& placeholder);
  void addSecretProblem(QVBoxLayout* column, QWidget* parent);
  QWidget* keyGuideSection();
  QWidget* methodBlock(std::optional<MethodChooser::Pose> from);
  QWidget* orientationCard(std::optional<PictureChoice::Note> from);
  QWidget* deviceCard();
  QAbstractButton* makeConnectButton(QWidget* parent);
  QAbstractButton* reconnectButton(const QString& label, bool solid, bool spinner, QWidget* parent);

  PlatformAccount& a_;
  LiveCenter& lc_;
  Services hooks_;
  bool others_ = false;
  bool accountShown_ = false;
  // While the body is replaced, a field losing its focus is not a commit.
  bool rebuilding_ = false;
  // The account, when the panel outlives it (an engine replaced under it).
  QPointer<PlatformAccount> account_;
  SetupComposition shown_;
  QString signature_;
  QWidget* body_ = nullptr;
  QPointer<QAbstractButton> connect_;
  QPointer<MethodChooser> methods_;
  QPointer<PictureChoice> picture_;
  QList<QPointer<QAbstractButton>> busyButtons_;
};

}  // namespace pellavo
