// The print dialog: paper choices by table, the remembered printer, and printing through the
// stand-in printer into PDF files.
#include "export/print_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <test_support/temporary_folder.h>
#include <win/text.h>

#include "export_fixtures.h"
#include "observed_window.h"
#include "private_cupsd.h"
#include "foundation/conctrl_ini.h"
#include "foundation/translate_xml.h"
#include "window_test_support.h"

namespace {

using startup_test::WaitUntil;

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings file is put into a temporary folder, so the remembered printer of one test is
    // neither the user's nor that of the test before.
    g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), win::utf8_to_utf16(info.path().string()) + u"/",
                      u"config.ini");
    setenv(kPrintFolderVariable, output.path().c_str(), 1);
    export_test::make_jpeg(pages.path() / "page.jpg", 1240, 1754, 300);
  }
  // Environment variables belong to the process, so without this the next tests would see a
  // printer whose folder is gone.
  void TearDown() override { unsetenv(kPrintFolderVariable); }

  // Call it last in the preparations: changes to the settings, the environment or the page file
  // made later come too late for the dialog's start.
  void Open() {
    const std::u16string page = (pages.path() / "page.jpg").u16string();
    dialog.SetFileList(PrintRecord{page, {page}});
    ASSERT_NE(dialog.Create(nullptr, QStringLiteral("打印设置"), kModelessStyle, 256), nullptr)
        << dialog.GetSkinError().toStdString();
    dialog.CenterWindow();
    ASSERT_TRUE(WaitUntil([&] { return dialog.initialised; }));
  }
  template <class T>
  T* Find(const char* name) {
    return dui::FindControlAs<T>(dialog.GetPaintManager(), QString::fromLatin1(name));
  }
  void Click(const char* name) {
    dialog.GetPaintManager().SendNotify(Find<dui::CControlUI>(name), QLatin1String(dui::DUI_MSGTYPE_CLICK));
  }
  // Setting the text does not make the dialog look at it; the check of the range comes when the
  // field loses the focus, so that is sent as well.
  void Type(const char* name, const QString& text) {
    auto* edit = Find<dui::CEditUI>(name);
    edit->SetText(text);
    dialog.GetPaintManager().SendNotify(edit, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  // Takes the first item whose text starts with the prefix, so the prefix must tell the items
  // apart. A missing item marks the test as failed but lets it run on.
  void Choose(const char* combo, const QString& prefix) {
    auto* box = Find<dui::CComboUI>(combo);
    for (int i = 0; i < box->GetCount(); ++i) {
      if (static_cast<dui::CListLabelElementUI*>(box->GetItemAt(i))->GetText().startsWith(prefix)) {
        box->SelectItem(i);
        return;
      }
    }
    ADD_FAILURE() << "no item " << prefix.toStdString();
  }

  test_support::TemporaryFolder info, output, pages;
  ObservedWindow<CDUIPrintingDialog> dialog{QStringLiteral("PrintDialog.xml")};
};

TEST_F(PrintDialog, DefaultsAndPaperByTable) {
  Open();
  // A4 upright is the default: 210 mm across. At 300 dpi that is 2480.3 x 3507.9 pixels, and the
  // page size drops the fractions.
  EXPECT_EQ(dialog.GetPaperCode(), 9);
  EXPECT_EQ(dialog.GetPaperSize().cx, 210);
  EXPECT_EQ(dialog.GetPageSize().cx, 2480);
  EXPECT_EQ(dialog.GetPageSize().cy, 3507);
  startup_test::SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("print_dialog"), QStringLiteral("export"));

  struct Case {
    const char* entry;
    bool landscape;
    int code, width, height;
  };
  // Sizes are in whole millimetres as the paper lies, so a landscape row has the larger side
  // first. Letter, 8.5 x 11 inches, is 215.9 x 279.4 mm and becomes 216 x 279.
  const Case cases[] = {{"B0", true, 256, 1414, 1000},
                        {"A2", false, 66, 420, 594},
                        {"Letter", false, 1, 216, 279},
                        {"B5", true, 13, 250, 176}};
  for (const Case& c : cases) {
    // The orientation is set anew for each row, as it stays from one paper to the next.
    Click(c.landscape ? "Paper_Hor1" : "Paper_Ver1");
    Choose("Combo_PaperSizeNorm", QString::fromLatin1(c.entry));
    EXPECT_EQ(dialog.GetPaperCode(), c.code) << c.entry;
    EXPECT_EQ(dialog.GetPaperSize().cx, c.width) << c.entry;
    EXPECT_EQ(dialog.GetPaperSize().cy, c.height) << c.entry;
  }
}

