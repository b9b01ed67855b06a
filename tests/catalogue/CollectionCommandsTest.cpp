// The overview's commands on the collection, with the user's answers scripted.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>

#include "catalogue/Pelor_commands.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "services/tools_translate.h"
#include "tests/support/TestSupport.h"

namespace {

// Scripted dialogs: each Input call takes the next queued answer and each AskYesNo the next bool,
// and every caption, preset, question and shown message is recorded for checks. Running out of
// answers fails the test instead of blocking.
struct Script {
  std::deque<std::optional<AnsiString>> inputs;  // nullopt: Cancel
  std::deque<bool> answers;
  std::vector<AnsiString> captions, presets, asked, shown;
  std::vector<WideString> presetsW;
  std::vector<TPromptType> types;

  // The lambdas capture this, so the Script must stay in place for as long as the returned prompts
  // are used; the fixture holds it as a member for that reason.
  TCollectionPrompts Prompts() {
    TCollectionPrompts p;
    // Input checks the prompt text and records the preset both as ANSI and as wide text. A queued
    // answer is written back through KeptTextWide, which turns "?{XXXX}" escapes into the wide
    // characters they name.
    p.Input = [this](const AnsiString& caption, const AnsiString& prompt, WideString& value) {
      EXPECT_EQ(prompt, "Neuer Name");
      captions.push_back(caption);
      presets.push_back(WideToAnsi(value));
      presetsW.push_back(value);
      if (inputs.empty()) {
        ADD_FAILURE() << "unexpected input dialog " << caption;
        return false;
      }
      const std::optional<AnsiString> a = inputs.front();
      inputs.pop_front();
      // nullopt stands for Cancel: the dialog returns false and leaves value untouched.
      if (!a) return false;
      value = KeptTextWide(*a);
      return true;
    };
    p.AskYesNo = [this](TPromptType type, const AnsiString& text) {
      asked.push_back(text);
      types.push_back(type);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question " << AnsiToUtf8(text);
        return false;
      }
      const bool a = answers.front();
      answers.pop_front();
      return a;
    };
    p.Show = [this](const AnsiString& text) { shown.push_back(text); };
    return p;
  }
};

class Commands : public ::testing::Test {
 protected:
  std::string dir = testsupport::ScratchDir("coll-cmd");
  TArchiveCollection c;
  Script s;
  std::optional<TCollectionCommands> cmd;

  // ArchiveDir gets a trailing backslash because paths are built by plain concatenation, as in
  // ArchiveDir + "cd1.plr". Categories form a "#"-terminated list. The command object is made
  // last, once the collection and prompts are ready.
  void SetUp() override {
    c.ArchiveDir = WinPath(dir);
    if (c.ArchiveDir.back() != '\\') c.ArchiveDir += '\\';
    c.SetCategories("Filme#AlteFilme#Musik#Neu#Leer#");
    cmd.emplace(c, s.Prompts());
  }
  std::string Host(const std::string& name) const { return dir + "/" + name; }
  // Every archive file gets the same short content; Exists treats a file that reads empty, a
  // missing one included, as absent.
  void File(const std::string& name) { testsupport::WriteBytes(Host(name), "PLR-Datei\r\n"); }
  bool Exists(const std::string& name) const { return !testsupport::ReadBytes(Host(name)).empty(); }
  // Writes the file and adds its index entry; ort 1 later shows as the elsewhere image and 0 as
  // the inventory image.
  void AddArchive(const char* title, const char* cat, uint8_t ort = 0) {
    File(std::string(title) + ".plr");
    c.AddEntry(title, cat).Ort = ort;
  }
  // Queues one answer for the next input dialog; nullopt cancels it.
  void Answer(std::optional<AnsiString> input) { s.inputs.push_back(std::move(input)); }
};

}  // namespace

