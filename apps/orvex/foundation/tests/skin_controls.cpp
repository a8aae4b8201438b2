// Building a skin in a hidden window of its own and checking the controls a window looks up.
#include "skin_controls.h"

#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/paint_manager.h>
#include <dui/window.h>

#include <QFile>
#include <QFontMetrics>
#include <QXmlStreamReader>
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace startup_test {

namespace {

constexpr DWORD kHiddenPopup = 0x80000000;

// Hands the window base what it asks for while building a skin: the folder, the file, and controls
// for class names passed to CreateControl. The maker is held by reference and must outlive the
// host.
class SkinHost : public dui::WindowImplBase {
 public:
  SkinHost(QString folder, QString file, const SkinControlMaker& maker)
      : m_folder(std::move(folder)), m_file(std::move(file)), m_maker(maker) {}

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SkinHost"); }
  QString GetSkinFolder() override { return m_folder; }
  QString GetSkinFile() override { return m_file; }
  // An empty std::function throws when called, so without a maker the answer is null, meaning an
  // unknown class.
  dui::CControlUI* CreateControl(const QString& className) override { return m_maker ? m_maker(className) : nullptr; }

 private:
  QString m_folder;
  QString m_file;
  const SkinControlMaker& m_maker;
};

std::string ClassName(const std::type_info& kind) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, which is why the deleter is free. If it fails, the
  // raw type name is used, so a failure message always has something to show.
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(kind.name(), nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? readable.get() : kind.name();
}

std::string Describe(const dui::CControlUI& control) {
  const RECT& r = control.GetPos();
  // A control without a name is identified by its text. The four numbers that follow are left,
  // top, right and bottom.
  const QString name = control.GetName().isEmpty() ? control.GetText() : control.GetName();
  return control.GetClass().toStdString() + " \"" + name.toStdString() + "\" (" + std::to_string(r.left) + "," +
         std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Touching edges count as inside, so a child exactly as large as its parent passes.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

// Walks the tree downwards, comparing each child with its direct parent; the control passed in is
// not itself compared with anything.
void ExpectShownControlsInside(const dui::CControlUI& control, const std::string& where) {
  const auto* container = dynamic_cast<const dui::CContainerUI*>(&control);
  if (container == nullptr) return;
  // Children of a scrolling container may lie beyond its edges, so their positions are not
  // compared, yet the walk still goes down into them.
  const bool scrolls = container->GetVerticalScrollBar() != nullptr;
  for (int i = 0; i < container->GetCount(); ++i) {
    const dui::CControlUI* child = container->GetItemAt(i);
    if (!child->IsOwnVisible()) continue;
    const RECT& r = child->GetPos();
    // A child without area, such as one with left and right both 10, shows nothing; it is skipped
    // together with everything below it.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (!scrolls) {
      EXPECT_TRUE(Inside(r, control.GetPos()))
          << where << ": " << Describe(*child) << " lies outside " << Describe(control);
    }
    ExpectShownControlsInside(*child, where);
  }
}

void ExpectShownTextsFit(const dui::CControlUI& control, const std::string& where,
                         const std::vector<const char16_t*>& fitted) {
  if (!control.IsOwnVisible()) return;
  const auto* label = dynamic_cast<const dui::CLabelUI*>(&control);
  const UINT style = label ? label->GetTextStyle() : 0;
  // Names listed in fitted exempt only the control itself; its children are still visited below.
  const bool fittedByCode =
      std::any_of(fitted.begin(), fitted.end(), [&](const char16_t* name) { return control.GetName() == name; });
  // Only a text that must fit on one line is measured. Labels that take their width from the text,
  // wrap, or end in an ellipsis are left out, and without a manager there is no font to measure
  // with.
  if (label && !fittedByCode && !label->GetText().isEmpty() && !label->IsAutoCalcWidth() &&
      (style & dui::DT_SINGLELINE) && !(style & dui::DT_END_ELLIPSIS) && control.GetManager()) {
    const RECT& r = control.GetPos();
    const RECT padding = label->GetTextPadding();
    // A label from 10 to 110 with a padding of 5 on both sides has room for 90 px: a text of 90
    // passes, one of 91 fails.
    const int room = r.right - r.left - padding.left - padding.right;
    const int needed =
        QFontMetrics(control.GetManager()->GetFont(label->GetFont())).horizontalAdvance(label->GetText());
    if (r.right > r.left) {
      EXPECT_LE(needed, room) << where << ": the text of " << Describe(control) << " needs " << needed << " px";
    }
  }
  const auto* container = dynamic_cast<const dui::CContainerUI*>(&control);
  if (container == nullptr) return;
  for (int i = 0; i < container->GetCount(); ++i) ExpectShownTextsFit(*container->GetItemAt(i), where, fitted);
}

namespace {

// The key-to-text pairs of a language file of the program folder.
dui::TranslateMap ReadTranslation(const QString& file) {
  dui::TranslateMap map;
  QFile input(ProgramFolder() + file);
  // A file that can't be opened gives an empty map, which ExpectSkinsHoldTheirControls turns into
  // a failure.
  if (!input.open(QIODevice::ReadOnly)) return map;
  QXmlStreamReader xml(&input);
  // readNextStartElement also returns false at a closing tag, so atEnd decides whether to go on;
  // the check below skips those stops. A parse error makes atEnd true and ends the loop with the
  // pairs read so far.
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (!xml.isStartElement() || xml.name() != u"Text") continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    map.emplace(attributes.value(QStringLiteral("keyText")).toString().toStdU16String(),
                attributes.value(QStringLiteral("dstText")).toString().toStdU16String());
  }
  return map;
}

// The folder's skins read in English: those not of one language.
bool ReadInEnglish(const QString& folder) { return folder == u"skin/" || folder == u"skin/Language_Other/"; }

void ExpectSkinHolds(const WindowSkin& skin, const QString& folder, const SkinControlMaker& maker, bool english) {
  // Folder and file are simply joined, so the folder has to end in a slash.
  const std::string where =
      std::string(skin.window) + " (" + (folder + skin.file).toStdString() + (english ? ", English)" : ")");
  SkinHost host(folder, skin.file, maker);
  // A failed assertion leaves only this function, so the caller goes on with the remaining skins.
  ASSERT_NE(host.Create(nullptr, skin.file, kHiddenPopup, 0), nullptr)
      << where << ": " << host.GetSkinError().toStdString();
  for (const char16_t* name : skin.hiddenAtStart) {
    if (dui::CControlUI* panel = host.GetPaintManager().FindControl(QString::fromUtf16(name))) panel->SetVisible(false);
  }
  // Must come after the panels are hidden and before the rendering below, whose layout uses the
  // sizes set here.
  if (skin.fit) skin.fit(host.GetPaintManager());
  host.GetPaintManager().RenderToImage();  // lays the skin out at its own size
  ExpectShownControlsInside(*host.GetPaintManager().GetRoot(), where);
  // The look-ups are not repeated in English, because the first pass has already made them for
  // this same folder.
  if (english) {
    ExpectShownTextsFit(*host.GetPaintManager().GetRoot(), where, skin.fittedByCode);
  } else {
    for (const LookedUpControl& control : skin.controls) {
      // A control of the right name but another class counts as lacking, hence the class in the
      // message.
      EXPECT_TRUE(control.found(host.GetPaintManager(), control.name))
          << where << " lacks " << QString::fromUtf16(control.name).toStdString() << " as " << ClassName(*control.kind);
    }
  }
  // The host is a local object, so its window is waited out before the function returns and the
  // next skin is built.
  host.Close(2);
  EXPECT_TRUE(WaitUntil([&] { return host.GetHWND() == nullptr; }, 5000)) << where;
}

}  // namespace

// Two passes over the skins: first each folder without a translation, for the look-ups, then the
// folders read in English with the translation in force, for the text widths.
void ExpectSkinsHoldTheirControls(const std::vector<WindowSkin>& skins, const SkinControlMaker& maker) {
  for (const WindowSkin& skin : skins) {
    for (const QString& folder : skin.folders) ExpectSkinHolds(skin, folder, maker, false);
  }
  const dui::TranslateMap english = ReadTranslation(QStringLiteral("skin/Language/translate_eng.xml"));
  // Stops before the map is installed, so there is nothing to undo on this path.
  ASSERT_FALSE(english.empty());
  // The manager class is given a pointer to a local map, for all windows at once, so it must be
  // withdrawn before this function ends.
  dui::CPaintManagerUI::SetTranslateMap(&english);
  for (const WindowSkin& skin : skins) {
    for (const QString& folder : skin.folders) {
      if (ReadInEnglish(folder)) ExpectSkinHolds(skin, folder, maker, true);
    }
  }
  // Failed assertions in ExpectSkinHolds return only from there, so this line is still reached and
  // later tests don't read their skins in English.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace startup_test