TEST_F(PrintDialog, CustomPaperHeldToItsRange) {
  Open();
  Click("Paper_Ver1");
  Click("PaperSize_Custom1");
  EXPECT_TRUE(Find<dui::CEditUI>("Edit_Paper_Width")->IsEnabled());
  EXPECT_FALSE(Find<dui::CComboUI>("Combo_PaperSizeNorm")->IsEnabled());
  // 50 is below the smallest width and becomes 100; 800 is above the largest height and becomes
  // 500. The corrected numbers must appear in the fields too, so the user sees what will be
  // printed.
  Type("Edit_Paper_Width", QStringLiteral("50"));
  Type("Edit_Paper_Height", QStringLiteral("800"));
  EXPECT_EQ(Find<dui::CEditUI>("Edit_Paper_Width")->GetText(), QStringLiteral("100"));
  EXPECT_EQ(Find<dui::CEditUI>("Edit_Paper_Height")->GetText(), QStringLiteral("500"));
  EXPECT_EQ(dialog.GetPaperSize().cx, 100);
  EXPECT_EQ(dialog.GetPaperSize().cy, 500);
  // Both values are in range, but upright paper can't be wider than high, so 300 x 200 is taken as
  // 200 x 300. Landscape below turns the same two numbers round again.
  Type("Edit_Paper_Width", QStringLiteral("300"));
  Type("Edit_Paper_Height", QStringLiteral("200"));
  EXPECT_EQ(dialog.GetPaperSize().cx, 200) << "portrait puts the smaller side across";
  EXPECT_EQ(dialog.GetPaperSize().cy, 300);
  Click("Paper_Hor1");
  EXPECT_EQ(dialog.GetPaperSize().cx, 300);
  // Going back to the listed papers keeps the landscape chosen meanwhile, and the list still
  // stands at A4, hence 297 across.
  Click("PaperSize_Norm1");
  EXPECT_FALSE(Find<dui::CEditUI>("Edit_Paper_Width")->IsEnabled());
  EXPECT_EQ(dialog.GetPaperSize().cx, 297) << "back to A4, landscape";
}

TEST_F(PrintDialog, RememberedPrinterOrTheFirst) {
  // A stored name that no longer matches a printer must not leave the box without a choice; the
  // first entry is taken.
  g_conctrlIni.SetString(u"InitPrinterInformation", u"Printer_SelectedItem", u"A printer long gone");
  Open();
  auto* printers = Find<dui::CComboUI>("Combo_Printer");
  ASSERT_GE(printers->GetCount(), 1);
  EXPECT_EQ(printers->GetCurSel(), 0);
  Choose("Combo_Printer", QString::fromUtf16(kStandInPrinterName));
  // The choice is stored also when it was already the selected item.
  dialog.GetPaintManager().SendNotify(printers, QLatin1String(dui::DUI_MSGTYPE_ITEMSELECT));
  EXPECT_EQ(g_conctrlIni.GetString(u"InitPrinterInformation", u"Printer_SelectedItem", u""), kStandInPrinterName);
}

