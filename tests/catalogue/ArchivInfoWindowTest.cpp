// The archive-information window: the counts and facts of a small archive on its two sheets,
// the edited place of the carrier handed back on OK only, and the print job of the facts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "catalogue/Archivinfo_.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_pagecontrol_.h"
#include "controls/tools_radiobutton.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes a PNG of the control into the screenshot folder; the two bitmap renders before it are
// discarded, and only the PNG write is checked.
void Shot(TControl* c, const std::string& name) {
  const std::string dir = testsupport::ScreenshotDir();
  (void)testhooks::RenderToBitmap(c);
  (void)testhooks::RenderToBitmap(c);
  EXPECT_TRUE(testhooks::RenderToPNG(c, dir + "/" + name));
}

// Gives each test a new window over a scratch archive, Urlaub.plr, with known facts. The global
// DataDir and Name are saved here and put back in TearDown.
class ArchivInfoWindow : public ::testing::Test {
 protected:
  // Style images are loaded once for the whole suite and freed after its last test.
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    dir = testsupport::ScratchDir("plr");
    savedData = ProgrammInfo.DataDir;
    savedName = ProgrammInfo.Name;
    // The data folder is a scratch folder in Windows form, ending in a backslash.
    ProgrammInfo.DataDir = WinPath(testsupport::ScratchDir("data")) + "\\";
    ProgrammInfo.Name = "pelorin";
    ProgrammInfo.Title = "Pelorin";
    plr::Tarchivinfo info;
    info.Source = "c:\\daten\\";
    info.ID = "ab-cd";
    info.Label = "Urlaub";
    info.DriveType = 3;
    info.Free = 1000;
    info.Size = 25000000;
    info.Create = "24.03.2003  9:05:07";
    info.Kat = "Fotos";
    info.FilIn = "*.jpg";
    info.FilEx = "*.tmp";
    info.Changed = true;
    // The root folder holds the folder DATEN and A.TXT (100 bytes). DATEN holds C.TXT (12345) and
    // D.TXT (1). So the window should count 2 folders, 3 files and 100 + 12345 + 1 = 12,446 bytes.
    const plr::ArchiveLines lines = {plr::HeaderLine("Pelorin 1.0", "http://h"), plr::ArchivInfoText(info),
                                     "\\", "", plr::FolderEntryLine("24.03.03 09:05", "DATEN"),
                                     plr::FileEntryLine(100, "24.03.03 09:05", "A.TXT"), "",
                                     "\\DATEN\\", "", plr::FileEntryLine(12345, "24.03.03 09:05", "C.TXT"),
                                     plr::FileEntryLine(1, "24.03.03 09:05", "D.TXT"), "",
                                     plr::EndMarkerLine("http://h")};
    // The joined bytes are kept so the expected file size can use their exact length.
    bytes = JoinArchiveLines(lines);
    testsupport::WriteBytes(dir + "/Urlaub.plr", bytes);
    // The window is constructed and AfterConstruction is called before the archive path and
    // category are set.
    window = new TArchivInfoForm(Application());
    window->AfterConstruction();
    window->ArchivePath = WinPath(dir + "/Urlaub.plr");
    window->Kategorie = "Fotos";
  }
  void TearDown() override {
    // Answers that were queued but never used are dropped before the window is deleted, so they
    // cannot reach the next test.
    testhooks::ClearModalHooks();
    delete window;
    ProgrammInfo.DataDir = savedData;
    ProgrammInfo.Name = savedName;
  }
  std::string dir, bytes;
  AnsiString savedData, savedName;
  TArchivInfoForm* window = nullptr;
};

}  // namespace

