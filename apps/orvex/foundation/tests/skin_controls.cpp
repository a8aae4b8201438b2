// Building a skin in a hidden window of its own and checking the controls a window looks up.
#include "skin_controls.h"

#include "window_test_support.h"

#include <dui/window.h>

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace startup_test {

namespace {

constexpr DWORD kHiddenPopup = 0x80000000;

class SkinHost : public dui::WindowImplBase {
 public:
  SkinHost(QString folder, QString file, const SkinControlMaker& maker)
      : m_folder(std::move(folder)), m_file(std::move(file)), m_maker(maker) {}

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SkinHost"); }
  QString GetSkinFolder() override { return m_folder; }
  QString GetSkinFile() override { return m_file; }
  dui::CControlUI* CreateControl(const QString& className) override { return m_maker ? m_maker(className) : nullptr; }

 private:
  QString m_folder;
  QString m_file;
  const SkinControlMaker& m_maker;
};

std::string ClassName(const std::type_info& kind) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(kind.name(), nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? readable.get() : kind.name();
}

void ExpectSkinHolds(const WindowSkin& skin, const QString& folder, const SkinControlMaker& maker) {
  const std::string where = std::string(skin.window) + " (" + (folder + skin.file).toStdString() + ")";
  SkinHost host(folder, skin.file, maker);
  ASSERT_NE(host.Create(nullptr, skin.file, kHiddenPopup, 0), nullptr)
      << where << ": " << host.GetSkinError().toStdString();
  for (const LookedUpControl& control : skin.controls) {
    EXPECT_TRUE(control.found(host.GetPaintManager(), control.name))
        << where << " lacks " << QString::fromUtf16(control.name).toStdString() << " as " << ClassName(*control.kind);
  }
  host.Close(2);
  EXPECT_TRUE(WaitUntil([&] { return host.GetHWND() == nullptr; }, 5000)) << where;
}

}  // namespace

void ExpectSkinsHoldTheirControls(const std::vector<WindowSkin>& skins, const SkinControlMaker& maker) {
  for (const WindowSkin& skin : skins) {
    for (const QString& folder : skin.folders) ExpectSkinHolds(skin, folder, maker);
  }
}

}  // namespace startup_test
