/*
 * Tests the mail path from the registry's list of mail clients to the call on the mail library,
 * and how failures reach the user. TmyMapiClient reads the clients under kClients when it is
 * built, and SendMapiMail turns a TMapiMail into one send on whichever provider is loaded. The
 * fixture gives each test a fresh scratch registry, a recording provider under "mapi32.dll", and a
 * modal handler that records each box's text and cancels it. TakeMapiSendRecords hands over the
 * sends recorded so far, and a second call after another send sees only the new one. Every test
 * therefore checks sends and boxes in the order it caused them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Mapi.h"
#include "platform/system/Paths.h"
#include "platform/system/Registry.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/tool_mail_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/TestSupport.h"

namespace {

// The subkeys of this key are the mail clients, and its default value names the default client by
// key name. AddClient, SetDefaultClient and the delete in NoClientKeyAndNoSystemLibrary all use
// it.
const AnsiString kClients = "\\SOFTWARE\\Clients\\Mail";

// A scratch registry (seeded with the desktop mail client), the recording provider in place
// of "mapi32.dll", and the text of every message box collected.
class MailTest : public ::testing::Test {
 protected:
  // The registry is pointed at the scratch file and reloaded before any test builds a
  // TmyMapiClient, because the client reads its list once, at construction.
  void SetUp() override {
    ProgrammInfo.Reset();
    SetDefaultStil();
    CreateSprachcollector();
    SetRegistryFile(testsupport::ScratchDir("registry") + "/registry");
    SetRegistryDesktopMirror(false);
    ReloadRegistry();
    ResetBuiltinLibraries();
    InstallRecordingMapiProvider("mapi32.dll");
    // Resetting the settings keeps SmtpPrefix and MailProgram, set by some tests, out of the tests
    // that follow.
    MapiSettings = TMapiSettings();
    boxes.clear();
    testhooks::ClearModalHooks();
    // Returning mrCancel closes every box at once, so a send never waits for the user. A request
    // without a form adds nothing to boxes.
    testhooks::SetModalHandler([this](TModalRequest& r) {
      if (r.Form) boxes.push_back(As<TControl>(r.Form->FindComponent("lblText"))->Caption());
      return mrCancel;
    });
  }
  // The handler captures this, so it is cleared here before the fixture object goes away.
  void TearDown() override {
    testhooks::ClearModalHooks();
    ResetBuiltinLibraries();
    FreeSprachcollector();
  }
  // The display name goes in the default value. DLLPath is written as an expandable string so
  // "%WINDIR%" is stored as written, and it is written only when dll is non-empty; "Leer" tests a
  // client without it.
  static void AddClient(const AnsiString& key, const AnsiString& name, const AnsiString& dll) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kClients + "\\" + key, true));
    reg.WriteString("", name);
    if (!dll.empty()) reg.WriteExpandString("DLLPath", dll);
  }
  // The default value holds a key name. ClientChoiceFromTheRegistryStaysOnBuiltinProviders passes
  // "other" for the key "Other" and expects a match.
  static void SetDefaultClient(const AnsiString& key) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kClients, true));
    reg.WriteString("", key);
  }
  // Two small files in a scratch folder, by Windows-form path.
  static std::vector<AnsiString> TwoFiles() {
    const std::string dir = testsupport::ScratchDir("attach");
    testsupport::WriteBytes(dir + "/liste.pdf", "%PDF");
    testsupport::WriteBytes(dir + "/fehler.txt", "x");
    return {WinPath(dir + "/liste.pdf"), WinPath(dir + "/fehler.txt")};
  }
  // The text of each box in the order shown, filled by the modal handler from SetUp.
  std::vector<AnsiString> boxes;
};

}  // namespace

// With only the seeded entry, index 0 is both default and selected, and its library resolves to a
// send function without any box.
TEST_F(MailTest, SeededClientIsTheDefaultAndUsable) {
  TmyMapiClient client;
  ASSERT_EQ(client.ClientCount(), 1);
  EXPECT_EQ(client.Clients[0].KeyName, "Desktop Mail");
  EXPECT_EQ(client.Clients[0].Name, "Desktop Mail");
  EXPECT_TRUE(client.Clients[0].Usable);
  EXPECT_EQ(client.DefaultIndex, 0);
  EXPECT_EQ(client.SelectedIndex, 0);
  EXPECT_EQ(client.GetDllName(), "mapi32.dll");
  EXPECT_TRUE(client.MapiAvailable);
  EXPECT_NE(client.SendMailProc(), nullptr);
  EXPECT_TRUE(boxes.empty());
}

// One send carries two To parts, one BCC and two attachment lines separated by blank and trailing
// CRLFs.
TEST_F(MailTest, RecipientsSubjectBodyAndAttachmentsReachTheProvider) {
  const auto files = TwoFiles();
  TMapiMail mail;
  mail.To = "anna@example.org, bert@example.org";
  mail.BCC = "chef@example.org";
  mail.Subject = A("Liste für Größe");
  mail.Text = "Zeile 1\r\nZeile 2";
  mail.Attachments = files[0] + "\r\n\r\n" + files[1] + "\r\n";
  ASSERT_TRUE(SendMapiMail(mail, true));
  EXPECT_TRUE(boxes.empty());

  auto sent = TakeMapiSendRecords();
  ASSERT_EQ(sent.size(), 1u);
  const TMapiSendRecord& r = sent[0];
  EXPECT_EQ(r.Subject, A("Liste für Größe"));
  EXPECT_EQ(r.NoteText, "Zeile 1\r\nZeile 2");
  // Passing true for the dialog argument adds MAPI_DIALOG to the log-on flag.
  EXPECT_EQ(r.Flags, MAPI_LOGON_UI | MAPI_DIALOG);
  // BCC first, then CC (empty: none), then To; parts are not trimmed.
  ASSERT_EQ(r.Recipients.size(), 3u);
  EXPECT_EQ(r.Recipients[0].Class, MAPI_BCC);
  EXPECT_EQ(r.Recipients[0].Address, "chef@example.org");
  EXPECT_EQ(r.Recipients[1].Class, MAPI_TO);
  EXPECT_EQ(r.Recipients[1].Address, "anna@example.org");
  EXPECT_EQ(r.Recipients[2].Class, MAPI_TO);
  // The To list is split at the comma only, so the space after it stays in the second address.
  EXPECT_EQ(r.Recipients[2].Address, " bert@example.org");
  EXPECT_TRUE(r.Recipients[0].Name.empty());
  ASSERT_EQ(r.Files.size(), 2u);
  EXPECT_EQ(r.Files[0].PathName, files[0]);
  EXPECT_EQ(r.Files[0].FileName, "liste.pdf");
  EXPECT_EQ(r.Files[0].Position, 0xFFFFFFFFu);
  EXPECT_EQ(r.Files[1].FileName, "fehler.txt");
  // The client's library is released after the send.
  EXPECT_EQ(LoadedLibraryCount(), 0);

  // Without the dialog only the log-on flag; with "SMTP:" switched on every address has it.
  MapiSettings.SmtpPrefix = true;
  // ClearMapiMail empties every field, including Attachments, which is why the second send carries
  // no files.
  ClearMapiMail(mail);
  mail.To = "x@example.org";
  ASSERT_TRUE(SendMapiMail(mail, false));
  sent = TakeMapiSendRecords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Flags, MAPI_LOGON_UI);
  ASSERT_EQ(sent[0].Recipients.size(), 1u);
  EXPECT_EQ(sent[0].Recipients[0].Address, "SMTP:x@example.org");
  EXPECT_TRUE(sent[0].Files.empty());
}

// Of the three attachment lines the middle one does not exist. A single box names that path, no
// file is attached, and the mail still goes out with a true result.
TEST_F(MailTest, MissingAttachmentDropsAllAttachmentsButSends) {
  const auto files = TwoFiles();
  const AnsiString missing = files[0] + ".fehlt";
  TMapiMail mail;
  mail.To = "anna@example.org";
  mail.Attachments = files[0] + "\r\n" + missing + "\r\n" + files[1];
  EXPECT_TRUE(SendMapiMail(mail, true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Dateianlage nicht gefunden: " + missing);
  auto sent = TakeMapiSendRecords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].Files.empty());
}

// The recording provider answers each send with the code of the case. SendMapiMail returns false
// for every code in the table, including user abort, "not supported" and an unknown 99, while only
// some codes show a box.
TEST_F(MailTest, ResultCodesAndTheirMessages) {
  struct Case {
    ULONG code;
    const char* box;  // nullptr: no box
  } cases[] = {
      {MAPI_USER_ABORT, nullptr},
      {MAPI_E_FAILURE, "Mail-Fehler: Unbekannter Fehler."},
      {MAPI_E_LOGON_FAILURE, "Mail-Fehler: Loginfehler.\r\nKeine Nachricht wurde verschickt."},
      {MAPI_E_TOO_MANY_RECIPIENTS, "Mail-Fehler: Zu viele Empfänger."},
      {MAPI_E_ATTACHMENT_OPEN_FAILURE, "Mail-Fehler: Eine Dateianlage konnt nicht geöffnet werden."},
      {MAPI_E_TEXT_TOO_LARGE, "Mail-Fehler: Der Text ist zu lang.\r\nKeine Nachricht wurde verschickt."},
      {MAPI_E_AMBIGUOUS_RECIPIENT, "Mail-Fehler: Empfänger nicht eindeutig."},
      {MAPI_E_NOT_SUPPORTED, nullptr},
      {99, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Reinstalling the provider with a code makes its send return that code.
    InstallRecordingMapiProvider("mapi32.dll", c.code);
    boxes.clear();
    TMapiMail mail;
    mail.To = "anna@example.org";
    EXPECT_FALSE(SendMapiMail(mail, true));
    // The provider was called exactly once even when it reports a failure.
    EXPECT_EQ(TakeMapiSendRecords().size(), 1u);
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], A(c.box));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  // MapiErrorText has a text for code 1 even though the abort case above shows no box, and code 0
  // gives an empty text.
  EXPECT_EQ(MapiErrorText(1), "Der Benutzer hat den Vorgang abgebrochen.\r\nKeine Nachricht wurde verschickt.");
  EXPECT_EQ(MapiErrorText(0), "");
}

// The desktop provider with a mail program that gives up at once (no client set up): the
// mail is not sent and the user is told.
TEST_F(MailTest, AMailProgramThatFailsAtOnceIsReportedAsAFailure) {
  // Removing the built-in libraries leaves the desktop provider, which runs the xdg-email it finds
  // first on PATH. The script put in front of PATH exits with 3.
  ResetBuiltinLibraries();
  const std::string bin = testsupport::ScratchDir("mailbin");
  testsupport::WriteBytes(bin + "/xdg-email", "#!/bin/sh\nexit 3\n");
  chmod((bin + "/xdg-email").c_str(), 0755);
  // getenv can return null, and the empty string then stands in when PATH is put back.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  TMapiMail mail;
  mail.To = "anna@example.org";
  mail.Subject = "Liste";
  EXPECT_FALSE(SendMapiMail(mail, true));
  // PATH is restored before any ASSERT, so a failed check cannot leave the changed search path for
  // later tests.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Mail-Fehler: Unbekannter Fehler.");
}

// With neither the client key nor the system library there are two boxes, first the missing
// library and then the missing MAPI support. The send then fails.
TEST_F(MailTest, NoClientKeyAndNoSystemLibrary) {
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.DeleteKey(kClients));
  }
  UnregisterBuiltinLibrary("mapi32.dll");
  TMapiMail mail;
  mail.To = "anna@example.org";
  EXPECT_FALSE(SendMapiMail(mail, true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "E-Mail-Library \"mapi32.dll\" existiert nicht. Bitte E-Mailprogramm reparieren oder neu "
                      "installieren.");
  EXPECT_EQ(boxes[1], A("Das E-Mail-Programm unterstützt Mapi nicht."));

  // With the system library present the mail goes through it.
  InstallRecordingMapiProvider("mapi32.dll");
  // The library is present again but the registry key stays deleted, so the client lists no
  // programs and falls back to "mapi32.dll".
  boxes.clear();
  TmyMapiClient client;
  EXPECT_EQ(client.ClientCount(), 0);
  EXPECT_EQ(client.GetDllName(), "mapi32.dll");
  EXPECT_TRUE(SendMapiMail(mail, true));
  EXPECT_TRUE(boxes.empty());
}

// The third argument lists functions the recording provider leaves out. Missing "MAPILogon" fails
// the load with a box, nothing is sent, and the library is released.
TEST_F(MailTest, LibraryWithoutAllFunctionsIsUnloaded) {
  InstallRecordingMapiProvider("mapi32.dll", SUCCESS_SUCCESS, {"MAPILogon"});
  TMapiMail mail;
  mail.To = "anna@example.org";
  EXPECT_FALSE(SendMapiMail(mail, true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "E-Mail-Library \"mapi32.dll\" Funktion \"MAPILogon\" fehlt.");
  EXPECT_EQ(boxes[1], A("Das E-Mail-Programm unterstützt Mapi nicht."));
  EXPECT_TRUE(TakeMapiSendRecords().empty());
  EXPECT_EQ(LoadedLibraryCount(), 0);
}

// The client list holds the seeded entry plus three added ones, four in all.
TEST_F(MailTest, ClientChoiceFromTheRegistryStaysOnBuiltinProviders) {
  // A client library named with a folder (from the registry or an environment variable) is
  // found by its file name among the built-in providers; nothing is loaded from the folder.
  InstallRecordingMapiProvider("othermapi.dll");
  UnregisterBuiltinLibrary("mapi32.dll");
  // The DLLPath holds an environment variable and a folder. The client expands it, which the check
  // for '%' below confirms, and then matches its file name against the built-in providers.
  AddClient("Other", "Anderes Mailprogramm", "%WINDIR%\\Mail\\OTHERMAPI.DLL");
  AddClient("Fremd", "Fremdes Programm", "C:\\Fremd\\fremd.dll");
  AddClient("Leer", "Ohne Library", "");
  SetDefaultClient("other");
  {
    TmyMapiClient client;
    ASSERT_EQ(client.ClientCount(), 4);
    int other = -1, fremd = -1;
    for (int i = 0; i < client.ClientCount(); ++i) {
      const AnsiString& key = client.Clients[i].KeyName;
      if (key == "Other") other = i;
      if (key == "Fremd") fremd = i;
      if (key == "Leer") {
        EXPECT_FALSE(client.Clients[i].Usable);
      }
    }
    ASSERT_GE(other, 0);
    ASSERT_GE(fremd, 0);
    EXPECT_EQ(client.DefaultIndex, other);
    EXPECT_TRUE(client.Clients[other].Usable);
    EXPECT_EQ(client.Clients[other].DllPath.find('%'), AnsiString::npos);
    EXPECT_FALSE(client.Clients[fremd].Usable);
    // The default client's library is loaded as soon as the client is built.
    EXPECT_NE(client.Library, nullptr);
    EXPECT_TRUE(boxes.empty());

    // Selecting the foreign program by name (case-blind) unloads and tries its library.
    client.SetMailProgramm("FREMDES programm");
    EXPECT_EQ(client.SelectedIndex, fremd);
    EXPECT_EQ(client.Library, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "E-Mail-Library \"C:\\Fremd\\fremd.dll\" existiert nicht. Bitte E-Mailprogramm "
                        "reparieren oder neu installieren.");
    // A name that matches no client leaves the selection as it was.
    client.SetMailProgramm("Kein solches");
    EXPECT_EQ(client.SelectedIndex, fremd);
  }
  boxes.clear();
  TMapiMail mail;
  mail.To = "anna@example.org";
  // A new send builds its own client and uses the default, "Other", which resolves to the built-in
  // othermapi.dll.
  EXPECT_TRUE(SendMapiMail(mail, false));
  EXPECT_EQ(TakeMapiSendRecords().size(), 1u);

  // The mail-program setting picks another client for the send.
  MapiSettings.MailProgram = "Fremdes Programm";
  EXPECT_FALSE(SendMapiMail(mail, false));
  EXPECT_TRUE(TakeMapiSendRecords().empty());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], A("Das E-Mail-Programm unterstützt Mapi nicht."));
}

TEST_F(MailTest, MessageSeamsReachBoxesTranslationAndMail) {
  InstallMessageSeams();
  // The text after '|' fills the %a place.
  EXPECT_EQ(TranslateTextZ(W("Laufwerk %a: nicht bereit.|Q")), W("Laufwerk Q: nicht bereit."));
  ShowInfoMessageZ(WideString(), W("Kann Zeit nicht berechnen."));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Kann Zeit nicht berechnen.");
  ASSERT_NE(ErrorReportProc, nullptr);

  // SendMail takes the mail road when it is switched on; the error report always does.
  UseMapiMail = true;
  // SendMail takes the MAPI route only while UseMapiMail is true, and it is switched off again at
  // once so later code sees the default.
  SendMail(u"support@example.org", u"Betreff", u"Text");
  UseMapiMail = false;
  ASSERT_TRUE(ErrorReportMailHook);
  ErrorReportMailHook(u"support@example.org", u"Pelorin - Fehlermeldung", u"Bericht");
  auto sent = TakeMapiSendRecords();
  ASSERT_EQ(sent.size(), 2u);
  for (const TMapiSendRecord& r : sent) {
    EXPECT_EQ(r.Flags, MAPI_LOGON_UI | MAPI_DIALOG);
    ASSERT_EQ(r.Recipients.size(), 1u);
    EXPECT_EQ(r.Recipients[0].Address, "support@example.org");
  }
  EXPECT_EQ(sent[0].NoteText, "Text");
  EXPECT_EQ(sent[1].Subject, "Pelorin - Fehlermeldung");
  // These hooks are global, so they are cleared here to keep them away from other tests.
  TranslateTextProc = nullptr;
  InfoMessageProc = nullptr;
  ErrorReportProc = nullptr;
  SendMapiMailProc = nullptr;
  ErrorReportMailHook = nullptr;
}
