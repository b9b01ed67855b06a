// The collection and the settings reach the ini file while the program runs: a burst of changes
// is one write within about a second, through the safe save, with the other sections kept; a
// failing ini file is told once and logged at every write; an edited archive stays unwritten and
// its question stays for the close.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/Pelor_.h"
#include "catalogue/Pelor_save.h"
#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "controls/tool_edit_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tool_pack_.h"
#include "services/tools_msgbox.h"
#include "tests/catalogue/TreeMouse.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The saver alone on a scratch ini file: the timer and the main thread's queue are in the
// test's hand.
struct SaverRig {
  explicit SaverRig(const char* name) : host(testsupport::ScratchDir(name) + "/Pelorin.ini") {
    testsupport::WriteBytes(host, "[Suchen]\r\nText=ALT\r\n\r\n[Gruppe]\r\nNamen=Filme#Neu#\r\n");
    saver.FileName = WinPath(host);
    saver.Arm = [this](unsigned) { ++arms; };
    saver.Post = [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> lock(mutex);
      posted.push_back(std::move(fn));
    };
    saver.Take = [this]() -> TCollectionSaver::TFill {
      const AnsiString names = categories;
      std::shared_future<void> wait = gate;
      return [names, wait](TIniFile2& ini) {
        if (wait.valid()) wait.wait();
        ini.WriteString("Gruppe", "Namen", names);
      };
    };
  }
  // The write's end on the main thread, as the message loop runs it.
  void RunPosted() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex);
      now.swap(posted);
    }
    for (auto& fn : now) fn();
  }
  // The timer ran out and the write it started ended.
  void Write() {
    saver.Flush();
    saver.Wait();
    RunPosted();
  }
  AnsiString Key(const char* section, const char* ident) const {
    TIniFile2 ini(WinPath(host));
    return ini.ReadString(section, ident, "");
  }
  // The next write waits in its fill (the file read already) until Open.
  void Hold() { gate = opened.get_future().share(); }
  // Opens the gate once this thread sleeps (it waits for the write, or its part is over), or
  // after ten seconds.
  std::thread OpenWhenAsleep() {
    const pid_t tid = gettid();
    return std::thread([this, tid] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end && !Asleep(tid))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      opened.set_value();
    });
  }
  static bool Asleep(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
  }

  std::string host;
  TCollectionSaver saver;
  AnsiString categories = "Kino#Neu#";
  int arms = 0;
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  std::promise<void> opened;
  std::shared_future<void> gate;
};

// A change made while a write is under way is not in it: that write's end arms the timer, so
// the change reaches the disk without waiting for another one.
TEST(CollectionSaver, AChangeDuringAWriteIsWrittenAfterIt) {
  SaverRig rig("saverduring");
  rig.saver.Changed();
  ASSERT_EQ(1, rig.arms);
  rig.Hold();
  rig.saver.Flush();
  ASSERT_TRUE(rig.saver.Writing());
  rig.categories = "Kino#Reisen#Neu#";
  rig.saver.Changed();
  EXPECT_EQ(1, rig.arms) << "armed while the write is under way";
  rig.opened.set_value();
  rig.saver.Wait();
  rig.RunPosted();
  EXPECT_EQ("Kino#Neu#", rig.Key("Gruppe", "Namen"));
  ASSERT_EQ(2, rig.arms) << "the write's end did not arm the timer for the change made during it";
  rig.gate = {};
  rig.Write();
  EXPECT_EQ("Kino#Reisen#Neu#", rig.Key("Gruppe", "Namen"));
  EXPECT_EQ(2, rig.arms);
}

