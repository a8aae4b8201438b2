// The batch watermark window.
#include "batch/watermark_window.h"

#include <array>

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "batch/batch_tool_owner.h"
#include "batch/batch_tools.h"
#include "batch/watermark_set_window.h"
#include "foundation/image_files.h"
#include "foundation/program_globals.h"

namespace {

// Angles of the presets 1 … 6.
constexpr std::array<int, kWatermarkTextPresets> kPresetAngles = {45, 45, 0, 0, 45, 0};
constexpr int kPresetTransparency = 90;
constexpr int kPresetCentre = 1;
constexpr int kPresetPicturePosition = 4;

// Each preset has two controls in the skin, told apart by the suffix: preset 3 has the option
// "Watermark3_1" and the sample "Watermark3_2".
QString OptionName(int preset) { return QStringLiteral("Watermark%1_1").arg(preset); }
QString SampleName(int preset) { return QStringLiteral("Watermark%1_2").arg(preset); }

// The preset of an option or sample control; 0 for any other name.
int PresetOf(const QString& name) {
  // Runs up to the editor's preset, so a click on either of its controls gives 7 and not 0.
  for (int preset = 1; preset <= kWatermarkEditorPreset; ++preset) {
    if (name == OptionName(preset) || name == SampleName(preset)) return preset;
  }
  return 0;
}

// An option picture of a preset set: "../WatermarkNotSelect1_EN.png" and the like, the whole
// 128 x 150 tile.
QString PresetImage(const QString& state, int preset, const QString& set) {
  return QStringLiteral("file='../Watermark%1%2_%3.png' source='0,0,128,150' dest='0,0,128,150'")
      .arg(state)
      .arg(preset)
      .arg(set);
}

}  // namespace

// The hooks are needed twice: the base takes a copy and m_editorHooks the original. The base is
// initialised first, so the move must stay in the later member.
CWatermarkWindow::CWatermarkWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CPoolBatchDialog(std::move(skinFile), owner, hooks),
      m_navigator(m_pm, QStringLiteral("Watermark_")),
      m_editorHooks(std::move(hooks)) {
  // A window that could not be created gives 2, the same result as cancelling, so OpenEditor keeps
  // the earlier watermark in both cases.
  m_runEditor = [](CWatermarkSetWindow& editor, HWND parent) {
    if (editor.Create(parent, QStringLiteral("水印"), kBatchDialogStyle, kBatchDialogExStyle) == nullptr) return 2u;
    editor.CenterWindow();
    return editor.ShowModal();
  };
}

QString CWatermarkWindow::GetWindowClassName() const { return QStringLiteral("UIWaterMarkDialog"); }

void CWatermarkWindow::OnWindowInit() {
  m_relative = {1.0f, 1.0f, 1.0f, 1.0f};
  for (const char16_t* name : {u"MProgress", u"Status"}) {
    if (dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(name))) label->SetText(QStringLiteral(" "));
  }
  std::vector<IMG_INDEX_PATH> pages;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(pages, false);
  std::vector<std::u16string> files;
  // m_indexes runs parallel to the navigator's files, and BuildProcessItems pairs them by
  // position. A page that is no JPG must therefore be skipped in both: of three pages with the
  // second skipped, entry 1 is the third page in each list.
  m_indexes.clear();
  for (const IMG_INDEX_PATH& page : pages) {
    if (!IsJPGFile(std::filesystem::path(page.path))) continue;
    files.push_back(page.path);
    m_indexes.push_back(page.index);
  }
  m_navigator.Init(
      std::move(files), PreviewOwner{PreviewOwnerKind::kWatermark, this}, [this] { ShowPreviewPage(); }, false);
  for (int preset = 1; preset <= kWatermarkEditorPreset; ++preset) {
    if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, OptionName(preset))) {
      option->Selected(preset == 1, false);
    }
  }
  // ResetPresetFields leaves fontSize alone, so a size that an earlier window left in the global
  // record has to be cleared here.
  g_batchWatermark.fontSize = 0;
  SetPresetImages();
  ApplyPreset(1);
}

void CWatermarkWindow::SetPresetImages() {
  if (g_strLanguageCode == u"zho") return;
  const QString set = g_strLanguageCode == u"zho_nan" ? QStringLiteral("TW") : QStringLiteral("EN");
  // Stops at preset 6; the editor's option keeps the skin's pictures in every language.
  for (int preset = 1; preset <= kWatermarkTextPresets; ++preset) {
    auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, OptionName(preset));
    if (option == nullptr) continue;
    option->SetNormalImage(PresetImage(QStringLiteral("NotSelect"), preset, set));
    option->SetSelectedImage(PresetImage(QStringLiteral("Select"), preset, set));
  }
}

