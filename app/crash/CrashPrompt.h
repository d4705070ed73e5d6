#pragma once
// The small window that asks whether to send the crash reports of earlier
// runs. There is never more than one; it is shown while reports are pending
// and closed when they are answered.

#include <QDialog>
#include <QPointer>

namespace pellavo {

class CrashReports;

class CrashPromptView : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 284;

  explicit CrashPromptView(CrashReports& crash, QWidget* parent = nullptr);

  // Closing from now on gives no answer (the answer was given elsewhere).
  void detach() { detached_ = true; }

  // Escape and the window manager's close: "send nothing", unless detached.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  void answer(bool send, bool always);

  CrashReports& crash_;
  bool detached_ = false;
};

// The one prompt of its owner (the shell's crash neighbour, or a lab); closed
// without an answer when the owner ends.
class CrashPrompt {
 public:
  CrashPrompt() = default;
  ~CrashPrompt();
  CrashPrompt(const CrashPrompt&) = delete;
  CrashPrompt& operator=(const CrashPrompt&) = delete;

  // Shows the prompt for `crash`, making it when there is none; brings it forward otherwise.
  void show(CrashReports& crash);
  // Closes the prompt without answering.
  void close();
  // The open prompt, or null.
  CrashPromptView* current() const { return open_.data(); }

 private:
  QPointer<CrashPromptView> open_;
  QMetaObject::Connection forget_;  // the window's close forgets it
};

}  // namespace pellavo
