// The handwriting erase and hole-fill windows.
#include "batch/erase_fill_windows.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/runtime.h>

#include "batch/page_algorithms.h"
#include "foundation/app_paths.h"
#include "foundation/text_lookup.h"

namespace {

// Two batch tool windows plug their own image operation into CPageToolWindow through PageWriter,
// which returns a callable that reads a page file and writes the result to a temporary one.
// Control notifications keep the settings in atomics, and a writer copies them when it is made.
// The hole-fill window can also show its result: ShowCurrentPage then opens a wait dialog,
// GetAuxProcessStep supplies the step for it, and PreviewCurrentImage fills the holes and hands
// the picture to the navigator.
constexpr DWORD kPreviewOnColour = 0xFFFFA302;
constexpr DWORD kPreviewOffColour = 0xFF808080;
// Both fields share these bounds, but each excludes the other's end: the minimum may be 20 to 79
// and the maximum 21 to 80.
constexpr int kRadiusLow = 20;
constexpr int kRadiusHigh = 80;

}  // namespace

CBatchHandwrittenEraseWindow::CBatchHandwrittenEraseWindow(QString skinFile, IBatchToolOwner* owner,
                                                           BatchToolHooks hooks)
    : CPageToolWindow(std::move(skinFile), owner, std::move(hooks)) {}

// The flag is copied into the writer, so a writer already handed out keeps its background choice
// when the box changes.
ReplacingWriter CBatchHandwrittenEraseWindow::PageWriter() {
  return
      [white = m_bWhiteBackground.load()](const std::filesystem::path& file, const std::filesystem::path& temporary) {
        return HandwrittenErase(file.u16string(), temporary.u16string(), white) == 0 ? FileProblem::kNone
                                                                                     : FileProblem::kNotProcessed;
      };
}

void CBatchHandwrittenEraseWindow::OnToolNotify(dui::TNotifyUI& msg) {
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) || msg.pSender == nullptr) return;
  if (msg.pSender->GetName() != u"chk_bk_white") return;
  if (auto* check = dui::FindControlAs<dui::COptionUI>(m_pm, u"chk_bk_white")) m_bWhiteBackground = check->IsSelected();
}

CBatchFillHoleWindow::CBatchFillHoleWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CPageToolWindow(std::move(skinFile), owner, std::move(hooks)) {}

ReplacingWriter CBatchFillHoleWindow::PageWriter() {
  return [min = m_nMinRadius.load(), max = m_nMaxRadius.load()](const std::filesystem::path& file,
                                                                const std::filesystem::path& temporary) {
    return HoleFill(file.u16string(), temporary.u16string(), min, max) == 0 ? FileProblem::kNone
                                                                            : FileProblem::kNotProcessed;
  };
}

void CBatchFillHoleWindow::ShowCurrentPage() {
  if (!m_bPreview) {
    CPageToolWindow::ShowCurrentPage();
    return;
  }
  // The mode passed here has to be the one GetAuxProcessStep tests for, otherwise that method
  // returns an empty step.
  RunPreviewWaitDialog(GetHWND(), this, kPreviewMode, QStringLiteral("BatchFillHoleWindow"));
  if (m_navigator.Preview() != nullptr) m_navigator.Preview()->Invalidate();
}

// An empty function means there is no step for this dialog and mode. The returned one holds this,
// so the window must outlive it.
std::function<void()> CBatchFillHoleWindow::GetAuxProcessStep(Dialog dialog, int mode) {
  if (dialog != Dialog::save || mode != kPreviewMode) return {};
  return [this] { PreviewCurrentImage(); };
}

void CBatchFillHoleWindow::PreviewCurrentImage() {
  std::u16string current;
  // The lambda fills a local by reference and the next line reads it, so this relies on
  // RunOnUiThread returning only after the lambda has run.
  dui::RunOnUiThread([&] { current = m_navigator.CurrentFile(); });
  if (current.empty()) return;
  // The name is fixed, so each preview replaces the picture of the one before.
  const std::u16string output = g_appPaths.tempFolder + u"_FillHole.jpg";
  HoleFill(current, output, m_nMinRadius.load(), m_nMaxRadius.load());
  dui::RunOnUiThread([&] { m_navigator.ShowFile(output, ImageControlEx2::kModePlain); });
}

// A missing field and text that is no number both give 0, which lies below either range and so
// fails CheckRadius.
int CBatchFillHoleWindow::FieldNumber(const char16_t* field) const {
  const dui::CControlUI* edit = m_pm.FindControl(QString::fromUtf16(field));
  return edit != nullptr ? edit->GetText().trimmed().toInt() : 0;
}

// Compares with the other field's text, not its stored radius. With 50 as minimum and 40 as
// maximum, leaving the minimum field shows the message, puts 20 in the field and returns 20.
int CBatchFillHoleWindow::CheckRadius(const char16_t* field, bool minimum) {
  const int value = FieldNumber(field);
  const bool accepted = minimum ? (value >= kRadiusLow && value < kRadiusHigh && value < FieldNumber(u"MaxRadius"))
                                : (value > kRadiusLow && value <= kRadiusHigh && value > FieldNumber(u"MinRadius"));
  if (accepted) return value;
  Hooks().messageBox(minimum ? QStringLiteral("20 <= px < 80") : QStringLiteral("20 < px <= 80"), false);
  const int reset = minimum ? kRadiusLow : kRadiusHigh;
  if (dui::CControlUI* edit = m_pm.FindControl(QString::fromUtf16(field))) edit->SetText(QString::number(reset));
  return reset;
}

void CBatchFillHoleWindow::OnToolNotify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED) && name == u"OptOpenPreview") {
    auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, u"OptOpenPreview");
    m_bPreview = option != nullptr && option->IsSelected();
    if (auto* text = dui::FindControlAs<dui::CLabelUI>(m_pm, u"OptOpenPreviewText")) {
      text->SetTextColor(m_bPreview ? kPreviewOnColour : kPreviewOffColour);
    }
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && name == u"MinRadius") {
    m_nMinRadius = CheckRadius(u"MinRadius", true);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && name == u"MaxRadius") {
    m_nMaxRadius = CheckRadius(u"MaxRadius", false);
  } else {
    // Other notifications leave before the refresh below, so only the preview switch and the two
    // radius fields redraw the page.
    return;
  }
  ShowCurrentPage();
  m_navigator.UpdateLayout();
}
