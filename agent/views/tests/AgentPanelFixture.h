#pragma once
// A chat panel on a shown window over its own conversation folder, set-up and
// choices, for the panel's tests.

#include "agent/chat/AgentChat.h"
#include "agent/core/AgentSetup.h"
#include "agent/testing/fake-agent/FakeAgentFixture.h"
#include "agent/views/AgentChatPanel.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace pellavo::test {

inline AgentInstall install(AgentKind kind, std::optional<bool> signedIn, QString path = QStringLiteral("/nowhere"),
                            bool registered = false) {
  return {kind, std::move(path), QStringLiteral("1.0"), signedIn, registered};
}

inline AgentChat::Entry entry(AgentChat::Entry::Kind kind, const QString& text = {},
                              std::optional<AgentChat::StepState> state = {}) {
  AgentChat::Entry e;
  e.id = QUuid::createUuid();
  e.kind = kind;
  e.text = text;
  e.state = state;
  if (kind == AgentChat::Entry::Kind::step) e.tool = QStringLiteral("save_moment");
  return e;
}

class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.filePath(QStringLiteral("AIChat"));
  }
  void TearDown() override {
    window_.reset();
    if (chat_) chat_->clear();
  }
  // A conversation of `agent` with these entries, read back from its history.
  void seed(std::optional<AgentKind> agent, std::vector<AgentChat::Entry> entries) {
    QDir().mkpath(folder_);
    QFile file(folder_ + QStringLiteral("/chat.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AgentChat::encode({agent, QStringLiteral("s1"), std::move(entries)}));
  }
  AgentChatPanel& panel(std::vector<AgentInstall> installs) {
    if (!chat_) chat_ = std::make_unique<AgentChat>(folder_, store_);
    window_ = std::make_unique<QWidget>();
    window_->resize(420, 720);
    panel_ = new AgentChatPanel(*chat_, setup_, store_, settings_, window_.get());
    panel_->resize(420, 720);
    // Shown without installs the panel scans; the test's installs replace what that finds.
    window_->show();
    EXPECT_TRUE(test::waitUntil([this] { return !setup_.scanning(); }));
    setup_.adoptScanForTesting({std::move(installs), QStringLiteral("/usr/bin:/bin")});
    return *panel_;
  }
  QString fakeAgent(const QString& name) { return test::linkFakeAgent(dir_.filePath(QStringLiteral("bin")), name); }

  QTemporaryDir dir_;
  QString folder_;
  // The panel's settings: the chosen agent, the choices, what the agents last answered with.
  Defaults settings_{dir_.filePath(QStringLiteral("defaults.json")), {}};
  AIChoiceStore store_{settings_, AIChoiceKeys{{"paneltest.model.", "", "", "test"}, {"paneltest.effort.", "", "", "test"}}};
  std::unique_ptr<AgentChat> chat_;
  AgentSetup setup_{settings_};
  std::unique_ptr<QWidget> window_;
  AgentChatPanel* panel_ = nullptr;
};

}  // namespace pellavo::test
