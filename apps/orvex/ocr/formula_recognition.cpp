// The formula worker: one task and one region at a time, each region's cut-out sent to the
// recognition service, the document made before the outcome is reported.
#include "formula_recognition.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

#include <shell/open.h>
#include <tul/tul.h>
#include <win/guid.h>
#include <win/messages.h>
#include <win/text.h>

#include "formula_document.h"
#include "formula_form_body.h"
#include "formula_reply.h"
#include "formula_service_exchange.h"
#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/program_settings.h"
#include "main_task.h"
#include "system_functions.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kScanIntervalMs = 100;
constexpr WPARAM kTaskTaken = 1;
constexpr WPARAM kTaskEnded = 2;

std::atomic<HWND> notify_window{nullptr};
std::atomic<UINT> notify_message{0};

void post_task_state(WPARAM state) { win::post_message(g_hMainWnd, kMsgTaskState, state, 0); }

int status_of(std::size_t index) {
  int status = TaskStatus_Cancelled;
  MainTaskList.with_task(index, [&](MainTask_INFO& task) { status = task.nStatus; });
  return status;
}

void set_status(std::size_t index, int status) { MainTaskList.set_status(index, status); }

std::string request_number() {
  const std::optional<GUID> guid = win::new_guid();
  if (!guid) return {};
  std::string text = win::guid_to_text(*guid);
  std::erase(text, '-');
  return text;
}