TEST_F(ArchivInfoWindow, ShowsTheCountsOfASmallArchiveAndReturnsTheEditedPlace) {
  window->Inventar = true;
  window->Seit = "2003";
  // The queued answer runs while the window is shown modally. It checks the fields and then
  // returns the modal result of clicking OK.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    EXPECT_EQ("Archivinformationen", r.Form->Caption());
    EXPECT_EQ(window->TabSheet1, window->PageControl1->ActivePage());
    EXPECT_EQ(u"Urlaub", window->A_name->Text());
    EXPECT_EQ(u"Fotos", window->a_kat->Text());
    EXPECT_EQ(AnsiToWide(WinPath(dir) + "\\"), window->a_ort->Text());
    // The size is the archive file's own byte count, with thousands separators and " Byte" after
    // it.
    EXPECT_EQ(AnsiToWide(FormatInt(false, static_cast<int64_t>(bytes.size())) + " Byte"), window->a_size->Text());
    EXPECT_EQ(u"24.03.2003 09:05", window->a_create->Text());
    EXPECT_EQ(u"Pelorin 1.0", window->a_createwith->Text());
    EXPECT_TRUE(window->wobtn->Checked());
    EXPECT_EQ(u"2003", window->sincetxt->Text());
    // Sheet "Inhalt": 2 folders, 3 files, 12.446 bytes; used = capacity - free.
    EXPECT_EQ(u"2", window->anzdirtxt->Text());
    EXPECT_EQ(u"3", window->anzdattxt->Text());
    EXPECT_EQ(u"12.446 Byte", window->anzbytetxt->Text());
    // Drive type 3 is shown as Festplatte. Label, serial number, category, source and filters
    // appear upper-cased, although they were written in lower or mixed case.
    EXPECT_EQ(u"Festplatte", window->m_typ->Text());
    EXPECT_EQ(u"URLAUB", window->m_label->Text());
    EXPECT_EQ(u"AB-CD", window->m_sn->Text());
    EXPECT_EQ(u"1.000 Byte", window->m_frei->Text());
    EXPECT_EQ(u"25 MByte", window->m_size->Text());
    // Used space is capacity minus free space: 25,000,000 - 1,000 = 24,999,000 bytes, shown as 24
    // MByte.
    EXPECT_EQ(u"24 MByte", window->belegttxt->Text());
    EXPECT_EQ(u"C:\\DATEN\\", window->quellpfadtxt->Text());
    EXPECT_EQ(u"FOTOS", window->kat2txt->Text());
    EXPECT_EQ(u"*.JPG", window->filter1txt->Text());
    EXPECT_EQ(u"*.TMP", window->filter2txt->Text());
    Shot(window, "archivinfo_datei.png");
    window->PageControl1->SetActivePage(window->TabSheet2);
    Shot(window, "archivinfo_inhalt.png");
    // The user moves the carrier away.
    window->sonstwobtn->SetChecked(true);
    window->wheretxt->SetText(AnsiString("bei Anna"));
    window->sincetxt->SetText(AnsiString("Mai 2004"));
    return testhooks::ClickButton("Okbutton1")(r);
  });
  // OK makes Execute return true and hands back the fields. The "elsewhere" button clears
  // Inventar, and the place and "since" texts become Orttext and Seit.
  ASSERT_TRUE(window->Execute());
  EXPECT_FALSE(window->Inventar);
  EXPECT_EQ("bei Anna", window->Orttext);
  EXPECT_EQ("Mai 2004", window->Seit);
  EXPECT_EQ(3, window->Info().Files);

  // Cancel hands nothing back; the next showing starts from the caller's values again.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    // The second showing starts from the values handed back by the first OK.
    EXPECT_TRUE(window->sonstwobtn->Checked());
    EXPECT_EQ(u"bei Anna", window->wheretxt->Text());
    window->wobtn->SetChecked(true);
    window->wheretxt->SetText(AnsiString("Keller"));
    return testhooks::ClickButton("Abbruchbutton1")(r);
  });
  // Cancel returns false and leaves Inventar and Orttext as the first showing left them, although
  // the fields were edited.
  EXPECT_FALSE(window->Execute());
  EXPECT_FALSE(window->Inventar);
  EXPECT_EQ("bei Anna", window->Orttext);
}

