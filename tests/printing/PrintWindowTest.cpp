// The print window: the job interface, rendering into the preview, paging and zoom keys, PDF
// saving and the PDF for mail.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_menu_.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"
#include "printing/Druckerform_.h"
#include "printing/druck_Diagramm_.h"
#include "resources/Resources_.h"
#include "services/Utili2_start.h"
#include "services/tool_mail_.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class PrintWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::StartProgramParts(); }
  static void TearDownTestSuite() { testsupport::StopProgramParts(); }
  void SetUp() override {
    temp = testsupport::ScratchDir("temp");
    ProgrammInfo.TempDir = WinPath(temp) + "\\";
    ProgrammInfo.PrintKeepSettings = false;
    form = std::make_unique<TDruck>(nullptr);
    form->ShowInfo = [this](const WideString& t) { infos.push_back(WideToAnsi(t)); };
    form->OpenFile = [this](const AnsiString& f) { opened.push_back(f); };
    form->SendMail = [this](const TMapiMail& m) {
      mails.push_back(m);
      return true;
    };
  }
  void TearDown() override { form.reset(); }

  // A job of two pages, rendered as showing does.
  void TwoPages() {
    form->ResetJob();
    form->SetHeaderTexts("Pelorin", "", "Archivliste", "Seite [seite]/[seiten]");
    form->AddHeading("Fotos");
    form->AddTableSpec("1,50,25,*");
    form->AddLine(A("Name|Größe|Datum"));
    for (int k = 0; k < 60; ++k)
      form->AddLine("Bild" + std::to_string(k) + ".jpg|" + std::to_string(k * 1024) + "|01.03.2004");
    form->KeptCopy = form->Job.Lines;
    form->RenderJob();
  }

  std::string temp;
  std::unique_ptr<TDruck> form;
  std::vector<AnsiString> infos, opened;
  std::vector<TMapiMail> mails;
};

TEST_F(PrintWindow, JobInterfaceWritesTheLines) {
  form->ResetJob();
  form->AddLine("a\r\nb\rc");
  form->AddFontSize(0);
  form->AddFontSize(12);
  form->AddText("eins\r\nzwei\rdrei\n", true);
  form->AddTextPrefixed("x|", "p\r\nq", false);
  form->AddTextPrefixed("y", "r", false);
  form->AddTextPrefixed("", "s", false);
  form->AddBlockStart();
  form->AddChartHeader(2, 10, 100, 50, "Umsatz", true, false);
  form->AddTableSpec("0,37,30,-13,20");
  form->AddHeading(A("Übersicht"));
  const std::vector<AnsiString> want = {
      "a\xFE" "b\xFE" "c", A("°H10"), A("°H12"), "eins", "zwei", "drei", "", "x|p\xFEq", "y|r", "s",
      A("°XB"), A("°Dctyp:2|links:10|breite:100|hoehe:50|text:Umsatz|hliniex:1"),
      A("°T0,37,30,-13,20"), A("°ÜÜbersicht")};
  EXPECT_EQ(form->Job.Lines, want);

  // Header texts: "???" keeps the footer.
  form->SetHeaderTexts("k1", "k2", "k3", "F");
  form->SetHeaderTexts("n1", "n2", "n3", "???");
  EXPECT_EQ(form->Job.Kopf1.Footer, "F");
  EXPECT_EQ(form->Job.Kopf1.Lines[0], "n1");
  EXPECT_EQ(form->Job.Lines.back(), A("°KS1_2_n3"));

  // Reset: job and texts emptied, geometry back, set 1 lines kept.
  form->Subject = "S";
  form->Job.LeftMargin = 5;
  form->ResetJob();
  EXPECT_TRUE(form->Job.Lines.empty());
  EXPECT_TRUE(form->Subject.empty());
  EXPECT_EQ(form->Job.LeftMargin, 200);
  EXPECT_EQ(form->Job.Kopf1.Footer, A("°"));
  EXPECT_EQ(form->Job.Kopf2.Lines[0], "-");
  EXPECT_EQ(form->Job.Kopf1.Lines[0], "n1");
}

