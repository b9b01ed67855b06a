#include "services/tool_inifile_.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <string>
#include <vector>

#include "platform/system/Paths.h"
#include "services/tool_pack_.h"
#include "tests/support/CpuClock.h"
#include "tests/support/TestSupport.h"

namespace {

struct Msg {
  TIniMessageKind kind;
  AnsiString text;
};
std::vector<Msg> g_msgs;
void Record(TIniMessageKind kind, const AnsiString& text) { g_msgs.push_back({kind, text}); }

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_msgs.clear();
    saved_ = IniMessageHook;
    IniMessageHook = Record;
    dir_ = testsupport::ScratchDir("ini");
  }
  void TearDown() override { IniMessageHook = saved_; }
  // Windows form of a file in the scratch folder.
  AnsiString Win(const std::string& name) { return WinPath(dir_ + "/" + name); }
  std::string Host(const std::string& name) { return dir_ + "/" + name; }
  TIniMessageProc saved_ = nullptr;
  std::string dir_;
};

std::string Text(TIniFile2& ini) { return ini.Lines()->Text(); }

}  // namespace

TEST_F(IniFile, LookupIsCaseBlindAndWholeLine) {
  TIniFile2 ini("");
  ini.Lines()->SetText("top=0\r\n[Sec]\r\nab=1\r\nx =2\r\nleer=\r\n[Sec2] \r\nk=3\r\n[SEC3]\r\nk=4\r\n");
  EXPECT_EQ(ini.ReadString("sec", "AB", "-"), "1");
  EXPECT_EQ(ini.ReadString("Sec", "x", "-"), "-") << "blanks before = belong to the ident";
  EXPECT_EQ(ini.ReadString("Sec", "x ", "-"), "2");
  EXPECT_EQ(ini.ReadString("Sec", "leer", "-"), "");
  EXPECT_EQ(ini.ReadString("Sec2", "k", "-"), "-") << "header with a trailing blank";
  EXPECT_EQ(ini.ReadString("sec3", "K", "-"), "4");
  EXPECT_EQ(ini.ReadString("Sec", "k", "-"), "-") << "stops at the next header";
  ini.WriteString("Sec", "AB", "2");
  EXPECT_EQ(ini.Lines()->Strings(2), "AB=2");
  EXPECT_TRUE(ini.Modified());
}

TEST_F(IniFile, WritingKeysAndSections) {
  TIniFile2 empty("");
  empty.WriteString("Neu", "a", "1");
  EXPECT_EQ(Text(empty), "[Neu]\r\na=1\r\n");

  TIniFile2 ini("");
  ini.Lines()->SetText("[A]\r\na=1\r\n\r\n[B]\r\nb=1");
  ini.WriteString("A", "c", "3");   // before the blank line that precedes [B]
  ini.WriteString("B", "d", "4");   // last section: at the end
  ini.WriteString("C", "e", "5");   // new section behind a blank line
  EXPECT_EQ(Text(ini), "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=1\r\nd=4\r\n\r\n[C]\r\ne=5\r\n");
  EXPECT_EQ(ini.FindSection("c"), 8);

  g_msgs.clear();
  ini.SetModified(false);
  ini.WriteString("A", "", "x");
  ASSERT_EQ(g_msgs.size(), 1u);
  EXPECT_EQ(g_msgs[0].text, "tinifile2.writestring: A.ident ist leer");
  EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFile, TypedValues) {
  TIniFile2 ini("");
  ini.Lines()->SetText(
      "[T]\r\nb0=0\r\nbe=\r\nbf=false\r\ni1=42\r\ni2=12,7\r\ni3=abc\r\ni4=-9000000000\r\n"
      "f1=1234,5\r\nf2=1.234,25\r\nf3=x\r\nm=Zeile 1\xFEZeile 2\r\n");
  EXPECT_FALSE(ini.ReadBool("T", "b0", true));
  EXPECT_TRUE(ini.ReadBool("T", "be", false));
  EXPECT_TRUE(ini.ReadBool("T", "bf", false));
  EXPECT_FALSE(ini.ReadBool("T", "fehlt", false));
  EXPECT_EQ(ini.ReadInteger("T", "i1", 0), 42);
  EXPECT_EQ(ini.ReadInteger("T", "i2", 0), 12);
  EXPECT_EQ(ini.ReadInteger("T", "i3", 5), 0);
  EXPECT_EQ(ini.ReadInteger("T", "i4", 0), -9000000000LL);
  for (const char* hex : {"$10", "0x10", "x10", "-$10", " 0X1f"}) {
    ini.WriteString("T", "h", hex);
    EXPECT_EQ(ini.ReadInteger("T", "h", 5), 0) << hex;  // decimal only: bad text
  }
  EXPECT_EQ(ini.ReadInteger("T", "fehlt", -7), -7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f1", 0), 1234.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f2", 0), 1234.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "fehlt", 2.71828), 2.718);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f3", 1.5), 1.5);
  EXPECT_EQ(ini.ReadMemo("T", "m", ""), "Zeile 1\r\nZeile 2");

  ini.WriteBool("T", "b0", true);
  ini.WriteInteger("T", "i1", -5);
  ini.WriteFloat("T", "neu", 0.0, 2, 3.14159);
  ini.WriteFloat("T", "null", 0.0, 0, 7.5);
  ini.WriteMemo("T", "m2", "a\r\nb");
  EXPECT_EQ(ini.ReadString("T", "b0", ""), "1");
  EXPECT_EQ(ini.ReadString("T", "i1", ""), "-5");
  EXPECT_EQ(ini.ReadString("T", "neu", ""), "3,14");
  EXPECT_EQ(ini.ReadString("T", "null", ""), "8");
  EXPECT_EQ(ini.ReadString("T", "m2", ""), "a\xFE" "b");
}