// Leaves text, textAngle and fontSize as they are. ApplyPreset sets the first two right
// afterwards.
void CWatermarkWindow::ResetPresetFields() {
  g_batchWatermark.kind = kWatermarkText;
  g_batchWatermark.picturePath.clear();
  g_batchWatermark.picturePosition = kPresetPicturePosition;
  g_batchWatermark.pictureRotation = 0;
  g_batchWatermark.fontName = u"黑体";
  g_batchWatermark.textColor = 0;
  g_batchWatermark.alignHor = kPresetCentre;
  g_batchWatermark.alignVer = kPresetCentre;
  g_batchWatermark.transparency = kPresetTransparency;
}

// The preset must be 1 to 6, as it indexes the angle table without a check. Preset 5 takes the
// text of "Watermark5_2" and kPresetAngles[4], which is 45. The text is whatever the sample
// control shows, or empty if the skin has no such control.
void CWatermarkWindow::ApplyPreset(int preset) {
  const dui::CControlUI* sample = m_pm.FindControl(SampleName(preset));
  ResetPresetFields();
  g_batchWatermark.text = sample != nullptr ? sample->GetText().toStdU16String() : std::u16string();
  g_batchWatermark.textAngle = kPresetAngles[static_cast<std::size_t>(preset - 1)];
  ShowPreviewPage();
}

// The preview gets the settings before the page is loaded into it. With no current file nothing is
// shown, but g_batchWatermark still holds the chosen watermark.
void CWatermarkWindow::ShowPreviewPage() {
  ImageControlEx2* preview = m_navigator.Preview();
  const std::u16string file = m_navigator.CurrentFile();
  if (preview == nullptr || file.empty()) return;
  preview->SetWatermarkSettings(g_batchWatermark);
  m_navigator.ShowFile(file, ImageControlEx2::kModeBatchWatermark);
  m_navigator.UpdateLayout();
}

// The editor and this window exchange the watermark through globals: SetSettings copies
// g_batchWatermark into g_editWatermark, and on 1 it is copied back. The editor object must live
// to the end of the method, since its preview is read after the modal loop has returned.
void CWatermarkWindow::OpenEditor() {
  ImageControlEx2* preview = m_navigator.Preview();
  auto editor = std::make_unique<CWatermarkSetWindow>(QStringLiteral("WatermarkSetDialog.xml"), Owner(), m_editorHooks);
  editor->SetSettings(g_batchWatermark);
  editor->SetImagePath(m_navigator.CurrentFile());
  const UINT result = m_runEditor(*editor, GetHWND());
  const ImageControlEx2* edited = editor->Preview();
  if (result != 1 || preview == nullptr) {
    // OnClick has already reset the shared fields of g_batchWatermark. The preview still holds the
    // record it was last given, so the earlier watermark is taken back from there.
    if (preview != nullptr) g_batchWatermark = preview->GetWatermarkSettings();
    return;
  }
  g_batchWatermark = g_editWatermark;
  // The conditional yields a temporary cv::Mat, which the reference keeps alive to the end of the
  // method; copying a Mat shares its pixels. It is empty if the editor has no preview, and the
  // earlier box then stays.
  const cv::Mat& canvas = edited != nullptr ? edited->GetScaledImage() : cv::Mat();
  if (!canvas.empty()) {
    // The editor's box in this preview's canvas; the fractions follow the editor's canvas.
    const float r = static_cast<float>(preview->GetShowImageSize().cx) / static_cast<float>(canvas.cols);
    // One ratio, that of the widths, serves both directions. With an editor canvas 800 wide and
    // this preview showing 400, r is 0.5, and a box at 200, 100 of 300 x 80 becomes 100, 50 of 150
    // x 40.
    WatermarkPlacement box = edited->m_placement;
    box.left = static_cast<int>(box.left * r);
    box.top = static_cast<int>(box.top * r);
    box.width = static_cast<int>(box.width * r);
    box.height = static_cast<int>(box.height * r);
    preview->m_placement = box;
    const auto cols = static_cast<float>(canvas.cols);
    const auto rows = static_cast<float>(canvas.rows);
    m_relative = {box.left / cols, box.top / rows, box.width / cols, box.height / rows};
  }
  preview->SetWatermarkSettings(g_batchWatermark);
  if (g_batchWatermark.kind == kWatermarkPicture && !g_batchWatermark.picturePath.empty()) {
    preview->SetWatermarkPicture(g_batchWatermark.picturePath);
  }
  ShowPreviewPage();
}