TEST_F(PrintDialog, PrintsEveryCopyAndClosesWithOne) {
  g_conctrlIni.SetString(u"InitPrinterInformation", u"Printer_SelectedItem", kStandInPrinterName);
  Open();
  EXPECT_EQ(dialog.GetPrinterName(), kStandInPrinterName);
  // No focus message is sent here, so the dialog has to read the number of copies when Print is
  // clicked.
  Find<dui::CEditUI>("Edit_PrintNum")->SetText(QStringLiteral("2"));
  Click("PrintBtn");
  // The button is off as soon as the click returns, so a second click can't start another job
  // while this one runs.
  EXPECT_FALSE(Find<dui::CControlUI>("PrintBtn")->IsEnabled());
  ASSERT_TRUE(WaitUntil([&] { return dialog.closed != -1; }, 15000));
  EXPECT_EQ(dialog.closed, 1);
  EXPECT_EQ(Find<dui::CControlUI>("Label_progress1")->GetText(), QStringLiteral("份数：2/2"));
  EXPECT_EQ(Find<dui::CControlUI>("Label_progress2")->GetText(), QStringLiteral("页数：1/1"));
  // Each copy is a document of its own with one page, not one document with two.
  for (const char* document : {"PrintDoc1.pdf", "PrintDoc2.pdf"}) {
    const std::string pages_line =
        export_test::run("pdfinfo " + export_test::quoted(output.path() / document) + " | grep '^Pages:'");
    EXPECT_NE(pages_line.find('1'), std::string::npos) << document;
  }
}

TEST_F(PrintDialog, NoCopiesPrintNothingAndCloseWithTwo) {
  g_conctrlIni.SetString(u"InitPrinterInformation", u"Printer_SelectedItem", kStandInPrinterName);
  Open();
  // Zero copies is accepted as input but makes no job, so the dialog closes with 2, as if
  // cancelled.
  Find<dui::CEditUI>("Edit_PrintNum")->SetText(QStringLiteral("0"));
  Click("PrintBtn");
  ASSERT_TRUE(WaitUntil([&] { return dialog.closed != -1; }, 5000));
  EXPECT_EQ(dialog.closed, 2);
  EXPECT_FALSE(std::filesystem::exists(output.path() / "PrintDoc1.pdf"));
}

// A job of files that cannot be printed prints nothing, says why and does not say it is done.
TEST_F(PrintDialog, NoPrintableFilePrintsNothingAndSaysWhy) {
  g_conctrlIni.SetString(u"InitPrinterInformation", u"Printer_SelectedItem", kStandInPrinterName);
  // The page keeps its name but has no bytes, so it passes as a file of the list and fails when it
  // is to be printed.
  std::filesystem::resize_file(pages.path() / "page.jpg", 0);
  std::vector<QString> notices;
  // The hook receives the notice text, which lets the test compare it; it must be set before the
  // job starts.
  dialog.SetNoticeHook([&](const QString& text) { notices.push_back(text); });
  Open();
  Click("PrintBtn");
  ASSERT_TRUE(WaitUntil([&] { return dialog.closed != -1; }, 15000));
  EXPECT_EQ(dialog.closed, 2);
  EXPECT_FALSE(std::filesystem::exists(output.path() / "PrintDoc1.pdf"));
  // One notice covers the job: a heading, then the file's name with the reason.
  EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("没有可以打印的文件：\npage.jpg: 文件为空（0 字节）。")});
}

