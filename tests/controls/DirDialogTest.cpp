#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/DirDialog_.h"
#include "controls/tool_button_.h"
#include "controls/tool_edit_.h"
#include "controls/tool_inputdialog_.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Drives.h"
#include "platform/system/Find.h"
#include "platform/system/Process.h"
#include "resources/Resources_.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"
#include "tests/support/MountFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XSuite.h"

namespace {

// The text of a message box.
AnsiString BoxText(TModalRequest& r) {
  if (!r.Form) return r.Text;
  auto* l = As<TLabel>(r.Form->FindComponent("lblText"));
  return l ? l->Caption() : AnsiString();
}

TControl* FindButton(TWinControl* parent, const AnsiString& part) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c->Name().rfind("btn", 0) == 0 && AnsiUpperCase(c->Caption()).find(AnsiUpperCase(part)) != AnsiString::npos)
      return c;
    if (auto* w = As<TWinControl>(c))
      if (TControl* b = FindButton(w, part)) return b;
  }
  return nullptr;
}

// Presses the message box button whose caption holds part.
int Press(TModalRequest& r, const char* part) {
  TControl* b = r.Form ? FindButton(r.Form, part) : nullptr;
  EXPECT_NE(b, nullptr) << part;
  if (b) testhooks::Click(b, 3, 3);
  return mrNone;
}

AnsiString Filled(const AnsiString& text) { return WideToAnsi(FillTemplate(AnsiToWide(text))); }

TEST(FileImageIndexTest, Table) {
  struct Case { const char* name; uint32_t attr; int index; };
  const Case cases[] = {
      {"LIESMICH", 0, 10},          {"song.Mp3", 0, 15},       {"SONG.MP3", 0, 15},
      {"bild.jpeg", 0, 13},         {"seite.HTML", 0, 11},     {"archiv.tar.ZIP", 0, 18},
      {"daten.plr", 0, 22},         {"x.body", 0, 22},         {"tabelle.xlt", 0, 26},
      {"doku.pdf", 0, 27},          {"prog.exe", 0, 17},       {"a.669", 0, 15},
      {"name.", 0, 10},             {"name.xyz", 0, 10},       {"FOTOS", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"ordner.zip", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileImageIndex(AnsiString(c.name), c.attr), c.index) << c.name;
  EXPECT_EQ(FileImageIndex(W("Übung.TXT"), 0), 12);
}

// The enterable container (29) and the archive stored elsewhere (28) have pictures of their
// own, not the grey page of an index the table leaves free; drawn as the lists draw them.
TEST(FileImagesTest, ContainerAndElsewhereHaveTheirOwnPictures) {
  TImageList list(16, 16);
  FillFileImages(list);
  ASSERT_EQ(list.Count(), kFileImageCount);
  auto picture = [&](int index) {
    TBitmap bmp(16, 16);
    bmp.Canvas()->Brush()->SetColor(clWindow);
    bmp.Canvas()->FillRect(Rect(0, 0, 16, 16));
    list.Draw(*bmp.Canvas(), 0, 0, index, true);
    std::vector<TColor> px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
    return px;
  };
  auto count = [](const std::vector<TColor>& px, auto pred) {
    return std::count_if(px.begin(), px.end(), pred);
  };
  const std::vector<TColor> free = picture(19), elsewhere = picture(fiArchiveElsewhere),
                            enterable = picture(fiEnterable), archive = picture(22), folder = picture(fiFolder);
  EXPECT_NE(elsewhere, free);
  EXPECT_NE(enterable, free);
  EXPECT_NE(elsewhere, archive) << "the place must show apart from an archive in the inventory";
  EXPECT_NE(enterable, folder) << "a container must show apart from a plain folder";
  // A red arrow on 28; 29 is a folder (its yellow) with a zipper (grey).
  EXPECT_GE(count(elsewhere, [](TColor c) { return GetRValue(c) >= 180 && GetGValue(c) < 60 && GetBValue(c) < 60; }), 10);
  EXPECT_GE(count(enterable, [](TColor c) { return c == RGB(250, 210, 80); }), 30);
  EXPECT_GE(count(enterable, [](TColor c) { return c == RGB(90, 90, 90); }), 10);

  TForm form(nullptr);
  form.SetClientSize(4 * 40, 40);
  form.OnPaint = [&](TObject*) {
    int x = 4;
    for (int index : {22, fiArchiveElsewhere, fiFolder, fiEnterable}) {
      TBitmap bmp(16, 16);
      bmp.Canvas()->Brush()->SetColor(clWindow);
      bmp.Canvas()->FillRect(Rect(0, 0, 16, 16));
      list.Draw(*bmp.Canvas(), 0, 0, index, true);
      form.Canvas()->StretchDraw(Rect(x, 4, x + 32, 36), bmp);
      x += 40;
    }
  };
  EXPECT_TRUE(testhooks::RenderToPNG(&form, testsupport::ScreenshotDir() + "/FileImages_28_29.png"));
}

TEST(SaveDialogTest, Defaults) {
  TMySaveDialog d(nullptr);
  EXPECT_EQ(d.Filter, "Alle Dateien (*.*)|*.*");
  EXPECT_TRUE(d.Options & ofOverwritePrompt);
  EXPECT_TRUE(d.Options & ofPathMustExist);
  testhooks::PushModalAnswer([](TModalRequest& r) {
    static_cast<TMySaveDialog*>(r.Dialog)->FileName = "Q:\\x.pdf";
    return mrOk;
  });
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName, "Q:\\x.pdf");
  testhooks::ClearModalHooks();
}

