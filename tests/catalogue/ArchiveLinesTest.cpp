// The archive text: entry lines, dates, line kinds, information line, line splitting.
#include <gtest/gtest.h>

#include "catalogue/Pelorunit_lines.h"
#include "services/Utili2_dates.h"

using namespace plr;

namespace {
// 24 March 2003 is day 37704 of the date-time scale.
constexpr double kDay2003 = 37704;
// Adds the clock time as a fraction of a day: At(kDay2003, 9, 5) is 37704 + (9 * 3600 + 5 * 60) /
// 86400 = 37704 + 32700 / 86400, about 37704.3785.
double At(double day, int h, int m, int s = 0) { return day + (h * 3600 + m * 60 + s) / 86400.0; }
}  // namespace

// An entry line is 13 size columns, a space, 14 date columns, a space and the name, so the name
// starts at column 29. Sizes are clamped between 0 and the 13-digit maximum, and "|", CR and LF in
// a name become "?".
TEST(ArchiveLines, EntryLinesKeepTheirColumns) {
  struct Case {
    int64_t size;
    const char* date;
    const char* name;
    const char* line;
  } cases[] = {
      {0, "24.03.03 09:05", "A.TXT", "            0 24.03.03 09:05 A.TXT"},
      {1234567890123, "24.03.03 09:05", "B", "1234567890123 24.03.03 09:05 B"},
      {99999999999999, "24.03.03 09:05", "HUGE", "9999999999999 24.03.03 09:05 HUGE"},  // clamped
      {-5, "24.03.03 09:05", "NEG", "            0 24.03.03 09:05 NEG"},
      {7, "01.01.00  0:00", "a|b\r\nc", "            7 01.01.00  0:00 a?b??c"},
      {7, "short", "X", "            7 short          X"},  // a bad date keeps the columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiString line = FileEntryLine(c.size, c.date, c.name);
    EXPECT_EQ(c.line, line);
    const EntryFields f = ParseEntryLine(line);
    EXPECT_FALSE(f.folder);
    // Parsing gives back the clamped size, not the one passed in: -5 reads as 0 and 99999999999999
    // reads as 9999999999999.
    EXPECT_EQ(std::max<int64_t>(0, std::min(c.size, kMaxEntrySize)), f.size);
    EXPECT_EQ(std::string_view(c.line).substr(29), f.name);
    EXPECT_EQ(14u, f.date.size());
  }
  // The inner-folder date prints as 01.01.00 00:00, and the folder tag takes the place of the size
  // column.
  const AnsiString folder = FolderEntryLine(kDateInnerFolder, "SUB");
  EXPECT_EQ("<Verz>        01.01.00 00:00 SUB", folder);
  const EntryFields f = ParseEntryLine(folder);
  EXPECT_TRUE(f.folder);
  EXPECT_EQ(0, f.size);
  EXPECT_EQ("01.01.00 00:00", f.date);
  EXPECT_EQ("SUB", f.name);
  // A name holding the folder tag is still a file; short lines have no name.
  EXPECT_FALSE(ParseEntryLine(FileEntryLine(1, "24.03.03 09:05", "<Verz>")).folder);
  // A line shorter than the 29 columns in front of the name yields an empty name; EntrySize reads
  // a leading number and gives 0 where the text has no leading digit.
  EXPECT_EQ("", EntryName("   12 24.03.03"));
  EXPECT_EQ(12, EntrySize("           12"));
  EXPECT_EQ(0, EntrySize("  abc"));
}