// A value equal to its default is left out for a new key but written over an existing one.
TEST_F(IniFile, FloatBackToItsDefaultSticks) {
  TIniFile2 ini("");
  ini.WriteFloat("F", "zoom", 1.0, 1, 1.0);
  EXPECT_FALSE(ini.ValueExists("F", "zoom"));
  ini.WriteFloat("F", "zoom", 1.0, 1, 2.5);
  EXPECT_EQ(ini.ReadString("F", "zoom", ""), "2,5");
  ini.WriteFloat("F", "zoom", 1.0, 1, 1.0);
  EXPECT_EQ(ini.ReadString("F", "zoom", ""), "1,0");
}

TEST_F(IniFile, EraseSection) {
  struct Case {
    const char* before;
    const char* erase;
    const char* after;
  } cases[] = {
      {"[A]\r\na=1\r\n[B]\r\nb=1\r\n", "A", "[B]\r\nb=1\r\n"},  // no blank line between
      {"[X]\r\nx=1\r\n[A]\r\na=1\r\n[B]\r\nb=1\r\n", "a", "[X]\r\nx=1\r\n[B]\r\nb=1\r\n"},
      {"[X]\r\nx=1\r\n\r\n[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", "A", "[X]\r\nx=1\r\n\r\n[B]\r\nb=1\r\n"},
      {"[A]\r\na=1\r\n\r\n\r\n[B]\r\n", "A", "\r\n[B]\r\n"},
      {"[X]\r\n\r\n[A]\r\na=1\r\n", "A", "[X]\r\n\r\n"},
      {"[X]\r\nx=1\r\n", "Y", "[X]\r\nx=1\r\n"},
  };
  for (const auto& c : cases) {
    TIniFile2 ini("");
    ini.Lines()->SetText(c.before);
    ini.EraseSection(c.erase);
    EXPECT_EQ(Text(ini), c.after) << c.before;
    // The cache must not point at a stale line.
    EXPECT_EQ(ini.ReadString("B", "b", "-"), AnsiString(c.after).find("b=1") != AnsiString::npos ? "1" : "-");
    EXPECT_EQ(ini.FindSection(c.erase), -1);
  }
}

// The section index follows every change of the lines: own writes, erasing and edits made
// through Lines(); the first of two equal headers wins.
TEST_F(IniFile, SectionLookupFollowsEveryChange) {
  TIniFile2 ini("");
  ini.Lines()->SetText("[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\na=2\r\n");
  EXPECT_EQ(ini.FindSection("a"), 0);
  EXPECT_EQ(ini.ReadString("A", "a", "-"), "1");
  ini.WriteString("A", "neu", "x");  // inserted before [B]: later headers move
  EXPECT_EQ(ini.FindSection("B"), 3);
  EXPECT_EQ(ini.ReadString("B", "b", "-"), "1");

  ini.Lines()->Insert(0, "[Z]");
  ini.Lines()->Insert(1, "");
  EXPECT_EQ(ini.FindSection("Z"), 0);
  EXPECT_EQ(ini.FindSection("b"), 5);
  ini.Lines()->Put(5, "[C]");
  EXPECT_EQ(ini.FindSection("B"), -1);
  EXPECT_EQ(ini.ReadString("C", "b", "-"), "1");
  ini.Lines()->Delete(2);  // the first [A]: the second one takes over
  EXPECT_EQ(ini.ReadString("A", "a", "-"), "2");

  ini.EraseSection("C");
  EXPECT_EQ(ini.FindSection("C"), -1);
  EXPECT_EQ(ini.ReadString("A", "a", "-"), "2");

  // A key line that reads as a header is a section of its own.
  ini.WriteString("Neu", "[x", "y]");
  EXPECT_EQ(ini.FindSection("x=y"), ini.FindSection("neu") + 1);
  ini.Lines()->Put(ini.FindSection("x=y"), "k=v");
  EXPECT_EQ(ini.FindSection("x=y"), -1);
  EXPECT_EQ(ini.ReadString("Neu", "k", "-"), "v");
  ini.Lines()->Clear();
  EXPECT_EQ(ini.FindSection("Neu"), -1);
}

// Appending sections keeps their index: many sections written key by key stay linear.
TEST_F(IniFile, ManySectionsWrittenOneByOneStayLinear) {
  TIniFile2 ini("");
  constexpr int kSections = 10000;
  const auto start = testsupport::CpuClock::now();
  for (int s = 0; s < kSections; ++s) {
    const AnsiString section = "File" + std::to_string(s);
    for (int k = 0; k < 5; ++k) ini.WriteString(section, "Key" + std::to_string(k), std::to_string(s * 10 + k));
  }
  const double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - start).count();
  EXPECT_LT(seconds, 30.0);  // about 10 ms when linear, minutes when quadratic
  EXPECT_EQ(ini.Lines()->Count(), kSections * 7 - 1);  // header, 5 keys, a blank line between
  EXPECT_EQ(ini.FindSection("file0"), 0);
  EXPECT_EQ(ini.FindSection("FILE9999"), 9999 * 7);
  EXPECT_EQ(ini.ReadString("File4711", "key3", ""), "47113");
  EXPECT_EQ(ini.ReadString("File9999", "Key4", ""), "99994");
  EXPECT_EQ(ini.Lines()->At(7 * 5000 + 6), "");
}

TEST_F(IniFile, PlainFileReadAndSaved) {
  testsupport::WriteBytes(Host("plain.ini"), "[Fenster]\nVonOben=10\r\nLinks=20\r\n");
  {
    TIniFile2 ini(Win("plain.ini"));
    EXPECT_FALSE(ini.Packed());
    EXPECT_EQ(ini.ReadInteger("FENSTER", "vonoben", 0), 10);
    ini.WriteInteger("Fenster", "Links", 30);
  }  // saved when freed
  EXPECT_EQ(testsupport::ReadBytes(Host("plain.ini")), "[Fenster]\r\nVonOben=10\r\nLinks=30\r\n");
}