TEST_F(Commands, NewCategory) {
  c.SetCategories("Filme#Musik#Neu#");
  // Spaces and "#" are removed anywhere in the name, so "  Alte Filme # " becomes AlteFilme, which
  // is appended to the list and returned in Select.
  Answer(A("  Alte Filme # "));
  TCommandResult r = cmd->NewCategory();
  EXPECT_EQ(s.captions.back(), "Neue Kategorie anlegen");
  EXPECT_EQ(s.presets.back(), "");
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(r.Select, "AlteFilme");
  EXPECT_EQ(c.Categories(), "Filme#Musik#Neu#AlteFilme#");

  Answer(A("Hörbücher"));
  cmd->NewCategory();
  EXPECT_EQ(c.Categories(), A("Filme#Musik#Neu#AlteFilme#Hörbücher#"));

  // An existing name (case-blind) is told and selected; an empty one refused; Cancel does nothing.
  Answer(A("HÖRBÜCHER"));
  // The name is compared without regard to case: the name in capitals matches the stored one,
  // which is then selected. The message holds the template, then "\a" and the argument as typed.
  r = cmd->NewCategory();
  EXPECT_FALSE(r.Changed);
  EXPECT_EQ(r.Select, A("Hörbücher"));
  EXPECT_EQ(s.shown.back(), A("Die Kategorie \"%a\" existiert schon.\aHÖRBÜCHER"));
  // Only blanks and "#" here, so nothing is left after stripping.
  Answer(A(" # #"));
  EXPECT_FALSE(cmd->NewCategory().Changed);
  EXPECT_EQ(s.shown.back(), A("Der Name der Kategorie darf nicht leer sein."));
  // "\" would split the tree path, "|" the information line.
  for (const char* bad : {"Alt\\Neu", "A|B", "\\"}) {
    Answer(bad);
    EXPECT_FALSE(cmd->NewCategory().Changed);
    EXPECT_EQ(s.shown.back(), A("Der Name der Kategorie darf die Zeichen \\ und | nicht enthalten."));
  }
  // Cancel shows nothing, so the five messages are one clash, one empty name and three bad names.
  Answer(std::nullopt);
  EXPECT_FALSE(cmd->NewCategory().Changed);
  EXPECT_EQ(c.Categories(), A("Filme#Musik#Neu#AlteFilme#Hörbücher#"));
  EXPECT_EQ(s.shown.size(), 5u);
}

// Entries store categories upper-cased. The rename matches whole names regardless of case, so
// FILME and filme become SPIELFILME while ALTEFILME stays.
TEST_F(Commands, RenameCategoryTouchesWholeNamesOnly) {
  c.AddEntry("cd1", "FILME");
  c.AddEntry("cd2", "ALTEFILME");
  c.AddEntry("cd3", "filme");
  Answer(A("Spielfilme #"));
  TCommandResult r = cmd->RenameCategory("Filme");
  EXPECT_EQ(s.captions.back(), "Kategorie umbenennen");
  EXPECT_EQ(s.presets.back(), "Filme");
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(c.Categories(), "Spielfilme#AlteFilme#Musik#Neu#Leer#");
  EXPECT_EQ(c.FindEntry("cd1")->Kategorie, "SPIELFILME");
  EXPECT_EQ(c.FindEntry("cd2")->Kategorie, "ALTEFILME");
  EXPECT_EQ(c.FindEntry("cd3")->Kategorie, "SPIELFILME");

  // Umlauts and a change of case only.
  Answer(A("Hörspiele"));
  // A rename that changes only the case is accepted without any message.
  cmd->RenameCategory("musik");
  Answer(A("HÖRSPIELE"));
  EXPECT_TRUE(cmd->RenameCategory(A("Hörspiele")).Changed);
  EXPECT_EQ(c.Categories(), A("Spielfilme#AlteFilme#HÖRSPIELE#Neu#Leer#"));
  EXPECT_TRUE(s.shown.empty());

  // Refused: another item's name, an empty name; nothing for "Neu" or an unchanged name.
  Answer("neu");
  // "neu" clashes with the existing Neu regardless of case.
  EXPECT_FALSE(cmd->RenameCategory("Leer").Changed);
  EXPECT_EQ(s.shown.back(), "Der Name existiert bereits.");
  Answer("##");
  EXPECT_FALSE(cmd->RenameCategory("Leer").Changed);
  EXPECT_EQ(s.shown.back(), A("Der Name der Kategorie darf nicht leer sein."));
  Answer("Le|er");
  EXPECT_FALSE(cmd->RenameCategory("Leer").Changed);
  EXPECT_EQ(s.shown.back(), A("Der Name der Kategorie darf die Zeichen \\ und | nicht enthalten."));
  Answer("Leer");
  EXPECT_FALSE(cmd->RenameCategory("Leer").Changed);
  const size_t inputs = s.captions.size();
  // Renaming NEU opens no dialog at all, so the caption count stays the same.
  EXPECT_FALSE(cmd->RenameCategory("NEU").Changed);
  EXPECT_EQ(s.captions.size(), inputs);
  EXPECT_EQ(c.Categories(), A("Spielfilme#AlteFilme#HÖRSPIELE#Neu#Leer#"));
}