// Drives from a drive file: Q: a fixed drive on a scratch folder, N: a network drive, R: a
// floppy, K: a CD drive whose folder is missing (not ready).
class DirDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::LoadStyleImages(); }
  static void TearDownTestSuite() { testsupport::FreeStyleImages(); }
  void SetUp() override {
    SetDefaultStil();
    root = testsupport::ScratchDir("qroot");
    net = testsupport::ScratchDir("nroot");
    std::filesystem::create_directories(root + "/Fotos/Urlaub");
    std::filesystem::create_directories(root + "/archiv");
    std::filesystem::create_directories(root + "/Bilder");
    std::filesystem::create_directories(root + "/.versteckt");
    testsupport::WriteBytes(root + "/Fotos/bild.jpg", "x");
    testsupport::WriteBytes(root + "/liesmich.txt", "x");
    const std::string ini = testsupport::ScratchDir("drives") + "/drives.ini";
    testsupport::WriteBytes(ini, "[Host]\nMounts=0\n\n[Q]\nPath=" + root + "\nLabel=DATEN\nType=3\n"
                                 "[N]\nPath=" + net + "\nType=4\n"
                                 "[R]\nPath=" + root + "\nType=2\n"
                                 "[K]\nPath=" + root + "/fehlt\nType=5\n");
    setenv("PELORIN_DRIVES", ini.c_str(), 1);
    ReloadDriveTable();
    dlg = new TDirDialog(nullptr);
    dlg->AfterConstruction();
  }
  void TearDown() override {
    delete dlg;
    testhooks::ClearModalHooks();
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
  }
  std::vector<AnsiString> Captions() const {
    std::vector<AnsiString> v;
    for (int i = 0; i < dlg->List->Count(); ++i) v.push_back(dlg->List->Item(i).Caption);
    return v;
  }
  AnsiString SelectedCaption() const {
    int i = dlg->List->Selected();
    return i < 0 ? AnsiString("<none>") : dlg->List->Item(i).Caption;
  }
  void Select(const AnsiString& caption) {
    int i = dlg->List->IndexWhere([&](const TDirListItem& it) { return it.Caption == caption; });
    ASSERT_GE(i, 0) << caption;
    dlg->List->SetSelected(i);
    dlg->ListClick(dlg->List);
  }
  std::string root, net;
  TDirDialog* dlg = nullptr;
};

TEST_F(DirDialogTest, DriveListFromTheDriveFile) {
  dlg->Pfad.clear();
  dlg->ReadFolder();
  EXPECT_TRUE(dlg->DriveView());
  const std::vector<AnsiString> want = {"K: CD-Rom", "N: ", "Q: DATEN", "R: Floppy"};
  ASSERT_EQ(Captions().size(), want.size());
  EXPECT_EQ(Captions()[0], want[0]);
  EXPECT_EQ(Captions()[2], want[2]);
  EXPECT_EQ(Captions()[3], want[3]);
  EXPECT_EQ(dlg->List->Item(0).ImageIndex, fiCdrom);
  EXPECT_EQ(dlg->List->Item(1).ImageIndex, fiNetwork);
  EXPECT_EQ(dlg->List->Item(2).ImageIndex, fiFixed);
  EXPECT_EQ(dlg->List->Item(3).ImageIndex, fiRemovable);
  // The first fixed drive is preselected; its root is the chosen path.
  EXPECT_EQ(SelectedCaption(), "Q: DATEN");
  dlg->ListClick(dlg->List);
  EXPECT_EQ(dlg->Label1->Caption(), "Q:\\");
  EXPECT_TRUE(dlg->Okbutton->Enabled());
  EXPECT_FALSE(dlg->NeuerOrdnerBtn->Enabled());
}

TEST_F(DirDialogTest, FolderViewNavigationAndResult) {
  dlg->Pfad = "q:\\";
  dlg->ReadFolder();
  // Folders only, ".." first, sorted case-blind, hidden names left out.
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"..", "archiv", "Bilder", "Fotos"}));
  EXPECT_EQ(dlg->Pfad, "Q:\\");
  EXPECT_EQ(SelectedCaption(), "..");
  Select("Fotos");
  EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Fotos\\");
  dlg->listDblClick(dlg->List);
  EXPECT_EQ(dlg->Pfad, "Q:\\Fotos\\");
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"..", "Urlaub"}));
  // ".." goes up and keeps the folder we came from selected.
  Select("..");
  dlg->listDblClick(dlg->List);
  EXPECT_EQ(dlg->Pfad, "Q:\\");
  EXPECT_EQ(SelectedCaption(), "Fotos");
  // ".." at the root shows the drives with the drive left selected.
  Select("..");
  dlg->listDblClick(dlg->List);
  EXPECT_TRUE(dlg->DriveView());
  EXPECT_EQ(SelectedCaption(), "Q: DATEN");
}