// Another window's keys written on the main thread (the search window's at its close) and the
// running write keep each other's changes, whichever begins first.
TEST(CollectionSaver, AMainThreadWriteAndTheRunningWriteKeepEachOthersChanges) {
  {
    SCOPED_TRACE("the running write under way when the window's ini file is opened");
    SaverRig rig("saverfirst");
    rig.saver.Changed();
    rig.Hold();
    rig.saver.Flush();
    std::thread opener = rig.OpenWhenAsleep();
    {
      TIniFile2 window(WinPath(rig.host));
      window.WriteString("Suchen", "Text", "BR\xdc" "CKE");
    }
    opener.join();
    rig.saver.Wait();
    EXPECT_EQ("Kino#Neu#", rig.Key("Gruppe", "Namen")) << "the window's save lost the running write";
    EXPECT_EQ("BR\xdc" "CKE", rig.Key("Suchen", "Text"));
    rig.RunPosted();
    rig.gate = {};
    rig.Write();
    EXPECT_EQ("Kino#Neu#", rig.Key("Gruppe", "Namen"));
    EXPECT_EQ("BR\xdc" "CKE", rig.Key("Suchen", "Text"));
  }
  {
    SCOPED_TRACE("the running write begun while the window's ini file is open");
    SaverRig rig("saverlater");
    TIniFile2 window(WinPath(rig.host));
    rig.saver.Changed();
    rig.Hold();
    rig.saver.Flush();
    window.WriteString("Suchen", "Text", "BR\xdc" "CKE");
    std::thread opener = rig.OpenWhenAsleep();
    ASSERT_TRUE(window.Save());
    opener.join();
    rig.saver.Wait();
    // The window's save came last; the state it did not read is written once more.
    EXPECT_EQ("BR\xdc" "CKE", rig.Key("Suchen", "Text")) << "the running write lost the window's save";
    rig.RunPosted();
    ASSERT_EQ(2, rig.arms) << "the running state is not written again after the window's save";
    rig.gate = {};
    rig.Write();
    EXPECT_EQ("Kino#Neu#", rig.Key("Gruppe", "Namen"));
    EXPECT_EQ("BR\xdc" "CKE", rig.Key("Suchen", "Text"));
  }
}

plr::ArchiveLines SmallArchive() {
  const AnsiString d = plr::EntryDateText(2003, 3, 24, 9, 5);
  return {plr::HeaderLine("Pelorin", "http://h"), plr::ArchivInfoText(plr::Tarchivinfo{}), "\\", "",
          plr::FileEntryLine(1234, d, "README.TXT"), plr::FileEntryLine(77, d, "BILD.JPG"), "",
          plr::EndMarkerLine("http://h")};
}

class CollectionSave : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    rroot = testsupport::UseDataDrive();
    ProgrammInfo.Name = "Pelorin";
    ProgrammInfo.Title = "Pelorin";
    ProgrammInfo.Homepage = "http://h";
    ProgrammInfo.DataDir = "R:\\DATA\\";
    Starting = false;
    Terminating = false;
    CommandTail.clear();
    testhooks::UseFakeClock(true);
  }
  void TearDown() override {
    testhooks::ClearModalHooks();
    delete w;
    w = nullptr;
    testhooks::UseFakeClock(false);
    Terminating = false;
    chmod(Ini().c_str(), 0644);
    testsupport::DropDriveFile();
  }
  std::string Ini() const { return rroot + "/DATA/Pelorin.ini"; }
  void WriteArchive(const std::string& title) {
    ASSERT_TRUE(SaveArchiveLines(AnsiString("R:\\ARCHIV\\") + title + ".plr", SmallArchive()));
  }
  // The window on an ini file that holds a section of another window besides the collection.
  void Start() {
    testsupport::WriteBytes(Ini(),
                            "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nKategorie=1\r\n\r\n"
                            "[Suchen]\r\nSuchtext=Brücke\r\n\r\n"
                            "[Gruppe]\r\nNamen=Filme#Musik#Neu#\r\nAnzahl=-1\r\n");
    w = new TMainform(Application());
    w->AfterConstruction();
    w->Show();
    ASSERT_TRUE(w->Started());
    Settle();
  }
  // Lets the save timer run out and the write under way end.
  void Settle(uint32_t ms = TCollectionSaver::kDelayMs + 50) {
    testhooks::AdvanceFakeClock(ms);
    w->Saver().Wait();
    Application()->ProcessMessages();
  }
  // The file as another program sees it: its inode (a new one for each safe save) and bytes.
  ino_t Inode() const {
    struct stat st {};
    return ::stat(Ini().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  TArchiveCollection OnDisk() const {
    TIniFile2 ini(WinPath(Ini()));
    TArchiveCollection c;
    c.Load(ini);
    return c;
  }
  tmylistitem* Row(const char* caption) const {
    for (tmylistitem* r : w->tree->RowList())
      if (WideToAnsi(r->GetCaption()) == caption) return r;
    return nullptr;
  }
  TPoint TreePoint(tmylistitem* r) const { return treemouse::RowPoint(w->tree, r); }
  void TreeDrag(TPoint a, TPoint b) { treemouse::Drag(w->tree, a, b); }
  int LogLinesWith(const std::string& text) const {
    int n = 0;
    if (ProgrammInfo.LogList)
      for (int i = 0; i < ProgrammInfo.LogList->Count(); ++i)
        n += (*ProgrammInfo.LogList)[i].find(text) != std::string::npos;
    return n;
  }
  int BoxesWith(const std::string& text) const {
    int n = 0;
    for (const AnsiString& m : messages) n += m.find(text) != std::string::npos;
    return n;
  }
  // Answers every message box with its first button and keeps its text.
  void KeepMessages() {
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form)
        if (auto* l = dynamic_cast<TLabel*>(r.Form->FindComponent("lblText"))) messages.push_back(l->Caption());
      return testhooks::ClickButton("btn0")(r);
    });
  }

  std::string rroot;
  std::vector<AnsiString> messages;
  TMainform* w = nullptr;
};

