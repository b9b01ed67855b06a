/*
 * Exercises the pointer list TList and the string lists TStringList and TWideStringList through
 * their public calls, with one memory stream for a save and load round trip. CountingList
 * overrides Notify to tally add, delete and extract notifications, so a test can check which edits
 * raise which callback. Lines copies a list into a vector so a whole list compares in one
 * assertion. Several cases pin the exact German error texts and the case-blind ordering.
 */
#include "platform/classes/Classes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Streams.h"

namespace {

// ---------------------------------------------------------------------------------------------
// TList

class CountingList : public TList {
 public:
  // Bumped only by Notify; tests read them after a run of edits.
  int added = 0, deleted = 0, extracted = 0;

 protected:
  // Each call raises at most one counter, and any other action kind is ignored.
  void Notify(void* item, TListNotification action) override {
    if (action == lnAdded) ++added;
    if (action == lnDeleted) ++deleted;
    if (action == lnExtracted) ++extracted;
  }
};

TEST(TList, EditsKeepOrderAndDoNotFree) {
  int a = 1, b = 2, c = 3, d = 4;
  CountingList l;
  l.Add(&a);
  l.Add(&b);
  l.Insert(0, &c);  // c a b
  // A null item is legal; Pack drops it further down.
  l.Add(nullptr);
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.IndexOf(&a), 1);
  EXPECT_EQ(l.IndexOf(&d), -1);
  l.Exchange(0, 2);  // b a c nil
  EXPECT_EQ(l[0], &b);
  l.Move(0, 2);  // a c b nil
  EXPECT_EQ(l.Items(0), &a);
  EXPECT_EQ(l.Items(2), &b);
  // Remove returns the index the item had, here 1, and -1 once it is gone.
  EXPECT_EQ(l.Remove(&c), 1);  // a b nil
  EXPECT_EQ(l.Remove(&c), -1);
  // Pack removes the null entry, leaving a and b.
  l.Pack();
  EXPECT_EQ(l.Count(), 2);
  l.Delete(0);
  EXPECT_EQ(a, 1);  // the item lives on
  // Extract hands the item back and raises lnExtracted rather than lnDeleted.
  EXPECT_EQ(l.Extract(&b), &b);
  EXPECT_EQ(l.Count(), 0);
  // Three, not four: the null item raised no lnAdded. The two deletions are Remove of c and Delete
  // of a; Pack removing null counted none.
  EXPECT_EQ(l.added, 3);
  EXPECT_EQ(l.deleted, 2);
  EXPECT_EQ(l.extracted, 1);
  l.Add(&d);
  l.Add(&a);
  l.Clear();
  EXPECT_EQ(l.deleted, 4);
}

TEST(TList, OutOfRangeRaisesListError) {
  int a = 0;
  TList l;
  l.Add(&a);
  // -1 lies below the range, 1 equals Count and 5 lies far above it; each must raise.
  for (int bad : {-1, 1, 5}) {
    try {
      l.Get(bad);
      FAIL() << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, A("Listenindex überschreitet das Maximum (") + std::to_string(bad) + ")");
    }
  }
  EXPECT_THROW(l.Delete(1), EListError);
  EXPECT_THROW(l.Insert(2, &a), EListError);
  EXPECT_THROW(l.Exchange(0, 1), EListError);
  EXPECT_THROW(l.Move(0, 3), EListError);
  // Index 1 equals Count, which Insert accepts as an append although Get rejects it.
  EXPECT_NO_THROW(l.Insert(1, &a));
}

TEST(TList, SortIsStable) {
  std::vector<std::pair<int, int>> v = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}};
  TList l;
  for (auto& p : v) l.Add(&p);
  // The comparer returns the key difference, so its sign gives the order.
  l.Sort([](void* x, void* y) {
    return static_cast<std::pair<int, int>*>(x)->first - static_cast<std::pair<int, int>*>(y)->first;
  });
  std::vector<int> order;
  for (int i = 0; i < l.Count(); ++i) order.push_back(static_cast<std::pair<int, int>*>(l[i])->second);
  // Keys sort as 0,1,1,2,2, and equal keys keep their insertion order: 1 before 4, 0 before 2.
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2}));
}

// ---------------------------------------------------------------------------------------------
// TStringList

std::vector<AnsiString> Lines(const TStrings& s) {
  std::vector<AnsiString> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
  return r;
}

