#include "catalogue/NeueDatei_road.h"

#include <unordered_set>

#include "catalogue/Archivinfo_reader.h"
#include "catalogue/Pelor_collection.h"
#include "catalogue/Pelorunit_.h"
#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Find.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "platform/system/Process.h"
#include "platform/system/SysInfo.h"
#include "platform/text/Exceptions.h"
#include "services/Utili2_files.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/tool_inifile_.h"
#include "services/tools_translate.h"

namespace {

constexpr int64_t kMaxIconBytes = 1 << 20;
const AnsiString kKatRefused = A("Der Name der Kategorie darf die Zeichen \\ und | nicht enthalten.");

AnsiString TitleRefusedText(const WideString& title) {
  return TemplateText(A("Aus dem Titel \"%a\" lässt sich kein Dateiname bilden."), KeptText(title));
}

void Call(const std::function<void(const AnsiString&)>& f, const AnsiString& text) {
  if (f) f(text);
}

TModalResult Ask(const TRoadUi* ui, TRoadQuestion q, const AnsiString& text) {
  return ui && ui->Ask ? ui->Ask(q, text) : mrCancel;
}

void Stop(TRoadUi& ui) {
  if (ui.WaitStop) ui.WaitStop();
}

// Ends the road after the wait window started: stops it and tells the user.
TRoadResult Fail(TRoadUi& ui, const AnsiString& text) {
  LogLine(A("Neues Archiv: ") + text, 0);
  Stop(ui);
  Call(ui.ShowError, text);
  return TRoadResult::Failed;
}

WideString WithSlash(WideString s) {
  if (!s.empty() && s.back() != u'\\') s += u'\\';
  return s;
}

// Key of a description block: the key line upper-cased.
AnsiString KeyOf(const AnsiString& line) { return AnsiUpperCase(line); }

// A relative name of a file inside the carrier's path, or empty when the value points out.
WideString IconName(const AnsiString& value) {
  AnsiString v = Trim(value);
  const size_t comma = v.rfind(',');
  if (comma != AnsiString::npos) v = Trim(v.substr(0, comma));
  if (v.empty() || v.find(':') != AnsiString::npos) return WideString();
  for (char& c : v)
    if (c == '/') c = '\\';
  if (v[0] == '\\') return WideString();
  size_t start = 0;
  while (start <= v.size()) {
    size_t end = v.find('\\', start);
    if (end == AnsiString::npos) end = v.size();
    if (v.compare(start, end - start, "..") == 0) return WideString();
    start = end + 1;
  }
  return AnsiToWide(v);
}

// Reads a carrier file of at most `limit` bytes that lies inside `rootW`.
bool ReadIconFile(const WideString& rootW, const WideString& fileW, int64_t limit,
                     std::string& bytes) {
  return ::ReadCarrierFile(rootW, fileW, static_cast<size_t>(limit), false, bytes) ==
         TCarrierRead::Ok;
}

// File entries of a listing (lines 2 up to the end marker).
size_t ListedFiles(const plr::ArchiveLines& lines) {
  size_t files = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const AnsiString& l = lines[i];
    if (l.empty() || plr::IsBlockHeader(l)) continue;
    if (l[0] == '-') break;
    if (l.find("<Verz>") == AnsiString::npos) ++files;
  }
  return files;
}

// The same of an archive file; 0 when unreadable.
size_t ListedFiles(const AnsiString& archive) {
  plr::ArchiveLines lines;
  if (!LoadArchiveLines(archive, lines)) return 0;
  return ListedFiles(lines);
}

// A count of files with the first of their names: one and many are the texts before the names.
AnsiString NamedFilesText(size_t n, const std::vector<AnsiString>& names, const AnsiString& one,
                          const AnsiString& many) {
  AnsiString s = n == 1 ? " 1 " + one : " " + std::to_string(n) + " " + many;
  for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
  if (n > names.size()) s += " und " + std::to_string(n - names.size()) + " weitere";
  return s + ".";
}