TEST_F(CollectionSave, ABurstOfChangesIsOneSafeWriteWithinASecond) {
  for (const char* t : {"CD1", "CD2", "CD3", "CD4", "CD5"}) WriteArchive(t);
  ASSERT_NO_FATAL_FAILURE(Start());
  // The start's overview gave the new archives their entries, and that is on disk already.
  ASSERT_EQ(5u, OnDisk().Index().size());
  const ino_t before = Inode();

  // A rename by F6 and the five archives dropped into it, 60 ms apart.
  testhooks::Click(w->tree, TreePoint(Row("Filme")).X, TreePoint(Row("Filme")).Y);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    if (auto* e = dynamic_cast<TEdit2*>(r.Form->FindComponent("Edit"))) e->SetText("Kino");
    return mrOk;
  });
  testhooks::HostKey(w, VK_F6);
  ASSERT_NE(nullptr, Row("Kino"));
  for (const char* t : {"CD1", "CD2", "CD3", "CD4", "CD5"}) {
    Row("Neu")->SetExpanded(true);
    (void)testhooks::RenderToBitmap(w);
    TreeDrag(TreePoint(Row(t)), TreePoint(Row("Kino")));
    ASSERT_EQ(u"Kino", Row(t)->Parent()->GetCaption()) << t;
    testhooks::AdvanceFakeClock(60);
    w->Saver().Wait();
    Application()->ProcessMessages();
  }
  // 300 ms after the first change: nothing written yet.
  EXPECT_EQ(before, Inode());
  Settle(TCollectionSaver::kDelayMs);
  EXPECT_NE(before, Inode()) << "the changes did not reach the disk";
  const ino_t written = Inode();
  const TArchiveCollection c = OnDisk();
  EXPECT_NE(std::string::npos, c.Categories().find("Kino#"));
  EXPECT_EQ(std::string::npos, c.Categories().find("Filme#"));
  ASSERT_EQ(5u, c.Index().size());
  for (const TDatinf& e : c.Index()) EXPECT_EQ("KINO", e.Kategorie) << e.Name;
  // The other window's section and the settings stay.
  TIniFile2 ini(WinPath(Ini()));
  EXPECT_EQ(A("Brücke"), ini.ReadString("Suchen", "Suchtext", ""));
  EXPECT_EQ("R:\\ARCHIV\\", ini.ReadString("Einstellungen", "CDDateiPfad", ""));
  // Nothing changed, nothing written; the folder holds no temporary file (the lock of the data
  // folder aside).
  w->CollectionChanged();
  Settle();
  EXPECT_EQ(written, Inode());
  for (const auto& e : std::filesystem::directory_iterator(rroot + "/DATA"))
    if (e.path().filename() != "Pelorin.lock") {
      EXPECT_EQ("Pelorin.ini", e.path().filename().string());
    }
}

