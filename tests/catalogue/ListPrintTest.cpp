// List printing: the job lines of the overview (by category and flat), the folder tree, the
// current folder and the memo; the print-choice dialog's answer; a printed overview page.
#include "catalogue/Pelor_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/WartenForm_.h"
#include "controls/tool_button_.h"
#include "controls/tools_radiobutton.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Printers.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "platform/text/DateTime.h"
#include "printing/Druckerform_.h"
#include "printing/WasDruck_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<AnsiString>;

Tname Archive(const char* name, int64_t size, TDateTime date) {
  Tname n;
  n.Name = name;
  n.Size = size;
  n.Date = date;
  return n;
}

// Every test gets a fresh print form whose job is reset, so JobLines() starts empty and each
// expected list begins with the three header lines.
class ListPrint : public ::testing::Test {
 protected:
  // The program parts start once for the whole suite and stop after its last test, not around each
  // test.
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    // The title feeds the header lines the tests expect, such as "Pelorin." before the overview's
    // heading.
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.PrintKeepSettings = false;
    // A modal answer left queued by an earlier test would answer this test's dialogs, so the hooks
    // are cleared both before and after each test.
    testhooks::ClearModalHooks();
    druck = std::make_unique<TDruck>(nullptr);
    // ResetJob empties Job.Lines and sets the footer that OverviewByCategoryGroupsWithCounts later
    // finds unchanged.
    druck->ResetJob();
  }
  void TearDown() override {
    druck.reset();
    testhooks::ClearModalHooks();
  }
  const Lines& JobLines() { return druck->Job.Lines; }

  // Minutes and seconds set: printed lines cut this time to "14:05", dropping the seconds.
  const TDateTime noon = EncodeDate(2004, 3, 1) + EncodeTime(14, 5, 59, 0);
  // Exactly midnight, so printed lines carry the date alone, as the "CD2|0|24.12.2003" case shows.
  const TDateTime midnight = EncodeDate(2003, 12, 24);
  std::unique_ptr<TDruck> druck;
};

// The texts drawn on a rendered page, as UTF-8.
std::vector<std::string> PageTexts(TDruck& druck, int page) {
  std::vector<std::string> texts;
  // A text record's data holds a prefix up to a NUL byte before the drawn text; find('\0') + 1
  // skips it. Without a NUL, find gives npos and npos + 1 wraps to 0, so the whole data is kept.
  for (const TMetaRecord& r : druck.PP.GetPage(page)->Records())
    if (r.Kind == TMetaRecordKind::Text) texts.push_back(r.Data.substr(r.Data.find('\0') + 1));
  return texts;
}

TEST_F(ListPrint, ArchiveRowLine) {
  struct Case {
    Tname row;
    const char* want;
  } cases[] = {
      {Archive("CD1", 1234567, noon), "CD1|1.234.567|01.03.2004 14:05"},
      {Archive("CD2", 0, midnight), "CD2|0|24.12.2003"},  // midnight: the date alone
      {Archive("ALT", -2048, noon), "ALT|2.048|01.03.2004 14:05"},
  };
  // The cases cover thousands dots (1234567 gives "1.234.567"), a zero size, and a negative size,
  // which prints without its sign: -2048 gives "2.048".
  for (const Case& c : cases) EXPECT_EQ(ArchivePrintLine(c.row), c.want);
}

TEST_F(ListPrint, OverviewByCategoryGroupsWithCounts) {
  const Tname a1 = Archive("BRIEFE", 1024, noon), a2 = Archive("STEUER", 2048, midnight),
              m1 = Archive("JAZZ", 999, noon);
  // Level 0 rows are categories with no archive; level 1 rows point at a1, a2 and m1, which must
  // outlive the print call.
  const std::vector<TPrintTreeRow> tree{
      {0, "Arbeit", nullptr}, {1, "BRIEFE", &a1}, {1, "STEUER", &a2},
      {0, "Leer", nullptr},  // a category without archives prints nothing
      {0, "Musik", nullptr}, {1, "JAZZ", &m1},
      {0, "Zeug", nullptr},  // nor does one at the end
  };
  ASSERT_TRUE(PrintOverviewByCategory(*druck, tree));
  const Lines want{
      "\xB0KS1_0_Pelorin." "      " + A("Archivübersicht"),
      "\xB0KS1_1_",
      "\xB0KS1_2_",
      "\xB0\xDC" "Kategorie: Arbeit",
      "\xB0T0,50,-20,-25",
      A("Dateiname|Grösse [Byte]|Letzte Änderung"),
      "BRIEFE|1.024|01.03.2004 14:05",
      "STEUER|2.048|24.12.2003",
      "",
      "Archive: 2",
      "",
      "\xB0XB",
      "\xB0\xDC" "Kategorie: Musik",
      "\xB0T0,50,-20,-25",
      A("Dateiname|Grösse [Byte]|Letzte Änderung"),
      "JAZZ|999|01.03.2004 14:05",
      "",
      "Archive: 1",
  };
  // Each category with archives gets a heading, a table spec, column titles, its rows, a blank
  // line and its count; a block line separates two categories, and "Leer" and "Zeug" add nothing.
  EXPECT_EQ(JobLines(), want);
  // The footer stays the reset one.
  EXPECT_EQ(druck->Job.Kopf1.Footer, "\xB0");
}