// The description files a scan left out, named in the message (the log may not be written).
AnsiString SkippedText(size_t n, const std::vector<AnsiString>& names) {
  return NamedFilesText(n, names, A("Beschreibungsdatei wurde nicht übernommen: "),
                        A("Beschreibungsdateien wurden nicht übernommen: "));
}

// The zip and ARJ files a scan listed only in part.
AnsiString CutText(size_t n, const std::vector<AnsiString>& names) {
  return NamedFilesText(n, names, A("Zip- oder ARJ-Datei wurde nur teilweise aufgenommen: "),
                        A("Zip- oder ARJ-Dateien wurden nur teilweise aufgenommen: "));
}

}  // namespace

// ---- the dialog ------------------------------------------------------------------------------

void TNeueDateiForm::SetKatIndex(int index) {
  if (index >= 0 && index < static_cast<int>(KatItems.size())) KatText = KatItems[index];
}

void TNeueDateiForm::FormShow() {
  if (MainCdFlag) cdcheck = *MainCdFlag;
  if (starttxt.empty()) {
    starttxtButtonClick();
  } else if (DiskFreeBytes(starttxt) == -1) {
    starttxt.clear();
    starttxtChange();
    starttxtButtonClick();
  } else {
    starttxtExit();
  }
}

void TNeueDateiForm::starttxtButtonClick() {
  WideString path = starttxt;
  if (!DirDialog || !DirDialog(path)) return;
  starttxt = path;
  // A title the user typed stays; only the label proposed before gives way to the new one.
  if (Edit2 == ProposedTitle) Edit2.clear();
  starttxtChange();
  Edit2Change();
  starttxtExit();
}

void TNeueDateiForm::starttxtExit() {
  const WideString& p = starttxt;
  if (p.find(u':') == WideString::npos || p.size() <= 2 || p[1] != u':' || p[2] != u'\\') {
    OkEnabled = false;
    return;
  }
  starttxt = NormalizeDir(starttxt);
  if (starttxt.back() != u'\\') starttxt += u'\\';
  starttxtChange();
  if (!Edit2.empty()) return;
  while (DiskFreeBytes(starttxt) == -1) {
    const char letter = AnsiUpperChar(WideCharToAnsi(starttxt[0]));
    const TModalResult r = Ask(Ui, TRoadQuestion::DriveNotReady,
                               A("Laufwerk %a: nicht bereit.|") + AnsiString(1, letter));
    if (r != mrRetry) {
      ModalResult = mrCancel;
      return;
    }
  }
  Edit2 = GetVolumeLabel(WideUpperCase(starttxt));
  ProposedTitle = Edit2;
  TitleSelected = true;
  Edit2Change();
}

void TNeueDateiForm::starttxtChange() { OkEnabled = !starttxt.empty() && !Edit2.empty(); }

void TNeueDateiForm::Edit2Change() {
  OkEnabled = !starttxt.empty() && !Edit2.empty() && !KatText.empty();
}

namespace {
AnsiString CleanMasks(const AnsiString& masks) {
  AnsiString s;
  for (char c : AnsiUpperCase(masks))
    if (c != ' ') s += c;
  return s;
}
}  // namespace

void TNeueDateiForm::filter1Exit() {
  filter1 = CleanMasks(filter1);
  if (filter1.size() < 3) filter1 = "*.*";
}

void TNeueDateiForm::filter2Exit() {
  filter2 = CleanMasks(filter2);
  if (filter2.size() < 3) filter2.clear();
}

bool TNeueDateiForm::CheckKat() {
  if (KatText.find_first_of("\\|") == AnsiString::npos) return true;
  if (Ui && Ui->ShowError) Ui->ShowError(kKatRefused);
  return false;
}