TEST_F(DirDialogTest, FileModeListsFilesAfterFolders) {
  dlg->Titel = "Datei laden";
  testhooks::PushModalAnswer([&](TModalRequest&) {
    EXPECT_TRUE(dlg->FileMode());
    EXPECT_EQ(dlg->Caption(), A("Datei wählen..."));
    EXPECT_EQ(Captions(), (std::vector<AnsiString>{"..", "archiv", "Bilder", "Fotos", "liesmich.txt"}));
    EXPECT_EQ(dlg->List->Item(4).ImageIndex, 12);
    Select("liesmich.txt");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\");
    return mrCancel;
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
  // The title is reset on close.
  EXPECT_TRUE(dlg->Titel.empty());
}

TEST_F(DirDialogTest, MissingFoldersFallBackToTheDeepestExisting) {
  dlg->Pfad = "Q:\\Fotos\\Urlaub\\2019\\Juli\\";
  dlg->ReadFolder();
  EXPECT_EQ(dlg->Pfad, "Q:\\Fotos\\Urlaub\\");
  dlg->Pfad = "Q:\\Fotos\\gibtsnicht";
  dlg->ReadFolder();
  EXPECT_EQ(dlg->Pfad, "Q:\\Fotos\\");
  // A drive that does not exist at all: the drive list.
  dlg->Pfad = "X:\\irgendwo\\";
  dlg->ReadFolder();
  EXPECT_TRUE(dlg->DriveView());
}

TEST_F(DirDialogTest, DriveNotReadyRetryThenCancel) {
  std::vector<AnsiString> texts;
  int calls = 0;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    texts.push_back(BoxText(r));
    return Press(r, ++calls == 1 ? "wiederholen" : "abbrechen");
  });
  dlg->Pfad = "K:\\";
  dlg->ReadFolder();
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(Filled(texts[0]), "Laufwerk K:\\ ist nicht bereit.");
  EXPECT_TRUE(dlg->DriveView());
  EXPECT_TRUE(dlg->Pfad.empty());
}

TEST_F(DirDialogTest, ShowDirDialogKeepsPfadForX) {
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (r.Kind == mkForm) return mrOk;
    return mrCancel;
  });
  EXPECT_EQ(ShowDirDialog("Q:\\Fotos\\"), mrOk);
  ASSERT_NE(DirDialog, nullptr);
  // OK on the preselected ".." keeps the folder itself.
  EXPECT_EQ(DirDialog->Pfad, "Q:\\Fotos\\");
  EXPECT_EQ(ShowDirDialog("x"), mrOk);
  EXPECT_EQ(DirDialog->Pfad, "Q:\\Fotos\\");
  FinalizeDirDialog();
  EXPECT_EQ(DirDialog, nullptr);
}

TEST_F(DirDialogTest, OkOnAFolderGivesItAsPfad) {
  testhooks::PushModalAnswer([&](TModalRequest&) {
    Select("Bilder");
    return mrOk;
  });
  dlg->Pfad = "Q:\\";
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->Pfad, "Q:\\Bilder\\");
}

TEST_F(DirDialogTest, OkOnAVanishedFolderAsksAndStaysOpen) {
  int asked = 0;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    Select("Bilder");
    std::filesystem::remove_all(root + "/Bilder");
    return mrOk;
  });
  testhooks::SetModalHandler([&](TModalRequest& r) {
    ++asked;
    EXPECT_EQ(Filled(BoxText(r)), "Laufwerk Q:\\Bilder\\ ist nicht bereit.");
    return Press(r, "abbr");
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
  EXPECT_EQ(asked, 1);
  // The dialog stayed in the folder it listed.
  EXPECT_EQ(dlg->Pfad, "Q:\\");
}

TEST_F(DirDialogTest, KeysBackslashShowsDrivesAndEnterOpens) {
  dlg->Pfad = "Q:\\";
  dlg->ReadFolder();
  Select("archiv");
  char k = '\r';
  dlg->listKeyPress(dlg->List, k);
  EXPECT_EQ(dlg->Pfad, "Q:\\archiv\\");
  k = '\\';
  dlg->listKeyPress(dlg->List, k);
  EXPECT_TRUE(dlg->DriveView());
  EXPECT_EQ(SelectedCaption(), "Q: DATEN");
}

TEST_F(DirDialogTest, NewFolderRefusesSeparatorsAndDots) {
  dlg->Pfad = "Q:\\";
  dlg->ReadFolder();
  struct Case { const char* name; const char* shown; bool made; };
  const Case cases[] = {
      {"Neu", nullptr, true},         {"a:b", ":", false}, {"a/b:c", "/", false},
      {"..\\raus", "\\", false},      {"..", "..", false}, {"  ", nullptr, false},
  };
  for (const Case& c : cases) {
    std::vector<AnsiString> infos;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      EXPECT_EQ(r.Kind, mkForm);
      auto* dlgEdit = As<TEdit2>(r.Form->FindComponent("Edit"));
      EXPECT_NE(dlgEdit, nullptr);
      if (dlgEdit) dlgEdit->SetText(AnsiString(c.name));
      return mrOk;
    });
    testhooks::SetModalHandler([&](TModalRequest& r) {
      infos.push_back(Filled(BoxText(r)));
      return mrOk;
    });
    dlg->NeuerOrdnerBtnClick(nullptr);
    testhooks::ClearModalHooks();
    if (c.shown) {
      ASSERT_EQ(infos.size(), 1u) << c.name;
      EXPECT_NE(infos[0].find(AnsiString("\"") + c.shown + "\""), AnsiString::npos) << infos[0];
    } else {
      EXPECT_TRUE(infos.empty()) << c.name;
    }
    if (c.made) {
      EXPECT_TRUE(std::filesystem::is_directory(root + "/" + c.name));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(testsupport::ScratchDir("x") + "/../raus"));
  EXPECT_NE(dlg->List->IndexWhere([](const TDirListItem& i) { return i.Caption == "Neu"; }), -1);
}

