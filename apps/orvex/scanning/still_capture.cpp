// Still captures: the engine's options from the scan options in force, then one grab request.
#include "scanning/still_capture.h"

#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/startup.h"
#include "scanning/preview_camera_control.h"

namespace {
constexpr int kCompression = 7;
}

// Codes 0, 1, 2, 4 and 5 pass through unchanged, 3 becomes 9 on an overseas device, 7 becomes 8,
// and anything else, 6 included, falls back to 1. GrabImage passes the result on as the colour
// argument.
int EngineColorMode(int currentColorMode, bool overseasDevice) {
  switch (currentColorMode) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5: return currentColorMode;
    case 3: return overseasDevice ? 9 : 3;
    case 7: return 8;
    default: return 1;
  }
}

// The default gives 100, so a setting of 0 or one outside 1 to 3 captures at a higher quality than
// setting 3, which gives 88.
int CaptureQuality(int storageQuality) {
  switch (storageQuality) {
    case 3: return 88;
    case 2: return 70;
    case 1: return 40;
    default: return 100;
  }
}

int PreviewCameraControl::GetStillPic(std::u16string file, std::u16string secondFile) {
  if (!m_pCamDevice) return 0;
  m_pCamDevice->TAVO_SetFingerRemoveType(static_cast<BYTE>(SCAN_OPTIONS.nFingerRemove));
  m_pCamDevice->TAVO_SetPageFilling(SCAN_OPTIONS.bPageFilling);
  // A stored split above 2, such as 7, goes to the engine as 1, while SCAN_OPTIONS keeps its own
  // value.
  const BYTE split = SCAN_OPTIONS.nPageSplit <= 2 ? SCAN_OPTIONS.nPageSplit : 1;
  m_pCamDevice->TAVO_SetPageSplitMode(split);
  unsigned pages = 0;
  return GrabImage(file, secondFile, &pages);
}

int PreviewCameraControl::GetStillPic(std::u16string file) {
  if (!m_pCamDevice) return 0;
  // Rotation is cleared first because the branches below set it again in one case alone; without
  // this the value of an earlier capture would stay in force.
  m_pCamDevice->TAVO_SetRotateByOri(0);
  if (SCAN_OPTIONS.nPageSplit == 0 && CurrentScanStyle == 1) {
    m_pCamDevice->TAVO_SetPageSplitMode(0);
    m_pCamDevice->TAVO_SetFingerRemoveType(static_cast<BYTE>(SCAN_OPTIONS.nFingerRemove));
    m_pCamDevice->TAVO_SetPageFilling(SCAN_OPTIONS.bPageFilling);
  } else {
    m_pCamDevice->TAVO_SetCornerWhite(SCAN_OPTIONS.bRoundedCorner);
    // With a turned preview, say 90, the 0 sent above stands and the auto-rotate option has no
    // effect.
    if (m_nRotateAngle == 0) m_pCamDevice->TAVO_SetRotateByOri(SCAN_OPTIONS.bAutoRotate);
    // Style 4 sends 0 for page filling and black-edge repair whatever the options hold.
    const bool frontAndBack = CurrentScanStyle == 4;
    m_pCamDevice->TAVO_SetPageFilling(frontAndBack ? 0 : SCAN_OPTIONS.bPageFilling);
    m_pCamDevice->TAVO_SetRepairBlackEdge(frontAndBack ? 0 : SCAN_OPTIONS.bEdgeOptimize);
  }
  unsigned pages = 0;
  return GrabImage(file, std::u16string(), &pages);
}

int PreviewCameraControl::GetStillPic(std::u16string file, int* pageCount) {
  if (!m_pCamDevice) return 0;
  m_pCamDevice->TAVO_SetPageFilling(SCAN_OPTIONS.bPageFilling);
  m_pCamDevice->TAVO_SetCornerWhite(SCAN_OPTIONS.bRoundedCorner);
  m_pCamDevice->TAVO_SetRotateByOri(m_nRotateAngle != 0 ? 0 : SCAN_OPTIONS.bAutoRotate);
  m_pCamDevice->TAVO_SetRepairBlackEdge(SCAN_OPTIONS.bEdgeOptimize);
  // The count travels both ways: the caller's number goes in, or 0 for a null pointer, and the
  // value left by the grab is written back even when the grab is refused.
  unsigned pages = pageCount ? static_cast<unsigned>(*pageCount) : 0;
  const int accepted = GrabImage(file, std::u16string(), &pages);
  if (pageCount) *pageCount = static_cast<int>(pages);
  return accepted;
}

// Every GetStillPic form ends here after checking m_pCamDevice, which this method uses unchecked.
// The engine reports success as 0, and callers get the reverse: 1 for accepted, 0 for refused.
int PreviewCameraControl::GrabImage(const std::u16string& file, const std::u16string& secondFile, unsigned* pageCount) {
  if (CurrentColorMode == 3 && g_bOverseasDevice)
    g_logger.LogInfo("[%s]Image process stamp type is blue", "PreviewCameraControl::GetStillPic");
  const int color = EngineColorMode(CurrentColorMode, g_bOverseasDevice != 0);
  const int dpi = CPublicData::GetScanDpi(0, GrabWidth, 0);
  const int quality = CaptureQuality(g_nStorageQuality);
  const int code = m_pCamDevice->TAVO_GrabImage(0, file.c_str(), dpi, color, 0, 0, quality, kCompression,
                                                secondFile.c_str(), pageCount);
  m_lastGrabError = code;
  // This runs before the code is examined, so a refused grab leaves the capture button disabled
  // too.
  if (m_pScanWindow) m_pScanWindow->EnableGetPhoto(false);
  if (code != 0) {
    g_logger.LogError("GrabImage Error Code is %d[%d]", code, __LINE__);
    return 0;
  }
  return 1;
}
