#pragma once
// Text templates ("%a", "%b", "%c" filled from the "|"-separated arguments behind the
// template) and the language collector with its table, file reader, lookup and collection.
#include <unordered_map>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/text/AnsiText.h"
#include "services/tools_lists.h"

class TStream;

// One entry of the language table. Names and context are kept lower case.
struct tSprachitem {
  AnsiString Text;
  WideString Translation;
  AnsiString ControlName;
  AnsiString FormName;
  AnsiString Context;
};

class TSprachcollector : public TComponent {
  PELORIN_CLASS(TSprachcollector, TComponent)
 public:
  // With an owner the collector also loads "C:\text.dat" and switches collection on.
  explicit TSprachcollector(TComponent* owner);
  ~TSprachcollector() override;

  TList2 list;  // tSprachitem records, owned
  bool Changed = false;

  // The language file: "ZUL", "Ver1", the entry count as text, then per entry form name,
  // control name, context and text (16-bit length + bytes each), the translation (16-bit
  // length N + N UTF-16 code units) and the marker 2008. A missing file is no fault.
  void LoadFromFile(const AnsiString& FileName);
  void LoadFromStream(TStream& Stream);
  WideString Lookup(const WideString& Text, const AnsiString& Context, TComponent* Control);
  void CollectText(const AnsiString& Text, const AnsiString& FormName, const AnsiString& Context,
                   const AnsiString& ControlName);
  // Takes the entry (lower-cases names and context). False, and the entry stays the caller's,
  // when an equal entry exists.
  bool AddItem(tSprachitem* Item);
  int Count() const { return list.Count(); }

 private:
  void Index(tSprachitem* item);
  void Reindex();
  std::unordered_map<AnsiString, std::vector<tSprachitem*>> byText_;
  int indexed_ = 0;
};

// The program-wide collector; nullptr before CreateSprachcollector and after its free.
extern TSprachcollector* Sprachcollector;
void CreateSprachcollector();
void FreeSprachcollector();

// Every user-visible text passes here. Context empty means none; Control may be nullptr.
WideString TranslateText(const WideString& Text, const AnsiString& Context = AnsiString(),
                         TComponent* Control = nullptr);
AnsiString TranslateTextA(const AnsiString& Text, const AnsiString& Context = AnsiString(),
                          TComponent* Control = nullptr);

// The template split: true when Text is a template; then Template and the three arguments
// are set (missing arguments empty). The separator is the first BEL behind the first "%a", or
// failing that the first "|" behind it.
bool SplitTemplate(const WideString& Text, WideString& Template, WideString& Arg1,
                   WideString& Arg2, WideString& Arg3);
// "%a", "%b", "%c" replaced in one pass (a placeholder inside an argument stays as typed);
// with KeepEmpty a placeholder whose argument is empty is left standing.
WideString FillTemplate(const WideString& Template, const WideString& Arg1, const WideString& Arg2,
                        const WideString& Arg3, bool KeepEmpty);
// A template and its arguments as one text for TranslateText, joined by BEL (which no name holds),
// so that an argument holding "|" arrives whole.
WideString TemplateText(const WideString& Template, const WideString& Arg1, const WideString& Arg2 = WideString(),
                        const WideString& Arg3 = WideString());
AnsiString TemplateText(const AnsiString& Template, const AnsiString& Arg1, const AnsiString& Arg2 = AnsiString(),
                        const AnsiString& Arg3 = AnsiString());
// A whole "template|arg1|arg2|arg3" text filled (empty arguments too); other texts unchanged.
WideString FillTemplate(const WideString& Text);