TEST_F(ListPrint, OverviewByCategoryEmptyTreeWritesNothing) {
  // An empty tree returns false and writes nothing; a tree of categories alone still returns true.
  EXPECT_FALSE(PrintOverviewByCategory(*druck, {}));
  EXPECT_TRUE(JobLines().empty());
  // Categories only: the header and nothing else.
  EXPECT_TRUE(PrintOverviewByCategory(*druck, {{0, "Neu", nullptr}}));
  // The three lines are the header that opens every job.
  EXPECT_EQ(JobLines().size(), 3u);
}

TEST_F(ListPrint, OverviewFlatList) {
  // The flat list has no category headings or block lines: one table over all archives, with
  // "Archive: 2" counting its rows.
  PrintOverviewList(*druck, {Archive("CD1", 5000, noon), Archive("CD2", 12, midnight)});
  const Lines want{
      "\xB0KS1_0_Pelorin." "      " + A("Archivübersicht"), "\xB0KS1_1_", "\xB0KS1_2_",
      "\xB0T0,50,-20,-25",
      A("Dateiname|Grösse [Byte]|Letzte Änderung"),
      "CD1|5.000|01.03.2004 14:05",
      "CD2|12|24.12.2003",
      "",
      "Archive: 2",
  };
  EXPECT_EQ(JobLines(), want);
}

TEST_F(ListPrint, FolderTreeLinesInTreeOrder) {
  const std::vector<TPrintTreeRow> tree{
      {0, "FOTOS.plr", nullptr}, {1, "A", nullptr}, {2, "B", nullptr}, {3, "TIEF", nullptr},
      {2, "B2", nullptr},        {1, "C", nullptr},
      {0, "ANDERE.plr", nullptr}, {1, "X", nullptr},  // beyond the root: not printed
  };
  // Each row prints as a backslash path built from its ancestors below the root: TIEF at level 3
  // under B under A gives "\A\B\TIEF". The second level 0 row ends the printed part.
  PrintFolderTree(*druck, "C:\\Archive\\FOTOS.plr", tree);
  const Lines want{
      "\xB0KS1_0_Pelorin      Verzeichnis", "\xB0KS1_1_", "\xB0KS1_2_",
      "\xB0\xDC" "PLR-Datei: C:\\Archive\\FOTOS.plr",
      "",
      "\xB0T0,100",
      "Verzeichnis",
      "\\A", "\\A\\B", "\\A\\B\\TIEF", "\\A\\B2", "\\C",
      "",
  };
  EXPECT_EQ(JobLines(), want);
}

TEST_F(ListPrint, FolderTreeOfAnArchiveWithoutFolders) {
  PrintFolderTree(*druck, "C:\\A.plr", {{0, "A.plr", nullptr}});
  // With only the root row, the job ends with the "Verzeichnis" heading followed by the closing
  // blank line.
  EXPECT_EQ(JobLines().back(), "");
  EXPECT_EQ(JobLines()[JobLines().size() - 2], "Verzeichnis");
}