// Names outside the 8-bit character set are listed, opened and chosen as they are; a caller that
// keeps the 8-bit path gets a message instead of a path that does not exist.
TEST_F(DirDialogTest, WideFolderNamesFromListingToChoice) {
  const WideString japan = u"\u65E5\u672C";
  std::filesystem::create_directories(root + "/\xE6\x97\xA5\xE6\x9C\xAC/Sub");
  auto selectWide = [&](const WideString& name) {
    const int i = dlg->List->IndexWhere([&](const TDirListItem& it) { return it.Name == name; });
    ASSERT_GE(i, 0);
    dlg->List->SetSelected(i);
    dlg->ListClick(dlg->List);
  };
  dlg->Pfad = "Q:\\";
  dlg->ReadFolder();
  selectWide(japan);
  EXPECT_EQ(dlg->ChosenW(), u"Q:\\" + japan + u"\\");
  dlg->listDblClick(dlg->List);
  EXPECT_EQ(dlg->PfadW, u"Q:\\" + japan + u"\\");
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"..", "Sub"}));
  // Up again: the folder stays selected.
  Select("..");
  dlg->listDblClick(dlg->List);
  EXPECT_EQ(dlg->PfadW, u"Q:\\");
  ASSERT_GE(dlg->List->Selected(), 0);
  EXPECT_EQ(dlg->List->Item(dlg->List->Selected()).Name, japan);

  // OK for a caller with an 8-bit field: a message, and the dialog does not close with it.
  std::vector<AnsiString> infos;
  std::vector<WideString> shown;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    selectWide(japan);
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_wide.png"));
    return mrOk;
  });
  testhooks::SetModalHandler([&](TModalRequest& r) {
    infos.push_back(Filled(BoxText(r)));
    // The box names the folder as the list shows it.
    auto* label = r.Form ? dynamic_cast<TMessageLabel*>(r.Form->FindComponent("lblText")) : nullptr;
    shown.push_back(label ? label->TextW() : WideString());
    if (r.Form) {
      EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_wide_refused.png"));
    }
    return mrOk;
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
  testhooks::ClearModalHooks();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find(A("kann hier nicht gewählt werden")), AnsiString::npos) << infos[0];
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(u"Q:\\" + japan + u"\\"), WideString::npos) << WideToUtf8(shown[0]);
  EXPECT_EQ(shown[0].find(u"?"), WideString::npos) << WideToUtf8(shown[0]);
  // A caller that takes the wide path gets it.
  dlg->WidePathTaken = true;
  testhooks::PushModalAnswer([&](TModalRequest&) {
    selectWide(japan);
    return mrOk;
  });
  dlg->Pfad = "Q:\\";
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->PfadW, u"Q:\\" + japan + u"\\");
  EXPECT_TRUE(std::filesystem::is_directory(root + "/\xE6\x97\xA5\xE6\x9C\xAC"));
}

// After OK on a folder the caller cannot keep is refused, the dialog stays where it was: the
// keys move through the same folder, the label names what the list shows, and a folder that
// fits is entered and chosen.
TEST_F(DirDialogTest, ARefusedFolderLeavesTheDialogWhereItWas) {
  const WideString japan = u"\u65E5\u672C", privet = W("Привет"), aero = W("Ærø");
  for (const char* name : {"\xE6\x97\xA5\xE6\x9C\xAC", "Привет", "Ærø"})
    std::filesystem::create_directories(root + "/" + name);
  int refused = 0;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    if (Filled(BoxText(r)).find(A("kann hier nicht gewählt werden")) != AnsiString::npos) ++refused;
    return mrOk;
  });
  auto agree = [&](const WideString& folder, const WideString& selected) {
    EXPECT_EQ(dlg->PfadW, folder);
    ASSERT_GE(dlg->List->Selected(), 0);
    EXPECT_EQ(dlg->List->Item(dlg->List->Selected()).Name, selected);
    EXPECT_EQ(dlg->ChosenW(), folder + (selected == u".." ? WideString() : selected + u"\\"));
  };
  // Alt+O, and the close asked as the modal loop asks it: a refusal keeps the dialog open.
  auto ok = [](TCustomForm* form) {
    testhooks::HostKey(form, 'O', ssAlt);
    if (form->ModalResult() == mrOk && !form->CloseQuery()) form->SetModalResult(mrNone);
  };
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    testhooks::HostKey(form, VK_RETURN);  // Q:, the first fixed drive
    testhooks::HostKey(form, VK_END);
    agree(u"Q:\\", japan);
    ok(form);
    EXPECT_EQ(1, refused);
    EXPECT_TRUE(dlg->Visible());
    agree(u"Q:\\", japan);
    testhooks::HostKey(form, VK_UP);
    agree(u"Q:\\", privet);
    ok(form);
    EXPECT_EQ(2, refused);
    testhooks::HostKey(form, VK_UP);
    agree(u"Q:\\", aero);
    testhooks::HostKey(form, VK_RETURN);
    agree(u"Q:\\" + aero + u"\\", u"..");
    ok(form);
    EXPECT_EQ(form->ModalResult(), mrOk);
    return mrNone;
  });
  dlg->Pfad.clear();
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(2, refused);
  EXPECT_EQ(dlg->Pfad, A("Q:\\Ærø\\"));
}

