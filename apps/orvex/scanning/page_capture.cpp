// The page record of one capture.
#include "scanning/page_capture.h"

#include "scanning/still_capture.h"

namespace {
// Turns the scan settings into the record that describes one captured page. MakeCaptureRecord
// copies the plain settings and derives the processing parameters from them; a field it does not
// set keeps the value ImageUnitCells starts with.
constexpr int kSealIntensity = 3;
constexpr int kBlueStamps = 2;
constexpr int kRedStamps = 1;
}  // namespace

ImageUnitCells MakeCaptureRecord(const CaptureSettings& settings) {
  ImageUnitCells page;
  page.dpi = settings.dpi;
  page.scanStyle = settings.scanStyle;
  page.colorMode = settings.colorMode;
  page.nominalWidth = kCaptureNominalWidth;
  // The flag is the reverse of the side: side 0 records 1, any other side 0.
  page.synthesis = settings.synthesisSide == 0 ? 1 : 0;
  page.paperType = settings.options.nPaperType;
  page.synthOrientation = settings.options.nSynthOrientation;
  page.splitOrder = settings.options.nPageSplit;
  IMG_PROCESS_PARAM& param = page.procParam;
  param.ColorMode = settings.colorMode;
  param.quality = CaptureQuality(settings.storageQuality);
  if (settings.colorMode == JW_COLOR_SEAL) {
    param.nIntensity = kSealIntensity;
    param.nStampColor = settings.overseasDevice ? kBlueStamps : kRedStamps;
  }
  if (settings.options.nFingerRemove != 0) {
    param.TypeFgRm = settings.options.nFingerRemove;
    param.TypeFGlove = 1;
  } else {
    param.TypeFgRm = 0;
  }
  // A fixed rotation angle takes precedence: automatic rotation is handed on only at angle 0, and
  // only for styles 2 and 4.
  if ((settings.scanStyle == 2 || settings.scanStyle == 4) && settings.rotateAngle == 0) {
    param.isRotateByOri = settings.options.bAutoRotate;
  }
  return page;
}