TEST_F(PrintWindow, RenderPagesAndKeys) {
  TwoPages();
  ASSERT_EQ(form->PP.GetTotalPages(), 2);
  EXPECT_EQ(form->PP.CurrentPage(), 1);
  EXPECT_EQ(form->Labelseite->Caption(), "Seite 1/2");
  EXPECT_FALSE(form->PageBackbtn->Enabled());
  EXPECT_TRUE(form->PageVorbtn->Enabled());
  // Renderings restore the job from the kept copy and never change it.
  const auto kept = form->KeptCopy;
  form->RenderJob();
  EXPECT_EQ(form->KeptCopy, kept);
  EXPECT_EQ(form->PP.GetTotalPages(), 2);

  uint16_t end = VK_END;
  form->OnKeyDown(form.get(), end, 0);
  EXPECT_EQ(form->PP.CurrentPage(), 2);
  EXPECT_EQ(form->Labelseite->Caption(), "Seite 2/2");
  EXPECT_FALSE(form->PageVorbtn->Enabled());
  uint16_t home = VK_HOME;
  form->OnKeyDown(form.get(), home, 0);
  EXPECT_EQ(form->PP.CurrentPage(), 1);

  // Zoom keys stop at the limit.
  form->PP.SetZoom(400);
  form->UpdateStatus();
  uint16_t plus = VK_ADD;
  form->OnKeyDown(form.get(), plus, 0);
  EXPECT_EQ(form->PP.Zoom(), 400);
  EXPECT_FALSE(form->Zoominbtn->Enabled());
  uint16_t minus = VK_SUBTRACT;
  form->OnKeyDown(form.get(), minus, 0);
  EXPECT_EQ(form->PP.Zoom(), 390);
  EXPECT_EQ(form->labelzoom->Caption(), "Zoom: 390%");

  form->PP.SetZoomState(zsZoomToFit);
  const std::string dir = testsupport::ScreenshotDir();
  (void)testhooks::RenderToBitmap(form.get());
  EXPECT_TRUE(testhooks::RenderToPNG(form.get(), dir + "/print_window.png"));
}

TEST_F(PrintWindow, SaveAndMailPdf) {
  TwoPages();
  form->Author = A("Jörg");
  form->Subject = "Fotos: 2004";
  const std::string out = testsupport::ScratchDir("out");
  form->ChooseSaveName = [&](AnsiString& name) {
    EXPECT_EQ(name, ProgrammInfo.PersonalDir);
    name = WinPath(out) + "\\report. ";
    return true;
  };
  form->SavePDFButtonClick();
  EXPECT_TRUE(infos.empty());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], WinPath(out) + "\\report.pdf");
  EXPECT_EQ(testsupport::ReadBytes(out + "/report.pdf").substr(0, 4), "%PDF");
  EXPECT_EQ(form->PP.info_Author, W("Jörg"));

  // Mail with a subject: its name, characters cleaned, in a folder of the mail's own below the
  // temp folder.
  auto inMailFolder = [](const AnsiString& path, const AnsiString& name) {
    const AnsiString start = ProgrammInfo.TempDir + "mail\\";
    return path.rfind(start, 0) == 0 && path.size() > start.size() + name.size() + 1 &&
           path.substr(path.size() - name.size() - 1) == "\\" + name &&
           path.find('\\', start.size()) == path.size() - name.size() - 1;
  };
  form->mailbtnClick();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(inMailFolder(mails[0].Attachments, "Fotos- 2004.pdf")) << mails[0].Attachments;
  EXPECT_EQ(mails[0].Subject, "Fotos: 2004");
  // Without a subject: "brief.pdf".
  form->Subject.clear();
  form->Recipient = "a@b.de";
  form->mailbtnClick();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_TRUE(inMailFolder(mails[1].Attachments, "brief.pdf")) << mails[1].Attachments;
  EXPECT_EQ(mails[1].To, "a@b.de");
  EXPECT_TRUE(std::filesystem::exists(HostPath(mails[1].Attachments)));

  // A folder that is missing: the message, no mail, no opened file.
  form->ChooseSaveName = [&](AnsiString& name) {
    name = WinPath(out) + "\\fehlt\\x.pdf";
    return true;
  };
  form->SavePDFButtonClick();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], "Fehler beim Speichern der Datei " + WinPath(out) + "\\fehlt\\x.pdf");
  EXPECT_EQ(opened.size(), 1u);
}

// The save dialog the PDF button opens has a German caption of its own, not the program's
// name the host puts on a dialog without one.
TEST_F(PrintWindow, PdfSaveDialogHasAGermanCaption) {
  TwoPages();
  form->ChooseSaveName = nullptr;
  AnsiString caption, kind;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    if (r.Kind == mkDialog) {
      caption = r.Caption;
      kind = r.Text;
    }
    return 2;  // cancelled
  });
  form->SavePDFButtonClick();
  EXPECT_EQ(kind, "TSaveDialog");
  EXPECT_EQ(caption, "PDF-Datei speichern");
  EXPECT_TRUE(opened.empty());
}