TEST_F(Commands, DeleteCategory) {
  AddArchive("cd1", "FILME");
  // Neu cannot be deleted, and a category holding an archive is refused before any question is
  // asked.
  EXPECT_FALSE(cmd->DeleteCategory("neu").Changed);
  EXPECT_EQ(s.shown.back(), A("Sie können diese Kategorie nicht löschen."));
  EXPECT_FALSE(cmd->DeleteCategory("filme").Changed);
  EXPECT_EQ(s.shown.back(), A("Die Kategorie \"%a\" ist nicht leer.\afilme"));
  EXPECT_TRUE(s.asked.empty());

  // Answers are used in order: No keeps AlteFilme, then Yes deletes it; the question is a warning.
  s.answers = {false, true};
  EXPECT_FALSE(cmd->DeleteCategory("AlteFilme").Changed);
  EXPECT_EQ(s.asked.back(), A("Kategorie \"%a\" löschen?\aAlteFilme"));
  EXPECT_EQ(s.types.back(), TPromptType::Warnung);
  EXPECT_TRUE(cmd->DeleteCategory("AlteFilme").Changed);
  EXPECT_EQ(c.Categories(), "Filme#Musik#Neu#Leer#");

  // The last archive goes, the category stays; deleting it then asks and removes it for good.
  s.answers = {true, true};
  // The two Yes answers go to the archive deletion and then to the category deletion. The index
  // entry outlives the file, so the category still shows until it is deleted itself.
  EXPECT_TRUE(cmd->DeleteArchiveFile("cd1").Changed);
  EXPECT_NE(c.BuildOverview().FindCategory("Filme"), nullptr);
  EXPECT_TRUE(cmd->DeleteCategory("Filme").Changed);
  EXPECT_EQ(c.Categories(), "Musik#Neu#Leer#");

  // An entry whose file is gone moves to "NEU", so its category does not come back.
  c.AddEntry("weg", "LEER");
  s.answers = {true};
  // An entry in the deleted category whose file is gone moves to NEU, so rebuilding the overview
  // does not bring LEER back.
  EXPECT_TRUE(cmd->DeleteCategory("Leer").Changed);
  EXPECT_EQ(c.FindEntry("weg")->Kategorie, "NEU");
  EXPECT_EQ(c.BuildOverview().FindCategory("Leer"), nullptr);
  EXPECT_EQ(c.Categories(), "Musik#Neu#");
}

