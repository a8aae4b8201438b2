// The process-wide engine log and renderer choice.
#include <atomic>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {
std::atomic<CLog*> current_log{nullptr};
std::atomic<bool> gdi_only_flag{false};
}  // namespace

CLog* engine_log() { return current_log.load(); }
void set_engine_log(CLog* log) { current_log.store(log); }
bool gdi_only() { return gdi_only_flag.load(); }
void set_gdi_only(bool on) { gdi_only_flag.store(on); }

}  // namespace camvex
