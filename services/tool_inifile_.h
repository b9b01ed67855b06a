#pragma once
// The program's ini file: the whole file held as lines (plain text or one LZH block), typed
// reads and writes, whole-window load and save of data controls, window placement.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/text/AnsiText.h"
#include "platform/text/Types.h"

class TWinControl;
class TControl;
class TCustomForm;

// Where the ini file's message boxes go. The message-box code sets it; until then a log line.
enum class TIniMessageKind { Warning, Information, Plain };
using TIniMessageProc = void (*)(TIniMessageKind kind, const AnsiString& text);
extern TIniMessageProc IniMessageHook;

class TIniFile2 {
 public:
  // Reads the file when it exists: "tio" at the start is one LZH block, "TIO" a tag followed by
  // one, anything else plain text lines. FileName is Windows form; empty for memory only.
  explicit TIniFile2(const AnsiString& FileName);
  // Saves when open, modified and a file name is set; a failed save is logged.
  ~TIniFile2();
  TIniFile2(const TIniFile2&) = delete;
  TIniFile2& operator=(const TIniFile2&) = delete;

  // Through a temporary file and a rename. False (modified stays set, the failure logged)
  // without file name, for a read-only file (warning box) or when writing fails.
  bool Save();
  // Warn = false: a read-only file is only logged, without the warning box.
  bool Save(bool Warn);
  // A read-only file is not saved: logged, and with Warn the warning box (once a run, until the
  // file is found writable again); true then.
  static bool ReadOnlyRefused(const AnsiString& FileName, bool Warn);
  // Files written by Save in this run; a write that began before one of them may have been
  // overwritten by lines read before it.
  static uint64_t SaveCount();

  // Line index of the first "[Section]" (case-blind, whole line), -1 when absent.
  int FindSection(const AnsiString& Section);
  bool SectionExists(const AnsiString& Section);
  bool ValueExists(const AnsiString& Section, const AnsiString& Ident);

  AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default);
  void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
  // Wide values (paths the program reaches again): characters without a 1252 form are kept as
  // "?{XXXX}" (KeptText); 8-bit values of older files read as before.
  WideString ReadStringW(const AnsiString& Section, const AnsiString& Ident, const WideString& Default);
  void WriteStringW(const AnsiString& Section, const AnsiString& Ident, const WideString& Value);
  // False only for "0"; missing key: Default.
  bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default);
  void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
  // Decimal text, cut before a ","; bad text gives 0.
  int64_t ReadInteger(const AnsiString& Section, const AnsiString& Ident, int64_t Default);
  void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int64_t Value);
  // "1234,5" (no thousands separator). Missing key: Default rounded to three decimals.
  double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default);
  // Written when Value differs from Default or the key exists already.
  void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Default, int Decimals,
                  double Value);
  // Lines joined with "þ" in place of CR LF.
  AnsiString ReadMemo(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default);
  void WriteMemo(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Text);

  // Deletes the section's lines up to the first empty line or the next section header.
  void EraseSection(const AnsiString& Section);

  // Every direct child of Container with a NameFeld is read or written (see the control table
  // below); Recurse descends into windowed children that are neither frames nor colour boxes.
  void ReadControls(TWinControl* Container, const AnsiString& Section, bool Recurse);
  void WriteControls(TWinControl* Container, const AnsiString& Section, bool Recurse);

  const AnsiString& FileName() const { return fileName_; }
  bool Open() const { return open_; }
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  bool Packed() const { return packed_; }
  void SetPacked(bool p) { packed_ = p; }
  // The loaded packed file could not be unpacked: its bytes were moved aside to FileName +
  // ".defekt" at once (else before the next save), with one message.
  bool Damaged() const { return damaged_; }
  // The lines as the reads and writes left them; edits through it are seen by the next call.
  // A pointer kept across later writes shows them too (At() excepted: ask again for it).
  TStringList* Lines();

 private:
  // The lines cut at every line beginning with "[": block 0 holds the lines before the first
  // such line, every other block starts with one. Keys are found through a per-block index,
  // so reads, writes and erasing cost the size of their own section.
  struct Block {
    std::vector<AnsiString> lines;
    // Large blocks only: upper-cased ident -> first line holding it; null until needed.
    std::unique_ptr<std::unordered_map<AnsiString, int>> keys;
    bool dead = false;
    int back = 0;       // dead: a block before it that was live when it died
    int sameNext = -1;  // the next live block with the same header name
  };
  class LineList;
  void Load(std::string bytes);
  // The checks of a save and the bytes to write; false (logged) when the file is not written.
  bool SaveBytes(bool Warn, std::string& host, std::string& bytes);
  void SyncLines();          // lines_ from blocks_ when the blocks hold changes they lack
  void KeepDamaged(const std::string& bytes);
  // The file exists but cannot be read: moved aside to FileName + ".defekt" when the folder
  // allows it (else never saved over), with one message a run.
  void SetAsideUnread(const AnsiString& why);
  void EnsureBlocks();       // (re)built from lines_ when they changed outside
  void IndexSections();      // sections_ from the live blocks
  int HeaderBlock(const AnsiString& Section);
  int FindKey(int block, const AnsiString& Ident);
  int PreviousLive(int block);  // the nearest live block before block (0 at least)
  void Compact();
  void Changed() {
    modified_ = true;
    stale_ = true;
  }

  AnsiString fileName_;
  bool open_ = false;
  bool modified_ = false;
  std::unique_ptr<LineList> lines_;
  std::vector<Block> blocks_;
  // Upper-cased section name -> the first live block with that header; later ones follow
  // through sameNext.
  std::unordered_map<AnsiString, int> sections_;
  bool built_ = false;
  bool stale_ = false;          // blocks_ hold changes lines_ lack
  bool syncing_ = false;        // lines_ being filled from blocks_
  uint64_t seen_ = 0;           // lines_' change count when blocks_ matched them
  int dead_ = 0;
  bool packed_ = false;
  bool damaged_ = false;
  bool unread_ = false;        // the file exists, was not read and stays: never saved over
  std::string originalBytes_;  // of a damaged packed file not yet kept aside
};

// The memo form of a text: CR LF -> "þ" and back.
AnsiString MemoToIni(const AnsiString& Text);
AnsiString IniToMemo(const AnsiString& Value);

// How ReadControls/WriteControls treat one control class (exact class name). The control
// library registers its data controls; Key is the control's NameFeld ("" = not stored,
// "*" = its component name).
struct TIniControlIO {
  std::function<AnsiString(TControl*)> NameFeld;
  std::function<void(TIniFile2&, TControl*, const AnsiString& Section, const AnsiString& Key)> Read;
  std::function<void(TIniFile2&, TControl*, const AnsiString& Section, const AnsiString& Key)> Write;
  bool Descend = true;  // false: never recurse into it (the colour combo box)
};
void RegisterIniControl(const AnsiString& ClassName, TIniControlIO io);
void UnregisterIniControl(const AnsiString& ClassName);

// Window placement. Both return the open ini file (DataDir + Name + ".ini"), which the caller
// uses further and frees (saving it).
std::unique_ptr<TIniFile2> OpenFormIni(TCustomForm* Form, bool Restore, const AnsiString& Prefix);
std::unique_ptr<TIniFile2> SaveFormIni(TCustomForm* Form, bool Save, const AnsiString& Prefix);
// DataDir + Name + ".ini" of ProgrammInfo.
AnsiString FormIniFileName();
// Prefix + "_" (only with a prefix) + "Fenster" + form name.
AnsiString FormIniSection(const AnsiString& FormName, const AnsiString& Prefix);
// The fitting rule of a restored window: inside the screen width, and the screen height less 20.
void FitWindowToScreen(int& Left, int& Top, int& Width, int& Height, int ScreenWidth, int ScreenHeight);
// Then the window lies wholly inside the work area: no larger than it, moved into it.
void FitWindowToWorkArea(int& Left, int& Top, int& Width, int& Height, const TRect& Area);