TEST_F(Commands, DeleteArchiveKeepsIconAndEntry) {
  AddArchive("cd1", "MUSIK");
  AddArchive("cd2", "MUSIK");
  File("cd1.ICO");
  File("cd2.ICO");

  s.answers = {false};
  EXPECT_FALSE(cmd->DeleteArchiveFile("cd1").Changed);
  // The question names the full path, and No leaves the file in place.
  EXPECT_EQ(s.asked.back(), A("Archiv \"%a\" löschen?\a") + c.ArchiveDir + "cd1.plr");
  EXPECT_TRUE(Exists("cd1.plr"));

  // Ort 1, set here, must survive the deletion; the title CD1 below matches regardless of case.
  c.SetPlace("cd1", 1, "bei Anna", "Mai");
  s.answers = {true};
  EXPECT_TRUE(cmd->DeleteArchiveFile("CD1").Changed);
  EXPECT_FALSE(Exists("cd1.plr"));
  // The icon and the index entry stay: the archive copied back keeps its category and place.
  EXPECT_TRUE(Exists("cd1.ICO"));
  ASSERT_NE(c.FindEntry("cd1"), nullptr);
  EXPECT_EQ(1u, c.BuildOverview().FindCategory("Musik")->Rows.size());
  // Writing the file back shows the entry again, with the elsewhere image from its kept place.
  File("cd1.plr");
  const TOverview back = c.BuildOverview();
  ASSERT_EQ(2u, back.FindCategory("Musik")->Rows.size());
  EXPECT_EQ(kImageElsewhere, back.Rows[back.FindCategory("Musik")->Rows[0]].Image);
  EXPECT_EQ("MUSIK", c.FindEntry("cd1")->Kategorie);
  EXPECT_EQ(1, c.FindEntry("cd1")->Ort);
  EXPECT_TRUE(Exists("cd2.plr"));
  EXPECT_TRUE(Exists("cd2.ICO"));
  EXPECT_NE(c.FindEntry("cd2"), nullptr);

  // Read-only: a second question; No keeps everything.
  ASSERT_TRUE(SetFileAttributesA((c.ArchiveDir + "cd2.plr").c_str(), FILE_ATTRIBUTE_READONLY));
  s.answers = {true, false};
  EXPECT_FALSE(cmd->DeleteArchiveFile("cd2").Changed);
  EXPECT_EQ(s.asked.back(), A("Die Datei enthält das Nur-Lesen Attribut. Trotzdem löschen?"));
  EXPECT_EQ(s.types.back(), TPromptType::Bestaetigen);
  EXPECT_TRUE(Exists("cd2.plr"));
  EXPECT_EQ(FileGetAttr(c.ArchiveDir + "cd2.plr") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  s.answers = {true, true};
  EXPECT_TRUE(cmd->DeleteArchiveFile("cd2").Changed);
  EXPECT_FALSE(Exists("cd2.plr"));
  EXPECT_NE(c.FindEntry("cd2"), nullptr);

  // A file that cannot be deleted leaves the index alone.
  c.AddEntry("weg", "MUSIK");
  s.answers = {true};
  EXPECT_FALSE(cmd->DeleteArchiveFile("weg").Changed);
  EXPECT_EQ(s.shown.back(), A("Konnte die Datei nicht löschen."));
  EXPECT_NE(c.FindEntry("weg"), nullptr);

  // A title that would reach outside the folder is never asked about.
  File("../draussen.plr");
  const size_t asked = s.asked.size();
  // The "..\\" in the title would lead out of ArchiveDir, so the command returns before asking.
  EXPECT_FALSE(cmd->DeleteArchiveFile("..\\draussen").Changed);
  EXPECT_EQ(s.asked.size(), asked);
  EXPECT_TRUE(Exists("../draussen.plr"));
}

TEST_F(Commands, RenameArchiveMovesTheFileFirst) {
  AddArchive("cd1", "MUSIK", 1);
  c.FindEntry("cd1")->Orttext = "Keller";
  File("cd1.ICO");
  AddArchive("cd2", "FILME");

  // The name is trimmed. The file is renamed and the entry re-keyed under the upper-cased new
  // title, taking category, Ort and Orttext along; the icon keeps its old name.
  Answer(A("  Fotos März "));
  TCommandResult r = cmd->RenameArchive("cd1");
  EXPECT_EQ(s.captions.back(), "Archiv umbenennen");
  EXPECT_EQ(s.presets.back(), "cd1");
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(r.Select, A("Fotos März"));
  EXPECT_FALSE(Exists("cd1.plr"));
  EXPECT_TRUE(Exists("Fotos März.plr"));
  EXPECT_TRUE(Exists("cd1.ICO"));  // the icon keeps its name
  EXPECT_EQ(c.FindEntry("cd1"), nullptr);
  const TDatinf* e = c.FindEntry(A("FOTOS MÄRZ"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Name, A("FOTOS MÄRZ"));
  EXPECT_EQ(e->Kategorie, "MUSIK");
  EXPECT_EQ(e->Ort, 1);
  EXPECT_EQ(e->Orttext, "Keller");

  // Nothing happens for these; only the clash and the bad names are told.
  struct Case {
    const char* title;
    std::optional<AnsiString> answer;
    const char* message;
  };
  // Cancel, a blank answer and an answer equal to the old name after trimming change nothing and
  // show nothing. A clash is found regardless of case, and path characters are refused. Renaming
  // "weg", which has no file, fails with the general error and leaves the index as it was.
  const Case cases[] = {
      {"cd2", std::nullopt, nullptr},
      {"cd2", AnsiString("  "), nullptr},
      {"cd2", AnsiString("cd2 "), nullptr},
      {"cd2", A("FOTOS MÄRZ"), "Das Archiv \"%a\" existiert schon.\aFOTOS MÄRZ"},
      {"cd2", AnsiString("..\\..\\cd2"), "Der Name darf keines der Zeichen \\ / : * ? \" < > | enthalten."},
      {"cd2", AnsiString("a/b"), "Der Name darf keines der Zeichen \\ / : * ? \" < > | enthalten."},
      {"weg", AnsiString("neu"), "Es ist ein Fehler aufgetreten."},
  };
  c.AddEntry("weg", "MUSIK");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message ? k.message : "nothing");
    // Cleared for each case, so each case checks only its own messages.
    s.shown.clear();
    Answer(k.answer);
    EXPECT_FALSE(cmd->RenameArchive(k.title).Changed);
    if (k.message)
      EXPECT_EQ(s.shown, std::vector<AnsiString>{A(k.message)});
    else
      EXPECT_TRUE(s.shown.empty());
  }
  EXPECT_TRUE(Exists("cd2.plr"));
  EXPECT_EQ(c.FindEntry("cd2")->Kategorie, "FILME");
  EXPECT_NE(c.FindEntry("weg"), nullptr);
  EXPECT_EQ(c.FindEntry("neu"), nullptr);
}

