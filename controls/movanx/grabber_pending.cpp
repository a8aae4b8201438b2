// Slots whose camera, drawing or playback layer is not in this build yet: each refuses the way
// it does when nothing is open, so a host sees a failure and never a false success.
#include "grabber.h"

#include <cstdlib>

bool CTavoCammerGrabber::SetFirmwareSwitch(int) { return false; }
int CTavoCammerGrabber::SetImageQualityLevel(int) { return E_FAIL; }
GRABBER_FRAME_PACKET* CTavoCammerGrabber::GetLatestFrame() { return nullptr; }
int CTavoCammerGrabber::OnLButtonDown(UINT, int, int) { return 0; }
void CTavoCammerGrabber::OnMouseMove(UINT, int, int) {}
int CTavoCammerGrabber::OnLButtonUp(UINT, int, int) { return 0; }
int CTavoCammerGrabber::OnTextEditChange() { return 0; }
int CTavoCammerGrabber::HideTextEdit() { return 0; }
void CTavoCammerGrabber::Paint(HDC) {}
void CTavoCammerGrabber::OnFramePacket(GRABBER_FRAME_PACKET* packet, HDC) { FreeFramePacket(packet); }
int CTavoCammerGrabber::OnDeviceEvent(WPARAM, LPARAM) { return 0; }
void CTavoCammerGrabber::RedrawShapes() {}
void CTavoCammerGrabber::FinishSingleImage(bool, int) {}
int CTavoCammerGrabber::OpenDevice(const char16_t*, const char16_t*) { return E_FAIL; }
int CTavoCammerGrabber::PauseDevice(bool) { return FFMPEG_ERROR_NO_DEVICE; }
void CTavoCammerGrabber::CloseDevice(int) {}
int CTavoCammerGrabber::StartRecord(const char16_t*) { return FFMPEG_ERROR_NO_DEVICE; }
void CTavoCammerGrabber::StopRecord() {}
void CTavoCammerGrabber::PutStyle(int) {}
void CTavoCammerGrabber::PutColor(int, int, int) {}
void CTavoCammerGrabber::PutSize(int) {}
void CTavoCammerGrabber::PutThick(int) {}
void CTavoCammerGrabber::Revoke() {}
void CTavoCammerGrabber::Clear() {}
int CTavoCammerGrabber::Capture(const char16_t*) { return FFMPEG_ERROR_MEMORY; }
void CTavoCammerGrabber::Scale(int) {}
void CTavoCammerGrabber::Redraw() {}
void CTavoCammerGrabber::FreeImagePair(GRABBER_IMAGE_PAIR* pair) {
  if (pair == nullptr) return;
  std::free(pair->firstImage);
  std::free(pair->secondImage);
  std::free(pair);
}
int CTavoCammerGrabber::GetDeviceInfo(int*, int*) { return 0; }
int CTavoCammerGrabber::SetDeviceLevel(int) { return FFMPEG_ERROR_NO_DEVICE; }
int CTavoCammerGrabber::SetDrawMode(bool, int) { return 0; }
int CTavoCammerGrabber::OpenDevice_V2(const char16_t*) { return E_FAIL; }
int CTavoCammerGrabber::GrabSingleImage() { return E_FAIL; }
int CTavoCammerGrabber::Command(int, void*, int, void*, int*, bool, bool) { return E_FAIL; }
int CTavoCammerGrabber::GetDrawState() { return 0; }
int CTavoCammerGrabber::SetDrawParams(const char16_t*, LOGFONTW, int, int) { return 0; }
