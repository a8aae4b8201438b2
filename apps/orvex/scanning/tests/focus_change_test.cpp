// The focus wait popup over the camera preview: at most one at a time, its close button, its
// opener closing it.
#include <dui/basic_controls.h>

#include "camera_host_fixture.h"
#include "scanning/focus_change.h"

namespace scanning_test {
namespace {

const char* const kCamera = "rate 15\nmjpg 3264x2448 2592x1944\n";

TEST_F(CameraHost, TheFocusWaitPopupIsOneAtATimeOverThePreview) {
  test_support::VirtualCameraFolder camera(kCamera);
  Attach();
  StartOpening();
  ASSERT_TRUE(WaitForFirstFrame());
  std::unique_ptr<CFocusChange> popup;
  OpenFocusChange(popup, control->GetHWND());
  ASSERT_NE(popup, nullptr);
  const HWND first = popup->GetHWND();
  ASSERT_NE(first, nullptr) << popup->GetSkinError().toStdString();
  EXPECT_NE(popup->GetPaintManager().FindControl(QStringLiteral("closebtn")), nullptr);
  // Centred over the preview.
  const RECT preview = control->CWindowWnd::GetWindowRect();
  const RECT own = popup->GetWindowRect();
  EXPECT_LE(std::abs((own.left + own.right) - (preview.left + preview.right)), 2);
  EXPECT_LE(std::abs((own.top + own.bottom) - (preview.top + preview.bottom)), 2);
  startup_test::WaitUntil([] { return false; }, 500);
  SaveScreen(QStringLiteral("focus_wait"), {popup.get()});

  // A second focus start replaces the popup.
  OpenFocusChange(popup, control->GetHWND());
  EXPECT_FALSE(dui::IsWindow(first));
  ASSERT_NE(popup->GetHWND(), nullptr);

  // The close button destroys the window; the object stays for its opener to delete.
  popup->GetPaintManager().FindControl(QStringLiteral("closebtn"))->Activate();
  ASSERT_TRUE(startup_test::WaitUntil([&] { return popup->GetHWND() == nullptr; }, 2000));
  CloseFocusChange(popup);
  EXPECT_EQ(popup, nullptr);
  CloseFocusChange(popup);
}

}  // namespace
}  // namespace scanning_test