// The save dialog's name without an extension gets ".pdf" as typed names have it, a name
// outside 1252 is kept whole; each mailed PDF is a file of its own that outlives the window.
TEST_F(PrintWindow, TypedNameGetsALowerCaseExtensionAndMailedPdfsStay) {
  TwoPages();
  const std::string out = testsupport::ScratchDir("typed");
  form->ChooseSaveName = nullptr;  // the program's own save dialog, answered as a user does
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    static_cast<TSaveDialog*>(r.Dialog)->FileName = WinPath(out) + "\\ohne";
    return mrOk;
  });
  form->SavePDFButtonClick();
  EXPECT_TRUE(infos.empty());
  EXPECT_TRUE(std::filesystem::exists(out + "/ohne.pdf"));
  EXPECT_FALSE(std::filesystem::exists(out + "/ohne.PDF"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], WinPath(out) + "\\ohne.pdf");
  // A name with characters outside 1252 reaches its file whole.
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    static_cast<TSaveDialog*>(r.Dialog)->FileNameW = WinPathW(out) + W("\\Übersicht 日本.pdf");
    return mrOk;
  });
  form->SavePDFButtonClick();
  EXPECT_TRUE(infos.empty());
  EXPECT_TRUE(std::filesystem::exists(out + "/Übersicht 日本.pdf"));
  EXPECT_FALSE(std::filesystem::exists(out + "/Übersicht ??.pdf"));

  form->Subject = "Fotos";
  form->mailbtnClick();
  form->Subject.clear();
  form->mailbtnClick();
  form->mailbtnClick();
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_NE(mails[1].Attachments, mails[2].Attachments);  // two mails of "brief.pdf"
  form.reset();
  for (const TMapiMail& m : mails)
    EXPECT_EQ(testsupport::ReadBytes(HostPath(m.Attachments)).substr(0, 4), "%PDF") << m.Attachments;
  EXPECT_TRUE(std::filesystem::exists(out + "/ohne.pdf"));
}

// A save onto a full disk is a failure: the message, no file opened or mailed, and no
// truncated file left behind.
TEST_F(PrintWindow, PdfOnAFullDiskIsReportedAndLeavesNoFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const std::string dir = testsupport::ScratchDir("fullpdf");
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=32k") != 0) GTEST_SKIP() << "mount failed: " << errno;
  struct Unmount {
    std::string d;
    ~Unmount() { ::umount2(d.c_str(), MNT_DETACH); }
  } guard{dir};
  form->ResetJob();
  for (int k = 0; k < 7 * 60; ++k) form->AddLine("Bild" + std::to_string(k) + ".jpg");
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  ASSERT_GE(form->PP.GetTotalPages(), 7);
  // The seven pages need more than the disk holds (a small old file takes part of it).
  testsupport::WriteBytes(dir + "/alt.txt", std::string(20000, 'a'));
  const AnsiString name = WinPath(dir) + "\\liste.pdf";
  form->ChooseSaveName = [&](AnsiString& n) {
    n = name;
    return true;
  };
  form->SavePDFButtonClick();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], A("Fehler beim Speichern der Datei ") + name);
  EXPECT_TRUE(opened.empty());
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"alt.txt"});

  // The mail road: its PDF in the temp folder, here the full disk.
  ProgrammInfo.TempDir = WinPath(dir) + "\\";
  form->mailbtnClick();
  EXPECT_EQ(infos.size(), 2u);
  EXPECT_TRUE(mails.empty());
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    EXPECT_NE(e.path().filename(), "brief.pdf") << e.path();
}

using testsupport::Shell;

bool Have(const char* tool) { return testsupport::HaveTool(tool); }

