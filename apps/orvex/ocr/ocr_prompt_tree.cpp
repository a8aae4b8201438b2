// The options window's language tree: 27 letter nodes with the languages of the UI language's
// table under them; languages without recognition data stay, greyed and not tickable.
#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/treeview.h>

#include <QChar>
#include <QStringList>

#include <algorithm>

#include "ocr/ocr_languages.h"
#include "ocr/ocr_prompt_window.h"

namespace {

constexpr DWORD kLanguageTextColor = 0xFF282E41;
constexpr DWORD kUnavailableTextColor = 0xFFA0A0A0;
constexpr int kLetterCount = 27;
// Items of the tree the collection looks at: the letter nodes and every language.
constexpr int kCollectedItems = 211;

dui::CTreeNodeUI* make_letter_node(int letter) {
  auto* node = new dui::CTreeNodeUI;
  const QString text = letter < 26 ? QStringLiteral("    %1").arg(QChar(u'A' + letter)) : QString();
  node->SetFixedHeight(20);
  node->SetPadding(RECT{0, 2, 2, 0});
  node->SetBkImage(QStringLiteral("./skin/TelescopicMenu_BK.png"));
  node->SetItemText(text);
  node->SetUserData(text);
  node->SetBkColor(letter < 26 ? 0xFFD4D5D9 : 0xFFFFFFFF);
  return node;
}

// The Debian packages that add the data an engine language lacks ("tesseract-ocr-deu").
QString missing_packages(const std::u16string& engine_name) {
  QStringList packages;
  for (const std::string& package : OcrMissingPackages(engine_name)) packages << QString::fromStdString(package);
  return packages.join(QStringLiteral(", "));
}

dui::CTreeNodeUI* make_language_node(const OcrLanguageRow& row, int column) {
  auto* node = new dui::CTreeNodeUI;
  const QString text = QString::fromStdU16String(row.text[column]);
  node->SetFixedHeight(20);
  node->SetPadding(RECT{10, 2, 2, 0});
  node->SetItemText(text);
  node->SetUserData(text);
  dui::CCheckBoxUI* box = node->GetCheckBox();
  box->SetNormalImage(QStringLiteral("file='check_normal.png' source='0,0,16,16' dest='0,0,14,14'"));
  box->SetSelectedImage(QStringLiteral("file='check_down.png' source='0,0,16,16' dest='0,0,14,14'"));
  box->SetPadding(RECT{0, 5, 0, 0});
  const bool available = IsOcrLanguageAvailable(row.text[0]);
  node->SetItemTextColor(available ? kLanguageTextColor : kUnavailableTextColor);
  if (!available) {
    // Kept in place (row numbers are the stored format) but it cannot be ticked.
    box->SetUserData(QStringLiteral("unavailable"));
    const QString packages = missing_packages(row.text[0]);
    node->GetItemButton()->SetToolTip(packages);
    box->SetToolTip(packages);
  }
  return node;
}

int letter_of(const std::u16string& text) {
  if (text.empty()) return 26;
  const QChar first = QChar(text.front()).toUpper();
  return first >= u'A' && first <= u'Z' ? first.unicode() - u'A' : 26;
}

bool is_letter_node(const std::array<dui::CTreeNodeUI*, 27>& letters, const dui::CControlUI* item) {
  return std::find(letters.begin(), letters.end(), item) != letters.end();
}

}  // namespace