// The region inside the image, or an empty rectangle when it is empty or reaches outside.
cv::Rect region_in(const cv::Mat& image, const RECT& rect) {
  const cv::Rect region(static_cast<int>(rect.left), static_cast<int>(rect.top),
                        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
  if (rect.right <= rect.left || rect.bottom <= rect.top) return {};
  return (region & cv::Rect(0, 0, image.cols, image.rows)) == region ? region : cv::Rect();
}

// The cut-out as a JPEG under a new GUID name in the user temp folder; empty on failure.
fs::path write_region(const cv::Mat& image, const cv::Rect& region) {
  const std::optional<GUID> guid = win::new_guid();
  if (!guid || region.empty()) return {};
  std::string name = "{";
  name += win::guid_to_text(*guid);
  name += "}.jpg";
  const fs::path file = fs::path(win::utf16_to_utf8(g_appPaths.tempFolder)) / name;
  std::error_code error;
  fs::remove(file, error);
  if (WritePicture(file, image(region))) return file;
  g_logger.LogError("[%s--%d]region not written: %s", "FormulaRecognition::ProcessFunction", 140, file.c_str());
  return {};
}

cv::Mat read_image(const std::u16string& path) {
  try {
    return ReadColourPicture(std::filesystem::path(win::utf16_to_utf8(path)));
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace

FormulaRecognition::FormulaRecognition() : m_worker([this] { WorkerLoop(); }) {}

FormulaRecognition::~FormulaRecognition() {
  m_stopping = true;
  m_stopEvent.set();
  m_worker.join();
}

void FormulaRecognition::SetNotifyTarget(HWND window, UINT message) {
  notify_window = window;
  notify_message = message;
}

void FormulaRecognition::Notify(int code, std::size_t index) {
  if (code == FormulaCode_PartlyFailed || code == FormulaCode_Failed) FormulaFailureFlag = 1;
  const HWND window = notify_window;
  const UINT message = notify_message;
  const auto wparam = static_cast<WPARAM>(index);
  const auto lparam = static_cast<LPARAM>(code);
  if (window != nullptr && message != 0 && win::is_window(window)) win::post_message(window, message, wparam, lparam);
  win::post_message(g_hMainWnd, message, wparam, lparam);
}

void FormulaRecognition::WorkerLoop() {
  while (!m_stopEvent.is_set()) {
    for (std::size_t index = 0; index < MainTaskList.size() && !m_stopEvent.is_set(); ++index) {
      bool waiting = false;
      MainTaskList.with_task(index, [&](MainTask_INFO& task) {
        waiting = task.nExportType == ocr_type_FORMULA && task.nStatus == TaskStatus_Waiting;
      });
      if (!waiting) continue;
      if (g_bNetworkConnected == 0 && !CheckNetworkConnectionStatus()) {
        set_status(index, TaskStatus_Failed);
        post_task_state(kTaskEnded);
        Notify(FormulaCode_Failed, index);
        continue;
      }
      ProcessFunction(index);
    }
    m_stopEvent.wait(kScanIntervalMs);
  }
}

void FormulaRecognition::ProcessFunction(std::size_t index) {
  MainTask_INFO task;
  if (!MainTaskList.copy_at(index, task)) return;
  m_matSource = task.vecFilePath.empty() ? cv::Mat() : read_image(task.vecFilePath.front());
  Notify(FormulaCode_Taken, index);
  bool taken = false;
  MainTaskList.with_task(index, [&](MainTask_INFO& record) {
    taken = record.nStatus == TaskStatus_Waiting;
    if (taken) record.nStatus = TaskStatus_Processing;
  });
  if (!taken) return;
  Notify(FormulaCode_Taken, index);
  post_task_state(kTaskTaken);
  if (m_matSource.empty()) {
    g_logger.LogError("[%s--%d]image not readable", "FormulaRecognition::ProcessFunction", 100);
    set_status(index, TaskStatus_Failed);
    post_task_state(kTaskEnded);
    Notify(FormulaCode_Failed, index);
    return;
  }

  const std::size_t count = task.vecFormulaRect.size();
  std::vector<std::string> formulas;
  std::size_t done = 0;
  std::size_t failed = 0;
  bool stopped_by_exit = false;
  const auto fail_region = [&](std::size_t regions) {
    set_status(index, TaskStatus_PartlyFailed);
    failed += regions;
  };
  for (std::size_t k = 0; k < count; ++k) {
    MainTaskList.with_task(index, [&](MainTask_INFO& record) { record.nFormulaIndex = static_cast<int>(k); });
    Notify(FormulaCode_Region, index);
    if (m_stopEvent.is_set()) {
      stopped_by_exit = true;
      Notify(FormulaCode_Stopped, index);
      break;
    }
    if (status_of(index) == TaskStatus_Cancelled) {
      Notify(FormulaCode_Stopped, index);
      break;
    }
    const fs::path file = write_region(m_matSource, region_in(m_matSource, task.vecFormulaRect[k]));
    if (file.empty()) {
      fail_region(1);
      Notify(FormulaCode_PartlyFailed, index);
      continue;
    }
    std::error_code error;
    if (status_of(index) == TaskStatus_Cancelled) {
      Notify(FormulaCode_Stopped, index);
      fs::remove(file, error);
      break;
    }
    if (PostRequest(file, formulas) > 0) {
      fs::remove(file, error);
      ++done;
    } else if (m_stopEvent.is_set()) {
      stopped_by_exit = true;
      Notify(FormulaCode_Stopped, index);
      fs::remove(file, error);
      break;
    } else if (status_of(index) == TaskStatus_Cancelled) {
      Notify(FormulaCode_Stopped, index);
      fs::remove(file, error);
      break;
    } else if (g_bNetworkConnected != 0) {
      fail_region(1);
      Notify(FormulaCode_PartlyFailed, index);
      g_logger.LogError("[%s--%d]PostRequest Error,code = %d", "FormulaRecognition::ProcessFunction", 162, errno);
    } else {
      fail_region(count - k);
      MainTaskList.with_task(index, [&](MainTask_INFO& record) { record.nFormulaIndex = static_cast<int>(count - 1); });
      Notify(FormulaCode_PartlyFailed, index);
      break;
    }
  }

  // The outcome is reported once the document is in place, so a completed task links to a file.
  const int status = status_of(index);
  if (stopped_by_exit) {
    set_status(index, TaskStatus_Cancelled);
  } else if (status == TaskStatus_PartlyFailed && failed == count) {
    set_status(index, TaskStatus_Failed);
    post_task_state(kTaskEnded);
    Notify(FormulaCode_Failed, index);
  } else {
    const bool finished = status == TaskStatus_Processing || (status == TaskStatus_Cancelled && done == count);
    const bool made = formulas.empty() || CreateDocument(formulas, task.strSavePath);
    if (!made && (finished || status == TaskStatus_PartlyFailed)) {
      set_status(index, TaskStatus_Failed);
      post_task_state(kTaskEnded);
      Notify(FormulaCode_Failed, index);
    } else if (finished) {
      set_status(index, TaskStatus_Completed);
      Notify(FormulaCode_Completed, index);
    } else if (status == TaskStatus_PartlyFailed) {
      Notify(FormulaCode_PartlyFailed, index);
    }
  }
  post_task_state(kTaskEnded);
}

std::size_t FormulaRecognition::PostRequest(const fs::path& image, std::vector<std::string>& formulas) {
  std::ifstream in(image, std::ios::binary);
  if (!in) return 0;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return 0;
  char* encoded = nullptr;
  int encoded_length = 0;
  if (TUL_EncBase64(bytes.data(), static_cast<int>(bytes.size()), &encoded, &encoded_length) != 0) return 0;
  const tul::Block<char> encoded_block(encoded);
  std::string image_text;
  UrlEncode(image_text, "data:image/jpg;base64," + std::string(encoded, static_cast<std::size_t>(encoded_length)));

  const std::string number = request_number();
  g_logger.LogInfo("[%s--%d]requestId:%s", "FormulaRecognition::PostRequest", 295, number.c_str());
  const std::string body =
      "u_id=" + formula_encoded(win::utf16_to_utf8(g_conctrlIni.GetString(u"UserInfo", u"ID", u""))) +
      "&sn=" + formula_encoded(win::utf16_to_utf8(g_deviceId)) + "&requestId=" + number + "&fileBase64=" + image_text;
  const std::string url =
      program_settings::text(program_settings::kServices, program_settings::kAccountService) + "/api/mathpix/recognize";
  const http::Response response = formula_service_send("POST", url, body, request_limits::kFormulaReply, &m_stopping);
  // The program is ending: the region is neither done nor failed, and the network is not to blame.
  if (response.is_cancelled) return 0;
  g_logger.LogDebug("[%s--%d]SendHttpRequest: res = %d, res_code = %ld, ResponseContent = %s",
                    "FormulaRecognition::PostRequest", 360, response.error, response.status,
                    formula_redacted(response.body).c_str());
  if (!response.ok() || (response.status != 200 && response.status != 201)) {
    g_logger.LogError("[%s--%d]SendHttpRequest Failed: PostUrl = %s, Error = %s", "FormulaRecognition::PostRequest",
                      response.ok() ? 365 : 371, url.c_str(), response.error_text.c_str());
    g_bNetworkConnected = 0;
    g_logger.LogError("[%s--%d]httpResponse Error, ResponseHeader = %s, ResponseContent = %s",
                      "FormulaRecognition::PostRequest", 415, "", formula_redacted(response.body).c_str());
    return 0;
  }
  const std::string latex = formula_latex_of_reply(response.body);
  if (!latex.empty()) formulas.push_back(latex);
  return latex.size();
}

bool FormulaRecognition::CreateDocument(const std::vector<std::string>& formulas, const std::u16string& save_path) {
  const fs::path template_file = fs::path(win::utf16_to_utf8(g_strProgramFolder)) / "pandoc" /
                                 win::utf16_to_utf8(formula_template_name(g_strLanguageCode));
  const fs::path document = win::utf16_to_utf8(save_path);
  if (!formula_make_document(formulas, win::utf16_to_utf8(g_appPaths.tempFolder), template_file, document)) {
    g_logger.LogError("[%s--%d]CreateDocument Error,code = %d", "FormulaRecognition::ProcessFunction", 216, errno);
    return false;
  }
  shell::OpenWithDefaultApplication(save_path);
  return true;
}