// A saved listing is searchable: its file names come back as text, its fonts are embedded,
// and the file is sound.
TEST_F(PrintWindow, SavedListingKeepsItsTextAndEmbedsItsFonts) {
  if (!Have("pdftotext") || !Have("pdffonts") || !Have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf needed";
  form->ResetJob();
  form->SetHeaderTexts("Pelorin", "", "", "???");
  form->AddHeading(A("PLR-Datei: C:\\Archive\\FOTOS.plr"));
  form->AddTableSpec("0,37,30,-13,20");
  form->AddLine(A("Dateiname|Beschreibung|Größe|Zeit"));
  std::vector<std::string> names;
  for (int k = 0; k < 150; ++k) {
    names.push_back("Urlaub_" + std::to_string(2000 + k) + "_Strand.jpg");
    form->AddLine(names.back() + A("|Am Meer, Grüße|") + std::to_string(1024 + k) + "|01.03.2004 14:05");
  }
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  ASSERT_GE(form->PP.GetTotalPages(), 3);
  const std::string out = testsupport::ScratchDir("textpdf");
  form->ChooseSaveName = [&](AnsiString& n) {
    n = WinPath(out) + "\\liste.pdf";
    return true;
  };
  form->SavePDFButtonClick();
  ASSERT_TRUE(infos.empty()) << infos[0];
  const std::string pdf = out + "/liste.pdf";
  const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
  for (const std::string& n : names) EXPECT_NE(text.find(n), std::string::npos) << n;
  EXPECT_NE(text.find("Am Meer, Grüße"), std::string::npos);
  EXPECT_NE(text.find("FOTOS.plr"), std::string::npos);
  const std::string fonts = Shell("pdffonts '" + pdf + "'");
  int embedded = 0;
  std::istringstream lines(fonts);
  for (std::string l; std::getline(lines, l);)
    if (l.find(" yes ") != std::string::npos) ++embedded;
  EXPECT_GE(embedded, 1) << fonts;
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
}

// A heading wider than an A5 sheet (a long archive path) wraps and is cut inside the margins,
// its text whole and in order.
TEST_F(PrintWindow, LongHeadingStaysInsideTheMarginsOfAnA5Sheet) {
  if (!Have("pdftotext") || !Have("pdfinfo")) GTEST_SKIP() << "poppler-utils needed";
  const std::string heading =
      "PLR-Datei: C:\\Archive\\Sammlung\\Urlaub 2004\\Fotos vom Strand und aus den Bergen\\"
      "Sehr_langer_Dateiname_ohne_jedes_Leerzeichen_bis_an_sein_Ende.plr";
  form->ResetJob();
  form->PP.SetPaperSize(1480, 2100);
  form->AddHeading(heading);
  form->AddLine("Zeile darunter");
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  ASSERT_EQ(form->PP.GetTotalPages(), 1);
  const std::string out = testsupport::ScratchDir("a5");
  ASSERT_TRUE(form->SavePdfTo(WinPath(out) + "\\kopf.pdf"));
  const std::string pdf = out + "/kopf.pdf";
  EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("420 x 595"), std::string::npos);
  // Every word ends left of the right margin (20 mm of 148 mm: 363 of 420 points).
  const std::string boxes = Shell("pdftotext -bbox '" + pdf + "' -");
  int words = 0;
  for (size_t at = boxes.find("xMax=\""); at != std::string::npos; at = boxes.find("xMax=\"", at + 1)) {
    ++words;
    EXPECT_LE(std::atof(boxes.c_str() + at + 6), 363.5) << boxes.substr(at, 120);
  }
  EXPECT_GE(words, 8);
  auto squeezed = [](std::string t) {
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    return t;
  };
  const std::string text = squeezed(Shell("pdftotext '" + pdf + "' -"));
  EXPECT_NE(text.find(squeezed(heading) + "Zeiledarunter"), std::string::npos) << text;
}

