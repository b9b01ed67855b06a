/*
 * Checks the built-in simple MAPI modules that LoadLibraryA hands out by file name, and how their
 * MAPISendMail turns a message into an xdg-email argument vector or a recorded send. Each test
 * loads a module, fetches MAPISendMail through GetProcAddress and calls it with MapiMessage,
 * MapiRecipDesc and MapiFileDesc records built on the stack. The desktop provider's launches are
 * either captured with SetXdgEmailCapture and read back with TakeXdgEmailRuns, or made real
 * against a fake xdg-email script put first on PATH. The fixture resets the registered built-in
 * libraries around each test and turns capture off again, so a test that unregisters a name or
 * leaves runs behind does not reach into the next one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/system/Mapi.h"
#include "platform/system/Paths.h"
#include "tests/platform/system/SystemTestEnv.h"
#include "tests/support/TestSupport.h"

namespace {

class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBuiltinLibraries(); }
  // Runs left by a failed assertion are drained here, so the next test's TakeXdgEmailRuns starts
  // from an empty list.
  void TearDown() override {
    SetXdgEmailCapture(false);
    TakeXdgEmailRuns();
    ResetBuiltinLibraries();
  }
};

// The export is looked up again on every call, so a test sees it as the module has it at that
// moment, including after its name was unregistered.
LPMAPISENDMAIL SendOf(HMODULE h) { return reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(h, "MAPISendMail")); }

}  // namespace

// Case, drive letter, slash style and folder make no difference: every name resolves to the one
// built-in module, which has each simple MAPI entry but no MAPIInitialize, and that miss sets
// ERROR_PROC_NOT_FOUND.
TEST_F(MapiTest, LibrariesAreBuiltinModulesFoundByFileName) {
  // Any folder in front of the name finds the built-in module, never a file there.
  for (const char* name : {"mapi32.dll", "MAPI32.DLL", "C:\\Windows\\System32\\mapi32.dll", "D:/x/Mapi32.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(BuiltinLibraryExists(name));
    HMODULE h = LoadLibraryA(name);
    ASSERT_NE(h, nullptr);
    for (const char* fn : SimpleMapiFunctionNames) EXPECT_NE(GetProcAddress(h, fn), nullptr) << fn;
    EXPECT_EQ(GetProcAddress(h, "MAPIInitialize"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(h));
  }
  // A real library on the host is not loaded by its path.
  for (const char* name : {"libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6", "", "C:\\"}) {
    SCOPED_TRACE(name);
    // Besides real host libraries, an empty name and a bare drive root are refused too, each with
    // ERROR_MOD_NOT_FOUND.
    EXPECT_FALSE(BuiltinLibraryExists(name));
    EXPECT_EQ(LoadLibraryA(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  // A null name is refused as well; every load above was paired with FreeLibrary, so the loaded
  // count is back to zero.
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(LoadedLibraryCount(), 0);

  // A loaded module keeps its exports when its registration goes.
  HMODULE h = LoadLibraryExA("mapi32.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  // Unregistering only hides the name from later lookups; the handle already held still resolves
  // MAPISendMail, and the second FreeLibrary fails because the first already freed it.
  UnregisterBuiltinLibrary("mapi32.dll");
  EXPECT_FALSE(BuiltinLibraryExists("mapi32.dll"));
  EXPECT_NE(SendOf(h), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_FALSE(FreeLibrary(h));
}

TEST_F(MapiTest, DesktopProviderStartsXdgEmailWithAnArgumentVector) {
  const std::string dir = testsupport::ScratchDir("mapi");
  testsupport::WriteBytes(dir + "/a b.pdf", "x");
  AnsiString path = WinPath(dir + "/a b.pdf");
  AnsiString name = "a b.pdf";
  AnsiString to1 = "anna@example.org", to2 = " SMTP:bert@example.org", cc = "cc@example.org",
             bcc = "bcc@example.org";
  // The subject carries shell metacharacters and must arrive as one unchanged argument; the body's
  // CRLF must arrive as a bare LF.
  AnsiString subject = "Tom & Jerry; $(rm -rf ~)", body = A("Größe\r\nZeile 2");
  MapiRecipDesc recips[4];
  recips[0].ulRecipClass = MAPI_BCC;
  recips[0].lpszAddress = bcc.data();
  recips[1].ulRecipClass = MAPI_CC;
  recips[1].lpszAddress = cc.data();
  // These two keep the default recipient class and show up as bare addresses after all options;
  // the leading blank and the "SMTP:" prefix are dropped from the second.
  recips[2].lpszAddress = to1.data();
  recips[3].lpszAddress = to2.data();
  MapiFileDesc file;
  file.lpszPathName = path.data();
  file.lpszFileName = name.data();
  MapiMessage msg;
  msg.lpszSubject = subject.data();
  msg.lpszNoteText = body.data();
  msg.nRecipCount = 4;
  msg.lpRecips = recips;
  msg.nFileCount = 1;
  msg.lpFiles = &file;

  SetXdgEmailCapture(true);
  HMODULE h = LoadLibraryA("mapi32.dll");
  ASSERT_NE(h, nullptr);
  // The logon and dialog flags leave the vector unchanged: "--utf8" first, then the bcc, cc,
  // subject, body and attach pairs, then the plain addresses.
  EXPECT_EQ(SendOf(h)(0, 0, &msg, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);
  auto runs = TakeXdgEmailRuns();
  ASSERT_EQ(runs.size(), 1u);
  // The attachment is given as the host path of the WinPath passed in, blank included; the file
  // name field is not passed on.
  const std::vector<std::string> expected = {
      "xdg-email", "--utf8", "--bcc", "bcc@example.org", "--cc", "cc@example.org", "--subject",
      "Tom & Jerry; $(rm -rf ~)", "--body", "Größe\nZeile 2", "--attach", dir + "/a b.pdf",
      "anna@example.org", "bert@example.org"};
  EXPECT_EQ(runs[0], expected);

  // The mail program's answer is the provider's result.
  SetXdgEmailCapture(true, MAPI_E_FAILURE);
  // The second capture argument is the code the captured run answers with, and the send hands it
  // back unchanged.
  EXPECT_EQ(SendOf(h)(0, 0, &msg, 0, 0), MAPI_E_FAILURE);

  // Faults found before anything starts: an option-like or empty address, a missing file,
  // a wrong recipient class.
  struct Case {
    const char* address;
    ULONG cls;
    bool missingFile;
    ULONG code;
  } cases[] = {
      {"--help", MAPI_TO, false, MAPI_E_UNKNOWN_RECIPIENT},
      {"  ", MAPI_CC, false, MAPI_E_UNKNOWN_RECIPIENT},
      {"x@example.org", 7, false, MAPI_E_BAD_RECIPTYPE},
      {"x@example.org", MAPI_TO, true, MAPI_E_ATTACHMENT_NOT_FOUND},
  };
  // Discards the runs of the two sends above, so the emptiness check at the end sees only what the
  // fault cases started.
  TakeXdgEmailRuns();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    AnsiString addr = c.address;
    // The attachment path with a suffix added, naming no file in the scratch folder.
    AnsiString missing = path + ".fehlt";
    MapiRecipDesc r;
    r.ulRecipClass = c.cls;
    r.lpszAddress = addr.data();
    MapiFileDesc f;
    f.lpszPathName = c.missingFile ? missing.data() : path.data();
    MapiMessage m;
    m.nRecipCount = 1;
    m.lpRecips = &r;
    m.nFileCount = 1;
    m.lpFiles = &f;
    // Each case has one recipient and one attachment: "--help" would be read as an option, a blank
    // address trims to nothing, class 7 is refused as a recipient type, and a missing attachment
    // is found before any launch.
    EXPECT_EQ(SendOf(h)(0, 0, &m, 0, 0), c.code);
  }
  // None of the four faults started the mail program, so every check runs before the launch.
  EXPECT_TRUE(TakeXdgEmailRuns().empty());
  FreeLibrary(h);
}

TEST_F(MapiTest, RecordingProviderRecordsTheMessage) {
  // The recording provider is registered under a name that loads case-blind, answers sends with
  // the given code and leaves out the listed exports, as the null MAPIAddress lookup shows.
  InstallRecordingMapiProvider("test.dll", MAPI_E_LOGON_FAILURE, {"MAPIAddress"});
  HMODULE h = LoadLibraryA("TEST.DLL");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "MAPIAddress"), nullptr);
  AnsiString addr = "a@example.org", subject = "S";
  MapiRecipDesc r;
  r.ulRecipClass = MAPI_CC;
  r.lpszAddress = addr.data();
  MapiMessage m;
  m.lpszSubject = subject.data();
  m.nRecipCount = 1;
  m.lpRecips = &r;
  // The record keeps the UI parameter and flags as passed, and a note text left unset reads back
  // as an empty string.
  EXPECT_EQ(SendOf(h)(0, 42, &m, MAPI_DIALOG, 0), MAPI_E_LOGON_FAILURE);
  auto rec = TakeMapiSendRecords();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].UIParam, 42u);
  EXPECT_EQ(rec[0].Flags, MAPI_DIALOG);
  EXPECT_EQ(rec[0].Subject, "S");
  EXPECT_EQ(rec[0].NoteText, "");
  ASSERT_EQ(rec[0].Recipients.size(), 1u);
  EXPECT_EQ(rec[0].Recipients[0].Class, MAPI_CC);
  EXPECT_EQ(rec[0].Recipients[0].Address, "a@example.org");
  FreeLibrary(h);
}

// The mail program is started, not waited for: a client that stays open keeps nobody waiting.
TEST(DesktopMail, StartsTheMailProgramWithoutWaiting) {
  // The fake xdg-email writes its arguments to a mark file and then turns into a 30 s sleep; its
  // folder goes first on PATH so the provider finds it before the host's.
  const std::string bin = testsupport::ScratchDir("mailbin");
  const std::string mark = bin + "/gestartet";
  testsupport::WriteBytes(bin + "/xdg-email", "#!/bin/sh\necho \"$@\" > '" + mark +
                                           "'\nexec sleep 30 </dev/null >/dev/null 2>&1\n");
  chmod((bin + "/xdg-email").c_str(), 0755);
  // PATH is saved to be put back at the end; an unset PATH is kept as an empty string.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  AnsiString to = "anna@example.org", subject = "Liste";
  MapiRecipDesc r;
  r.lpszAddress = to.data();
  MapiMessage msg;
  msg.lpszSubject = subject.data();
  msg.nRecipCount = 1;
  msg.lpRecips = &r;
  // Capture off: a real process is started this time.
  SetXdgEmailCapture(false);
  HMODULE h = LoadLibraryA("mapi32.dll");
  ASSERT_NE(h, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendOf(h)(0, 0, &msg, MAPI_DIALOG, 0), SUCCESS_SUCCESS);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 15.0);  // the fake client stays 30 s
  // The script may write its mark only after the send has returned, so the mark is polled for up
  // to 500 × 20 ms = 10 s.
  for (int i = 0; i < 500 && testsupport::ReadBytes(mark).empty(); ++i) usleep(20000);
  // Without CC, body or attachment, only "--utf8", the subject pair and the To address are passed,
  // and echo joins them with blanks.
  EXPECT_EQ(testsupport::ReadBytes(mark), "--utf8 --subject Liste anna@example.org\n");
  setenv("PATH", oldPath.c_str(), 1);
  FreeLibrary(h);
}

// A mail program that ends at once with an error is a failed mail, not a sent one; one that
// ends well or stays open is a sent one.
TEST(DesktopMail, AnEarlyEndOfTheMailProgramIsItsAnswer) {
  struct Case {
    const char* script;
    ULONG result;
  } cases[] = {
      {"exit 3", MAPI_E_FAILURE},          // no mail client set up
      {"exit 4", MAPI_E_FAILURE},          // the client refused
      {"kill -9 $$", MAPI_E_FAILURE},      // killed
      {"exit 0", SUCCESS_SUCCESS},         // handed to a running client
      {"exec sleep 30 </dev/null >/dev/null 2>&1", SUCCESS_SUCCESS},  // the client stays open
  };
  // The same PATH trick as above; each case rewrites the script in place before its send.
  const std::string bin = testsupport::ScratchDir("mailbin");
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  AnsiString to = "anna@example.org";
  MapiRecipDesc r;
  r.lpszAddress = to.data();
  MapiMessage msg;
  msg.nRecipCount = 1;
  msg.lpRecips = &r;
  SetXdgEmailCapture(false);
  HMODULE h = LoadLibraryA("mapi32.dll");
  ASSERT_NE(h, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    testsupport::WriteBytes(bin + "/xdg-email", std::string("#!/bin/sh\n") + c.script + "\n");
    chmod((bin + "/xdg-email").c_str(), 0755);
    // Exit codes 3 and 4 and a kill all end the script early with a failure and become
    // MAPI_E_FAILURE; exit 0 and a script that keeps running both count as sent.
    EXPECT_EQ(SendOf(h)(0, 0, &msg, MAPI_DIALOG, 0), c.result);
  }
  // No mail program at all.
  setenv("PATH", bin.c_str(), 1);
  unlink((bin + "/xdg-email").c_str());
  // With PATH holding only the scratch folder and the script removed, no mail program can be
  // started and the send fails.
  EXPECT_EQ(SendOf(h)(0, 0, &msg, MAPI_DIALOG, 0), MAPI_E_FAILURE);
  // PATH is restored before the module is freed.
  setenv("PATH", oldPath.c_str(), 1);
  FreeLibrary(h);
}