TEST_F(CollectionSave, TheWindowsOwnKeysGoOutWithTheCollection) {
  WriteArchive("CD1");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  Settle();
  auto key = [this](const char* section, const char* ident) {
    TIniFile2 ini(WinPath(Ini()));
    return ini.ReadInteger(section, ident, -1);
  };
  // Each alone is a change to keep: the sort column, a column hidden by the header's menu, the
  // memo's splitter moved by the mouse.
  w->list->SetSortSpalte(2);
  Settle();
  EXPECT_EQ(2, key("Einstellungen", "SortierSpalte"));
  testhooks::PushModalAnswer([](TModalRequest& r) {
    for (int i = 0; i < r.Root->Count(); ++i)
      if (r.Root->Items(i)->Caption() == "Zeit") r.ChosenItem = r.Root->Items(i);
    return mrNone;
  });
  testhooks::Click(w->list, 20, 5, mbRight);
  ASSERT_FALSE(w->list->Columns()->GetColumn(kColDate)->Visible());
  Settle();
  EXPECT_EQ(0, key("Anzeigen", "Datum"));
  const int memo = w->Memo1->Height();
  (void)testhooks::RenderToBitmap(w);
  testhooks::MouseDown(w->Splitter1, 10, 2);
  testhooks::MouseMove(w->Splitter1, 10, -38, ssLeft);
  testhooks::MouseUp(w->Splitter1, 10, -38);
  ASSERT_GT(w->Memo1->Height(), memo + 20);
  Settle();
  EXPECT_EQ(w->Memo1->Height(), key("Einstellungen", "Memo"));
  EXPECT_EQ(1u, OnDisk().Index().size());
}

// The start's own write (the overview's build) and the close keep the stored window keys,
// although the list has no archive to sort yet and the tree is not shown.
TEST_F(CollectionSave, TheStoredWindowKeysOutliveTheStartAndTheClose) {
  WriteArchive("CD1");
  testsupport::WriteBytes(Ini(),
                          "[Einstellungen]\r\nCDDateiPfad=R:\\ARCHIV\\\r\nSortierSpalte=3\r\nBaumbreite=260\r\n"
                          "Memo=200\r\n\r\n[Anzeigen]\r\nDatum=0\r\nDateigroesse=1\r\n\r\n"
                          "[FensterMainform]\r\nBreite=800\r\nHoehe=600\r\n\r\n"
                          "[Gruppe]\r\nNamen=Filme#Musik#Neu#\r\nAnzahl=-1\r\n");
  const char* const keys[][3] = {{"Einstellungen", "SortierSpalte", "3"}, {"Einstellungen", "Baumbreite", "260"},
                                 {"Einstellungen", "Memo", "200"},         {"Anzeigen", "Datum", "0"},
                                 {"Anzeigen", "Dateigroesse", "1"}};
  auto expectStored = [&](const char* when) {
    TIniFile2 ini(WinPath(Ini()));
    for (const auto& k : keys) EXPECT_EQ(k[2], ini.ReadString(k[0], k[1], "")) << when << ": " << k[1];
  };
  w = new TMainform(Application());
  w->AfterConstruction();
  w->Show();
  ASSERT_TRUE(w->Started());
  Settle();
  // The new archive's index entry went out with the start's write.
  ASSERT_EQ(1u, OnDisk().Index().size());
  expectStored("after the start's write");
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  EXPECT_EQ(3, w->list->SortSpalte());
  EXPECT_EQ(260, w->tree->Width());
  w->SetViewMode(0);
  Settle();
  w->Close();
  delete w;
  w = nullptr;
  Terminating = false;
  expectStored("after the close");
}

// A packed ini file stays packed and takes the change.
TEST_F(CollectionSave, APackedIniStaysPacked) {
  WriteArchive("CD1");
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string packed;
  ASSERT_TRUE(LzhPack(testsupport::ReadBytes(Ini()), packed, false));
  testsupport::WriteBytes(Ini(), packed);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    if (auto* e = dynamic_cast<TEdit2*>(r.Form->FindComponent("Edit"))) e->SetText("Reisen");
    return mrOk;
  });
  w->NeueKategorie1Click();
  Settle();
  const std::string bytes = testsupport::ReadBytes(Ini());
  ASSERT_EQ("tio", bytes.substr(0, 3));
  EXPECT_NE(std::string::npos, OnDisk().Categories().find("Reisen#"));
  TIniFile2 ini(WinPath(Ini()));
  EXPECT_EQ(A("Brücke"), ini.ReadString("Suchen", "Suchtext", ""));
}