void COcrPromptWindowBefore::BuildLanguageTree() {
  // The worker reads the table without a lock while a task starts: it is written only while it
  // differs (the first opening; the UI language never changes while the program runs).
  const std::vector<OcrLanguageRow>& table = OcrLanguageTable(m_strLanguageCode);
  const bool same = std::equal(table.begin(), table.end(), OcrLanguagesCurrent.begin(), OcrLanguagesCurrent.end(),
                               [](const OcrLanguageRow& a, const OcrLanguageRow& b) {
                                 return std::equal(std::begin(a.text), std::end(a.text), std::begin(b.text));
                               });
  if (!same) OcrLanguagesCurrent = table;
  m_pTree = dui::FindControlAs<dui::CTreeViewUI>(m_pm, u"language_list");
  if (!m_pTree) return;
  m_pTree->RemoveAll();
  for (int letter = 0; letter < kLetterCount; ++letter) {
    m_letterNodes[letter] = make_letter_node(letter);
    m_pTree->Add(m_letterNodes[letter]);
    // The tree gives every node it takes a check box; letters have none.
    m_letterNodes[letter]->SetVisibleCheckBtn(false);
  }
  const bool chinese = m_strLanguageCode == u"zho" || m_strLanguageCode == u"zho_nan";
  int row = 0;
  for (; row < kOcrLanguageCount && (!chinese || row < 8); ++row) {
    const std::u16string& text = OcrLanguagesCurrent[row].text[m_nDisplayColumn];
    m_letterNodes[letter_of(text)]->AddChildNode(make_language_node(OcrLanguagesCurrent[row], m_nDisplayColumn));
  }
  for (int letter = 0; chinese && letter < 26; ++letter) {
    for (int count = 0; count < OcrLanguageLetterCounts[letter] && row < kOcrLanguageCount; ++count, ++row)
      m_letterNodes[letter]->AddChildNode(make_language_node(OcrLanguagesCurrent[row], m_nDisplayColumn));
  }
  for (dui::CTreeNodeUI* node : m_letterNodes) {
    if (!node->IsHasChild()) node->SetVisible(false);
  }
}

void COcrPromptWindowBefore::EnableTree(bool enable) {
  if (!m_pTree) return;
  for (int i = 0; i < m_pTree->GetCount(); ++i) {
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(m_pTree->GetItemAt(i));
    if (!node) continue;
    node->SetCheckBoxSelected(false);
    node->SetEnabled(enable);
    const bool tickable = node->GetCheckBox()->GetUserData().isEmpty();
    node->GetCheckBox()->SetEnabled(enable && tickable);
    node->GetItemButton()->SetEnabled(enable);
  }
  if (dui::CScrollBarUI* bar = m_pTree->GetVerticalScrollBar()) bar->SetEnabled(enable);
  if (enable) {
    for (dui::CTreeNodeUI* node : m_letterNodes) {
      if (node && !node->IsHasChild()) node->SetVisible(false);
    }
  }
  if (dui::CControlUI* mask = m_pm.FindControl(QStringLiteral("TransparentMask"))) mask->SetVisible(!enable);
}

std::vector<std::u16string> COcrPromptWindowBefore::TickedLanguages() const {
  std::vector<std::u16string> ticked;
  if (!m_pTree) return ticked;
  for (int i = 0; i < m_pTree->GetCount() && i < kCollectedItems; ++i) {
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(m_pTree->GetItemAt(i));
    if (!node || is_letter_node(m_letterNodes, node) || !node->IsCheckBoxSelected()) continue;
    ticked.push_back(node->GetItemText().toStdU16String());
  }
  return ticked;
}

void COcrPromptWindowBefore::CollectTickedLanguages() {
  std::u16string selection;
  for (const std::u16string& text : TickedLanguages()) selection += text + u"; ";
  if (selection.size() >= 2) selection.resize(selection.size() - 2);
  m_strSelection = selection;
}

void COcrPromptWindowBefore::ScrollToLetter(int letter) {
  if (!m_pTree || letter < 0 || letter >= kLetterCount || !m_letterNodes[letter]) return;
  m_nLetterToScroll = letter;
  // Rows shown or hidden since the last layout have stale places: lay the tree out first.
  m_pTree->SetPos(m_pTree->GetPos(), false);
  const SIZE scroll = m_pTree->GetScrollPos();
  const LONG top = m_letterNodes[letter]->GetPos().top - m_pTree->GetPos().top + scroll.cy;
  m_pTree->SetScrollPos(SIZE{scroll.cx, top});
  m_nLetterScrolled = letter;
}
