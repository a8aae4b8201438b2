// The recording stand-in for the scan window.
#include "scan_window_stand_in.h"

#include <algorithm>

#include "foundation/program_messages.h"
#include "foundation/public_data.h"

namespace scanning_test {

namespace {

// Plays the scan window for a camera control under test: Open builds a real window from the skin
// text below, then Attach puts the control into it. From there the control calls back through the
// link methods, which append their name and arguments to calls, mostly without further effect.
// Results posted as window messages end up in posted, and captured pages in pages, which the
// control reaches through ScannedPages.
const char* const kSkin =
    "<Window size=\"1000,800\">"
    "<VerticalLayout bkcolor=\"#FF1E2230\">"
    "<HorizontalLayout height=\"40\">"
    "<Button name=\"StartRecording\" text=\"StartRecording\" width=\"120\" enabled=\"false\"/>"
    "<Button name=\"StopRecording\" text=\"StopRecording\" width=\"120\"/>"
    "<Button name=\"BtnAutoFocus\" text=\"BtnAutoFocus\" width=\"120\"/>"
    "</HorizontalLayout>"
    "<HorizontalLayout name=\"previewHor\">"
    "<VerticalLayout name=\"previewVer\">"
    "<Container name=\"previewContainer\"/>"
    "</VerticalLayout>"
    "</HorizontalLayout>"
    "</VerticalLayout>"
    "</Window>";

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

ScanWindowStandIn::ScanWindowStandIn() {
  onCapture = [this] {
    if (!m_control) return;
    ImageUnitCells page;
    // The number rises before use and is not given back on failure: if the first capture fails,
    // the next file is IMG_2.jpg.
    page.filePath = captureFolder + u"/IMG_" + CPublicData::Utf8ToUnicode(std::to_string(++m_captures)) + u".jpg";
    // Added before GetStillPic so that ScannedPages already holds the page during that call; a
    // return of 0 takes it out again.
    pages.push_back(page);
    if (m_control->GetStillPic(page.filePath) == 0) pages.pop_back();
  };
}

ScanWindowStandIn::~ScanWindowStandIn() = default;

bool ScanWindowStandIn::Open(int x, int y, int width, int height) {
  if (!Create(nullptr, QStringLiteral("ScanWindowStandIn"), dui::UI_WNDSTYLE_DIALOG, 0, x, y, width, height))
    return false;
  ShowWindow(true, false);
  return true;
}

// Needs a successful Open first, since both the container and the window handle come from the
// created window. The link is set before Add, so the control knows its scan window once it is in
// the tree.
PreviewCameraControl* ScanWindowStandIn::Attach(ScanCaptureCounters* counters, CameraEngineMaker maker) {
  auto* container = static_cast<dui::CContainerUI*>(m_pm.FindControl(QStringLiteral("previewContainer")));
  m_control = new PreviewCameraControl(counters, GetHWND(), std::move(maker));
  m_control->SetScanWindow(this);
  container->Add(m_control);
  return m_control;
}

// Matches the whole string, arguments included: "EnableRadioBtn(1)" does not count
// "EnableRadioBtn(0)".
int ScanWindowStandIn::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

QString ScanWindowStandIn::GetWindowClassName() const { return QStringLiteral("ScanWindowStandIn"); }
QString ScanWindowStandIn::GetSkinFolder() { return QString(); }
QString ScanWindowStandIn::GetSkinFile() { return QString::fromLatin1(kSkin); }

LRESULT ScanWindowStandIn::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == kMsgCameraReopen9527) {
    // The message hands over a new[] array, freed here on return, so the sender must not free it.
    // A null pointer is recorded as an empty path.
    std::unique_ptr<char16_t[]> path(reinterpret_cast<char16_t*>(wParam));
    posted.push_back({uMsg, path ? std::u16string(path.get()) : std::u16string(), lParam});
    return 0;
  }
  if (uMsg == WM_IMAGE_PROCESS) {
    // Here the path travels in lParam, not wParam, and the recorded flag is always 0.
    std::unique_ptr<char16_t[]> path(reinterpret_cast<char16_t*>(lParam));
    posted.push_back({uMsg, path ? std::u16string(path.get()) : std::u16string(), 0});
    return 0;
  }
  bHandled = false;
  return 0;
}

HWND ScanWindowStandIn::ScanWindowHandle() const { return GetHWND(); }

// Only records the code; the window stays open, so a test can go on inspecting it.
void ScanWindowStandIn::CloseScanWindow(UINT code) {
  calls.push_back("CloseScanWindow(" + std::to_string(code) + ")");
  closedWith = static_cast<int>(code);
}

dui::CControlUI* ScanWindowStandIn::FindScanControl(const QString& name) { return m_pm.FindControl(name); }
std::vector<ImageUnitCells>& ScanWindowStandIn::ScannedPages() { return pages; }
PreviewCameraControl* ScanWindowStandIn::CameraControl() { return m_control; }

void ScanWindowStandIn::ShowWaitDialog() {
  calls.push_back("ShowWaitDialog");
  waitDialogShown = true;
}

void ScanWindowStandIn::CloseWaitDialog() {
  calls.push_back("CloseWaitDialog");
  waitDialogShown = false;
}

bool ScanWindowStandIn::IsWaitDialogShown() const { return waitDialogShown; }
void ScanWindowStandIn::CloseSettingsDialog() { calls.push_back("CloseSettingsDialog"); }
void ScanWindowStandIn::EnableRadioBtn(bool enable) { calls.push_back("EnableRadioBtn(" + Flag(enable) + ")"); }
void ScanWindowStandIn::EnableGetPhoto(bool enable) { calls.push_back("EnableGetPhoto(" + Flag(enable) + ")"); }
void ScanWindowStandIn::ShowFocusWait() { calls.push_back("ShowFocusWait"); }

void ScanWindowStandIn::SetRecordingTime(const QString& text) {
  calls.push_back("SetRecordingTime(" + text.toStdString() + ")");
  recordingTime = text;
}

void ScanWindowStandIn::StopRecording() {
  calls.push_back("StopRecording");
  // Before Attach the call is just recorded.
  if (m_control) m_control->StopRecord();
}

void ScanWindowStandIn::CapturePage() {
  calls.push_back("CapturePage");
  // A test may replace onCapture or empty it, which leaves only the record.
  if (onCapture) onCapture();
}

}  // namespace scanning_test