// With no printer at all the dialog says so in the interface language and cannot print, yet every
// control still answers: the empty printer list opens nothing and Cancel closes the dialog.
TEST_F(PrintDialog, WithoutAPrinterSaysSoAndStillAnswers) {
  unsetenv(kPrintFolderVariable);
  setenv("CUPS_SERVER", (output.path() / "no-scheduler.sock").c_str(), 1);
  const auto english = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // The manager gets a bare pointer to a map owned here, so the map must stay alive for as long as
  // it is set.
  dui::CPaintManagerUI::SetTranslateMap(english.get());
  Open();
  auto* printers = Find<dui::CComboUI>("Combo_Printer");
  EXPECT_EQ(printers->GetCount(), 0);
  EXPECT_FALSE(Find<dui::CControlUI>("PrintBtn")->IsEnabled());
  auto* note = Find<dui::CControlUI>("Label_NoPrinter");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->IsVisible());
  EXPECT_EQ(note->GetText(), QStringLiteral("No printer installed: add one to print."));
  startup_test::SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("print_dialog_no_printer"),
                               QStringLiteral("export"));

  // Real mouse events are sent to the widget instead of notifications, so the click has to find
  // the control under the point, as it does for a user.
  QWidget* surface = dialog.GetPaintManager().GetPaintWidget();
  const auto centre = [](const dui::CControlUI* control) {
    const RECT rc = control->GetPos();
    return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  };
  QTest::mouseClick(surface, Qt::LeftButton, {}, centre(printers));
  EXPECT_FALSE(printers->IsDroppedDown());
  // An empty popup left open would take the next click, and Cancel would not get it.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QTest::mouseClick(surface, Qt::LeftButton, {}, centre(Find<dui::CControlUI>("PrintCancel")));
  EXPECT_TRUE(WaitUntil([&] { return dialog.closed != -1; }, 5000));
  EXPECT_EQ(dialog.closed, 2);
  // Takes the map away before it is destroyed at the end of the test, and gives later tests their
  // untranslated texts back.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
  unsetenv("CUPS_SERVER");
}

// One job through a real scheduler: CUPS with a cups-pdf queue, whose PDF is checked like the
// stand-in printer's.
TEST_F(PrintDialog, PrintsThroughAPrivateCupsdIntoCupsPdf) {
  // The scheduler must live until the PDF has been found, so it is held for the whole test. Where
  // it can't run, the test is skipped and not failed.
  const PrivateCupsd cupsd;
  if (!cupsd.Running()) GTEST_SKIP() << "no private cupsd: " << cupsd.Error();
  setenv("CUPS_SERVER", cupsd.Socket().c_str(), 1);
  const std::filesystem::path spooled = PrivateCupsd::OutputFolder();
  // The folder may hold PDFs of earlier jobs, and the name of the new one is not known beforehand;
  // what was not there before is taken as this job's.
  std::set<std::filesystem::path> before;
  if (std::filesystem::exists(spooled)) {
    for (const auto& entry : std::filesystem::directory_iterator(spooled)) before.insert(entry.path());
  }
  g_conctrlIni.SetString(u"InitPrinterInformation", u"Printer_SelectedItem", u"OrvexCupsPdf");
  Open();
  ASSERT_EQ(dialog.GetPrinterName(), u"OrvexCupsPdf");
  Click("PrintBtn");
  ASSERT_TRUE(WaitUntil([&] { return dialog.closed != -1; }, 30000));
  EXPECT_EQ(dialog.closed, 1);
  std::filesystem::path written;
  // The dialog closes when the job is handed over, while the queue writes its PDF later. The file
  // may also be seen half-written, so the wait goes on until pdfinfo can read a page count from
  // it.
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The folder may not exist before the first job has been printed.
        if (!std::filesystem::exists(spooled)) return false;
        for (const auto& entry : std::filesystem::directory_iterator(spooled)) {
          if (!before.count(entry.path()) && entry.path().extension() == ".pdf") written = entry.path();
        }
        return !written.empty() &&
               export_test::run("pdfinfo " + export_test::quoted(written) + " 2>/dev/null").find("Pages:") !=
                   std::string::npos;
      },
      60000))
      << "no PDF from cups-pdf in " << spooled;
  const std::string report = export_test::run("pdfinfo " + export_test::quoted(written));
  EXPECT_TRUE(std::regex_search(report, std::regex("Pages: +1\n"))) << report;
  // A4 is 595.3 x 841.9 pt, shown rounded, so the paper chosen in the dialog has reached the
  // printer.
  EXPECT_TRUE(std::regex_search(report, std::regex("Page size: +595 x 842 pts"))) << report;
  // This folder is not one of the fixture's temporary ones, so the file has to be removed by hand.
  std::filesystem::remove(written);
  unsetenv("CUPS_SERVER");
}

}  // namespace