TEST(ArchiveLines, EntryDatesAreAlwaysFourteenCharacters) {
  struct Case {
    double t;
    const char* text;
  } cases[] = {
      {At(kDay2003, 9, 5), "24.03.03 09:05"},
      {At(kDay2003, 9, 5, 59), "24.03.03 09:05"},
      {At(36526 - 1, 23, 59), "31.12.99 23:59"},  // 1999
      {36526, "01.01.00 00:00"},                  // 2000
      {At(36526 + 36525 + 151, 12, 0), "01.06.00 12:00"},  // 1 June 2100
      {At(36526 + 36525 + 365 * 7 + 1 + 364, 23, 58), "31.12.07 23:58"},  // 2107
      {kDay2003 + 0.99999999999, "25.03.03 00:00"},  // rounded to the next millisecond
      {At(29221, 0, 0), "01.01.80 00:00"},           // 1980
  };
  // Seconds are cut, not rounded to the minute, and the year prints as two digits. For 1 June
  // 2100: the century from 2000 holds 36525 days, and 31+28+31+30+31 = 151 days lead to June in
  // the non-leap 2100. A fraction within a millisecond of midnight rounds into the next day.
  for (const Case& c : cases) {
    const AnsiString d = EntryDateText(c.t);
    EXPECT_EQ(c.text, d) << c.t;
    EXPECT_EQ(14u, d.size());
  }
  // The year is taken modulo 100, so 2005 and 2105 print alike.
  EXPECT_EQ("03.07.05 18:30", EntryDateText(2005, 7, 3, 18, 30));
  EXPECT_EQ("03.07.05 18:30", EntryDateText(2105, 7, 3, 18, 30));
}

// An entry's date reads as the general reader reads its text, the damaged ones included.
TEST(ArchiveLines, EntryDateValueAsTheGeneralReader) {
  // Every string here, damaged or not, must give exactly the same double as StrToDateTimeSafe with
  // an empty second argument; the check uses equality, not a tolerance.
  std::vector<std::string> dates = {
      "24.03.03 09:05", "29.02.00 12:00", "29.02.49 12:00", "29.02.50 12:00", "31.04.03 09:05",
      "32.01.03 09:05", "01.13.03 09:05", "00.00.00 00:00", "01.01.49 24:00", "01.01.50 23:60",
      "31.12.99 23:59", "01.01.00  0:00", " 1.01.00 00:00", "01.01.00 00:00 ", "24.03.03 9:05",
      "24-03-03 09:05", "24.03.03T09:05", "aa.bb.cc dd:ee", "  .  .     :  ", "", "short",
      "24.03.2003 09:0", "99999.99999999", "24.03.03 09:05:07", "²³.03.03 09:05"};
  // 7 years × 5 months × 6 days × 6 times add 1260 dates with out-of-range parts: hm 1440 gives
  // 24:00 and 2400 gives 40:00, alongside month 0 or 13 and day 0 or 31 in any month.
  for (int y : {0, 1, 48, 49, 50, 51, 99})
    for (int m : {0, 1, 2, 12, 13})
      for (int d : {0, 1, 28, 29, 30, 31})
        for (int hm : {0, 59, 60, 1439, 1440, 2400}) {
          // Only the first 14 characters of the formatted buffer are kept as the date text.
          char t[15];
          FormatEntryDate(y, m, d, hm / 60, hm % 60, t);
          dates.emplace_back(t, 14);
        }
  for (const std::string& d : dates) {
    SCOPED_TRACE(d);
    const double want = StrToDateTimeSafe(AnsiString(d), "");
    EXPECT_EQ(want, EntryDateValue(d));
  }
  // Pins one absolute value, so the reader and StrToDateTimeSafe cannot agree on a wrong result.
  EXPECT_DOUBLE_EQ(At(kDay2003, 9, 5), EntryDateValue("24.03.03 09:05"));
}

// Classification goes by how the line starts: empty, a backslash, the dash run, the folder tag;
// every other line here is a file entry.
TEST(ArchiveLines, LineKinds) {
  struct Case {
    const char* line;
    LineKind kind;
  } cases[] = {
      {"", LineKind::Empty},
      {"\\", LineKind::BlockHeader},
      {"\\FOTOS\\BILDER.ZIP\\", LineKind::BlockHeader},
      {"-------- http://x", LineKind::EndMarker},
      {"<Verz>        24.03.03 09:05 ..", LineKind::FolderEntry},
      {"          123 24.03.03 09:05 A", LineKind::FileEntry},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, ClassifyListingLine(c.line)) << c.line;
  // BlockHeader adds a leading and a trailing backslash only where they are missing, so an empty
  // path gives a single backslash.
  EXPECT_EQ("\\", BlockHeader(""));
  EXPECT_EQ("\\FOTOS\\2003\\", BlockHeader("FOTOS\\2003"));
  EXPECT_EQ("\\FOTOS\\", BlockHeader("\\FOTOS\\"));
  EXPECT_EQ("\\FOTOS\\A.ZIP", StripDrive("C:\\FOTOS\\A.ZIP"));
  EXPECT_EQ("PLR-Datei erstellt mit Pelorin http://h", HeaderLine("Pelorin", "http://h"));
  EXPECT_EQ("-------- http://h", EndMarkerLine("http://h"));
  // Description keys are upper-cased and get a leading backslash; an empty description is written
  // as one space, and DescriptionText drops a leading space.
  EXPECT_EQ("\\FOTOS\\README.TXT", DescriptionKey("\\Fotos\\readme.txt"));
  EXPECT_EQ("\\README.TXT", DescriptionKey("readme.txt"));
  EXPECT_EQ(" ", DescriptionTextLine(""));
  EXPECT_EQ("Text", DescriptionText(" Text"));
}

