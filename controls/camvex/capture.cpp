// Captures: the newest frame to a source file and a request for the processing thread.
#include "engine.h"

namespace camvex {

int CDLL_Camvex::TAVO_SetProcessType(int type) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (type < 0 || type > 4) return QC_ERR_PROCESS_TYPE;
  if (type != process_type_) clear_outlines();
  process_type_ = type;
  dual_page_mode_ = 3;
  return QC_ERR_NONE;
}

int CDLL_Camvex::TAVO_GrabImage(int, const char16_t*, int, int, int, int, int, int, const char16_t*, unsigned*) {
  return QC_ERR_LIBRARY;
}

int CDLL_Camvex::TAVO_GrabBase64(int, int, int, int, int, int) { return QC_ERR_LIBRARY; }

int CDLL_Camvex::TAVO_SetMultiPage(int on) {
  multi_page_ = on != 0;
  return on;
}

void CDLL_Camvex::TAVO_SetPageTurnDetect(int on) { page_turn_ = on != 0; }

void CDLL_Camvex::TAVO_SetBarcode(int enable, int id) {
  barcode_on_ = enable != 0;
  barcode_message_ = static_cast<uint32_t>(id);
}

}  // namespace camvex
