#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include <string>

#include "platform/classes/Streams.h"
#include "platform/gui/Resources.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "services/tool_binarydata_.h"
#include "services/tool_pack_.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Bytes(TStream& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(out.data(), s.Size());
  return out;
}

// Something that packs well, with all byte values in it.
std::string Sample(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7) % 256 < 40 ? (i * 7) % 256 : 'a' + i % 5);
  return s;
}

// The "TheData" form of some bytes.
std::string TheData(const std::string& bytes) {
  TStringStream s;
  const int32_t n = static_cast<int32_t>(bytes.size());
  s.WriteBuffer(&n, 4);
  s.WriteString(bytes);
  return s.DataString();
}

void Fill(TBinaryData& d, const std::string& bytes) {
  TStringStream s(TheData(bytes));
  d.ReadTheData(s);
}

class BinaryDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LzhMessageHook = [](const AnsiString& text) { Messages() += text + "\n"; };
    Messages().clear();
  }
  void TearDown() override { LzhMessageHook = nullptr; }
  static AnsiString& Messages() {
    static AnsiString m;
    return m;
  }
};

}  // namespace

TEST_F(BinaryDataTest, CompressedOnAndOffGivesTheSameBytes) {
  TBinaryData d(nullptr);
  const std::string data = Sample(20000);
  Fill(d, data);
  EXPECT_EQ(d.DataSize(), 20000);
  EXPECT_EQ(d.ratio(), "100%");

  d.SetCompressed(true);
  EXPECT_TRUE(d.Compressed());
  EXPECT_LT(d.DataSize(), 20000);
  EXPECT_EQ(d.StoredData().Size(), d.DataSize());
  // Packed: not known until asked, then from the block header.
  EXPECT_EQ(d.ratio(), "100%");
  EXPECT_EQ(d.DataSizeUnKomprimiert(), 20000);
  const auto expected = static_cast<int64_t>(std::nearbyint(static_cast<double>(d.DataSize()) * 100.0 / 20000.0));
  EXPECT_EQ(d.ratio(), std::to_string(expected) + "%");
  EXPECT_EQ(Bytes(d.GetStream()), data);
  EXPECT_EQ(d.GetStream().Position(), 0);
  EXPECT_EQ(Bytes(d.GetStream()), data);  // unpacked again into the same cache

  d.SetCompressed(false);
  EXPECT_FALSE(d.Compressed());
  EXPECT_EQ(Bytes(d.StoredData()), data);
  EXPECT_EQ(d.DataSizeUnKomprimiert(), 20000);

  // Setting the current value changes nothing.
  d.SetCompressed(false);
  EXPECT_EQ(Bytes(d.StoredData()), data);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BinaryDataTest, LoadingTakesTheStoredFormAsItIs) {
  std::string block;
  const std::string data = Sample(5000);
  ASSERT_TRUE(LzhPack(data, block, false));
  RegisterResource("TESTDATEN", TResourceType::Data, TheData(block));

  TBinaryData d(nullptr);
  ASSERT_TRUE(d.LoadFromResource("testdaten", true, "DLL"));
  EXPECT_TRUE(d.Compressed());
  EXPECT_EQ(d.Extension, "DLL");
  EXPECT_EQ(Bytes(d.StoredData()), block);  // not packed a second time
  EXPECT_EQ(d.DataSizeUnKomprimiert(), 5000);
  EXPECT_EQ(Bytes(d.GetStream()), data);
  EXPECT_FALSE(d.LoadFromResource("FEHLT", true, "DLL"));

  // The long-length form gives its size from the 8 bytes after the tag.
  TBinaryData l(nullptr);
  std::string longForm(1, static_cast<char>(LzhLongFormTag));
  for (int i = 0; i < 8; ++i) longForm += static_cast<char>(i == 1 ? 0x12 : 0);
  RegisterResource("LANG", TResourceType::Data, TheData(longForm));
  ASSERT_TRUE(l.LoadFromResource("LANG", true, "TXT"));
  EXPECT_EQ(l.DataSizeUnKomprimiert(), 0x1200);
  // Unknown first byte: unknown size.
  TBinaryData u(nullptr);
  RegisterResource("UNBEKANNT", TResourceType::Data, TheData(std::string(40, 'x')));
  ASSERT_TRUE(u.LoadFromResource("UNBEKANNT", true, "TXT"));
  EXPECT_EQ(u.DataSizeUnKomprimiert(), -1);

  // A count below 1 leaves the data as they were; a count beyond the bytes raises before
  // anything is replaced.
  for (int32_t count : {0, -5, 100}) {
    SCOPED_TRACE(count);
    TStringStream s;
    s.WriteBuffer(&count, 4);
    s.WriteString("abc");
    s.SetPosition(0);
    if (count < 1) d.ReadTheData(s);
    else EXPECT_THROW(d.ReadTheData(s), EReadError);
    EXPECT_EQ(Bytes(d.StoredData()), block);
  }
  RegisterResource("KURZ", TResourceType::Data, TheData(block).substr(0, 10));
  ASSERT_TRUE(d.LoadFromResource("KURZ", true, "DLL"));
  EXPECT_EQ(Bytes(d.StoredData()), block);

  // Written back, the property reads the same.
  TStringStream out;
  d.WriteTheData(out);
  EXPECT_EQ(out.DataString(), TheData(block));
  TBinaryData empty(nullptr);
  TStringStream none;
  empty.WriteTheData(none);
  EXPECT_EQ(none.DataString(), std::string(4, '\0'));
}