TEST_F(IniFile, PackedFileReadAndWrittenPacked) {
  const std::string text = A("[Einstellungen]\r\nPfad=D:\\FOTOS\\\r\nGröße=1,5\r\n");
  std::string block;
  ASSERT_TRUE(LzhPack(text, block, false));
  testsupport::WriteBytes(Host("a.ini"), block);
  testsupport::WriteBytes(Host("b.ini"), "TIO" + block);
  for (const char* name : {"a.ini", "b.ini"}) {
    {
      TIniFile2 ini(Win(name));
      EXPECT_TRUE(ini.Packed()) << name;
      EXPECT_EQ(ini.ReadString("einstellungen", "PFAD", ""), "D:\\FOTOS\\");
      EXPECT_DOUBLE_EQ(ini.ReadFloat("Einstellungen", A("Größe"), 0), 1.5);
      ini.WriteString("Einstellungen", "Neu", "ja");
      EXPECT_TRUE(ini.Save());
      EXPECT_FALSE(ini.Modified());
    }
    const std::string saved = testsupport::ReadBytes(Host(name));
    EXPECT_EQ(saved.substr(0, 6), "tiolzh") << "written without the tag";
    std::string back;
    ASSERT_TRUE(LzhUnpack(saved, back));
    EXPECT_EQ(back, text + "Neu=ja\r\n");
  }
}

// A damaged packed file gives one message that names it and says what happens: its bytes are
// kept aside at once and the settings start fresh; the next opening says nothing more.
TEST_F(IniFile, DamagedPackedFileIsKeptAsideWithOneMessage) {
  std::string block;
  ASSERT_TRUE(LzhPack("[A]\r\na=1\r\n", block, false));
  block[12] = '\xFF';  // unpacked length far beyond the code
  block[13] = '\xFF';
  block[14] = '\xFF';
  testsupport::WriteBytes(Host("d.ini"), block);
  auto savedHook = LzhMessageHook;
  static std::vector<AnsiString>* sink;
  std::vector<AnsiString> lzhMsgs;
  sink = &lzhMsgs;
  LzhMessageHook = [](const AnsiString& t) { sink->push_back(t); };
  for (int opening = 0; opening < 3; ++opening) {
    TIniFile2 ini(Win("d.ini"));
    EXPECT_EQ(ini.Lines()->Count(), 0);
    if (opening == 0) {
      EXPECT_TRUE(ini.Packed());
      EXPECT_TRUE(ini.Damaged());
    }
  }
  LzhMessageHook = savedHook;
  EXPECT_TRUE(lzhMsgs.empty());  // the unpacker's own texts went to the log
  ASSERT_EQ(g_msgs.size(), 1u);
  EXPECT_EQ(g_msgs[0].kind, TIniMessageKind::Warning);
  EXPECT_EQ(g_msgs[0].text, "Die Einstellungsdatei " + Win("d.ini") +
                                A(" ist beschädigt und kann nicht gelesen werden.\r\nSie wurde als ") + Win("d.ini") +
                                A(".defekt aufbewahrt; das Programm beginnt mit neuen Einstellungen."));
  EXPECT_EQ(testsupport::ReadBytes(Host("d.ini.defekt")), block);
  {
    TIniFile2 ini(Win("d.ini"));
    ini.WriteString("A", "a", "2");
    EXPECT_TRUE(ini.Save());
  }
  TIniFile2 again(Win("d.ini"));
  EXPECT_EQ(again.ReadString("A", "a", ""), "2");
  EXPECT_EQ(testsupport::ReadBytes(Host("d.ini.defekt")), block);
}

TEST_F(IniFile, ReadOnlyFileIsNeverOverwritten) {
  testsupport::WriteBytes(Host("ro.ini"), "[A]\r\na=1\r\n");
  chmod(Host("ro.ini").c_str(), 0444);
  {
    TIniFile2 ini(Win("ro.ini"));
    ini.WriteString("A", "a", "2");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.Modified());
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].kind, TIniMessageKind::Warning);
    EXPECT_EQ(g_msgs[0].text, "Die Datei " + Win("ro.ini") + A(" ist schreibgeschützt. Nicht gespeichert."));
  }  // the destructor tries again and says nothing more
  {
    TIniFile2 other(Win("ro.ini"));
    other.WriteString("B", "b", "1");
  }
  EXPECT_EQ(g_msgs.size(), 1u) << "a read-only file is told once";
  EXPECT_EQ(testsupport::ReadBytes(Host("ro.ini")), "[A]\r\na=1\r\n");
  // Writable again and then protected once more: that is told again.
  chmod(Host("ro.ini").c_str(), 0644);
  {
    TIniFile2 ini(Win("ro.ini"));
    ini.WriteString("A", "a", "3");
    EXPECT_TRUE(ini.Save());
  }
  chmod(Host("ro.ini").c_str(), 0444);
  {
    TIniFile2 ini(Win("ro.ini"));
    ini.WriteString("A", "a", "4");
    EXPECT_FALSE(ini.Save());
  }
  EXPECT_EQ(g_msgs.size(), 2u);
  chmod(Host("ro.ini").c_str(), 0644);
}

TEST_F(IniFile, FailedWriteKeepsModifiedAndReturnsFalse) {
  TIniFile2 none("");
  none.WriteString("A", "a", "1");
  EXPECT_FALSE(none.Save());

  // The file's folder does not exist: the temporary file cannot be made.
  {
    TIniFile2 ini(Win("fehlt/x.ini"));
    ini.WriteString("A", "a", "1");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadString("A", "a", ""), "1");
  }
  EXPECT_FALSE(testsupport::ReadBytes(Host("fehlt/x.ini")).size() > 0);
}