TEST(ArchiveLines, InformationLineWrittenInOrderAndSplitBack) {
  Tarchivinfo info;
  info.Source = "C:\\Daten\\";
  info.ID = "1234-ABCD";
  // The label's "|", CR and LF become "?", so the line keeps its 12 pieces and gains no second
  // Source.
  info.Label = "Urlaub|Source:X:\\\r\n";  // outside text cannot add a piece or a line
  info.DriveType = 3;
  info.Free = -1;
  info.Size = 80000000000;
  info.Create = "24.03.2003  9:05:07";
  info.Kat = "Neu";
  info.FilIn = "*.jpg;*.txt";
  info.FilEx = "";
  info.EmptyDir = true;
  info.Changed = true;
  const AnsiString line = ArchivInfoText(info);
  EXPECT_EQ(
      "Source:C:\\Daten\\|ID:1234-ABCD|Label:Urlaub?Source:X:\\??|TYPE:3|Free:-1|"
      "Size:80000000000|Create:24.03.2003  9:05:07|Kat:Neu|FilIn:*.jpg;*.txt|FilEx:|"
      "EmptyDir:1|Changed:1",
      line);
  // Pieces split on "|", and key from value on the first ":", so the label's later colons stay in
  // the value; FilEx, piece 9, has an empty value.
  const auto pairs = SplitInfoLine(line);
  ASSERT_EQ(12u, pairs.size());
  EXPECT_EQ("Label", pairs[2].key);
  EXPECT_EQ("Urlaub?Source:X:\\??", pairs[2].value);  // value after the first ":" only
  EXPECT_EQ("", pairs[9].value);
  const InfoValues v = ParseInfoLine(line);
  EXPECT_EQ("C:\\Daten\\", v.Source);
  EXPECT_EQ(3, v.DriveType);
  // Free keeps -1, and Size keeps a value beyond 32 bits.
  EXPECT_EQ(-1, v.Free);
  EXPECT_EQ(80000000000, v.Size);
  EXPECT_TRUE(v.EmptyDir);
  EXPECT_TRUE(v.Changed);
  EXPECT_EQ("Neu", v.Kat);
  // A piece without ":" carries nothing; the rest without ":" ends the walk.
  EXPECT_EQ(2u, SplitInfoLine("A:1|junk|B:2|tail").size());
}

// A CR LF pair is one break, LF CR is two, and a lone CR is one; a final break adds no empty line,
// and empty text gives no lines.
TEST(ArchiveLines, SplitLinesLikeAStringList) {
  using V = std::vector<std::string_view>;
  const std::pair<std::string_view, V> cases[] = {
      {"a\r\nb\n\rc\rd", {"a", "b", "", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"", {}},
      {"\r\r\nx\r", {"", "", "x"}},
      {"a\tb\n\n", {"a\tb", ""}},
      {"\r\r\r", {"", "", ""}},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(want, SplitLines(text)) << text;
    // Filled with a stale line first, to show that SplitLinesInto replaces the list instead of
    // appending to it.
    ArchiveLines stored{"left over"};
    SplitLinesInto(text, stored);
    EXPECT_EQ(want, V(stored.begin(), stored.end())) << text;
  }
  // The second argument caps how many lines are returned.
  EXPECT_EQ((V{"a", "b"}), SplitLines("a\rb\nc\n", 2));
  // LeadingNumber skips spaces and takes a sign and the digits up to the first other character;
  // text without a number and a number too large both give 0.
  EXPECT_EQ(-12, LeadingNumber("  -12abc"));
  EXPECT_EQ(0, LeadingNumber("abc"));
  EXPECT_EQ(0, LeadingNumber("99999999999999999999"));
}