bool TNeueDateiForm::CheckTitle() {
  if (!ArchiveFileTitle(Edit2).empty()) return true;
  if (Ui && Ui->ShowError) Ui->ShowError(TitleRefusedText(Edit2));
  return false;
}

bool TNeueDateiForm::OkEnter() {
  if (!OkEnabled || !CheckKat() || !CheckTitle()) return false;
  ModalResult = mrOk;
  return true;
}

void TNeueDateiForm::FormClose() {
  if (MainCdFlag) *MainCdFlag = cdcheck;
}

void PrepareNeueDateiForm(TNeueDateiForm& d, TRoadSettings& settings,
                          const TRoadHost& host) {
  d.ModalResult = mrNone;
  d.TitleSelected = false;
  d.ProposedTitle.clear();
  d.zipchk = settings.Zipadd;
  if (host.Update) {
    d.Caption = "Archiv aktualisieren";
    d.Edit2 = host.SelectedTitle;
    const AnsiString archive = WinPathA(WithSlash(settings.CDDateiPfad) + host.SelectedTitle + u".plr");
    const TArchiveInfo info = ReadArchiveInfo(archive, false);
    d.filter1 = info.FilIn;
    d.filter2 = info.FilEx;
    // The source as written: the information reader upper-cases its values, and an upper-cased
    // path could resolve to a case-variant sibling of the scanned folder.
    d.starttxt = AnsiToWide(info.Source);
    const std::vector<AnsiString> head = ReadHeadLines(archive, 2);
    if (head.size() == 2) {
      const plr::InfoValues exact = plr::ParseInfoLine(head[1]);
      if (exact.hasSource && AnsiUpperCase(exact.Source) == info.Source)
        d.starttxt = AnsiToWide(exact.Source);
    }
    if (settings.Kategorie) {
      d.KatItems = {"Neu"};
      for (const AnsiString& c : host.Categories)
        if (AnsiUpperCase(c) != "NEU") d.KatItems.push_back(c);
      for (size_t i = 0; i < d.KatItems.size(); ++i)
        if (d.KatItems[i] == host.SelectedKat) {
          d.SetKatIndex(static_cast<int>(i));
          break;
        }
    }
  } else {
    d.Caption = "Neues Archiv erstellen";
    d.starttxt = settings.Scanpfad;
    d.Edit2.clear();
    if (settings.Aufnehmen.empty()) settings.Aufnehmen = "*.*";
    d.filter1 = settings.Aufnehmen;
    d.filter2 = settings.NAufnehmen;
    if (settings.Kategorie) {
      d.KatItems = {"Neu"};
      for (const AnsiString& c : host.Categories)
        if (c != "Neu") d.KatItems.push_back(c);
      d.SetKatIndex(0);
    } else {
      d.KatText = "Neu";
    }
  }
  d.KatVisible = settings.Kategorie;
}

// ---- the road --------------------------------------------------------------------------------

WideString ArchiveFileTitle(const WideString& title) {
  // Characters without a 1252 form stay: the collection keeps such titles as archive names do.
  WideString t = Trim(CleanFileName(title, WideString()));
  if (t == u"." || t == u"..") t.clear();
  return t;
}

AnsiString ArchiveCreateText(TDateTime t) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(t, y, mo, d);
  DecodeTime(t, h, mi, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%d.%02d.%04d  %d:%02d:%02d", d, mo, y, h, mi, s);
  return buf;
}

void AppendDescriptions(plr::ArchiveLines& lines, const plr::ArchiveLines& old,
                        const plr::ArchiveLines& found) {
  std::unordered_set<AnsiString> oldKeys;
  bool keep = true;  // text lines before the first key are kept
  for (const AnsiString& l : old) {
    if (!plr::IsDescriptionTextLine(l)) keep = oldKeys.insert(KeyOf(l)).second;
    if (keep) lines.push_back(l);
  }
  keep = true;
  for (const AnsiString& l : found) {
    if (!plr::IsDescriptionTextLine(l)) keep = !oldKeys.contains(KeyOf(l));
    if (keep) lines.push_back(l);
  }
}