TEST_F(ListPrint, CurrentFolderRows) {
  TFolderPrintRow r1, r2;
  r1.Record.Name = "strand.jpg";
  r1.Record.SetText("Am Meer");
  r1.SizeText = "1.024";
  r1.TimeText = "01.03.2004 14:05";
  r2.Record.Name = "2001";
  r2.SizeText = "<DIR>";
  // r2 has no text and no time, so its cells stay empty: "2001||<DIR>|". The folder "?:\URLAUB\"
  // loses its drive part and prints as "\URLAUB\".
  PrintCurrentFolder(*druck, "C:\\Archive\\FOTOS.plr", "?:\\URLAUB\\",
                     A("Dateiname|Beschreibung|Größe|Zeit|"), {r1, r2}, "2 Dateien");
  const Lines want{
      "\xB0KS1_0_Pelorin      Verzeichnis", "\xB0KS1_1_", "\xB0KS1_2_",
      "\xB0\xDC" "PLR-Datei: C:\\Archive\\FOTOS.plr",
      "Verzeichnis: \\URLAUB\\",
      "\xB0H10",
      "\xB0T0,37,30,-13,20",
      A("Dateiname|Beschreibung|Größe|Zeit|"),
      "strand.jpg|Am Meer|1.024|01.03.2004 14:05",
      "2001||<DIR>|",
      "",
      "2 Dateien",
  };
  EXPECT_EQ(JobLines(), want);
}

TEST_F(ListPrint, MemoOfTheSelectedFile) {
  // The memo is split at CRLF into one job line each; its final CRLF adds no line beyond the
  // closing blank one.
  PrintMemo(*druck, "C:\\A.plr", "?:\\URLAUB\\", "strand.jpg", "Zeile 1\r\nZeile 2\r\n");
  const Lines want{
      "\xB0KS1_0_Pelorin      Beschreibung", "\xB0KS1_1_", "\xB0KS1_2_",
      "\xB0\xDC" "Beschreibung",
      "PLR-Datei: C:\\A.plr",
      "Verzeichnis: \\URLAUB\\",
      "\xB0\xDC" "Dateiname: strand.jpg",
      "",
      "Zeile 1",
      "Zeile 2",
      "",
  };
  EXPECT_EQ(JobLines(), want);
}

TEST_F(ListPrint, DegreeSignsInDataArePrintedAsWritten) {
  // Each "°" of a name, description or memo is written doubled: printed, never a command.
  TFolderPrintRow row;
  row.Record.Name = A("Winkel 30°Abwärts.jpg");
  row.Record.SetText(A("Drehung 90°KOrrigiert"));
  PrintCurrentFolder(*druck, A("C:\\30°.plr"), A("?:\\GRAD°\\"), "Dateiname|Beschreibung|", {row, row}, "2");
  // In job lines each "°" is doubled (the header at index 3, the row at index 8); rendering turns
  // it back into one.
  EXPECT_EQ(JobLines()[3], A("°Ü") + "PLR-Datei: " + A("C:\\30°°.plr"));
  EXPECT_EQ(JobLines()[8], A("Winkel 30°°Abwärts.jpg|Drehung 90°°KOrrigiert||"));
  druck->ResetJob();
  PrintMemo(*druck, "C:\\A.plr", "?:\\", A("x°F.jpg"), A("360°Ansicht vom Gipfel\r\n°F = Fahrenheit\r\n"));
  EXPECT_EQ(JobLines()[6], A("°Ü") + "Dateiname: " + A("x°°F.jpg"));
  EXPECT_EQ(JobLines()[8], A("360°°Ansicht vom Gipfel"));
  EXPECT_EQ(JobLines()[9], A("°°F = Fahrenheit"));
  // Rendered, the memo keeps its lines on one page and prints them as written.
  druck->KeptCopy = druck->Job.Lines;
  // Each render in this file first copies the job lines into KeptCopy.
  druck->RenderJob();
  ASSERT_EQ(druck->PP.GetTotalPages(), 1);
  const std::vector<std::string> texts = PageTexts(*druck, 1);
  // Drawn texts are compared as UTF-8, while the job lines above are 8-bit text made by A().
  auto drawn = [&](const std::string& utf8) { return std::find(texts.begin(), texts.end(), utf8) != texts.end(); };
  EXPECT_TRUE(drawn("360°Ansicht vom Gipfel"));
  EXPECT_TRUE(drawn("°F = Fahrenheit"));
  EXPECT_TRUE(drawn("Dateiname: x°F.jpg"));
}

using testsupport::Shell;

// Splits at '\n'; a trailing newline yields a final empty string, so "a\nb\n" gives {"a", "b",
// ""}, and text without '\n' gives one element.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t p; (p = text.find('\n', start)) != std::string::npos; start = p + 1) r.push_back(text.substr(start, p - start));
  r.push_back(text.substr(start));
  return r;
}