TEST_F(Commands, MovingArchivesBetweenCategories) {
  AddArchive("cd1", "FILME");
  AddArchive("cd2", "FILME", 1);
  // MoveArchive returns the image from the entry's Ort: 0 gives the inventory image and 1 the
  // elsewhere one. Titles match regardless of case, and the category is stored upper-cased.
  TCommandResult r = cmd->MoveArchive("cd1", "Musik");
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(r.Image, kImageInInventory);
  EXPECT_EQ(cmd->MoveArchive("CD2", A("AlteFilme")).Image, kImageElsewhere);
  EXPECT_EQ(c.FindEntry("cd1")->Kategorie, "MUSIK");
  EXPECT_EQ(c.FindEntry("cd2")->Kategorie, "ALTEFILME");

  const TOverview ov = c.BuildOverview();
  EXPECT_TRUE(ov.FindCategory("Filme")->Rows.empty());
  ASSERT_EQ(ov.FindCategory("Musik")->Rows.size(), 1u);
  EXPECT_EQ(ov.Rows[ov.FindCategory("Musik")->Rows[0]].Title, "cd1");
  ASSERT_EQ(ov.FindCategory("AlteFilme")->Rows.size(), 1u);
  EXPECT_EQ(ov.Rows[ov.FindCategory("AlteFilme")->Rows[0]].Image, kImageElsewhere);

  // Only archive items move, and only in the overview.
  EXPECT_TRUE(CanMoveTreeItem(true, 1));
  EXPECT_FALSE(CanMoveTreeItem(true, 0));
  EXPECT_FALSE(CanMoveTreeItem(false, 1));
  EXPECT_TRUE(CanMoveTreeItemUp(true, 1, true));
  EXPECT_FALSE(CanMoveTreeItemUp(true, 1, false));
  EXPECT_FALSE(CanMoveTreeItemDown(true, 0, true));
}