bool CopyCarrierIcon(const WideString& path, const WideString& target) {
  WideString source = path + u"autorun.ico";
  if (!FileExists(source)) {
    const WideString inf = path + u"autorun.inf";
    if (!FileExists(inf)) return false;
    std::string check;
    if (!ReadIconFile(path, inf, kMaxIconBytes, check)) return false;
    TIniFile2 ini(WideToAnsi(inf));
    const WideString name = IconName(ini.ReadString("Autorun", "Icon", AnsiString()));
    if (name.empty()) return false;
    source = path + name;
  }
  std::string bytes;
  if (!ReadIconFile(path, source, kMaxIconBytes, bytes)) return false;
  const std::string host = HostPathW(target);
  return !host.empty() && WriteFileAtomic(host, bytes, nullptr);
}

TRoadResult CreateArchiveFromDialog(const TNeueDateiForm& dialog, TRoadSettings& settings,
                                    TRoadHost& host, TRoadUi& ui) {
  settings.Zipadd = dialog.zipchk;
  const WideString path = WithSlash(NormalizeDir(dialog.starttxt));
  settings.Scanpfad = path;
  // The archive updated keeps its file name, also where it has no 1252 form.
  const WideString title =
      host.Update && dialog.Edit2 == host.SelectedTitle ? host.SelectedTitle : ArchiveFileTitle(dialog.Edit2);
  if (title.empty() || path.size() < 3) {
    Call(ui.ShowError, TitleRefusedText(dialog.Edit2));
    return TRoadResult::Failed;
  }
  // A typed category: "#" separates the category list, "\\" the tree path, "|" the
  // information line.
  AnsiString kat;
  for (char c : dialog.KatText)
    if (c != '#') kat += c;
  kat = Trim(kat);
  if (kat.find_first_of("\\|") != AnsiString::npos) {
    Call(ui.ShowError, kKatRefused);
    return TRoadResult::Failed;
  }
  if (kat.empty()) kat = "Neu";
  const WideString folder = WithSlash(NormalizeDir(settings.CDDateiPfad));
  const WideString fileName = title + u".plr";
  const AnsiString archive = WinPathA(folder + fileName);

  // The path must lead to a ready folder; an update of a path that no longer resolves (a name
  // the information line could not hold, a missing medium) would save an empty archive.
  {
    TOpenFolder probe;
    if (DiskFreeBytes(path) == -1) {
      Call(ui.ShowError, A("Laufwerk %a: nicht bereit. Das Archiv wurde nicht geschrieben.|") +
                             AnsiString(1, AnsiUpperChar(WideCharToAnsi(path[0]))));
      return TRoadResult::Failed;
    }
    if (!probe.Open(path)) {
      Call(ui.ShowError,
           TemplateText(A("Der Pfad %a wurde nicht gefunden. Das Archiv wurde nicht geschrieben."),
                        WideToAnsi(path)));
      return TRoadResult::Failed;
    }
  }

  // Descriptions of the existing archive.
  plr::ArchiveLines oldDesc;
  if (FileExists(folder + fileName)) {
    const TModalResult r =
        Ask(&ui, TRoadQuestion::ExistingArchive,
            TemplateText(A("Das Archiv %a existiert schon. Beschreibungen übernehmen?"), KeptText(fileName)));
    if (r != mrYes && r != mrNo) return TRoadResult::Ended;
    if (r == mrYes) {
      plr::ArchiveLines old;
      if (!LoadArchiveLines(archive, old)) {
        Call(ui.ShowError,
             TemplateText(A("Das Archiv %a konnte nicht gelesen werden."), KeptText(fileName)));
        return TRoadResult::Failed;
      }
      if (std::string_view(old.empty() ? AnsiString() : old[0]).starts_with(plr::kOldPrefix) &&
          !ConvertOldArchive(old, archive)) {
        Call(ui.ShowError,
             TemplateText(A("Das Archiv %a konnte nicht in das neue Format umgewandelt werden und bleibt "
                            "unverändert."),
                          KeptText(fileName)));
        return TRoadResult::Failed;
      }
      size_t i = 0;
      while (i < old.size() && old[i].compare(0, 8, "--------") != 0) ++i;
      if (i < old.size()) oldDesc.assign(old.begin() + static_cast<long>(i) + 1, old.end());
    }
  }

  Call(ui.WaitStart, "Verzeichnisse durchsuchen");
  size_t skipped = 0, cut = 0;
  bool incomplete = false;
  std::vector<AnsiString> skippedNames, cutNames;
  plr::ArchiveLines lines;
  plr::ArchiveLines found;
  try {
    lines.push_back(plr::HeaderLine(ProgrammInfo.Title, ProgrammInfo.Homepage));
    lines.emplace_back();  // the information line, once the scan is done

    TScanOptions options;
    options.FilIn = dialog.filter1;
    options.FilEx = dialog.filter2;
    options.Dateihinzu = settings.Dateihinzu;
    options.LeereVerz = settings.LeereVerz;
    options.Zipadd = dialog.zipchk;
    TFolderScan scan(options, lines, found);
    scan.OnStep = ui.WaitStep;
    scan.ScanFolder(path);
    skipped = scan.SkippedDescriptions();
    skippedNames = scan.SkippedNames();
    cut = scan.CutContainers();
    cutNames = scan.CutContainerNames();
    // Folders that could not be read leave an archive that is not whole: kept only when the
    // user says so (No is the default); otherwise the collection stays as it was.
    incomplete = scan.UnreadableFolders() > 0;
    if (incomplete) {
      const size_t n = scan.UnreadableFolders();
      const AnsiString first = scan.UnreadableNames().empty() ? AnsiString() : scan.UnreadableNames()[0];
      const AnsiString text =
          n == 1 ? TemplateText(A("Das Archiv ist unvollständig: Das Verzeichnis %a konnte nicht gelesen werden. "
                                  "Unvollständiges Archiv trotzdem behalten?"),
                                first)
                 : TemplateText(A("Das Archiv ist unvollständig: %a Verzeichnisse konnten nicht gelesen werden, "
                                  "zuerst %b. Unvollständiges Archiv trotzdem behalten?"),
                                std::to_string(n), first);
      LogLine(A("Neues Archiv unvollständig: ") + std::to_string(n) + " Verzeichnisse nicht lesbar", 0);
      if (Ask(&ui, TRoadQuestion::IncompleteScan, text) != mrYes) {
        Stop(ui);
        return TRoadResult::Ended;
      }
    }
    // A scan that would drop most of the old listing (a carrier not inserted, a folder emptied
    // or renamed) asks first; No is the default. An incomplete one was asked about already.
    if (!incomplete && FileExists(folder + fileName)) {
      const size_t before = ListedFiles(archive);
      const size_t now = ListedFiles(lines);
      if (before > 0 && now < before - before / 2 &&
          Ask(&ui, TRoadQuestion::EmptyScan,
              now == 0 ? TemplateText(A("Im Pfad %a wurde keine Datei gefunden, das bisherige Archiv listet %b "
                                            "Dateien. Archiv trotzdem überschreiben?"),
                                          WideToAnsi(path), std::to_string(before))
                       : TemplateText(A("Im Pfad %a wurden nur %b Dateien gefunden, das bisherige Archiv listet "
                                            "%c Dateien. Archiv trotzdem überschreiben?"),
                                          WideToAnsi(path), std::to_string(now), std::to_string(before))) != mrYes) {
        Stop(ui);
        return TRoadResult::Ended;
      }
    }

    const WideChar letter = WideUpperChar(path[0]);
    plr::Tarchivinfo info;
    info.Source = WideToAnsi(path);
    info.ID = GetVolumeSerialText(path);
    info.Label = KeptText(GetVolumeLabel(WideString(1, letter)));  // whole, as the index keeps titles
    const BYTE drive = letter >= u'A' && letter <= u'Z' ? static_cast<BYTE>(letter - 64) : 0;
    info.Free = drive ? DiskFree(drive) : -1;
    info.Size = drive ? DiskSize(drive) : -1;
    info.DriveType = GetDriveTypeOf(letter);
    info.Create = ArchiveCreateText(Now());
    info.Kat = kat;
    info.FilIn = options.FilIn;
    info.FilEx = options.FilEx;
    info.EmptyDir = options.LeereVerz;
    info.Changed = true;
    lines[1] = plr::ArchivInfoText(info);
    lines.push_back(plr::EndMarkerLine(ProgrammInfo.Homepage));
    AppendDescriptions(lines, oldDesc, found);
    found.clear();
    oldDesc.clear();

    // Through the wide path: a new name without a 1252 form has no short alias yet.
    std::string error;
    const std::string hostArchive = HostPathW(folder + fileName);
    if (hostArchive.empty() || !WriteFileAtomic(hostArchive, JoinArchiveLines(lines), &error)) {
      LogLine(AnsiString("Speichern: ") + Utf8ToAnsi(error), 0);
      return Fail(ui, TemplateText(A("Das Archiv %a konnte nicht gespeichert werden."), archive));
    }
    lines.clear();

    CopyCarrierIcon(path, folder + title + u".ICO");
    if (host.ArchiveSaved) host.ArchiveSaved();
    if (settings.CDauswurf && info.DriveType == DRIVE_CDROM) {
      Call(ui.WaitText, A("CD-Laufwerk öffnen..."));
      DiscTrayDoor(path, true);
    }
  } catch (const Exception& e) {
    return Fail(ui, e.Message);
  } catch (const std::exception& e) {
    return Fail(ui, A("Fehler beim Einlesen: ") + e.what());
  }

  if (host.EnterIndex)
    host.EnterIndex(ArchiveTitleKey(ArchiveTitleOf(title)),
                    settings.Kategorie ? AnsiUpperCase(kat) : AnsiString("NEU"));
  if (host.ShowArchive) host.ShowArchive(title);
  Stop(ui);
  if (ui.Beep)
    ui.Beep();
  else
    MessageBeep(MB_OK);
  // An incomplete archive kept was the user's answer: no "Fertig." over it.
  AnsiString done = incomplete ? AnsiString() : AnsiString("Fertig.");
  if (skipped) done += SkippedText(skipped, skippedNames);
  if (cut) done += CutText(cut, cutNames);
  if (!done.empty()) Call(ui.ShowInfoMessage, Trim(done));
  return TRoadResult::Done;
}

TRoadResult NeueDateierstellen(TRoadSettings& settings, TRoadHost& host, TRoadUi& ui) {
  if (host.QuerySaveArchive && !host.QuerySaveArchive()) return TRoadResult::Ended;
  if (!PathExists(settings.CDDateiPfad)) {
    if (host.OpenSettings) host.OpenSettings();
    return TRoadResult::Ended;
  }
  if (host.SetOverview) host.SetOverview();
  static TNeueDateiForm dialog;  // created once and reused, as the window is
  dialog.Ui = &ui;
  dialog.MainCdFlag = &settings.CDauswurf;
  dialog.DirDialog = host.DirDialog;
  PrepareNeueDateiForm(dialog, settings, host);
  const bool ok = host.ShowDialog && host.ShowDialog(dialog) &&
                  (dialog.ModalResult == mrNone || dialog.ModalResult == mrOk);
  dialog.FormClose();
  if (!ok) return TRoadResult::Ended;
  return CreateArchiveFromDialog(dialog, settings, host, ui);
}