// "|", "þ" and "°" in names and descriptions: the current folder's listing keeps every cell in
// its column and prints each character as typed, on the page and in the saved PDF.
TEST_F(ListPrint, DataCharactersOfTheFolderListingComeBackWholeFromThePdf) {
  // command -v exits nonzero when pdftotext is not on the search path.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext missing";
  struct Row {
    const char *name, *text, *size, *time;
  } rows[] = {
      {"preise.txt", "Preis 5|10 EUR, Seite [seite], um 90°.", "1.024", "01.03.2004 14:05"},
      {"Alþingi.jpg", "Þingvellir, þjóðgarður", "2.048", "02.03.2004 10:00"},
      {"grad°(fett.txt", "Drehung um 90°.", "17", "03.03.2004 11:11"},
      {"a|b|c.txt", "°°doppelt°(colfett", "5", "04.03.2004 12:12"},
      {"ende°", "nur°", "6", "05.03.2004 13:13"},
  };
  std::vector<TFolderPrintRow> printRows;
  for (const Row& r : rows) {
    TFolderPrintRow p;
    p.Record.Name = A(r.name);
    p.Record.SetText(A(r.text));
    p.SizeText = r.size;
    p.TimeText = r.time;
    printRows.push_back(p);
  }
  // The archive path holds "|", "þ" and "°" as well, so the header line is checked along with the
  // rows.
  PrintCurrentFolder(*druck, A("C:\\Archive\\Ísland|þ°.plr"), "?:\\ISLAND\\", A("Dateiname|Beschreibung|Größe|Zeit|"),
                     printRows, "5 Dateien");
  druck->KeptCopy = druck->Job.Lines;
  druck->RenderJob();
  ASSERT_EQ(druck->PP.GetTotalPages(), 1);

  // What the page's canvas got: every text as typed, no "?" of a lost character.
  const std::vector<std::string> texts = PageTexts(*druck, 1);
  auto drawn = [&](const std::string& utf8) { return std::find(texts.begin(), texts.end(), utf8) != texts.end(); };
  for (const char* t : {"Alþingi.jpg", "Þingvellir, þjóðgarður", "grad°(fett.txt", "Drehung um 90°.", "a|b|c.txt",
                        "°°doppelt°(colfett", "ende°", "nur°", "PLR-Datei: C:\\Archive\\Ísland|þ°.plr"})
    EXPECT_TRUE(drawn(t)) << t;
  // A "?" in any drawn text marks a lost character; neither the row data nor the printed folder
  // "\ISLAND\" contains one.
  for (const std::string& t : texts) EXPECT_EQ(t.find('?'), std::string::npos) << t;

  const std::string out = testsupport::ScratchDir("pdfdata");
  ASSERT_TRUE(druck->SavePdfTo(WinPath(out) + "\\liste.pdf"));
  // -layout keeps the columns in place, so the positions of cells within a line can be compared.
  const std::vector<std::string> lines = TextLines(Shell("pdftotext -layout '" + out + "/liste.pdf' -"));
  // Returns the first line containing s, or an empty string when none does.
  auto lineWith = [&](const std::string& s) -> std::string {
    for (const std::string& l : lines)
      if (l.find(s) != std::string::npos) return l;
    return "";
  };
  // Each row on one line, its cells in their order: name, description, size, date.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The name is followed by a space, so the match ends at the edge of the name's cell.
    const std::string l = lineWith(std::string(r.name) + " ");
    ASSERT_FALSE(l.empty());
    // The long description wraps in its column after "[seite],".
    std::string text = r.text;
    // Only the "preise.txt" row starts with "Preis" and holds " um 90"; its text is compared only
    // up to that point, because the rest wraps onto the next line.
    if (text.find(" um 90") != std::string::npos && text.rfind("Preis", 0) == 0) text.resize(text.find(" um 90"));
    // Each search starts after the previous match, which enforces the order name, description,
    // size, date; the size is searched with spaces around it, so "17" cannot match inside a date.
    const size_t name = l.find(r.name), desc = l.find(text, name + 1), size = l.find(std::string(" ") + r.size + " ", desc),
                 time = l.find(r.time, size);
    EXPECT_NE(desc, std::string::npos) << l;
    EXPECT_NE(size, std::string::npos) << l;
    EXPECT_NE(time, std::string::npos) << l;
  }
  // The wrapped rest of the first description stands in its column below, alone.
  const std::string rest = lineWith("um 90°.");
  ASSERT_FALSE(rest.empty());
  // The wrapped rest starts in the same column as the description in the row above.
  EXPECT_EQ(rest.find_first_not_of(' '), lineWith("preise.txt ").find("Preis"));
  EXPECT_FALSE(lineWith("PLR-Datei: C:\\Archive\\Ísland|þ°.plr").empty());
  // The carrier's root as the folder tree prints it, not in the archive's own notation.
  EXPECT_FALSE(lineWith("Verzeichnis: \\ISLAND\\").empty());
  druck->ResetJob();
  PrintCurrentFolder(*druck, "C:\\A.plr", "?:\\", "Dateiname|", {}, "");
  // The root folder "?:\" prints as "\". The current folder puts it at index 4; the memo puts it
  // at index 5, after its extra "Beschreibung" heading.
  EXPECT_EQ(JobLines()[4], "Verzeichnis: \\");
  druck->ResetJob();
  PrintMemo(*druck, "C:\\A.plr", "?:\\", "a.txt", "x");
  EXPECT_EQ(JobLines()[5], "Verzeichnis: \\");
}