TEST_F(Commands, PlaceOfTheCarrier) {
  File("cd9.plr");
  // SetPlace on a file with no entry creates one in NEU; true sets Ort 1 and the elsewhere image,
  // false sets Ort 0.
  TCommandResult r = cmd->SetPlace("cd9", true, A("bei Jürgen"), "Mai");
  EXPECT_EQ(r.Image, kImageElsewhere);
  const TDatinf* e = c.FindEntry("cd9");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Kategorie, "NEU");
  EXPECT_EQ(e->Ort, 1);
  EXPECT_EQ(cmd->SetPlace("cd9", false, "", "").Image, kImageInInventory);
  EXPECT_EQ(c.FindEntry("cd9")->Ort, 0);
}

TEST(ArchiveTitle, FileSystemNames) {
  EXPECT_TRUE(IsValidArchiveTitle(A("Fotos März 2003")));
  // A title must not be empty, "." or "..", and must hold none of these characters, nor a tab.
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "c:", "a*", "a?", "\"a\"", "<a>", "a|b", "a\tb"})
    EXPECT_FALSE(IsValidArchiveTitle(bad)) << bad;
}

TEST_F(Commands, ArchivesWithNamesOutside1252StayReachable) {
  // Shown with "?" for what 1252 cannot hold; the title keeps those characters, so delete and
  // rename reach the file even where two names show alike.
  testsupport::WriteBytes(Host("\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE.plr"), "PLR-Datei\r\n");  // Фото
  testsupport::WriteBytes(Host("a|b.plr"), "PLR-Datei\r\n");
  testsupport::WriteBytes(Host("\xE6\x97\xA5\xE6\x9C\xAC.plr"), "PLR-Datei\r\n");  // 日本
  testsupport::WriteBytes(Host("\xD0\x96\xD0\x96.plr"), "PLR-Datei\r\n");          // ЖЖ
  std::map<AnsiString, AnsiString> shown;  // title -> shown title
  // BuildOverview adds an index entry for each file it finds. Titles keep characters outside 1252
  // as "?{hex}" escapes, and ShownArchiveTitle reduces each escape to one "?".
  for (const TOverviewRow& row : c.BuildOverview().Rows) shown[row.Title] = ShownArchiveTitle(row.Title);
  // The "|" in a file name appears in the title as ?{F07C}.
  const AnsiString foto = "?{0424}?{043E}?{0442}?{043E}", bar = "a?{F07C}b", nihon = "?{65E5}?{672C}",
                   zhzh = "?{0416}?{0416}";
  EXPECT_EQ((std::map<AnsiString, AnsiString>{{foto, "????"}, {bar, "a?b"}, {nihon, "??"}, {zhzh, "??"}}), shown);
  EXPECT_EQ(4u, c.Index().size());
  // ArchiveTitleWide and ArchiveTitleOf convert between the escaped title and wide text in both
  // directions.
  EXPECT_EQ(W("\u65E5\u672C"), ArchiveTitleWide(nihon));
  EXPECT_EQ(nihon, ArchiveTitleOf(ArchiveTitleWide(nihon)));

  s.answers = {true};
  EXPECT_TRUE(cmd->DeleteArchiveFile(foto).Changed);
  // The question keeps the escapes; filling the template on the wide text gives the real file
  // name.
  EXPECT_EQ(A("Archiv \"%a\" löschen?\a") + c.ArchiveDir + foto + ".plr", s.asked.back());
  EXPECT_EQ(W("Archiv \"") + AnsiToWide(c.ArchiveDir) + W("Фото.plr\" löschen?"), FillTemplate(KeptTextWide(s.asked.back())));
  EXPECT_FALSE(Exists("\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE.plr"));

  Answer("ab");
  EXPECT_TRUE(cmd->RenameArchive(bar).Changed);
  // The rename dialog is preset with the real character U+F07C, not with its escape.
  EXPECT_EQ(u"a\uF07Cb", s.presetsW.back());
  EXPECT_FALSE(Exists("a|b.plr"));
  EXPECT_TRUE(Exists("ab.plr"));

  // The rename offers the whole name and takes an edit of it; a clash and a "?" typed by the
  // user are told with the name whole.
  const AnsiString mir = "?{041C}?{0438}?{0440}";  // Мир
  testsupport::WriteBytes(Host("\xD0\x9C\xD0\xB8\xD1\x80.plr"), "PLR-Datei\r\n");
  testsupport::WriteBytes(Host("\xD0\x9C\xD0\xB8\xD1\x80 2024.plr"), "PLR-Datei\r\n");
  c.AddEntry(mir, "MUSIK");
  // The clash is with a file on disk that has no index entry, and the message names it in full.
  Answer(mir + " 2024");
  s.shown.clear();
  EXPECT_FALSE(cmd->RenameArchive(mir).Changed);
  EXPECT_EQ(W("Мир"), s.presetsW.back());
  ASSERT_EQ(1u, s.shown.size());
  EXPECT_EQ(W("Das Archiv \"Мир 2024\" existiert schon."), FillTemplate(KeptTextWide(s.shown[0])));
  // ?{003F} escapes a literal "?", which is refused as a file-name character.
  Answer(mir + "?{003F}");
  s.shown.clear();
  EXPECT_FALSE(cmd->RenameArchive(mir).Changed);
  EXPECT_EQ((std::vector<AnsiString>{A("Der Name darf keines der Zeichen \\ / : * ? \" < > | enthalten.")}), s.shown);
  // Surrounding spaces are trimmed, and the entry keeps MUSIK under the new title.
  Answer("  " + mir + " 2025 ");
  const TCommandResult renamed = cmd->RenameArchive(mir);
  EXPECT_TRUE(renamed.Changed);
  EXPECT_EQ(mir + " 2025", renamed.Select);
  EXPECT_TRUE(Exists("\xD0\x9C\xD0\xB8\xD1\x80 2025.plr"));
  EXPECT_FALSE(Exists("\xD0\x9C\xD0\xB8\xD1\x80.plr"));
  ASSERT_NE(nullptr, c.FindEntry(mir + " 2025"));
  EXPECT_EQ("MUSIK", c.FindEntry(mir + " 2025")->Kategorie);

  // Two files shown alike: each by its own title.
  s.answers = {true};
  // The escaped title picks out ЖЖ alone, although 日本 shows the same.
  EXPECT_TRUE(cmd->DeleteArchiveFile(zhzh).Changed);
  EXPECT_FALSE(Exists("\xD0\x96\xD0\x96.plr"));
  EXPECT_TRUE(Exists("\xE6\x97\xA5\xE6\x9C\xAC.plr"));

  // A bare "?" (an 8-bit title from elsewhere) is matched against the listing; where two files
  // fit, neither is touched, and the user is told why.
  testsupport::WriteBytes(Host("\xD0\x96\xD0\x96.plr"), "PLR-Datei\r\n");
  s.answers = {true};
  EXPECT_FALSE(cmd->DeleteArchiveFile("??").Changed);
  EXPECT_TRUE(s.shown.back().starts_with(A("Der Name des Archivs enthält Zeichen")));
  EXPECT_TRUE(Exists("\xE6\x97\xA5\xE6\x9C\xAC.plr"));
  EXPECT_TRUE(Exists("\xD0\x96\xD0\x96.plr"));
}
