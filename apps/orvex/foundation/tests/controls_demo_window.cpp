// The demonstration window of the shared controls.
#include "controls_demo_window.h"

#include <dui/runtime.h>

#include <QElapsedTimer>

#include "controls/shared_controls.h"
#include "window_test_support.h"

namespace controls_test {

namespace {

constexpr const char16_t* kSkin =
    uR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="720,520">
  <VerticalLayout name="root" bkcolor="#FFF4F5F7" inset="16,16,16,16" childpadding="16">
    <HorizontalLayout height="48" childpadding="8">
      <ContainerOption name="mode_book" group="modes" width="120" selected="true" bkcolor="#FFFFFFFF"
                       selectedbkcolor="#FFFFA302" hotbkcolor="#FFFFE7BF" bordersize="1" bordercolor="#FFE0E0E0">
        <Label text="Book" align="center" mouse="false"/>
      </ContainerOption>
      <ContainerOption name="mode_page" group="modes" width="120" bkcolor="#FFFFFFFF" selectedbkcolor="#FFFFA302"
                       hotbkcolor="FFFFE7BF" bordersize="1" bordercolor="#FFE0E0E0">
        <Label text="Page" align="center" mouse="false"/>
      </ContainerOption>
      <ContainerOption name="lone" width="120" bkcolor="#FFFFFFFF" selectedbordercolor="#FFFFA302" bordersize="2"
                       bordercolor="#FFE0E0E0">
        <Label text="Auto crop" align="center" mouse="false"/>
      </ContainerOption>
      <ContainerButton name="start" width="140" bkcolor="#FFFFA302" hotbkcolor="#FFFF973A" hotbordercolor="#FF202020"
                       bordersize="1" normalimage="missing_normal.png">
        <Label text="Start" align="center" textcolor="#FFFFFFFF" mouse="false"/>
      </ContainerButton>
    </HorizontalLayout>
    <SliderEx name="range" height="24" min="0" max="100" value="20" value1="80" bkcolor="#FFE0E0E0"
              thumbsize="16,16" thumbsize1="16,16"/>
    <VerLayoutUIProCut name="procut" bkcolor="#FF20232D" inset="20,20,20,20">
      <StandInView name="view" bkcolor="#FFF0F0F0"/>
    </VerLayoutUIProCut>
  </VerticalLayout>
</Window>)";

}  // namespace

// The cast picks the IRubberBandView part of an object with two bases. Handing out plain this as
// void* would give callers the address of the container part, and their cast back would use the
// wrong table of methods.
void* StandInView::GetInterface(const QString& name) {
  if (name == QLatin1String(kRubberBandViewInterface)) return static_cast<IRubberBandView*>(this);
  return dui::CContainerUI::GetInterface(name);
}

void ControlsDemoWindow::Notify(dui::TNotifyUI& msg) {
  // Recorded before the base class acts, so notifications raised while it handles this one come
  // later in the list. A notification without a sender is kept with an empty name.
  notifications.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : QString(), msg.wParam});
  WindowImplBase::Notify(msg);
}

dui::CControlUI* ControlsDemoWindow::CreateControl(const QString& className) {
  if (className == u"StandInView") return new StandInView;
  return CreateSharedControl(className);
}

bool ControlsDemoWindow::Open() {
  if (!Create(nullptr, QStringLiteral("controls"), dui::UI_WNDSTYLE_FRAME, 0)) return false;
  ShowWindow(true);
  // Showing the window is not enough: Open succeeds only once windowinit has been recorded.
  return startup_test::WaitUntil([this] { return !Of(QStringLiteral("windowinit")).empty(); });
}

std::vector<QString> ControlsDemoWindow::Of(const QString& type) const {
  std::vector<QString> names;
  for (const auto& notification : notifications) {
    // Names stay in order of arrival and repeats are kept, so the size of the result counts the
    // notifications.
    if (notification.type == type) names.push_back(notification.sender);
  }
  return names;
}

QString ControlsDemoWindow::GetSkinFolder() { return startup_test::ProgramFolder() + QStringLiteral("skin/"); }
QString ControlsDemoWindow::GetSkinFile() { return QString::fromUtf16(kSkin); }

LRESULT ControlsDemoWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // Set in both directions, so any message other than kBandMessage is reported as not handled.
  bHandled = uMsg == kBandMessage;
  if (bHandled) band_messages.push_back({wParam, lParam});
  return 0;
}

void Settle() {
  QElapsedTimer timer;
  timer.start();
  // The condition looks at the clock alone, not at the queue: messages are handled until more than
  // 50 ms have passed.
  startup_test::WaitUntil([&] { return timer.elapsed() > 50; }, 1000);
}

}  // namespace controls_test