TEST_F(ListPrint, ChoiceDialogAnswers) {
  TWasDruckform dlg(nullptr);
  struct Case {
    bool memoAllowed;
    const char* click;  // radio to check before OK; nullptr: cancel
    bool ok;
    TListPrintChoice want;
  } cases[] = {
      {true, "radio1", true, TListPrintChoice::Tree},
      {true, "radio2", true, TListPrintChoice::Folder},
      {true, "radio3", true, TListPrintChoice::Memo},
      {false, "radio2", true, TListPrintChoice::Folder},
      {true, nullptr, false, TListPrintChoice::Tree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click ? c.click : "cancel");
    bool memoEnabled = false;
    // The answer runs while the dialog is shown: it records whether radio3 is enabled and checks
    // that radio1 is the preset choice.
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      memoEnabled = dlg.radio3->Enabled();
      EXPECT_TRUE(dlg.radio1->Checked());
      if (!c.click) return testhooks::ClickButton("Abbruchbutton1")(r);
      static_cast<TMyRadioButton*>(dlg.FindComponent(c.click))->SetChecked(true);
      return testhooks::ClickButton("Okbutton1")(r);
    });
    // got starts at Tree, so the cancel case shows that a false answer leaves it untouched.
    TListPrintChoice got = TListPrintChoice::Tree;
    EXPECT_EQ(AskListPrintChoice(dlg, c.memoAllowed, got), c.ok);
    // The memo radio button is enabled exactly when memo printing is allowed.
    EXPECT_EQ(memoEnabled, c.memoAllowed);
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(ListPrint, PrintedOverviewPageScreenshot) {
  const std::string scratch = testsupport::ScratchDir("listprint");
  std::vector<Tname> rows;
  for (int k = 0; k < 30; ++k)
    rows.push_back(Archive(("ARCHIV" + std::to_string(k)).c_str(), 1000LL * k * k + 17, noon + k));
  const Tname cd = Archive("URLAUB", 734003200, midnight);
  std::vector<TPrintTreeRow> tree{{0, "Arbeit", nullptr}};
  // The tree holds pointers into rows, which is no longer resized after this point, so those
  // pointers stay valid.
  for (const Tname& r : rows) tree.push_back({1, r.Name, &r});
  tree.push_back({0, "Fotos", nullptr});
  tree.push_back({1, "URLAUB", &cd});
  ASSERT_TRUE(PrintOverviewByCategory(*druck, tree));
  druck->KeptCopy = druck->Job.Lines;
  druck->RenderJob();
  ASSERT_GE(druck->PP.GetTotalPages(), 1);

  testhooks::PrintToPdf(scratch + "/list.pdf");
  testhooks::ClearPrintedDocuments();
  FreePrinter();
  TWartenForm wait(nullptr);
  // The queued answer presses OK in the print dialog; exactly one printed document must result.
  testhooks::PushModalAnswer(testhooks::AnswerWith(mrOk));
  druck->DruckenbtnClick();
  testhooks::PrintToDevice();
  FreePrinter();
  ASSERT_EQ(testhooks::PrintedDocuments().size(), 1u);
  const std::string pdf = testhooks::PrintedDocuments()[0].File;
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // The skip comes only after the print checks, so a missing pdftoppm still lets the printing part
  // of the test run.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  const std::string dir = testsupport::ScreenshotDir();
  // -r 60 renders at low resolution; -singlefile with -f 1 -l 1 writes page one to
  // ListPrintPage.png without a page-number suffix.
  const std::string cmd = "pdftoppm -r 60 -png -singlefile -f 1 -l 1 '" + pdf + "' '" + dir + "/ListPrintPage'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/ListPrintPage.png"));
}

}  // namespace