// For a missing file, the name still comes from the file name without its extension, and the other
// facts show a dash.
TEST_F(ArchivInfoWindow, MissingArchiveShowsDashes) {
  window->ArchivePath = WinPath(dir + "/Weg.plr");
  window->Kategorie = "";
  testhooks::PushModalAnswer([&](TModalRequest&) {
    EXPECT_EQ(u"Weg", window->A_name->Text());
    EXPECT_EQ(u"-", window->a_kat->Text());
    EXPECT_EQ(u"-", window->a_change->Text());
    EXPECT_EQ(u"-", window->quellpfadtxt->Text());
    EXPECT_EQ(u"-", window->anzdattxt->Text());
    // The answer returns Cancel directly, without clicking a button.
    return mrCancel;
  });
  EXPECT_FALSE(window->Execute());
}

// Checks the print job for each choice of place. OnPrint collects the job instead of printing it.
TEST_F(ArchivInfoWindow, PrintJobOfTheFactsAndThePlaceLines) {
  using K = TInfoPrintItem;
  std::vector<TInfoPrintJob> printed;
  window->OnPrint = [&](const TInfoPrintJob& job) { printed.push_back(job); };
  // placeLines are the expected lines after "erstellt mit". In the last case, "|" is printed as
  // "°|", "þ" as "°þ" and "°" as "°°". For example, "Regal 3|4, þak" becomes "Regal 3°|4, °þak".
  struct Case {
    bool inventar;
    const char* where;
    const char* since;
    std::vector<AnsiString> placeLines;
  } cases[] = {
      {true, "", "seit immer", {A("Ort des Datenträgers:|Inventar")}},  // no "seit" line
      {false, "", "", {A("Ort des Datenträgers:|sonst wo")}},
      {false, "bei Anna", "Mai 2004", {A("Ort des Datenträgers:|bei Anna"), "seit:|Mai 2004"}},
      // A "|" or "þ" typed into a field stays in the field's cell.
      {false, "Regal 3|4, \xFE" "ak", "90\xB0 gedreht", {A("Ort des Datenträgers:|Regal 3°|4, °þak"), A("seit:|90°° gedreht")}},
  };
  for (const Case& c : cases) {
    printed.clear();
    // The window's values are reset so that only what the case types into the fields decides the
    // print.
    window->Inventar = true;
    window->Orttext.clear();
    window->Seit.clear();
    testhooks::PushModalAnswer([&](TModalRequest&) {
      // What the fields show counts, before OK.
      if (c.inventar) window->wobtn->SetChecked(true);
      else window->sonstwobtn->SetChecked(true);
      window->wheretxt->SetText(AnsiString(c.where));
      // Inventory cases check wobtn again after the place text is set, so they end with wobtn
      // selected.
      if (c.inventar) window->wobtn->SetChecked(true);
      window->sincetxt->SetText(AnsiString(c.since));
      // Print is clicked while the window is open, and then Cancel is returned. So the job
      // reflects the fields, not values handed back on OK.
      testhooks::Click(window->druckbtn, 5, 5);
      return mrCancel;
    });
    window->Execute();
    ASSERT_EQ(1u, printed.size());
    const TInfoPrintJob& job = printed[0];
    EXPECT_EQ("Pelorin         Archivinformationen", job.Header1);
    EXPECT_EQ("???", job.Footer);
    // Each section is a heading, a column spec and "label|value" lines.
    std::vector<TInfoPrintItem> want = {
        {K::Heading, "Archivinformationen"}, {K::TableSpec, "0,-30,70"},
        {K::Line, "Archivname|Urlaub"},      {K::Line, "Kategorie|Fotos"},
        {K::Line, "Ort|" + WinPath(dir) + "\\"},
        {K::Line, A("Dateigröße|") + FormatInt(false, static_cast<int64_t>(bytes.size())) + " Byte"},
        {K::Line, "erstellt am|24.03.2003 09:05"},
        {K::Line, A("geändert am|") + WideToAnsi(window->a_change->Text())},
        {K::Line, "erstellt mit|Pelorin 1.0"}};
    for (const AnsiString& l : c.placeLines) want.push_back({K::Line, l});
    const std::vector<TInfoPrintItem> rest = {
        {K::EmptyLine, ""},
        {K::Heading, "Inhalt"},
        {K::TableSpec, "0,-30,70"},
        {K::Line, "Laufwerksname|URLAUB"},
        {K::Line, "Typ|Festplatte"},
        {K::Line, "Seriennummer|AB-CD"},
        {K::Line, "Belegter Speicher|24 MByte"},
        {K::Line, "Freier Speicher|1.000 Byte"},
        {K::Line, A("Speicherkapazität|25 MByte")},
        {K::Line, "Verzeichnisse|2"},
        {K::Line, "Anzahl Dateien|3"},
        {K::Line, "belegen|12.446 Byte"},
        {K::EmptyLine, ""},
        {K::Heading, "Einstellungen"},
        {K::TableSpec, "0,-30,70"},
        {K::Line, "Quellpfad|C:\\DATEN\\"},
        {K::Line, "Kategorie|FOTOS"},
        {K::Line, "Dateien aufgenommen|*.JPG"},
        {K::Line, "ausgeschlossen|*.TMP"},
        {K::EmptyLine, ""}};
    want.insert(want.end(), rest.begin(), rest.end());
    // Sizes are compared first, then the texts item by item with their index for a readable
    // failure, then whole items, which includes their kinds.
    EXPECT_EQ(want.size(), job.Items.size());
    for (size_t i = 0; i < std::min(want.size(), job.Items.size()); ++i)
      EXPECT_EQ(want[i].Text, job.Items[i].Text) << i;
    EXPECT_TRUE(want == job.Items);
  }
}

