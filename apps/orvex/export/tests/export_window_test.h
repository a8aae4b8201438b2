// What the export window tests share: a stand-in page list, choosers that answer as the test
// says and note what they were asked, generated pages, and clicks on the window's controls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dui/find_control.h>
#include <dui/paint_manager.h>
#include <test_support/temporary_folder.h>

#include "export/export_window_support.h"
#include "export_fixtures.h"
#include "stand_in_page_list.h"
#include "window_test_support.h"

class ExportWindowTest : public ::testing::Test {
 protected:
  ExportWindowHooks MakeHooks() {
    ExportWindowHooks hooks;
    hooks.chooseFolder = [this](std::u16string& folder) {
      ++folderAsks;
      folder = chosen;
      if (folderAsks >= cancelFolderAfter) folder.clear();
      return folder.empty() ? 0 : 1;
    };
    hooks.chooseSaveFile = [this](std::u16string& path, const std::u16string&) {
      path = savePath;
      return savePath.empty() ? 1 : 0;
    };
    hooks.messageBox = [this](const QString& text, bool) {
      asked.push_back(text);
      return answer;
    };
    return hooks;
  }
  // A JPEG page of the list's folder.
  std::u16string Page(const std::string& name, int width = 320, int height = 240, int dpi = 300) {
    const std::filesystem::path file = pages.path() / name;
    std::filesystem::create_directories(file.parent_path());
    export_test::make_jpeg(file, width, height, dpi);
    return file.u16string();
  }
  // Creates the window without a modal loop and waits for its initialisation.
  template <class Window>
  static void OpenWindow(Window& window, const QString& title) {
    constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;
    ASSERT_NE(window.Create(nullptr, title, kModelessStyle, 256), nullptr) << window.GetSkinError().toStdString();
    window.CenterWindow();
    ASSERT_TRUE(startup_test::WaitUntil([&] { return window.initialised; }));
  }
  static void Click(dui::CPaintManagerUI& manager, const char16_t* name) {
    auto* control = dui::FindControlAs<dui::CControlUI>(manager, QString::fromUtf16(name));
    ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
    manager.SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_CLICK));
  }
  static QString Text(dui::CPaintManagerUI& manager, const char16_t* name) {
    auto* control = dui::FindControlAs<dui::CControlUI>(manager, QString::fromUtf16(name));
    return control != nullptr ? control->GetText() : QStringLiteral("<missing>");
  }

  test_support::TemporaryFolder pages, output;
  StandInPageList list;
  std::u16string chosen = output.path().u16string();
  std::u16string savePath;
  int folderAsks = 0;
  int cancelFolderAfter = 1000;
  int answer = 1;
  std::vector<QString> asked;
};