// "neues Verzeichnis" with a name pasted from another program: the field holds and shows the
// name as copied; a caller that keeps 8-bit paths gets a message naming it and no folder under
// another name, a caller that takes wide paths gets the folder.
TEST_F(DirDialogTest, NewFolderKeepsAPastedNameOrRefusesIt) {
  const WideString name = W("Привет мир");
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide caller" : "8-bit caller");
    dlg->WidePathTaken = wide;
    WideString typed, refusedText;
    bool drawnAsText = false;
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      auto* form = static_cast<TCustomForm*>(r.Form);
      testhooks::HostKey(form, 'N', ssAlt);  // neues Verzeichnis
      return mrNone;
    });
    testhooks::PushModalAnswer([&](TModalRequest& r) {
      auto* edit = As<TEdit2>(r.Form->FindComponent("Edit"));
      EXPECT_NE(edit, nullptr);
      if (!edit) return int(mrCancel);
      Clipboard()->SetAsWideText(name);
      testhooks::HostKey(static_cast<TCustomForm*>(r.Form), 'V', ssCtrl);
      typed = edit->Text();
      // Drawn as the name, not as "?" for each character.
      auto pixels = [&] {
        const std::unique_ptr<TBitmap> b = testhooks::RenderToBitmap(edit);
        std::vector<TColor> px;
        for (int y = 0; y < b->Height(); ++y)
          for (int x = 0; x < b->Width(); ++x) px.push_back(b->Canvas()->Pixels(x, y));
        return px;
      };
      EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_new_wide.png"));
      const std::vector<TColor> shown = pixels();
      edit->SetText(WideToAnsi(typed));
      drawnAsText = shown != pixels();
      edit->SetText(typed);
      return int(mrOk);
    });
    testhooks::SetModalHandler([&](TModalRequest& r) {
      auto* label = r.Form ? dynamic_cast<TMessageLabel*>(r.Form->FindComponent("lblText")) : nullptr;
      refusedText = label ? label->TextW() : AnsiToWide(r.Text);
      return mrOk;
    });
    dlg->Pfad = "Q:\\";
    dlg->ShowModal();
    testhooks::ClearModalHooks();
    EXPECT_EQ(typed, name);
    EXPECT_TRUE(drawnAsText);
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(root))
      if (e.path().filename().string().find("?") != std::string::npos || e.path().filename() == "Привет мир")
        made.push_back(e.path().filename());
    if (wide) {
      EXPECT_TRUE(refusedText.empty()) << WideToUtf8(refusedText);
      EXPECT_EQ(made, std::vector<std::string>{"Привет мир"});
      EXPECT_NE(dlg->List->IndexWhere([&](const TDirListItem& i) { return i.Name == name; }), -1);
    } else {
      EXPECT_NE(refusedText.find(name), WideString::npos) << WideToUtf8(refusedText);
      EXPECT_TRUE(made.empty());
    }
  }
}

// A folder of 600 entries: the list gets its bar, typing selects by the first letters, and the
// bar moves the rows.
TEST_F(DirDialogTest, ALargeFolderHasABarAndTypingSelects) {
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Ordner %03d", i);
    std::filesystem::create_directories(root + "/Viele/" + name);
  }
  SetFakeTickCount(true, 1000);
  Screen()->SetTestScreenSize(900, 640);
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    EXPECT_FALSE(dlg->List->VertBar()->Visible());  // Q:\ fits
    testhooks::HostType(form, u"V");
    EXPECT_EQ(SelectedCaption(), "Viele");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Viele\\");
    testhooks::HostKey(form, VK_RETURN);
    EXPECT_EQ(dlg->Pfad, "Q:\\Viele\\");
    EXPECT_EQ(dlg->List->Count(), 601);
    TScrollBar* bar = dlg->List->VertBar();
    EXPECT_TRUE(bar->Visible());
    EXPECT_GT(bar->Height(), dlg->List->Height() / 2);
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_bar.png"));
    // Letters typed in a row go on matching; after a pause a new search starts. ("n" is the
    // new-folder key.)
    testhooks::HostType(form, u"ORDNER 45");
    EXPECT_EQ(SelectedCaption(), "Ordner 450");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Viele\\Ordner 450\\");
    EXPECT_EQ(bar->Position(), dlg->List->TopIndex());
    EXPECT_GT(bar->Position(), 400);
    testhooks::HostType(form, u"7");
    EXPECT_EQ(SelectedCaption(), "Ordner 457");
    ::AdvanceFakeClock(1500);
    testhooks::HostType(form, u"O");
    EXPECT_EQ(SelectedCaption(), "Ordner 458");
    // The bar scrolls the rows: a click below its thumb goes a page down.
    testhooks::HostKey(form, VK_HOME);
    EXPECT_EQ(dlg->List->TopIndex(), 0);
    testhooks::Click(bar, bar->Width() / 2, bar->Height() - 30);
    EXPECT_GT(dlg->List->TopIndex(), 10);
    EXPECT_EQ(bar->Position(), dlg->List->TopIndex());
    return mrCancel;
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
  SetFakeTickCount(false);
}

// Letters typed in a row select by their beginning, "n" among them too ("ordner", "downl"); only
// an "n" that starts a run opens the new-folder dialog.
TEST_F(DirDialogTest, AnNInsideTypedLettersIsALetter) {
  for (const char* n : {"Ordner 1", "Ordner 3", "Dokumente", "Downloads"})
    std::filesystem::create_directories(root + "/Viele/" + n);
  std::vector<AnsiString> asked;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    asked.push_back(r.Form ? r.Form->Caption() : r.Text);
    return mrCancel;
  });
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    testhooks::HostType(form, u"ordner 3");
    EXPECT_EQ(SelectedCaption(), "Ordner 3");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Viele\\Ordner 3\\");
    ::AdvanceFakeClock(1500);
    testhooks::HostType(form, u"downl");
    EXPECT_EQ(SelectedCaption(), "Downloads");
    EXPECT_TRUE(asked.empty());
    ::AdvanceFakeClock(1500);
    testhooks::HostType(form, u"n");
    EXPECT_EQ(asked, std::vector<AnsiString>{"Neues Verzeichnis"});
    return mrCancel;
  });
  SetFakeTickCount(true, 1000);
  dlg->Pfad = "Q:\\Viele\\";
  dlg->ShowModal();
  SetFakeTickCount(false);
  EXPECT_FALSE(std::filesystem::exists(root + "/Viele/er 3"));
}