void CWatermarkWindow::OnClick(const QString& name) {
  if (name == u"closebtn") {
    Close(2);
    return;
  }
  if (name == u"WatermarkOK") {
    OnStart();
    return;
  }
  // Paging clicks have to be caught before this point, because the code below unselects the
  // options and resets the shared fields.
  if (m_navigator.OnClick(name)) return;
  // A sample applies its preset with every option unselected; a clicked option selects itself.
  for (int preset = 1; preset <= kWatermarkEditorPreset; ++preset) {
    if (auto* option = dui::FindControlAs<dui::COptionUI>(m_pm, OptionName(preset))) {
      option->Selected(name == OptionName(preset), false);
    }
  }
  ResetPresetFields();
  const int preset = PresetOf(name);
  if (preset == kWatermarkEditorPreset) {
    OpenEditor();
  } else if (preset != 0) {
    ApplyPreset(preset);
  }
}

void CWatermarkWindow::OnOtherNotify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS) && msg.pSender != nullptr) {
    m_navigator.OnKillFocus(msg.pSender->GetName());
  }
}

void CWatermarkWindow::EnableInput(bool enabled) {
  for (const char16_t* name : {u"WatermarkOK", u"closebtn"}) SetControlEnabled(name, enabled);
  m_navigator.SetPagingEnabled(enabled);
  for (int preset = 1; preset <= kWatermarkEditorPreset; ++preset) {
    for (const QString& name : {OptionName(preset), SampleName(preset)}) {
      if (dui::CControlUI* control = m_pm.FindControl(name)) control->SetEnabled(enabled);
    }
  }
}

// m_items owns the items, while g_batchWatermarkItems holds bare pointers to them, so m_items must
// not change until OnPoolFinished has cleared the global list. Box and scale are read once, so
// every page gets the placement of the page now in the preview.
void CWatermarkWindow::BuildProcessItems() {
  m_items.clear();
  const ImageControlEx2* preview = m_navigator.Preview();
  const float scale = preview != nullptr ? preview->GetScale() : 0.0f;
  const WatermarkPlacement box = preview != nullptr ? preview->m_placement : WatermarkPlacement{};
  for (int i = 0; i < m_navigator.Count(); ++i) {
    m_items.push_back(std::make_shared<__Process_Date>(MakeWatermarkItem(
        m_navigator.File(i), m_indexes[static_cast<std::size_t>(i)], g_batchWatermark, box, scale, m_relative)));
  }
  g_batchWatermarkItems.clear();
  for (const auto& item : m_items) g_batchWatermarkItems.push_back(item.get());
}

void CWatermarkWindow::OnStart() {
  if (m_pool.IsRunning()) return;
  if (m_navigator.Count() == 0) {
    ShowMissingSelection();
    return;
  }
  EnableInput(false);
  const dui::CControlUI* temp = m_pm.FindControl(QStringLiteral("StatusTemp"));
  if (dui::CControlUI* status = m_pm.FindControl(QStringLiteral("Status")); status != nullptr && temp != nullptr) {
    status->SetText(temp->GetText());
  }
  // The count and the items must be ready before the pool starts, as OnPoolItemDone shows
  // m_items.size() as the total.
  m_nDone = 0;
  BuildProcessItems();
  m_pool.Start<__Process_Date>(m_items, kShareCount, GetHWND(), BatchWaterMarkCallBack);
}

// Counts each reported item whatever its outcome, so the label tells how many pages are through,
// as in "3/12", and not how many worked.
void CWatermarkWindow::OnPoolItemDone(void*) {
  ++m_nDone;
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("MProgress"))) {
    label->SetText(QStringLiteral("%1/%2").arg(m_nDone).arg(static_cast<int>(m_items.size())));
  }
}

// An item still pending is a failure if the pool ran to its end, but merely unfinished if it was
// stopped. With 11 of 12 pages done and one failed, m_bPagesChanged is set and the window still
// closes with 2, so the opener has to ask PagesChanged as well as the result.
void CWatermarkWindow::OnPoolFinished(bool stopped) {
  std::vector<PageFailure> failures;
  bool incomplete = stopped;
  for (const auto& item : m_items) {
    if (item->outcome == __Process_Date::kDone) m_bPagesChanged = true;
    if (item->outcome == __Process_Date::kFailed || (item->outcome == __Process_Date::kPending && !stopped)) {
      failures.push_back({item->pagePath, item->problem});
    }
    incomplete = incomplete || item->outcome == __Process_Date::kPending || item->outcome == __Process_Date::kStopped;
  }
  // The bare pointers go before the window closes, because the items they point to belong to it.
  g_batchWatermarkItems.clear();
  ShowFailureBox(failures);
  // Done is said only when every page worked.
  Close(incomplete || !failures.empty() ? 2 : 1);
}
