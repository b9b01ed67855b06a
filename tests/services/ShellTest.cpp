/*
 * Tests the registry and shell layer. It covers file-type associations written into a scratch
 * registry file, the registry readers, the error texts and mailto addresses, starts recorded by
 * the shell capture, waiting starts, shell links, WaitMs and escape decoding. It also covers the
 * desktop mirror, which turns an association into desktop entries, a mimeapps.list default, icons
 * and database refreshes. The Scratch fixture gives each test a fresh registry file and routes
 * info and error messages into g_messages, so a test can count them. TearDown clears the hooks,
 * turns capture off and drains the captured records, so no test hands its state to the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "services/Utili2_dates.h"
#include "platform/system/Process.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "tests/support/TestSupport.h"

namespace {

// Shared by every test and cleared in SetUp. Collect drops the title, so tests compare only the
// message text.
std::vector<WideString> g_messages;
void Collect(const WideString& title, const WideString& text) { g_messages.push_back(text); }
void CollectReport(const WideString& text) { g_messages.push_back(text); }

// A scratch registry without the desktop mirror, and every message collected.
class Scratch : public ::testing::Test {
 protected:
  // The file is set before ReloadRegistry so the reload reads the scratch store. With the mirror
  // off, RegisterFileType writes only registry keys.
  void SetUp() override {
    SetRegistryFile(testsupport::ScratchDir("registry") + "/registry");
    SetRegistryDesktopMirror(false);
    ReloadRegistry();
    g_messages.clear();
    InfoMessageProc = Collect;
    ErrorReportProc = CollectReport;
  }
  // This still runs after a failed ASSERT has returned early from a test body, so capture left on
  // by such a test is switched off here.
  void TearDown() override {
    InfoMessageProc = nullptr;
    ErrorReportProc = nullptr;
    SetShellCapture(false);
    TakeShellRecords();
  }
  // Returns "<fehlt>" when the key cannot be opened and "<leer>" when the key exists without that
  // value. This lets tests tell a missing key from a missing value; the empty name reads the
  // default value.
  static AnsiString Value(const AnsiString& key, const AnsiString& name = "") {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly(key)) return "<fehlt>";
    return reg.ValueExists(name) ? reg.ReadString(name) : AnsiString("<leer>");
  }
  static bool Exists(const AnsiString& key) {
    TRegistry reg(HKEY_CLASSES_ROOT);
    return reg.KeyExists(key);
  }
};

}  // namespace

TEST_F(Scratch, FileAssociationWrites) {
  const AnsiString exe = "C:\\Program Files\\Pelorin\\pelorin.exe";
  // The path contains a blank, so it is quoted before the argument placeholder is appended.
  const AnsiString command = AssociationCommand(exe, "%L");
  EXPECT_EQ(command, "\"C:\\Program Files\\Pelorin\\pelorin.exe\" %L");

  RegisterFileType("plr", "plrfile", "PLR-Datei", exe);
  RegisterCommand("plrfile", "open", "", command);
  // The verb is stored in lower case ("ADD" becomes key "add"). An empty caption for "open" gets
  // the default caption "Öffnen".
  RegisterCommand("plrfile", "ADD", A("Zum Archiv hinzufügen"), command);

  EXPECT_EQ(Value("\\.plr"), "plrfile");
  EXPECT_EQ(Value("\\plrfile"), "PLR-Datei");
  EXPECT_EQ(Value("\\plrfile\\DefaultIcon"), exe + ",0");
  EXPECT_EQ(Value("\\plrfile\\shell\\open"), A("Öffnen"));
  EXPECT_EQ(Value("\\plrfile\\shell\\open\\command"), command);
  EXPECT_EQ(Value("\\plrfile\\shell\\add"), A("Zum Archiv hinzufügen"));
  EXPECT_EQ(Value("\\plrfile\\shell\\add\\command"), command);

  // Rewritten at the next start: an old "ddeexec" key and a stray "command" value go.
  {
    TRegistry reg(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\plrfile\\shell\\open\\ddeexec", true));
    reg.WriteString("", "[open]");
    ASSERT_TRUE(reg.OpenKey("\\plrfile\\shell\\open", false));
    reg.WriteString("command", "alt");
  }
  // A leading dot on the extension is accepted. An icon that already carries ",2" is stored as
  // given, with no ",0" appended. Re-registering removes the ddeexec key and the stray "command"
  // value planted above.
  RegisterFileType(".plr", "plrfile", "PLR-Datei", "C:\\x.ico,2");
  RegisterCommand("plrfile", "open", "", command);
  EXPECT_FALSE(Exists("\\plrfile\\shell\\open\\ddeexec"));
  EXPECT_EQ(Value("\\plrfile\\shell\\open", "command"), "<leer>");
  EXPECT_EQ(Value("\\plrfile\\DefaultIcon"), "C:\\x.ico,2");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Scratch, FileTypeClassNames) {
  // No class name: made up from the extension.
  RegisterFileType("xyz", "", "", "");
  // With no class name, the class is the extension plus "file". With no description, no class key
  // is written.
  EXPECT_EQ(Value("\\.xyz"), "xyzfile");
  EXPECT_FALSE(Exists("\\xyzfile"));
  // An existing key keeps its class for the description.
  {
    TRegistry reg(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\.abc", true));
    reg.WriteString("", "Eigene.Klasse");
    // ".def" exists but has no default value, so it falls back to the made-up "deffile" below.
    ASSERT_TRUE(reg.OpenKey("\\.def", true));  // exists without a class
  }
  RegisterFileType("abc", "", "ABC-Datei", "");
  EXPECT_EQ(Value("\\.abc"), "Eigene.Klasse");
  EXPECT_EQ(Value("\\Eigene.Klasse"), "ABC-Datei");
  RegisterFileType(".def", "", "", "");
  EXPECT_EQ(Value("\\.def"), "deffile");
  // Nothing for an empty extension; the edit verb's default caption.
  RegisterFileType("", "leer", "Leer", "");
  EXPECT_FALSE(Exists("\\leer"));
  RegisterCommand("deffile", "Edit", "", "\"C:\\e.exe\" %L");
  EXPECT_EQ(Value("\\deffile\\shell\\edit"), "Editieren");
  // A verb without default caption gets only its command.
  RegisterCommand("deffile", "print", "", "\"C:\\p.exe\" %L");
  EXPECT_EQ(Value("\\deffile\\shell\\print"), "<leer>");
  EXPECT_EQ(Value("\\deffile\\shell\\print\\command"), "\"C:\\p.exe\" %L");

  // An empty class and an empty verb each give one message; only the first message's text is
  // checked.
  RegisterCommand("", "open", "", "x");
  RegisterCommand("deffile", "", "", "x");
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], u"RegisterCommand ist leer.");
}

TEST_F(Scratch, RegistryReaders) {
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Test\\Eins", true));
    reg.WriteString("Wert", "42");
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Test\\Zwei", true));
  }
  TRegistry reg(HKEY_LOCAL_MACHINE);
  // The default comes back both for a missing value and for a missing key.
  EXPECT_EQ(RegReadStringDefault(reg, "\\SOFTWARE\\Test\\Eins", "Wert", "d"), "42");
  EXPECT_EQ(RegReadStringDefault(reg, "\\SOFTWARE\\Test\\Eins", "Fehlt", "d"), "d");
  EXPECT_EQ(RegReadStringDefault(reg, "\\SOFTWARE\\Fehlt", "Wert", "d"), "d");
  TStringList list;
  // The list starts non-empty to show that RegGetKeyNames replaces its contents rather than
  // appending.
  list.Add("alt");
  EXPECT_TRUE(RegGetKeyNames(reg, "\\SOFTWARE\\Test", list));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), "Eins");
  EXPECT_EQ(list.Get(1), "Zwei");
  // A key with no subkeys gives false and an emptied list.
  EXPECT_FALSE(RegGetKeyNames(reg, "\\SOFTWARE\\Test\\Eins", list));
  EXPECT_EQ(list.Count(), 0);
}

TEST(ShellTexts, ErrorTextsAndMailAddress) {
  EXPECT_EQ(ShellExecuteErrorText(2), u"Datei nicht gefunden.");
  EXPECT_EQ(ShellExecuteErrorText(8), W("Nicht genug freier Speicher zur Ausführung des Programms."));
  EXPECT_EQ(ShellExecuteErrorText(27), W("Der Dateiname ist ungültig."));
  // Code 4 has no text of its own and falls to the "unknown" form with the number.
  EXPECT_EQ(ShellExecuteErrorText(4), u"Unbekannter Fehler: 4.");
  EXPECT_EQ(ShellExecuteErrorText(32), u"Eine DLL konnte nicht gefunden werden.");
  // Zero, negatives and codes above 32 give no text; ShellExecute returns values above 32 on
  // success.
  for (int code : {0, -1, 33, 42, 99}) EXPECT_EQ(ShellExecuteErrorText(code), u"") << code;

  // An empty subject drops the body as well. Blanks become %20, "&" becomes "+" so it cannot split
  // the query, and CR LF becomes %0A.
  EXPECT_EQ(MailtoAddress(u"a@b.de", u"", u"Text"), u"mailto:a@b.de");
  EXPECT_EQ(MailtoAddress(u"a@b.de", u"Tom & Jerry", u""), u"mailto:a@b.de?subject=Tom%20+%20Jerry");
  EXPECT_EQ(MailtoAddress(u"a@b.de", u"Hallo", u"Zeile 1\r\nZeile 2"),
            u"mailto:a@b.de?subject=Hallo&body=Zeile%201%0AZeile%202");
}

TEST_F(Scratch, StartsGoThroughTheLayer) {
  // With capture on, starts are recorded instead of run. Four calls give three records, because
  // "abc" is too short to be started.
  SetShellCapture(true);
  const std::string dir = testsupport::ScratchDir("docs");
  testsupport::WriteBytes(dir + "/brief.txt", "x");
  const WideString doc = WinPathW(dir + "/brief.txt");
  StarteDatei(doc);
  StarteHTML(u"www.example.com");
  StarteHTML(u"abc");  // too short: ignored
  SendMail(u"a@b.de", u"Tom & Jerry", u"");
  const std::vector<ShellRecord> recs = TakeShellRecords();
  ASSERT_EQ(recs.size(), 3u);
  ASSERT_FALSE(recs[0].Argv.empty());
  // The Windows path is handed to the opener as its host path.
  EXPECT_EQ(recs[0].Argv.back(), dir + "/brief.txt");
  EXPECT_EQ(recs[1].Argv.back(), "http://www.example.com");
  EXPECT_EQ(recs[2].Argv.back(), "mailto:a@b.de?subject=Tom%20+%20Jerry");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Scratch, WaitingStartReturnsTheExitCode) {
  const WideString sh = WinPathW("/bin/sh");
  // The quotes keep "exit 3" as one argument to sh. The false argument makes the call wait, and
  // the program's exit code comes back unchanged.
  EXPECT_EQ(StarteDateiP(sh, u"-c \"exit 3\"", false), 3);
  EXPECT_EQ(StarteDateiP(sh, u"-c \"exit 0\"", false), 0);
  // The program's own exit code is no shell start error.
  EXPECT_TRUE(g_messages.empty());
  // A program that is not there.
  const WideString missing = WinPathW(testsupport::ScratchDir("nix") + "/fehlt.exe");
  // A program that cannot be started gives -1 and exactly one message naming the path.
  EXPECT_EQ(StarteDateiP(missing, u"", false), -1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], u"Fehler beim Starten von: " + missing);
}

TEST_F(Scratch, CreateWinLink) {
  const std::string dir = testsupport::ScratchDir("links");
  const WideString link = WinPathW(dir + "/Pelorin.lnk");
  EXPECT_TRUE(CreateWinLink(u"C:\\Programme\\pelorin.exe", link, u"C:\\Programme\\", u"/L"));
  WideString target, args, work;
  ASSERT_TRUE(ReadShellLink(link, target, &args, &work));
  EXPECT_EQ(target, u"C:\\Programme\\pelorin.exe");
  EXPECT_EQ(args, u"/L");
  // The working folder comes back without its trailing backslash.
  EXPECT_EQ(work, u"C:\\Programme");

  const WideString url = WinPathW(dir + "/Pelorin.url");
  // A name without the .LNK ending is refused, with one message giving target, link and reason.
  EXPECT_FALSE(CreateWinLink(u"C:\\p.exe", url, u"", u""));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], u"CreateWinLink: C:\\p.exe - " + url + u" Endung .LNK fehlt");
}

TEST(WaitMs, WaitsAtLeastTheTime) {
  for (int ms : {0, 15, 150}) {
    const auto t0 = std::chrono::steady_clock::now();
    WaitMs(ms, false);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
    // The lower bound allows one millisecond lost to truncation; the upper bound only catches a
    // hang.
    EXPECT_GE(took, ms - 1);
    EXPECT_LT(took, ms + 5000);  // waits, but does not hang
  }
}

TEST(UnescapeToStream, EscapesAndLongText) {
  TMemoryStream s;
  // \0, \\, \n and \r are decoded, and the unknown "\x" is kept as both characters. The result is
  // 11 bytes: a, NUL, b, \, c, LF, d, CR, e, \, x. The stream is left rewound to position 0.
  UnescapeToStream("a\\0b\\\\c\\nd\\re\\x", s);
  EXPECT_EQ(s.Position(), 0);
  const std::string want("a\0b\\c\nd\re\\x", 11);
  ASSERT_EQ(s.Size(), static_cast<int64_t>(want.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), want.size()), want);
  // More than one buffer of 10,000 bytes.
  TMemoryStream big;
  AnsiString text;
  // There are 15,000 pairs, so 30,000 input characters decode to 15,000 bytes, which spans two
  // 10,000-byte buffers.
  for (int i = 0; i < 15000; ++i) text += "\\n";
  UnescapeToStream(text, big);
  EXPECT_EQ(big.Size(), 15000);
  EXPECT_EQ(static_cast<const char*>(big.Memory())[14999], '\n');
}

using testsupport::ReadBytes;

// The association as a file manager sees it: the desktop entry's Exec line with the file filled
// in starts the program with that file as its command tail; the uninstall takes the files away.
// A double click on an archive opens it: the association names the "open" entry as the
// type's default in the applications folder's mimeapps.list. The file's other lines stay, a
// default another program set is kept, and the uninstall takes out only its own line.
TEST_F(Scratch, AssociationDefaultIsTheOpenEntry) {
  SetRegistryDesktopMirror(true);
  SetShellCapture(true);
  // The list lies below the same XDG_DATA_HOME the mirror writes into.
  const std::string list = std::string(getenv("XDG_DATA_HOME")) + "/applications/mimeapps.list";
  auto associate = [] {
    RegisterFileType("plr", "plrfile", "PLR-Datei", "C:\\P\\pelorin.exe");
    RegisterCommand("plrfile", "open", "", "C:\\P\\pelorin %L");
    RegisterCommand("plrfile", "add", A("Zum Archiv hinzufügen"), "C:\\P\\pelorin %L");
  };
  const std::string others =
      "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\nimage/png=viewer.desktop;\n";
  testsupport::WriteBytes(list, others);
  associate();
  // Our line is appended to the end of the [Default Applications] section, before its blank line.
  // The other section stays byte for byte.
  EXPECT_EQ(ReadBytes(list), "[Default Applications]\ntext/plain=editor.desktop\n"
                             "application/x-plrfile=pelorin-plrfile-open.desktop\n\n"
                             "[Added Associations]\nimage/png=viewer.desktop;\n");
  UnregisterFileType("plr", "plrfile");
  EXPECT_EQ(ReadBytes(list), others);

  // No file before: ours alone, and gone again with the association.
  unlink(list.c_str());
  associate();
  // With no file before, a new file holds only the section header and our line. Removal deletes
  // the file once our line was all it held.
  EXPECT_EQ(ReadBytes(list), "[Default Applications]\napplication/x-plrfile=pelorin-plrfile-open.desktop\n");
  UnregisterFileType("plr", "plrfile");
  EXPECT_FALSE(FileExists(WinPath(list)));

  // Another program's default stays, through the association and its removal.
  const std::string chosen = "[Default Applications]\napplication/x-plrfile=other.desktop\n";
  testsupport::WriteBytes(list, chosen);
  associate();
  UnregisterFileType("plr", "plrfile");
  EXPECT_EQ(ReadBytes(list), chosen);
  // TearDown does not reset the mirror, so this test switches it off itself.
  TakeShellRecords();
  SetShellCapture(false);
  SetRegistryDesktopMirror(false);
}

TEST_F(Scratch, AssociationMirrorPassesTheFile) {
  SetRegistryDesktopMirror(true);
  SetShellCapture(true);
  // The fake icon bytes name their pixel size, so the checks below can tell which size landed in
  // which file.
  SetAssociationIconSource([](int px) { return "PNG" + std::to_string(px); });
  const std::string data = getenv("XDG_DATA_HOME");
  const std::string entryFile = data + "/applications/pelorin-plrfile-open.desktop";
  const std::string archive = testsupport::ScratchDir("assoc") + "/CD 1.plr";
  struct Case {
    const char* arguments;
    const char* exec;  // after the quoted program
  };
  // The placeholders %L, "%1", %l and "%1 %*" become the single-file code %f, while %* alone
  // becomes the list code %F. Extra arguments follow quoted, so /x becomes "/x".
  const Case cases[] = {{"%L", " %f"}, {"\"%1\"", " %f"}, {"%l /x", " %f \"/x\""}, {"%*", " %F"}, {"%1 %*", " %f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    RegisterFileType("plr", "plrfile", "PLR-Datei", "C:\\P\\pelorin.exe");
    RegisterCommand("plrfile", "open", "", "C:\\P\\pelorin " + AnsiString(c.arguments));
    const std::string entry = ReadBytes(entryFile);
    // Exec starts the quoted host path of this test program, not the Windows path given to
    // RegisterFileType.
    const std::string exec = "\"" + ProgramHostPath() + "\"" + c.exec;
    EXPECT_NE(entry.find("\nExec=" + exec + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=pelorin\n"), std::string::npos);
  }
  EXPECT_EQ(ReadBytes(data + "/icons/hicolor/48x48/apps/pelorin.png"), "PNG48");
  EXPECT_EQ(ReadBytes(data + "/icons/hicolor/256x256/mimetypes/application-x-plrfile.png"), "PNG256");
  EXPECT_NE(ReadBytes(data + "/mime/packages/pelorin-plrfile.xml").find("<icon name=\"application-x-plrfile\"/>"),
            std::string::npos);

  // The file manager fills in the file; the program's command tail is that archive.
  RegisterCommand("plrfile", "open", "", "C:\\P\\pelorin %L");
  // This simulates a file manager launch. The blank in "CD 1.plr" is why the tail comes back
  // quoted.
  SetProcessArgs({ProgramHostPath(), archive});
  EXPECT_EQ(WideToAnsi(CommandTailOf(GetCommandLineW())), "\"" + WinPath(archive) + "\"");

  // Both databases were refreshed, through no shell, and not again for an unchanged write.
  std::vector<ShellRecord> runs = TakeShellRecords();
  // Captures runs by reference, so it also checks the records taken again after the unregister.
  auto ran = [&](const std::string& tool, const std::string& dir) {
    for (auto& r : runs)
      if (r.Argv == std::vector<std::string>{tool, dir}) return true;
    return false;
  };
  EXPECT_TRUE(ran("update-mime-database", data + "/mime"));
  EXPECT_TRUE(ran("update-desktop-database", data + "/applications"));
  RegisterCommand("plrfile", "open", "", "C:\\P\\pelorin %L");
  // Writing the same command again changes no file, so no refresh is run.
  EXPECT_TRUE(TakeShellRecords().empty());

  // The unregister removes the keys, the desktop entry, the mime package and the icons, and
  // refreshes both databases once more.
  UnregisterFileType("plr", "plrfile");
  EXPECT_FALSE(Exists("\\.plr"));
  EXPECT_FALSE(Exists("\\plrfile"));
  EXPECT_FALSE(FileExists(WinPath(entryFile)));
  EXPECT_FALSE(FileExists(WinPath(data + "/mime/packages/pelorin-plrfile.xml")));
  EXPECT_FALSE(FileExists(WinPath(data + "/icons/hicolor/16x16/apps/pelorin.png")));
  runs = TakeShellRecords();
  EXPECT_TRUE(ran("update-mime-database", data + "/mime"));
  EXPECT_TRUE(ran("update-desktop-database", data + "/applications"));
  SetAssociationIconSource(nullptr);
  SetRegistryDesktopMirror(false);
}