// A click below the rows selects nothing: the label shows the listed folder, as OK takes it.
TEST_F(DirDialogTest, AClickBelowTheRowsClearsTheSelection) {
  Screen()->SetTestScreenSize(900, 640);
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    const int row = TDirList::kRowHeight;
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaPress, 40, 2 + 3 * row + 5);  // "Fotos"
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaRelease, 40, 2 + 3 * row + 5);
    EXPECT_EQ(SelectedCaption(), "Fotos");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Fotos\\");
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaPress, 40, 2 + 6 * row + 5);
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaRelease, 40, 2 + 6 * row + 5);
    EXPECT_EQ(SelectedCaption(), "<none>");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\");
    testhooks::HostKey(static_cast<TCustomForm*>(r.Form), 'O', ssAlt);
    return mrNone;
  });
  dlg->Pfad = "Q:\\";
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->Pfad, "Q:\\");
}

// A folder that cannot be made is said so; the list stays as it was.
TEST_F(DirDialogTest, ANewFolderThatCannotBeMadeIsSaidSo) {
  testsupport::WriteBytes(root + "/Belegt", "a file of that name");
  dlg->Pfad = "Q:\\";
  dlg->ReadFolder();
  std::vector<AnsiString> infos;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* edit = As<TEdit2>(r.Form->FindComponent("Edit"));
    EXPECT_NE(edit, nullptr);
    if (edit) edit->SetText(AnsiString("Belegt"));
    return mrOk;
  });
  testhooks::SetModalHandler([&](TModalRequest& r) {
    infos.push_back(Filled(BoxText(r)));
    return mrOk;
  });
  dlg->NeuerOrdnerBtnClick(nullptr);
  testhooks::ClearModalHooks();
  EXPECT_EQ(infos, std::vector<AnsiString>{"Das Verzeichnis Q:\\Belegt\\ kann nicht angelegt werden."});
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"..", "archiv", "Bilder", "Fotos"}));
}

// A folder that exists but cannot be read is named as such; after "Abbrechen" the dialog stays
// in the folder it lists and the next choice is a whole path.
TEST_F(DirDialogTest, AnUnreadableFolderIsSaidSoAndTheListedFolderStays) {
  std::filesystem::create_directories(root + "/Viele/Ordner 000");
  std::filesystem::create_directories(root + "/Viele/Gesperrt/innen");
  if (!testsupport::DropPermissionOverride() || !testsupport::MakeUnreadable(root + "/Viele/Gesperrt"))
    GTEST_SKIP() << "file modes do not hold here";
  std::vector<std::string> boxes;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    boxes.push_back(Filled(BoxText(r)));
    return r.Form && FindButton(r.Form, "abbr") ? Press(r, "abbr") : mrOk;
  });
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    testhooks::HostType(form, u"G");
    EXPECT_EQ(SelectedCaption(), "Gesperrt");
    // Entering it: the box says why, the list stays.
    testhooks::HostKey(form, VK_RETURN);
    EXPECT_EQ(boxes, std::vector<std::string>{"Der Ordner Q:\\Viele\\Gesperrt\\ kann nicht gelesen werden."});
    EXPECT_EQ(dlg->Pfad, "Q:\\Viele\\");
    // Choosing it: the same words, with retry; cancelled, the dialog stays where it was.
    testhooks::HostType(form, u"G");
    testhooks::HostKey(form, 'O', ssAlt);
    if (form->ModalResult() == mrOk && !form->CloseQuery()) form->SetModalResult(mrNone);
    EXPECT_EQ(boxes, std::vector<std::string>(2, "Der Ordner Q:\\Viele\\Gesperrt\\ kann nicht gelesen werden."));
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(dlg->Pfad, "Q:\\Viele\\");
    ::AdvanceFakeClock(1500);
    testhooks::HostType(form, u"O");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\Viele\\Ordner 000\\");
    testhooks::HostKey(form, 'O', ssAlt);
    return mrNone;
  });
  SetFakeTickCount(true, 1000);
  dlg->Pfad = "Q:\\Viele\\";
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  SetFakeTickCount(false);
  EXPECT_EQ(dlg->Pfad, "Q:\\Viele\\Ordner 000\\");
  EXPECT_EQ(boxes.size(), 2u);
}

// A double click on a folder enters it; its second press selects nothing of the new listing, so
// the selection and the label agree.
TEST_F(DirDialogTest, TheSecondPressOfADoubleClickSelectsNothingInTheNewListing) {
  std::filesystem::create_directories(root + "/archiv/a1");
  std::filesystem::create_directories(root + "/archiv/a2");
  testhooks::PushModalAnswer([&](TModalRequest&) {
    const int y = 2 + TDirList::kRowHeight * 1 + 5;  // "archiv", the second row
    testhooks::HostDblClick(dlg->List, 40, y);
    EXPECT_EQ(dlg->Pfad, "Q:\\archiv\\");
    EXPECT_EQ(SelectedCaption(), "..");
    EXPECT_EQ(dlg->Label1->Caption(), "Q:\\archiv\\");
    return mrCancel;
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
}

// The dialog on the host's own drives, with a stick the test mounts while it is open.
class DirDialogLive : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadStyleImages();
    SetDefaultStil();
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
    dlg = new TDirDialog(nullptr);
    dlg->AfterConstruction();
  }
  void TearDown() override {
    delete dlg;
    testhooks::ClearModalHooks();
    unsetenv("PELORIN_DRIVES");
    ReloadDriveTable();
    testsupport::FreeStyleImages();
  }
  // Mounts the stick and returns its drive letter; 0 where it cannot be mounted (skipped is set)
  // or has no letter.
  char PlugStick() {
    if (!mount.Tmpfs(stick, why)) {
      skipped = true;
      return 0;
    }
    char letter = 0;
    for (auto& d : DriveTable())
      if (d.Root == stick) letter = d.Letter;
    if (letter == 0) ADD_FAILURE() << "no letter for the stick";
    return letter;
  }

  const std::string stick = testsupport::ScratchDir("stick");
  testsupport::TestMount mount;
  std::string why;
  bool skipped = false;
  TDirDialog* dlg = nullptr;
};