// Each page keeps its own orientation in the PDF, whichever page is shown; the document
// information is in the information dictionary that viewers read.
TEST_F(PrintWindow, PdfPagesKeepTheirOrientationAndCarryTheDocumentInformation) {
  if (!Have("pdfinfo") || !Have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf needed";
  form->ResetJob();
  for (const char* l : {"hoch", "°Q1", "quer", "°Q0", "wieder hoch"}) form->AddLine(A(l));
  form->KeptCopy = form->Job.Lines;
  form->RenderJob();
  ASSERT_EQ(form->PP.GetTotalPages(), 3);
  form->PageStep(1);
  ASSERT_EQ(form->PP.CurrentPage(), 2);
  form->Author = A("Jörg Müller");
  form->Subject = A("Fotos Übersicht");
  const std::string out = testsupport::ScratchDir("orient");
  form->ChooseSaveName = [&](AnsiString& n) {
    n = WinPath(out) + "\\seiten.pdf";
    return true;
  };
  form->SavePDFButtonClick();
  ASSERT_TRUE(infos.empty());
  const std::string pdf = out + "/seiten.pdf";
  const std::string sizes = Shell("pdfinfo -f 1 -l 3 '" + pdf + "'");
  for (const char* want : {"Page    1 size:  595 x 842", "Page    2 size:  842 x 595",
                           "Page    3 size:  595 x 842"})
    EXPECT_NE(sizes.find(want), std::string::npos) << want << "\n" << sizes;
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  for (const std::string want : {"Author:          Jörg Müller", "Subject:         Fotos Übersicht",
                                 "Producer:        Pelorin PDF"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
  EXPECT_NE(info.find("Creator:         " + AnsiToUtf8(ProgrammInfo.TitleVersion)), std::string::npos) << info;
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
}

// The zoom keys as a keyboard gives them: "+" and, on a US keyboard, "=" on its own key zoom
// in; the German "=" (Shift+0) does not.
TEST_F(PrintWindow, PlusAndEqualsKeysZoomIn) {
  TwoPages();
  form->Show();
  struct Case {
    const char* what;
    uint32_t key;
    unsigned mods;
    const char16_t* text;
    bool zooms;
  } cases[] = {
      {"German +", '+', testhooks::hmNone, u"+", true},
      {"US =", '=', testhooks::hmNone, u"=", true},
      {"US + (Shift+=)", '+', testhooks::hmShift, u"+", true},
      {"keypad +", '+', testhooks::hmKeypad, u"+", true},
      {"German = (Shift+0)", '=', testhooks::hmShift, u"=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->PP.SetZoom(100);
    form->UpdateStatus();
    testhooks::HostKeyEvent(form.get(), c.key, c.mods, c.text);
    EXPECT_EQ(form->PP.Zoom() > 100, c.zooms) << form->PP.Zoom();
  }
}

// At the window's smallest size every control of the top bar is inside it.
TEST_F(PrintWindow, TopBarFitsTheSmallestWindow) {
  TwoPages();
  form->Show();
  form->SetBounds(0, 0, 100, 100);
  ASSERT_LT(form->Width(), 800);
  for (int i = 0; i < form->Panel1->ControlCount(); ++i) {
    const TControl* c = form->Panel1->Controls(i);
    SCOPED_TRACE(c->Name().c_str());
    EXPECT_LE(c->Left() + c->Width(), form->Panel1->ClientWidth());
  }
  EXPECT_TRUE(testhooks::RenderToPNG(form.get(), testsupport::ScreenshotDir() + "/print_window_smallest.png"));
}

// The menu: its three entries act (none is drawn as an entry without action); the window
// covers the work area, no smaller than 400 high and its top bar wide, with its icon.
TEST_F(PrintWindow, MenuEntriesActAndTheWindowFitsTheWorkArea) {
  TwoPages();
  ASSERT_NE(form->PopupMenu, nullptr);
  EXPECT_FALSE(form->menubtn->HasNoAction());
  std::vector<std::string> shown;
  for (int i = 0; i < form->PopupMenu->Items()->Count(); ++i) {
    TMenuItem* it = form->PopupMenu->Items()->Items(i);
    if (!it->Visible || it->IsLine()) continue;
    shown.push_back(it->Caption());
    EXPECT_FALSE(MenuItemHasNoAction(it)) << it->Caption();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Drucker einrichten...", "Ansicht und Druck farbig",
                                             "Druckgrenzen anzeigen"}));
  EXPECT_TRUE(form->Farbig1->Checked);
  EXPECT_TRUE(form->Druckgrenzen1->Checked);
  EXPECT_TRUE(form->PP.Annotation());

  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Ansicht und Druck farbig"));
  testhooks::Click(form->menubtn, 5, 5);
  EXPECT_FALSE(form->Farbig1->Checked);
  EXPECT_EQ(form->PP.Grayscale(), gsPreview | gsPrint);
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Druckgrenzen anzeigen"));
  testhooks::Click(form->menubtn, 5, 5);
  EXPECT_FALSE(form->Druckgrenzen1->Checked);
  EXPECT_FALSE(form->PP.Annotation());
  testhooks::PushModalAnswer(testhooks::ChooseMenuItem("Ansicht und Druck farbig"));
  testhooks::Click(form->menubtn, 5, 5);
  EXPECT_EQ(form->PP.Grayscale(), 0);

  const TRect work = Screen()->WorkAreaRect();
  EXPECT_EQ(form->Width(), std::max(400, work.Width()));
  EXPECT_EQ(form->Height(), std::max(400, work.Height()));
  EXPECT_GE(form->Constraints()->MinWidth(), 400);  // as wide as the top bar
  EXPECT_EQ(form->Constraints()->MinHeight(), 400);
  form->SetBounds(0, 0, 200, 150);
  EXPECT_EQ(form->Width(), form->Constraints()->MinWidth());
  EXPECT_EQ(form->Height(), 400);
  ASSERT_NE(form->Icon(), nullptr);
  EXPECT_FALSE(form->Icon()->Empty());
}

}  // namespace