TEST_F(BinaryDataTest, LinesAndTexts) {
  TBinaryData d(nullptr);
  d.SetCompressed(true);  // empty data packed
  TStringList in;
  in.Add("Berlin,52.5,13.4");
  in.Add(A("Köln,50.9,6.9"));
  d.SetLines(in);
  EXPECT_EQ(d.Extension, "txt");
  EXPECT_TRUE(d.Compressed());
  ASSERT_GT(d.StoredData().Size(), 0);
  EXPECT_EQ(static_cast<const char*>(d.StoredData().Memory())[0], 't');
  EXPECT_EQ(d.DataSizeUnKomprimiert(), static_cast<int64_t>(16 + 2 + 13 + 2));
  TStringList& lines = d.Lines();
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(1), A("Köln,50.9,6.9"));
  EXPECT_EQ(d.Text(), A("Berlin,52.5,13.4\r\nKöln,50.9,6.9"));

  // Text: the first 2000 characters; nothing above 9999 stored bytes; the full text always.
  TBinaryData big(nullptr);
  Fill(big, std::string(3000, 'x'));
  EXPECT_EQ(big.Text(), std::string(2000, 'x'));
  Fill(big, std::string(10000, 'y'));
  EXPECT_EQ(big.Text(), "");
  EXPECT_EQ(big.GetFullText(), std::string(10000, 'y'));
  Fill(big, std::string(9999, 'z'));
  EXPECT_EQ(big.Text(), std::string(2000, 'z'));
}

TEST_F(BinaryDataTest, SaveToFile) {
  const std::string dir = testsupport::ScratchDir("binarydata");
  const AnsiString target = WinPath(dir + "/tuninst.exe");
  const std::string data = Sample(3000);

  TBinaryData plain(nullptr);
  Fill(plain, data);
  EXPECT_TRUE(plain.SaveToFile(target));
  EXPECT_EQ(testsupport::ReadBytes(dir + "/tuninst.exe"), data);

  TBinaryData packed(nullptr);
  Fill(packed, "alt");
  packed.SetCompressed(true);
  Fill(packed, Bytes(plain.StoredData()));  // plain bytes where a block belongs
  std::string block;
  ASSERT_TRUE(LzhPack(std::string("neu"), block, false));
  Fill(packed, block);
  EXPECT_TRUE(packed.SaveToFile(target));
  EXPECT_EQ(testsupport::ReadBytes(dir + "/tuninst.exe"), "neu");

  // A read-only file stays as it is; a missing folder gives false.
  ASSERT_EQ(chmod((dir + "/tuninst.exe").c_str(), 0444), 0);
  EXPECT_FALSE(plain.SaveToFile(target));
  EXPECT_EQ(testsupport::ReadBytes(dir + "/tuninst.exe"), "neu");
  chmod((dir + "/tuninst.exe").c_str(), 0644);
  EXPECT_FALSE(plain.SaveToFile(WinPath(dir + "/fehlt/x.dll")));
  EXPECT_FALSE(plain.SaveToFile(WinPath(dir)));
}

TEST_F(BinaryDataTest, DamagedBlockLosesNothing) {
  std::string block;
  ASSERT_TRUE(LzhPack(Sample(4000), block, false));
  block[40] = static_cast<char>(block[40] ^ 0x55);  // in the code: caught by the CRC
  TBinaryData d(nullptr);
  d.SetLoading(true);
  d.SetCompressed(true);
  Fill(d, block);
  d.SetLoading(false);

  // No file is written from a block that does not unpack; an older file stays.
  const std::string dir = testsupport::ScratchDir("damaged");
  testsupport::WriteBytes(dir + "/druck_pdf.dll", "alt");
  EXPECT_FALSE(d.SaveToFile(WinPath(dir + "/druck_pdf.dll")));
  EXPECT_EQ(testsupport::ReadBytes(dir + "/druck_pdf.dll"), "alt");

  // Switching Compressed off keeps the stored block and the flag.
  d.SetCompressed(false);
  EXPECT_TRUE(d.Compressed());
  EXPECT_EQ(Bytes(d.StoredData()), block);

  // A header fault is reported by the codec.
  TBinaryData bad(nullptr);
  bad.SetLoading(true);
  bad.SetCompressed(true);
  Fill(bad, "Xrorizo-not-a-block-at-all-but-long-enough");
  bad.SetLoading(false);
  Messages().clear();
  EXPECT_EQ(bad.GetStream().Size(), 0);
  EXPECT_NE(Messages().find("Binarydata.head.unbekannt"), AnsiString::npos);
}