// A stick mounted while the dialog is open: the drive list shows it at once, it can be entered,
// and unmounted it is gone from the list again.
TEST_F(DirDialogLive, AStickMountedWhileTheProgramRunsIsListed) {
  auto captions = [&] {
    std::vector<AnsiString> v;
    for (int i = 0; i < dlg->List->Count(); ++i) v.push_back(dlg->List->Item(i).Caption);
    return v;
  };
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    EXPECT_TRUE(dlg->DriveView());
    const char letter = PlugStick();
    if (letter == 0) return mrCancel;
    std::filesystem::create_directories(stick + "/Urlaub");
    const AnsiString caption = AnsiString(1, letter) + ": ";
    auto listed = [&] {
      const std::vector<AnsiString> v = captions();
      return std::find(v.begin(), v.end(), caption) != v.end();
    };
    EXPECT_FALSE(listed());
    testhooks::HostType(form, u"\\");  // "Arbeitsplatz": the drives again
    EXPECT_TRUE(listed());
    const int row = dlg->List->IndexWhere([&](const TDirListItem& i) { return i.Caption == caption; });
    EXPECT_GE(row, 0);
    if (row < 0) return mrCancel;
    EXPECT_EQ(dlg->List->Item(row).ImageIndex, fiRamdisk);
    testhooks::HostType(form, WideString(1, static_cast<char16_t>(letter)));
    EXPECT_EQ(dlg->List->Selected(), row);
    testhooks::HostKey(form, VK_RETURN);
    EXPECT_EQ(dlg->Pfad, caption.substr(0, 2) + "\\");
    EXPECT_EQ(captions(), (std::vector<AnsiString>{"..", "Urlaub"}));
    mount.Unmount();
    testhooks::HostType(form, u"\\");
    EXPECT_FALSE(listed());
    return mrCancel;
  });
  dlg->Pfad.clear();
  dlg->ShowModal();
  if (skipped) GTEST_SKIP() << why;
}

// The drive list follows a carrier plugged in or pulled while it is shown, with no key pressed;
// the selected drive stays selected.
TEST_F(DirDialogLive, TheDriveListFollowsACarrierWhileItIsShown) {
  testhooks::PushModalAnswer([&](TModalRequest&) {
    EXPECT_TRUE(dlg->DriveView());
    const int before = dlg->List->Selected();
    const AnsiString selected = before >= 0 ? dlg->List->Item(before).Caption : AnsiString();
    const char letter = PlugStick();
    if (letter == 0) return mrCancel;
    const AnsiString caption = AnsiString(1, letter) + ": ";
    auto listed = [&] {
      return dlg->List->IndexWhere([&](const TDirListItem& i) { return i.Caption == caption; }) >= 0;
    };
    EXPECT_TRUE(testsupport::WaitFor(listed, 20000)) << "plugged in, not listed";
    if (!selected.empty() && dlg->List->Selected() >= 0) {
      EXPECT_EQ(dlg->List->Item(dlg->List->Selected()).Caption, selected);
      EXPECT_EQ(dlg->Label1->Caption(), selected.substr(0, 2) + "\\");
    }
    mount.Unmount();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !listed(); }, 20000)) << "pulled, still listed";
    return mrCancel;
  });
  dlg->Pfad.clear();
  dlg->ShowModal();
  if (skipped) GTEST_SKIP() << why;
}

// A selected stick pulled while the list is shown: no drive is selected then, so OK and Return
// propose no other drive; a mount change after a click below the rows selects none either.
TEST_F(DirDialogLive, APulledSelectedCarrierLeavesNoDriveSelected) {
  Screen()->SetTestScreenSize(900, 640);
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    const char letter = PlugStick();
    if (letter == 0) return mrCancel;
    const AnsiString caption = AnsiString(1, letter) + ": ";
    auto row = [&] { return dlg->List->IndexWhere([&](const TDirListItem& i) { return i.Caption == caption; }); };
    EXPECT_TRUE(testsupport::WaitFor([&] { return row() >= 0; }, 20000)) << "plugged in, not listed";
    testhooks::HostType(form, WideString(1, static_cast<char16_t>(letter)));
    EXPECT_EQ(dlg->List->Selected(), row());
    EXPECT_EQ(dlg->Label1->Caption(), caption.substr(0, 2) + "\\");
    mount.Unmount();
    EXPECT_TRUE(testsupport::WaitFor([&] { return row() < 0; }, 20000)) << "pulled, still listed";
    EXPECT_EQ(dlg->List->Selected(), -1);
    EXPECT_EQ(dlg->Label1->Caption(), "");
    EXPECT_FALSE(dlg->Okbutton->Enabled());
    testhooks::HostKey(form, VK_RETURN);
    EXPECT_EQ(form->ModalResult(), mrNone) << "Return chose a drive nobody selected";
    EXPECT_TRUE(dlg->DriveView());

    // A click below the rows, then a carrier plugged in: still none.
    testhooks::HostType(form, u"C");
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaPress, 40, dlg->List->Height() - 5);
    testhooks::HostMouseEvent(dlg->List, testhooks::hmaRelease, 40, dlg->List->Height() - 5);
    EXPECT_EQ(dlg->List->Selected(), -1);
    if (PlugStick() == 0) return mrCancel;
    EXPECT_TRUE(testsupport::WaitFor([&] { return row() >= 0; }, 20000)) << "plugged in again, not listed";
    EXPECT_EQ(dlg->List->Selected(), -1);
    EXPECT_FALSE(dlg->Okbutton->Enabled());
    mount.Unmount();
    return mrCancel;
  });
  dlg->Pfad.clear();
  dlg->ShowModal();
  if (skipped) GTEST_SKIP() << why;
}