TEST(IniWindow, FitsTheScreen) {
  struct Case {
    int l, t, w, h;
    int el, et, ew, eh;
  } cases[] = {
      {100, 100, 400, 300, 100, 100, 400, 300},     // inside
      {900, 50, 400, 300, 624, 50, 400, 300},       // past the right edge: moved left
      {-50, -10, 400, 300, 0, 0, 400, 300},         // negative position
      {10, 10, 1500, 300, 0, 10, 1024, 300},        // wider than the screen
      {10, 600, 400, 300, 10, 448, 400, 300},       // past the bottom less 20
      {10, 10, 400, 900, 10, 0, 400, 738},          // higher than the screen
  };
  for (const auto& c : cases) {
    int l = c.l, t = c.t, w = c.w, h = c.h;
    FitWindowToScreen(l, t, w, h, 1024, 768);
    EXPECT_EQ(l, c.el);
    EXPECT_EQ(t, c.et);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
  EXPECT_EQ(FormIniSection("Haupt", ""), "FensterHaupt");
  EXPECT_EQ(FormIniSection("Haupt", "P"), "P_FensterHaupt");
}

// ---- window placement and whole-window load and save ----

#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "services/Utili2_start.h"

namespace {

class IniForms : public IniFile {
 protected:
  void SetUp() override {
    IniFile::SetUp();
    savedData_ = ProgrammInfo.DataDir;
    savedExe_ = ProgrammInfo.ExeDir;
    savedName_ = ProgrammInfo.Name;
    testsupport::WriteBytes(Host("prog/keep"), "");
    testsupport::WriteBytes(Host("data/keep"), "");
    ProgrammInfo.DataDir = WinPath(dir_ + "/data") + "\\";
    ProgrammInfo.ExeDir = AnsiUpperCase(WinPath(dir_ + "/prog") + "\\");
    ProgrammInfo.Name = "Testprog";
    TScreen::SetTestScreenSize(1024, 768);
  }
  void TearDown() override {
    ProgrammInfo.DataDir = savedData_;
    ProgrammInfo.ExeDir = savedExe_;
    ProgrammInfo.Name = savedName_;
    IniFile::TearDown();
  }
  AnsiString savedData_, savedExe_, savedName_;
};

// A data control of the control library's shape, for the walk.
class TFakeField : public TWinControl {
  PELORIN_CLASS(TFakeField, TWinControl)
 public:
  explicit TFakeField(TComponent* owner) : TWinControl(owner) {}
  AnsiString NameFeld;
  AnsiString Value;
};
class TFakeColorBox : public TFakeField {
  PELORIN_CLASS(TFakeColorBox, TFakeField)
 public:
  using TFakeField::TFakeField;
};

void RegisterFakes() {
  TIniControlIO io;
  io.NameFeld = [](TControl* c) { return static_cast<TFakeField*>(c)->NameFeld; };
  io.Read = [](TIniFile2& ini, TControl* c, const AnsiString& sec, const AnsiString& key) {
    auto* f = static_cast<TFakeField*>(c);
    f->Value = ini.ReadString(sec, key, f->Value);
  };
  io.Write = [](TIniFile2& ini, TControl* c, const AnsiString& sec, const AnsiString& key) {
    ini.WriteString(sec, key, static_cast<TFakeField*>(c)->Value);
  };
  RegisterIniControl("TFakeField", io);
  io.Descend = false;
  RegisterIniControl("TFakeColorBox", io);
}

}  // namespace

TEST_F(IniForms, RestoresAndFitsTheStoredPlacement) {
  TForm form(nullptr, 0);
  form.SetName("Haupt");
  form.SetBounds(10, 10, 400, 300);
  {
    auto ini = SaveFormIni(&form, true, "");
    EXPECT_EQ(ini->ReadInteger("FensterHaupt", "Links", -1), 10);
    EXPECT_EQ(ini->ReadInteger("FensterHaupt", "Breite", -1), 400);
    ini->WriteInteger("FensterHaupt", "Links", 900);   // past the right edge
    ini->WriteInteger("FensterHaupt", "Breite", 500);
  }
  form.SetBounds(0, 0, 100, 100);
  auto ini = OpenFormIni(&form, true, "");
  EXPECT_EQ(form.Left(), 524);
  EXPECT_EQ(form.Top(), 10);
  EXPECT_EQ(form.Width(), 500);
  EXPECT_EQ(form.Height(), 300);
}

// Damaged window keys: sizes at or below zero and values beyond 32 bits count as missing, and
// the window lands wholly inside the work area.
TEST_F(IniForms, DamagedWindowKeysKeepTheWindowOnTheScreen) {
  TScreen::SetTestScreenSize(1280, 1024);
  struct Case {
    const char* keys;
    int l, t, w, h;
  } cases[] = {
      {"VonOben=-2147483649\r\nLinks=99999999999\r\nHoehe=-400\r\nBreite=0\r\n", 10, 20, 400, 300},
      {"VonOben=2147483648\r\nLinks=-99999999999999999999\r\nHoehe=0\r\nBreite=-1\r\n", 10, 20, 400, 300},
      {"VonOben=5000\r\nLinks=-3000\r\nHoehe=200\r\nBreite=300\r\n", 0, 804, 300, 200},
      {"VonOben=-50\r\nLinks=100\r\nHoehe=5000\r\nBreite=9000\r\n", 0, 0, 1280, 994},
      {"VonOben=abc\r\nLinks=\r\nHoehe=300\r\nBreite=400\r\n", 0, 0, 400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testsupport::WriteBytes(Host("data/Testprog.ini"), std::string("[FensterHaupt]\r\n") + c.keys);
    TForm form(nullptr, 0);
    form.SetName("Haupt");
    form.SetBounds(10, 20, 400, 300);
    OpenFormIni(&form, true, "").reset();
    EXPECT_EQ(form.Left(), c.l);
    EXPECT_EQ(form.Top(), c.t);
    EXPECT_EQ(form.Width(), c.w);
    EXPECT_EQ(form.Height(), c.h);
    EXPECT_GE(form.Left(), 0);
    EXPECT_GE(form.Top(), 0);
    EXPECT_LE(form.Left() + form.Width(), 1280);
    EXPECT_LE(form.Top() + form.Height(), 1024);
  }
}

// Panels at the left and top edges: a stored placement lands inside the work area, not just
// on the screen.
TEST_F(IniForms, StoredPlacementLandsInsideTheWorkArea) {
  testhooks::SetTestWorkArea(Rect(60, 30, 1024, 738));
  struct Case {
    const char* keys;
    int l, t, w, h;
  } cases[] = {
      {"VonOben=0\r\nLinks=0\r\nHoehe=300\r\nBreite=400\r\n", 60, 30, 400, 300},
      {"VonOben=700\r\nLinks=800\r\nHoehe=1000\r\nBreite=400\r\n", 624, 30, 400, 708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testsupport::WriteBytes(Host("data/Testprog.ini"), std::string("[FensterHaupt]\r\n") + c.keys);
    TForm form(nullptr, 0);
    form.SetName("Haupt");
    OpenFormIni(&form, true, "").reset();
    EXPECT_EQ(form.Left(), c.l);
    EXPECT_EQ(form.Top(), c.t);
    EXPECT_EQ(form.Width(), c.w);
    EXPECT_EQ(form.Height(), c.h);
  }
  testhooks::SetTestWorkArea(TRect{});
}

TEST_F(IniForms, WindowWithoutMaximiseButtonKeepsItsSize) {
  TForm form(nullptr, 0);
  form.SetName("Dialog");
  form.BorderIcons = biSystemMenu;
  form.SetBounds(20, 30, 250, 150);
  SaveFormIni(&form, true, "P").reset();
  TIniFile2 check(FormIniFileName());
  EXPECT_EQ(check.ReadString("P_FensterDialog", "VonOben", ""), "30");
  EXPECT_FALSE(check.ValueExists("P_FensterDialog", "Hoehe"));
  check.WriteInteger("P_FensterDialog", "Hoehe", 999);
  check.Save();
  form.SetBounds(0, 0, 250, 150);
  OpenFormIni(&form, true, "P").reset();
  EXPECT_EQ(form.Top(), 30);
  EXPECT_EQ(form.Height(), 150);
}

TEST_F(IniForms, ShippedIniIsCopiedIntoTheDataFolder) {
  testsupport::WriteBytes(Host("prog/Testprog.ini"), "[A]\r\na=1\r\n");
  auto ini = OpenFormIni(nullptr, false, "");
  EXPECT_EQ(ini->ReadString("A", "a", ""), "1");
  EXPECT_EQ(testsupport::ReadBytes(Host("data/Testprog.ini")), "[A]\r\na=1\r\n");
}

TEST_F(IniForms, ControlsAreWalkedByExactClassAndNameFeld) {
  RegisterFakes();
  TForm form(nullptr, 0);
  form.SetName("F");
  auto* a = new TFakeField(&form);
  a->SetName("FeldA");
  a->NameFeld = "*";
  a->SetParent(&form);
  auto* skip = new TFakeField(&form);
  skip->SetParent(&form);  // empty NameFeld: not stored
  auto* panel = new TWinControl(&form);
  panel->SetParent(&form);
  auto* inner = new TFakeField(&form);
  inner->NameFeld = "Innen";
  inner->SetParent(panel);
  auto* box = new TFakeColorBox(&form);
  box->NameFeld = "Farbe";
  box->SetParent(&form);
  auto* hidden = new TFakeField(&form);
  hidden->NameFeld = "InDerBox";
  hidden->SetParent(box);
  a->Value = "1";
  skip->Value = "2";
  inner->Value = "3";
  box->Value = "4";
  hidden->Value = "5";

  TIniFile2 ini("");
  ini.WriteControls(&form, "S", false);
  EXPECT_EQ(Text(ini), "[S]\r\nFeldA=1\r\nFarbe=4\r\n");
  ini.WriteControls(&form, "S", true);
  EXPECT_EQ(ini.ReadString("S", "Innen", "-"), "3");
  EXPECT_FALSE(ini.ValueExists("S", "InDerBox"));

  ini.WriteString("S", "Innen", "neu");
  ini.WriteString("S", "InDerBox", "neu");
  ini.ReadControls(&form, "S", true);
  EXPECT_EQ(inner->Value, "neu");
  EXPECT_EQ(hidden->Value, "5");
  UnregisterIniControl("TFakeField");
  UnregisterIniControl("TFakeColorBox");
}

namespace {

// The ini rules on a plain vector of lines, one search from the top per call: the reference
// the file's own bookkeeping must match line for line.
struct PlainIni {
  std::vector<std::string> l;
  static std::string Up(std::string s) {
    for (char& c : s) c = AnsiUpperChar(c);
    return s;
  }
  static bool Header(const std::string& s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }
  int Find(const std::string& sec) const {
    for (size_t i = 0; i < l.size(); ++i)
      if (Header(l[i]) && Up(l[i].substr(1, l[i].size() - 2)) == Up(sec)) return static_cast<int>(i);
    return -1;
  }
  int End(int h) const {
    size_t i = static_cast<size_t>(h) + 1;
    while (i < l.size() && (l[i].empty() || l[i][0] != '[')) ++i;
    return static_cast<int>(i);
  }
  int Key(int h, const std::string& id) const {
    for (int i = h + 1; i < End(h); ++i) {
      const size_t eq = l[i].find('=');
      if (eq == id.size() && Up(l[i].substr(0, eq)) == Up(id)) return i;
    }
    return -1;
  }
  void Write(const std::string& sec, const std::string& id, const std::string& v) {
    const std::string line = id + "=" + v;
    int h = Find(sec);
    if (h < 0) {
      if (!l.empty() && !l.back().empty()) l.emplace_back();
      l.push_back("[" + sec + "]");
      l.push_back(line);
      return;
    }
    const int k = Key(h, id);
    if (k >= 0) {
      l[static_cast<size_t>(k)] = line;
      return;
    }
    int at = End(h);
    while (at - 1 > h && l[static_cast<size_t>(at - 1)].empty()) --at;
    l.insert(l.begin() + at, line);
  }
  void Erase(const std::string& sec) {
    const int h = Find(sec);
    if (h < 0) return;
    l.erase(l.begin() + h);
    while (static_cast<size_t>(h) < l.size() && !l[static_cast<size_t>(h)].empty() && l[static_cast<size_t>(h)][0] != '[')
      l.erase(l.begin() + h);
    const size_t n = l.size(), u = static_cast<size_t>(h);
    if (u < n && l[u].empty() && ((u > 0 && l[u - 1].empty()) || (u + 1 < n && l[u + 1].empty())))
      l.erase(l.begin() + h);
  }
  std::string Text() const {
    std::string t;
    for (auto& s : l) t += s + "\r\n";
    return t;
  }
};

}  // namespace

// Random writes and erases over files with blank lines inside sections, twice-named headers,
// lines beginning with "[" that are no header and keys that read as headers.
TEST_F(IniFile, WritesAndErasesMatchThePlainRules) {
  const std::vector<std::string> starts = {
      "",
      "top=1\r\n[A]\r\na=1\r\n\r\nlost=2\r\n[B]\r\nb=1\r\n\r\n\r\n[a]\r\na=9\r\n[nohead\r\nz=1\r\n",
      "\r\n\r\n[A]\r\n\r\n[B]\r\nb=1\r\n[C]\r\n",
      // A large section before one whose lines after its empty line join it when it is erased.
      "[A]\r\nk0=1\r\nk1=1\r\nk2=1\r\nk3=1\r\nk4=1\r\nk5=1\r\nk6=1\r\nk7=1\r\nk8=1\r\nk9=1\r\n"
      "k10=1\r\nk11=1\r\nk12=1\r\nk13=1\r\nk14=1\r\nk15=1\r\nk16=1\r\n[b]\r\nb=1\r\n\r\nk20=2\r\nlost=2\r\n",
  };
  const char* sections[] = {"A", "b", "C", "D", "x=y"};
  // Enough idents for sections beyond the size searched line by line.
  std::vector<std::string> idents = {"a", "B", "k", "[x", "a=b", "lost"};
  for (int i = 0; i < 24; ++i) idents.push_back("k" + std::to_string(i));
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (const std::string& start : starts) {
    for (int round = 0; round < 60; ++round) {
      TIniFile2 ini("");
      ini.Lines()->SetText(start);
      PlainIni ref;
      for (int i = 0; i < ini.Lines()->Count(); ++i) ref.l.push_back(ini.Lines()->At(i));
      std::string trail;
      for (int op = 0; op < 400; ++op) {  // enough erases for the dead blocks to be compacted
        const std::string sec = sections[next(5)];
        if (next(4) == 0) {
          ini.EraseSection(sec);
          ref.Erase(sec);
          trail += " erase " + sec;
        } else {
          const std::string id = idents[next(static_cast<uint32_t>(idents.size()))], v = std::to_string(next(3));
          ini.WriteString(sec, id, v);
          ref.Write(sec, id, v);
          trail += " write " + sec + "." + id;
        }
        // Any key of any section: a large section's key index must follow every change.
        const std::string rs = sections[next(5)], rid = idents[next(static_cast<uint32_t>(idents.size()))];
        const int h = ref.Find(rs), k = h < 0 ? -1 : ref.Key(h, rid);
        ASSERT_EQ(ini.ReadString(rs, rid, "-"), k < 0 ? "-" : ref.l[static_cast<size_t>(k)].substr(rid.size() + 1))
            << trail << " read " << rs << "." << rid;
        if (next(5) == 0) {
          ASSERT_EQ(Text(ini), ref.Text()) << trail;
        }
      }
      ASSERT_EQ(Text(ini), ref.Text()) << trail;
      ASSERT_EQ(ini.FindSection("b"), ref.Find("b")) << trail;
    }
  }
}

// Erasing and rewriting every section, and many keys into the first section, stay linear.
TEST_F(IniFile, EraseAndEarlyInsertStayLinear) {
  constexpr int kSections = 16000;
  TIniFile2 ini("");
  for (int s = 0; s < kSections; ++s) ini.WriteString("S" + std::to_string(s), "k", std::to_string(s));
  const std::string before = Text(ini);
  const auto start = testsupport::CpuClock::now();
  for (int s = 0; s < kSections; ++s) {
    ini.EraseSection("S" + std::to_string(s));
    ini.WriteString("S" + std::to_string(s), "k", std::to_string(s));
  }
  for (int k = 0; k < kSections; ++k) ini.WriteString("S0", "n" + std::to_string(k), "v");
  const double seconds = std::chrono::duration<double>(testsupport::CpuClock::now() - start).count();
  EXPECT_LT(seconds, 10.0);  // well below 1 s when linear, about a minute when quadratic
  EXPECT_EQ(ini.ReadString("S15999", "k", ""), "15999");
  EXPECT_EQ(ini.ReadString("S0", "n15999", ""), "v");
  EXPECT_EQ(ini.FindSection("S0"), 1);
  EXPECT_EQ(ini.FindSection("S1"), kSections + 4);
  // Rewritten in the same order, the file is as it was, plus the keys added to the first section
  // and the blank line that erasing the first section leaves at the top.
  std::string added;
  for (int k = 0; k < kSections; ++k) added += "n" + std::to_string(k) + "=v\r\n";
  EXPECT_EQ(Text(ini), "\r\n" + before.substr(0, 11) + added + before.substr(11));
}

// A value, key or section name holding line breaks stays on its line: nothing it holds can
// become a section or a key of its own after a save and a reload.
TEST_F(IniFile, LineBreaksNeverLeaveTheirLine) {
  struct Case {
    const char* section;
    const char* ident;
    const char* value;
  } cases[] = {
      {"Druck", "PDF", "C:\\Liste.pdf\n[Gruppe]\nAnzahl=-1"},
      {"Druck", "PDF", "a\r\n[Gruppe]\r\nAnzahl=-1"},
      {"Druck", "PDF", "a\r[Gruppe]\rAnzahl=-1"},
      {"Druck", "Pfad\n[Gruppe]\nAnzahl", "1"},
      {"Druck]\n[Gruppe", "Anzahl", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    {
      TIniFile2 ini(Win("z.ini"));
      ini.WriteString(c.section, c.ident, c.value);
      ASSERT_TRUE(ini.Save());
    }
    TIniFile2 back(Win("z.ini"));
    EXPECT_FALSE(back.SectionExists("Gruppe")) << testsupport::ReadBytes(Host("z.ini"));
    EXPECT_EQ(back.ReadInteger("Gruppe", "Anzahl", 7), 7);
    EXPECT_EQ(back.Lines()->Count(), 2) << testsupport::ReadBytes(Host("z.ini"));
    // Read back under the name it was written with.
    EXPECT_TRUE(back.ValueExists(c.section, c.ident));
    unlink(Host("z.ini").c_str());
  }
  // A multi-line value reads back as a memo.
  TIniFile2 ini("");
  ini.WriteString("S", "Text", "Zeile 1\r\nZeile 2\nZeile 3");
  EXPECT_EQ(ini.ReadMemo("S", "Text", ""), "Zeile 1\r\nZeile 2\r\nZeile 3");
  EXPECT_EQ(Text(ini), "[S]\r\nText=Zeile 1\xFEZeile 2\xFEZeile 3\r\n");
}

// What another editor saved reads as what it is and is written back as 1252: UTF-16 with its
// mark in either order, UTF-8 with or without a mark, sequence by sequence: a UTF-8 sequence reads
// as its character where 1252 has that character, every other byte is the program's own 1252.
TEST_F(IniFile, FilesOfOtherEditorsReadAsTheyAreAndAreSavedAs1252) {
  const std::string utf8 = "[Lizenzvertrag]\r\nok=1\r\n[Pfade]\r\nOrdner=C:\\M\xC3\xBCller\r\nG=B\xC3\xBC" "cher \xE2\x82\xAC\r\n";
  auto utf16 = [&](bool big) {
    const WideString w = Utf8ToWide(utf8);
    std::string b = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : w) {
      const char hi = char(c >> 8), lo = char(c & 0xFF);
      b += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return b;
  };
  const AnsiString ansi = A("[Lizenzvertrag]\r\nok=1\r\n[Pfade]\r\nOrdner=C:\\Müller\r\nG=Bücher €\r\n");
  struct Case {
    const char* what;
    std::string bytes;
    AnsiString ordner, g;  // read back
  } cases[] = {
      {"UTF-16 LE mark", utf16(false), A("C:\\Müller"), A("Bücher €")},
      {"UTF-16 BE mark", utf16(true), A("C:\\Müller"), A("Bücher €")},
      {"UTF-8 mark", "\xEF\xBB\xBF" + utf8, A("C:\\Müller"), A("Bücher €")},
      {"UTF-8 without mark", utf8, A("C:\\Müller"), A("Bücher €")},
      {"1252", ansi, A("C:\\Müller"), A("Bücher €")},
      // An editor that keeps the other bytes added one line in UTF-8: each line reads as what it is.
      {"1252 with one line added in UTF-8", "[Pfade]\r\nOrdner=H\xC3\xB6rspiele\r\nG=M\xFCller\r\n", A("Hörspiele"),
       "M\xFCller"},
      // Sequence by sequence: C3 BC is the UTF-8 "ü", the FC after it is a 1252 "ü".
      {"1252 holding UTF-8-like pairs", "[Pfade]\r\nOrdner=\xC3\xBC\xFC\r\nG=M\xFCller\r\n", A("üü"), "M\xFCller"},
      // "ß…" and "ß’" are DF 85 and DF 92, valid UTF-8 of characters that 1252 lacks: they stay.
      {"1252 whose high bytes form UTF-8 of a character 1252 lacks",
       "[Pfade]\r\nOrdner=Spa\xDF\x85\r\nG=Gro\xDF\x85 Fu\xDF\x92\r\n", A("Spaß…"), A("Groß… Fuß’")},
      // An editor added a UTF-8 name to the program's own 1252 line.
      {"UTF-8 name in a 1252 line", "[Pfade]\r\nOrdner=Arbeit,H\xC3\xB6rspiele,Spa\xDF\x85\r\nG=\xE2\x82\xAC \x80\r\n",
       A("Arbeit,Hörspiele,Spaß…"), A("€ €")},
      // A character without a 1252 byte keeps its bytes, so the name is saved back as it was.
      {"UTF-8 of a character 1252 lacks", "[Pfade]\r\nOrdner=\xCE\xA9mega\r\nG=\xF0\x9F\x98\x80\xC2\x85\r\n",
       "\xCE\xA9mega", "\xF0\x9F\x98\x80\xC2\x85"},
      {"UTF-8 mark before bytes that are no UTF-8", "\xEF\xBB\xBF[Pfade]\r\nG=M\xFCller\r\n", "", "M\xFCller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteBytes(Host("fremd.ini"), c.bytes);
    {
      TIniFile2 ini(Win("fremd.ini"));
      EXPECT_EQ(ini.ReadString("Pfade", "Ordner", ""), c.ordner);
      EXPECT_EQ(ini.ReadString("Pfade", "G", ""), c.g);
      ini.WriteString("Pfade", "Neu", A("Größe"));
    }
    // Saved again as 1252, whole and without the mark.
    const std::string back = testsupport::ReadBytes(Host("fremd.ini"));
    TIniFile2 again(Win("fremd.ini"));
    EXPECT_EQ(again.ReadString("Pfade", "G", ""), c.g);
    EXPECT_EQ(again.ReadString("Pfade", "Neu", ""), A("Größe"));
    EXPECT_EQ(back.find('\0'), std::string::npos);
    EXPECT_EQ(back.compare(0, 1, "["), 0) << back;
    if (c.ordner == A("C:\\Müller")) {
      EXPECT_EQ(back, ansi + A("Neu=Größe\r\n"));
    }
  }
}

// Only regular files of a sane size are read; what is not read is never saved over.

// A settings file that exists but cannot be read (another user's file of mode 0600, a folder or
// a device of that name, a runaway size) is moved aside with one message naming it, and the
// settings are saved again; reading never blocks on a device.
TEST_F(IniFile, AnUnreadableFileIsSetAsideOnceAndTheSettingsAreSavedAgain) {
  ASSERT_TRUE(testsupport::DropPermissionOverride());
  const std::string foreign = Host("fremd.ini");
  testsupport::WriteBytes(foreign, "[A]\r\na=1\r\n");
  if (!testsupport::MakeUnreadable(foreign)) GTEST_SKIP() << "file modes do not hold here";
  ASSERT_EQ(0, mkdir(Host("ordner.ini").c_str(), 0755));
  ASSERT_EQ(0, symlink("/dev/zero", Host("PELORIN.INI").c_str()));
  {
    FILE* f = fopen(Host("gross.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("[A]\r\na=1\r\n", f);
    fclose(f);
    ASSERT_EQ(0, truncate(Host("gross.ini").c_str(), (100L << 20) + 1));  // sparse
  }
  for (const char* name : {"fremd.ini", "ordner.ini", "PELORIN.INI", "gross.ini"}) {
    SCOPED_TRACE(name);
    g_msgs.clear();
    struct stat before {};
    ASSERT_EQ(0, lstat(Host(name).c_str(), &before));
    {
      TIniFile2 ini(Win(name));  // returns at once instead of reading a device forever
      EXPECT_FALSE(ini.SectionExists("A"));
      ini.WriteString("A", "a", "2");
      EXPECT_TRUE(ini.Save());
    }
    ASSERT_EQ(1u, g_msgs.size());
    EXPECT_EQ(TIniMessageKind::Warning, g_msgs[0].kind);
    EXPECT_EQ("Die Einstellungsdatei " + Win(name) + A(" kann nicht gelesen werden.\r\nSie wurde als ") + Win(name) +
                  A(".defekt aufbewahrt; das Programm beginnt mit neuen Einstellungen."),
              g_msgs[0].text);
    // The old entry itself is kept aside, untouched.
    struct stat aside {};
    ASSERT_EQ(0, lstat(Host(std::string(name) + ".defekt").c_str(), &aside));
    EXPECT_EQ(before.st_ino, aside.st_ino);
    EXPECT_EQ(before.st_size, aside.st_size);
    TIniFile2 again(Win(name));
    EXPECT_EQ("2", again.ReadString("A", "a", ""));
    EXPECT_EQ(1u, g_msgs.size());
  }

  // A folder that allows no moving: the file stays as it is, is never saved over, and the
  // message comes once however often the file is opened.
  const std::string locked = testsupport::ScratchDir("gesperrt");
  testsupport::WriteBytes(locked + "/x.ini", "[A]\r\na=1\r\n");
  ASSERT_EQ(0, chmod((locked + "/x.ini").c_str(), 0));
  ASSERT_EQ(0, chmod(locked.c_str(), 0555));
  g_msgs.clear();
  for (int opening = 0; opening < 2; ++opening) {
    TIniFile2 ini(WinPath(locked + "/x.ini"));
    ini.WriteString("A", "a", "2");
    EXPECT_FALSE(ini.Save());
  }
  ASSERT_EQ(1u, g_msgs.size());
  EXPECT_EQ("Die Einstellungsdatei " + WinPath(locked + "/x.ini") +
                A(" kann nicht gelesen werden.\r\nSie konnte nicht beiseitegelegt werden; Einstellungen werden nicht gespeichert."),
            g_msgs[0].text);
  chmod(locked.c_str(), 0755);
  chmod((locked + "/x.ini").c_str(), 0644);
  EXPECT_EQ("[A]\r\na=1\r\n", testsupport::ReadBytes(locked + "/x.ini"));
}

// A line-list pointer kept from before a write: an edit through it keeps the write, and reads
// through it show it.
TEST_F(IniFile, AKeptLineListSeesLaterWrites) {
  TIniFile2 ini("");
  ini.WriteString("A", "a", "1");
  TStringList* kept = ini.Lines();
  ini.WriteString("A", "b", "2");
  ini.WriteString("B", "c", "3");
  EXPECT_EQ(kept->Count(), 6);  // [A], a, b, a blank line, [B], c
  EXPECT_EQ(kept->Strings(2), "b=2");
  kept->Put(1, "a=9");
  kept->Add("d=4");
  EXPECT_EQ(ini.ReadString("A", "a", ""), "9");
  EXPECT_EQ(ini.ReadString("A", "b", ""), "2");
  EXPECT_EQ(ini.ReadString("B", "c", ""), "3");
  EXPECT_EQ(ini.ReadString("B", "d", ""), "4");
  ini.EraseSection("A");
  kept->Insert(0, "top=1");
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_EQ(Text(ini), "top=1\r\n\r\n[B]\r\nc=3\r\nd=4\r\n");
  ini.WriteString("C", "e", "5");
  kept->SetText(kept->Text() + "f=6\r\n");
  EXPECT_EQ(ini.ReadString("C", "f", ""), "6");
  EXPECT_EQ(ini.ReadString("C", "e", ""), "5");
}
