/*
 * Builds the three pages the panel shows when there is no chat to show: searching, nothing
 * installed, and installed but signed out. Each function returns a new widget owned by the given
 * parent and keeps no hold on it. The buttons call back into AgentSetup, which the pages hold by
 * reference, so it must outlive them. A page does not change itself after a scan; whoever made it
 * has to swap it for the next one.
 */
#include "agent/views/AgentSetupScreens.h"

#include "agent/core/AgentSetup.h"
#include "agent/views/AgentCards.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/TextLink.h"
#include "support/Localized.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// Wrapping lets the sentence follow the panel's width; without it a long text would force the page
// wider.
AgentLabel* centredText(const QString& text, double px, gfx::UiWeight weight, AgentLabel::Tone tone, QWidget* parent) {
  auto* label = new AgentLabel(text, px, weight, tone, parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QWidget* makeCheckingScreen(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("checkingScreen"));
  auto* column = new QVBoxLayout(page);
  column->setSpacing(10);
  // Equal stretches above and below the ring and its text keep the pair in the middle at any
  // height.
  column->addStretch(1);
  auto* ring = new SpinRing(Palette::ink, page);
  column->addWidget(ring, 0, Qt::AlignHCenter);
  column->addWidget(centredText(localized("Yapay zeka aranıyor…"), 12, gfx::UiWeight::regular,
                                AgentLabel::Tone::secondary, page));
  column->addStretch(1);
  return page;
}

// Unlike the other two pages this one can scroll, because a card for each agent kind may not fit a
// low panel.
QWidget* makeMissingScreen(AgentSetup& setup, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("missingScreen"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The page takes the viewport's width, so its texts wrap there instead of running off to the
  // side.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hiding the bar does not stop the wheel from scrolling.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Made without a parent, as setWidget() below takes ownership of it.
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(18, 28, 18, 28);
  column->setSpacing(0);
  column->addWidget(new AgentBadge(gfx::symbol("sparkles"), page), 0, Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(centredText(localized("Yapay zeka aracı bulunamadı"), 15, gfx::UiWeight::semibold,
                                AgentLabel::Tone::primary, page));
  column->addSpacing(6);
  column->addWidget(centredText(localized("Sohbet bu bilgisayarda kurulu Claude Code ya da Codex ile çalışır; ikisi "
                                          "de kendi aboneliğinle, Pellavo ücret almaz. Birini kur, sonra buraya dön."),
                                12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, page));
  column->addSpacing(18);
  for (AgentKind kind : kAgentKinds) {
    column->addWidget(new AgentInstallCard(setup, kind, page));
    // The gap goes between cards; after the last one the wider spacing below takes over.
    if (kind != kAgentKinds.back()) column->addSpacing(8);
  }
  column->addSpacing(14);
  auto* rescan = new AgentSmallButton(localized("Yeniden Tara"), page);
  rescan->setObjectName(QStringLiteral("rescan"));
  // The page is the connection's context, so the link to setup ends when the page is deleted.
  QObject::connect(rescan, &QAbstractButton::clicked, page, [&setup] { setup.startScan(); });
  column->addWidget(rescan, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll->setWidget(page);
  page->setAutoFillBackground(false);  // setWidget turns it on; the panel shows through
  return scroll;
}

// Both agent and other are fixed when the page is made. If the other agent signs in or out later,
// the page must be built again for its button to come or go.
QWidget* makeSignInScreen(AgentSetup& setup, AgentKind agent, std::optional<AgentKind> other,
                          std::function<void(AgentKind)> useOther, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("signInScreen"));
  auto* column = new QVBoxLayout(page);
  // Side margins only: the stretches at the top and bottom of the column share out the free
  // height.
  column->setContentsMargins(22, 0, 22, 0);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new AgentBadge(gfx::symbol("person.crop.circle.badge.exclamationmark"), page), 0,
                    Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(
      centredText(localized("Oturum açılmamış"), 15, gfx::UiWeight::semibold, AgentLabel::Tone::primary, page));
  column->addSpacing(6);
  column->addWidget(centredText(localized("%@ bu bilgisayarda kurulu ama oturum açılmamış. Terminal'de bir kez giriş "
                                          "yap, sonra buraya dön; Pellavo ne anahtar ister ne saklar.",
                                          agentDisplayName(agent)),
                                12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, page));
  column->addSpacing(18);
  auto* login = new SolidButton(localized("Terminal'de Oturum Aç"), ControlSize::regular, page);
  login->setObjectName(QStringLiteral("openLogin"));
  QObject::connect(login, &QAbstractButton::clicked, page, [&setup, agent] {
    // The install may have gone in a rescan since the screen was made.
    if (setup.findInstall(agent)) setup.openLogin(agent);
  });
  column->addWidget(login, 0, Qt::AlignHCenter);
  if (other) {
    column->addSpacing(10);
    auto* use = new AgentSmallButton(localized("%@ Kullan", agentDisplayName(*other)), page);
    use->setObjectName(QStringLiteral("useOther"));
    // The lambda keeps its own copies of the kind and the callback, since the parameters are gone
    // by the time of a click. An empty callback makes the click do nothing.
    QObject::connect(use, &QAbstractButton::clicked, page, [useOther, kind = *other] {
      if (useOther) useOther(kind);
    });
    column->addWidget(use, 0, Qt::AlignHCenter);
  }
  column->addSpacing(14);
  auto* retry = new TextLink(localized("Yeniden Dene"), 12, page);
  retry->setObjectName(QStringLiteral("retryScan"));
  // Starts the same scan as the button on the page for missing agents, for use after signing in
  // within the terminal.
  QObject::connect(retry, &QAbstractButton::clicked, page, [&setup] { setup.startScan(); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

}  // namespace pellavo