// A carrier whose FUSE driver is stopped while the list is shown: another carrier pulled is
// still dropped from the list at once (the mount change asks no carrier on this thread), the
// hanging one is shown not ready (no label) and is not ready when it is chosen; once its driver
// goes on, its answer brings the label back with no key pressed.
TEST_F(DirDialogLive, ACarrierWhoseDriverHangsIsNotReadyAndTheListGoesOn) {
  const std::string image = testsupport::ScratchDir("fuse") + "/stick.img";
  const std::string media = testsupport::ScratchDir("media-fuse");
  testsupport::TestMount fuse;
  if (!testsupport::TestMount::MakeExt2Image(image, "KAMERA", "0b1e2a3c-4d5e-4f60-8a7b-9c0d1e2f3a4b", why) ||
      !fuse.Fuse(image, media, why))
    GTEST_SKIP() << why;
  ReloadDriveTable();
  char hanging = 0;
  for (auto& d : DriveTable())
    if (d.Root == media) hanging = d.Letter;
  ASSERT_NE(hanging, 0) << "no letter for the FUSE carrier";
  // Its label from a drive file: the host carrier stays one, asked as the others.
  const std::string ini = testsupport::ScratchDir("drives-fuse") + "/drives.ini";
  testsupport::WriteBytes(ini, "[" + std::string(1, hanging) + "]\nLabel=KAMERA\n");
  setenv("PELORIN_DRIVES", ini.c_str(), 1);
  ReloadDriveTable();
  DriveTable();
  WaitCarrierAnswers(20000);
  const AnsiString labelled = AnsiString(1, hanging) + ": KAMERA", bare = AnsiString(1, hanging) + ": ";
  auto hangingCaption = [&] {
    const int i = dlg->List->IndexWhere([&](const TDirListItem& it) { return it.Caption[0] == hanging; });
    return i >= 0 ? dlg->List->Item(i).Caption : AnsiString();
  };
  std::vector<std::string> boxes;
  testhooks::SetModalHandler([&](TModalRequest& r) {
    boxes.push_back(Filled(BoxText(r)));
    return int(mrCancel);
  });
  // Should the thread wait on the stopped driver after all, the driver goes on after a while,
  // so the test ends and says so.
  std::atomic<bool> back{false}, hung{false};
  std::thread watchdog;
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    auto* form = static_cast<TCustomForm*>(r.Form);
    const char letter = PlugStick();
    if (letter == 0) return mrCancel;
    const AnsiString caption = AnsiString(1, letter) + ": ";
    auto listed = [&] { return dlg->List->IndexWhere([&](const TDirListItem& i) { return i.Caption == caption; }) >= 0; };
    EXPECT_TRUE(testsupport::WaitFor(listed, 20000)) << "plugged in, not listed";
    EXPECT_EQ(hangingCaption(), labelled);
    fuse.StopDriver();
    const pid_t driver = fuse.Driver();
    watchdog = std::thread([&, driver] {
      for (int i = 0; i < 600 && !back; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!back) {
        hung = true;
        kill(driver, SIGCONT);
      }
    });
    mount.Unmount();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !listed(); }, 20000)) << "pulled, still listed";
    back = true;
    EXPECT_FALSE(hung) << "the mount change waited on the stopped driver";
    EXPECT_EQ(hangingCaption(), bare) << "the stopped carrier is shown ready";
    // The hanging carrier: entering it says it is not ready.
    testhooks::HostType(form, WideString(1, static_cast<char16_t>(hanging)));
    EXPECT_EQ(dlg->List->Item(dlg->List->Selected()).Caption.substr(0, 2), AnsiString(1, hanging) + ":");
    testhooks::HostKey(form, VK_RETURN);
    EXPECT_FALSE(hung);
    EXPECT_EQ(boxes, std::vector<std::string>{"Laufwerk " + std::string(1, hanging) + ":\\ ist nicht bereit."});
    EXPECT_TRUE(dlg->DriveView());
    fuse.ContinueDriver();
    EXPECT_TRUE(testsupport::WaitFor([&] { return hangingCaption() == labelled; }, 20000))
        << "the driver went on and the list still shows " << hangingCaption();
    return mrCancel;
  });
  dlg->Pfad.clear();
  dlg->ShowModal();
  back = true;
  if (watchdog.joinable()) watchdog.join();
  fuse.ContinueDriver();
  if (skipped) GTEST_SKIP() << why;
}

TEST_F(DirDialogTest, Screenshot) {
  Screen()->SetTestScreenSize(900, 640);
  testhooks::PushModalAnswer([&](TModalRequest& r) {
    Select("Fotos");
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_folders.png"));
    dlg->BitBtn1Click(nullptr);
    EXPECT_TRUE(testhooks::RenderToPNG(r.Form, testsupport::ScreenshotDir() + "/dirdialog_drives.png"));
    return mrCancel;
  });
  dlg->Pfad = "Q:\\";
  dlg->ShowModal();
}

}  // namespace