TEST_F(CollectionSave, AnIniThatCannotBeWrittenIsToldOnceAndEveryFailureLogged) {
  WriteArchive("CD1");
  WriteArchive("CD2");
  // Write-protected: refused before any write; a folder gone: the write itself fails.
  struct Case {
    const char* what;
    std::function<void(const std::string& ini)> spoil;
    const char* box;
    const char* log;
  };
  const Case cases[] = {
      {"read-only", [](const std::string& ini) { chmod(ini.c_str(), 0444); }, "schreibgeschützt",
       "schreibgeschützt, nicht gespeichert"},
      {"folder gone",
       [](const std::string& ini) {
         std::filesystem::rename(std::filesystem::path(ini).parent_path(),
                                 std::filesystem::path(ini).parent_path().string() + "-weg");
       },
       "konnten nicht in der Datei", "Ini-Datei nicht gespeichert"},
  };
  // The ini file's warnings as the program shows them.
  const TIniMessageProc iniHook = IniMessageHook;
  const LzhMessageProc lzhHook = LzhMessageHook;
  InstallMessageSeams();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all(rroot + "/DATA-weg");
    std::filesystem::create_directories(rroot + "/DATA");
    ASSERT_NO_FATAL_FAILURE(Start());
    messages.clear();
    KeepMessages();
    k.spoil(Ini());
    const int logged = LogLinesWith(A(k.log));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      testhooks::PushModalAnswer([name](TModalRequest& r) {
        if (auto* e = dynamic_cast<TEdit2*>(r.Form->FindComponent("Edit"))) e->SetText(name);
        return mrOk;
      });
      w->NeueKategorie1Click();
      Settle();
    }
    EXPECT_EQ(1, BoxesWith(A(k.box))) << "told once in the run";
    EXPECT_EQ(logged + 3, LogLinesWith(A(k.log))) << "every failed write logged";
    // The close tries again and logs, but says nothing more.
    w->Close();
    EXPECT_EQ(1, BoxesWith(A(k.box)));
    testhooks::SetModalHandler(nullptr);
    delete w;
    w = nullptr;
    Terminating = false;
    chmod(Ini().c_str(), 0644);
  }
  IniMessageHook = iniHook;
  LzhMessageHook = lzhHook;
}

TEST_F(CollectionSave, AnEditedArchiveIsNotWrittenAndTheCloseStillAsks) {
  WriteArchive("CD1");
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string archive = testsupport::ReadBytes(rroot + "/ARCHIV/CD1.plr");
  ASSERT_TRUE(w->OpenArchive("R:\\ARCHIV\\CD1.plr"));
  w->RefreshView();
  for (tmylistitem* r : w->list->RowList())
    if (r->GetCaption() == u"README.TXT") w->list->SetSelected(r);
  w->ListClick();
  testhooks::Click(w->Memo1, 30, 10);
  testhooks::HostType(w, u"Neu beschrieben");
  w->Memo1Exit();
  ASSERT_TRUE(w->Modified() || w->Model().MemoModified());
  // A setting changes beside it and reaches the disk; the archive stays as it was.
  w->list->SetSortSpalte(3);
  Settle();
  TIniFile2 ini(WinPath(Ini()));
  EXPECT_EQ(3, ini.ReadInteger("Einstellungen", "SortierSpalte", -1));
  EXPECT_EQ(archive, testsupport::ReadBytes(rroot + "/ARCHIV/CD1.plr"));
  // The close asks; "Abbrechen" keeps the window.
  testhooks::ClearModalLog();
  testhooks::PushModalAnswer(testhooks::AnswerWith(mrCancel));
  w->Close();
  ASSERT_EQ(1u, testhooks::ModalLog().size());
  EXPECT_FALSE(Terminating);
  EXPECT_EQ(archive, testsupport::ReadBytes(rroot + "/ARCHIV/CD1.plr"));
}

}  // namespace