TEST(TStringList, IndexOfIsCaseBlindUnlessCaseSensitive) {
  TStringList l;
  l.Add(A("Größe"));
  l.Add("abc");
  l.Add("ABC");
  // Case folding also matches the non-ASCII letters of this encoding.
  EXPECT_EQ(l.IndexOf(A("GRÖßE")), 0);
  // Of the two case-equal lines, the first one wins.
  EXPECT_EQ(l.IndexOf("Abc"), 1);
  EXPECT_EQ(l.IndexOf("x"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("ABC"), 2);
  EXPECT_EQ(l.IndexOf("Abc"), -1);
  EXPECT_THROW(l.Strings(3), EStringListError);
  EXPECT_THROW(l.Delete(-1), EStringListError);
}

TEST(TStringList, SortedFindAndDuplicates) {
  TStringList l;
  l.Add("delta");
  l.Add("Alpha");
  l.Add("charlie");
  l.Add("bravo");
  // Turning Sorted on reorders the existing lines case-blind, so "Alpha" comes before "bravo".
  l.SetSorted(true);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"Alpha", "bravo", "charlie", "delta"}));
  int i = -1;
  EXPECT_TRUE(l.Find("CHARLIE", i));
  EXPECT_EQ(i, 2);
  // On a miss, i gets the insertion point: "bz" falls after "bravo" at 1, so i is 2.
  EXPECT_FALSE(l.Find("bz", i));
  EXPECT_EQ(i, 2);  // where it belongs
  EXPECT_FALSE(l.Find("zulu", i));
  EXPECT_EQ(i, 4);
  EXPECT_EQ(l.IndexOf("ALPHA"), 0);

  EXPECT_EQ(l.Add("BRAVO"), 1);  // dupIgnore: the index of the line there
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l[1], "bravo");
  // Compared case-blind, "aa" is below "alpha", so it goes to the front.
  EXPECT_EQ(l.Add("aa"), 0);
  // A sorted list refuses both placing a line at a chosen index and replacing a line.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  EXPECT_THROW(l.SetStrings(0, "x"), EStringListError);

  l.Duplicates = dupError;
  try {
    l.Add("Delta");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "Stringliste erlaubt keine Duplikate");
  }
  // The rejected Add left the list as it was: aa, Alpha, bravo, charlie, delta.
  EXPECT_EQ(l.Count(), 5);

  l.Duplicates = dupAccept;
  int first = 1;
  l.AddObject("Bravo", &first);
  EXPECT_EQ(l.Count(), 6);
  // The list now reads aa, Alpha, bravo, Bravo, so the newcomer lands at 3.
  EXPECT_EQ(l[3], "Bravo");  // after the equal line that was there first
  EXPECT_TRUE(l.Find("BRAVO", i));
  EXPECT_EQ(i, 2);  // Find gives the first of equal lines
}

TEST(TStringList, BulkLoadIntoSortedListFollowsDuplicates) {
  TStringList l;
  l.SetSorted(true);
  l.Add("b");
  // "A" is dropped under dupIgnore because "a" came first, and "b" is gone because SetText clears.
  l.SetText("d\r\nB\r\na\r\nc\r\nA\r\n");
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"a", "B", "c", "d"}));  // SetText clears first
  TStringList more;
  more.SetText("e\nC\nf\ne");
  // "C" duplicates "c" and the second "e" duplicates the first, so only e and f are added.
  l.AddStrings(more);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"a", "B", "c", "d", "e", "f"}));

  TStringList strict;
  strict.SetSorted(true);
  strict.Duplicates = dupError;
  strict.Add("x");
  TStringList extra;
  extra.SetCommaText("y,X");
  EXPECT_THROW(strict.AddStrings(extra), EStringListError);
  // The "y" that preceded the failing "X" was not kept, so the whole bulk add failed.
  EXPECT_EQ(strict.CommaText(), "x");  // unchanged
  EXPECT_THROW(strict.SetCommaText("y,z,Y"), EStringListError);
  strict.SetCommaText("q,p");
  // After a failed load, the next SetCommaText succeeds and sorts.
  EXPECT_EQ(strict.CommaText(), "p,q");
}

TEST(TStringList, MillionLinesStayFast) {
  // Quadratic work here would run for minutes.
  TStringList l;
  AnsiString text;
  for (int64_t i = 0; i < 1000000; ++i) {
    // int64_t keeps i * 7919 from overflowing int when i nears a million.
    AnsiString s = "Zeile " + std::to_string(i * 7919 % 1000003);
    l.Add(s);
    text += s + "\n";
  }
  EXPECT_EQ(l.Count(), 1000000);
  l.SetSorted(true);
  // Lookup on the sorted list stays case-blind.
  EXPECT_EQ(l.IndexOf("zeile 7919"), l.IndexOf("Zeile 7919"));
  EXPECT_GE(l.IndexOf("Zeile 7919"), 0);
  int hits = 0;
  // A hundred thousand lookups; each bool adds 0 or 1.
  for (int i = 0; i < 100000; ++i) hits += l.IndexOf("Zeile " + std::to_string(i)) >= 0;
  EXPECT_GT(hits, 0);
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetText(text);
  EXPECT_EQ(sorted.Count(), 1000000);
  // Loading text into a sorted list must give the same lines as sorting afterwards.
  EXPECT_TRUE(sorted.Equals(l));
}