// A few broken inputs, written one after another to the same path, must show a dash and never a
// raw -1.
TEST_F(ArchivInfoWindow, UnknownSizesAndCountsShowADash) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char16_t *size, *free, *capacity, *used, *folders;
  };
  // A null size skips that check, because a real file still has a byte count. "kein Archiv\r\n" is
  // 11 + 2 = 13 bytes, so its size shows while its counts stay dashes.
  const Case cases[] = {
      // A scan that could not read the carrier's space writes -1.
      {"space unknown", [&] {
         plr::Tarchivinfo info;
         info.Free = -1;
         info.Size = -1;
         // Only the root folder with one file follows, so one folder is counted while free space
         // and capacity are unknown.
         testsupport::WriteBytes(dir + "/Urlaub.plr",
                                 JoinArchiveLines({plr::HeaderLine("Pelorin 1.0", "http://h"), plr::ArchivInfoText(info),
                                                   "\\", "", plr::FileEntryLine(7, "24.03.03 09:05", "A.TXT"), "",
                                                   plr::EndMarkerLine("http://h")}));
       }, nullptr, u"-", u"-", u"-", u"1"},
      {"not an archive", [&] { testsupport::WriteBytes(dir + "/Urlaub.plr", "kein Archiv\r\n"); }, u"13 Byte", u"-",
       u"-", u"-", u"-"},
      {"missing file", [&] { std::filesystem::remove(dir + "/Urlaub.plr"); }, u"-", u"-", u"-", u"-", u"-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites or deletes Urlaub.plr before Execute reads it. The last case removes the
    // file, so the order of the cases matters.
    c.prepare();
    testhooks::PushModalAnswer([&](TModalRequest&) {
      if (c.size) {
        EXPECT_EQ(c.size, window->a_size->Text());
      }
      EXPECT_EQ(c.free, window->m_frei->Text());
      EXPECT_EQ(c.capacity, window->m_size->Text());
      EXPECT_EQ(c.used, window->belegttxt->Text());
      EXPECT_EQ(c.folders, window->anzdirtxt->Text());
      // Covers every size and count field, including the file and byte counts the cases don't
      // check one by one.
      for (TEdit2* e : {window->a_size, window->m_frei, window->m_size, window->belegttxt, window->anzdirtxt,
                        window->anzdattxt, window->anzbytetxt})
        EXPECT_EQ(WideString::npos, e->Text().find(u"-1")) << e->Name();
      return int(mrCancel);
    });
    window->Execute();
  }
}