TEST(TStringList, NamesAndValues) {
  TStringList l;
  l.SetText("Pfad=C:\\FOTOS\\\r\nTitel=Urlaub=2005\r\nohne\r\nleer=\r\n");
  EXPECT_EQ(l.Names(0), "Pfad");
  // "ohne" has no separator, so it has no name.
  EXPECT_EQ(l.Names(2), "");
  // The name matches case-blind, and the value runs from the first '=' on, keeping the later '='.
  EXPECT_EQ(l.Values("TITEL"), "Urlaub=2005");
  EXPECT_EQ(l.Values("fehlt"), "");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  EXPECT_EQ(l.ValueFromIndex(1), "Urlaub=2005");
  EXPECT_EQ(l.IndexOfName("leer"), 3);
  EXPECT_EQ(l.IndexOfName("ohne"), -1);
  l.SetValues("Pfad", "D:\\");
  EXPECT_EQ(l[0], "Pfad=D:\\");
  // An unknown name is appended as a new line.
  l.SetValues("Neu", "1");
  EXPECT_EQ(l[4], "Neu=1");
  // An empty value deletes the line, so the count drops from 5 to 4.
  l.SetValues("Titel", "");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.IndexOfName("Titel"), -1);
  l.NameValueSeparator = ':';
  l.Add("a:b");
  EXPECT_EQ(l.Values("A"), "b");

  TStringList s;
  s.SetSorted(true);
  s.Add("b=2");
  s.Add("a=1");
  s.SetValues("a", "9");  // moves to its sorted place instead of raising
  // "0" sorts before "a", so it goes to the front.
  s.SetValues("0", "x");
  EXPECT_EQ(Lines(s), (std::vector<AnsiString>{"0=x", "a=9", "b=2"}));
}

TEST(TStringList, TextSplitsAtEveryLineEnd) {
  struct Case {
    AnsiString text;
    std::vector<AnsiString> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {AnsiString("x\0y\n", 4), {AnsiString("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    TStringList l;
    // CRLF, a lone LF and a lone CR each end a line; a trailing end adds no empty line, and NUL
    // bytes stay inside a line.
    l.SetText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << c.text;
  }
  TStringList l;
  l.Add("a");
  l.Add("");
  l.Add("b");
  // Text ends every line with CRLF, the last one included.
  EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
}

TEST(TStringList, CommaAndDelimitedTextQuoting) {
  struct Case {
    std::vector<AnsiString> lines;
    AnsiString comma;
  } out[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"sag \"hi\""}, "\"sag \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{A("Größe"), "1"}, A("Größe") + ",1"},
  };
  for (const auto& c : out) {
    TStringList l;
    for (auto& s : c.lines) l.Add(s);
    // Lines with a blank, comma, quote or tab are quoted with inner quotes doubled. An empty line
    // is quoted only when it stands alone.
    EXPECT_EQ(l.CommaText(), c.comma);
    TStringList back;
    back.SetCommaText(c.comma);
    if (c.lines.size() == 1 && c.lines[0].empty()) continue;  // "" reads as one empty line
    EXPECT_EQ(Lines(back), c.lines) << c.comma;
  }

  struct In {
    AnsiString text;
    std::vector<AnsiString> lines;
  } in[] = {
      {"  a , b ,c", {"a", "b", "c"}},
      {"a b,c", {"a", "b", "c"}},  // blanks separate too
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"a, b\",c", {"a, b", "c"}},
      {"\"un\"\"ende", {"un\"ende"}},  // missing end quote takes the rest
      {"\"\"", {""}},
      {"\"a\"b", {"a", "b"}},
  };
  for (const auto& c : in) {
    TStringList l;
    l.SetCommaText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << c.text;
  }

  TStringList l;
  l.Delimiter = ';';
  l.QuoteChar = '\'';
  l.SetDelimitedText("a b;'c;d';e");
  // With StrictDelimiter off, the blank in "a b" splits as well as ';'.
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"a", "b", "c;d", "e"}));
  // "c;d" holds the delimiter, so it is written with QuoteChar around it.
  EXPECT_EQ(l.DelimitedText(), "a;b;'c;d';e");
  l.StrictDelimiter = true;
  l.SetDelimitedText(" a b ;c");
  // In strict mode only ';' splits, and blanks are kept.
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{" a b ", "c"}));
  EXPECT_EQ(l.DelimitedText(), " a b ;c");
  EXPECT_EQ(l.CommaText(), "\" a b \",c");  // comma text keeps its own rules
  EXPECT_EQ(l.Delimiter, ';');
}

TEST(TStringList, ChangeEventsAndUpdateBlocks) {
  TStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TObject*) { ++changing; };
  l.OnChange = [&](void*) { ++changed; };
  l.Add("a");
  l.Add("b");
  // Each Add raises OnChanging and OnChange once.
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(changing, 2);
  l.BeginUpdate();
  l.Add("c");
  l.Delete(0);
  l.BeginUpdate();
  l.Clear();
  l.EndUpdate();
  // The inner EndUpdate stays silent while the outer block is still open.
  EXPECT_EQ(changed, 2);
  l.EndUpdate();
  // The outermost EndUpdate raises one pair of events for the whole block.
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(changing, 3);
  l.SetText("x\ny\nz");
  // SetText raises a single OnChange for three lines.
  EXPECT_EQ(changed, 4);
}

TEST(TStringList, AssignExchangeMoveCustomSort) {
  int o1 = 1, o2 = 2;
  TStringList a;
  a.AddObject("eins", &o1);
  a.AddObject("zwei", &o2);
  a.Add("drei");
  TStringList b;
  b.Add("alt");
  // Assign replaces "alt" and copies the object pointers along with the strings.
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_EQ(b.Objects(1), &o2);
  EXPECT_EQ(b.IndexOfObject(&o1), 0);
  b.Assign(b);
  EXPECT_EQ(b.Count(), 3);
  // Appending a list to itself doubles it once, from 3 to 6.
  b.AddStrings(b);
  EXPECT_EQ(b.Count(), 6);
  // Objects move together with their strings.
  b.Exchange(0, 1);
  EXPECT_EQ(b[0], "zwei");
  EXPECT_EQ(b.Objects(0), &o2);
  b.Move(0, 5);
  EXPECT_EQ(b[5], "zwei");
  EXPECT_EQ(b.Objects(5), &o2);
  EXPECT_FALSE(b.Equals(a));

  TStringList c;
  c.SetCommaText("ccc,a,bb,dd");
  c.CustomSort([](TStringList& l, int i, int j) {
    return static_cast<int>(l[i].size()) - static_cast<int>(l[j].size());
  });
  // "bb" and "dd" tie on length and keep their order.
  EXPECT_EQ(c.CommaText(), "a,bb,dd,ccc");
  c.Sort();
  // Plain Sort goes back to case-blind alphabetical order.
  EXPECT_EQ(c.CommaText(), "a,bb,ccc,dd");
}

TEST(TWideStringList, CaseBlindAndChangeEvent) {
  TWideStringList l;
  int changed = 0;
  l.OnChange = [&](TObject*) { ++changed; };
  l.Add(W("Äpfel"));
  l.Add(W("Ωmega"));
  EXPECT_EQ(l.IndexOf(W("äPFEL")), 0);
  EXPECT_EQ(l.IndexOf(W("ωMEGA")), 1);
  l.SetSorted(true);
  int i;
  EXPECT_TRUE(l.Find(W("ÄPFEL"), i));
  l.SetCommaText(W("x y,\"a,b\""));
  EXPECT_EQ(l.Count(), 3);
  // The list is sorted, so "a,b" comes first and is quoted again in CommaText.
  EXPECT_EQ(l.CommaText(), W("\"a,b\",x,y"));
  EXPECT_EQ(l.Text(), W("a,b\r\nx\r\ny\r\n"));
  // Only a lower bound, since the number of events raised by SetSorted and SetCommaText is left
  // open.
  EXPECT_GE(changed, 3);
}

TEST(TStringList, StreamsCarryBytes) {
  TStringList l;
  // Seven bytes: a, NUL, b, CR, c, LF and 0xE4, which load as the lines "a\0b", "c" and "\xE4".
  l.SetText(AnsiString("a\0b\rc\n\xE4", 7));
  TMemoryStream m;
  l.SaveToStream(m);
  // Each line is saved with CRLF, so the 7 bytes grow to 11.
  EXPECT_EQ(AnsiString(static_cast<const char*>(m.Memory()), m.Size()), AnsiString("a\0b\r\nc\r\n\xE4\r\n", 11));
  m.SetPosition(3);  // from the position on
  TStringList back;
  back.LoadFromStream(m);
  // From offset 3 the stream reads CRLF, c, CRLF, 0xE4, CRLF; the first CRLF ends an empty line.
  EXPECT_EQ(Lines(back), (std::vector<AnsiString>{"", "c", "\xE4"}));
}

}  // namespace
