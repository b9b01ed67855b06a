// String lists and streams on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

namespace {

// Sorted, so comparisons do not depend on the order the directory is read in.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> r;
  for (auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(StringListFiles, LoadIsByteExactAndSaveWritesCrLf) {
  std::string dir = ScratchDir("sl");
  std::string host = dir + "/Liste.txt";
  // The literal is split after "\xE4" because "ei" are hex digits that the escape would swallow.
  // The explicit length of 35 keeps the NUL.
  const std::string bytes("eins\r\nzwei\nd\xE4" "ei\rvier\x00null\r\n\r\nletzte", 35);
  WriteBytes(host, bytes);
  TStringList l;
  l.LoadFromFile(WinPath(host));
  std::vector<AnsiString> lines;
  for (int i = 0; i < l.Count(); ++i) lines.push_back(l[i]);
  // Loading splits at CRLF, LF and a lone CR and keeps NUL and 0xE4 bytes. The last line counts
  // even without a line end.
  EXPECT_EQ(lines, (std::vector<AnsiString>{"eins", "zwei", "d\xE4" "ei", AnsiString("vier\0null", 9), "", "letzte"}));

  l.SaveToFile(WinPath(host));
  // 35 bytes become 39: the lone LF and the lone CR each gain a byte, and a CRLF is added after
  // "letzte".
  EXPECT_EQ(ReadBytes(host), std::string("eins\r\nzwei\r\nd\xE4" "ei\r\nvier\x00null\r\n\r\nletzte\r\n", 39));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"Liste.txt"}));  // no temporary file left

  // A BOM is kept as bytes of the first line.
  WriteBytes(host, "\xEF\xBB\xBFx\n");
  l.LoadFromFile(WinPath(host));
  EXPECT_EQ(l[0], "\xEF\xBB\xBFx");

  // An empty file gives an empty list; an empty list writes an empty file.
  WriteBytes(host, "");
  l.LoadFromFile(WinPath(host));
  EXPECT_EQ(l.Count(), 0);
  l.SaveToFile(WinPath(host));
  // Saving an empty list still creates the file, with size 0.
  EXPECT_TRUE(fs::exists(host));
  EXPECT_EQ(fs::file_size(host), 0u);
}

TEST(StringListFiles, SaveKeepsModeAndFollowsLinks) {
  std::string dir = ScratchDir("slmode");
  std::string host = dir + "/a.ini";
  WriteBytes(host, "alt\r\n");
  ::chmod(host.c_str(), 0640);
  // The link target is relative, so it resolves inside dir.
  fs::create_symlink("a.ini", dir + "/link.ini");
  TStringList l;
  l.Add("neu");
  l.SaveToFile(WinPath(dir + "/link.ini"));
  // The save wrote through the link to a.ini instead of replacing the link with a file.
  EXPECT_TRUE(fs::is_symlink(dir + "/link.ini"));
  EXPECT_EQ(ReadBytes(host), "neu\r\n");
  struct stat st {};
  ::stat(host.c_str(), &st);
  // The rewrite keeps the permission bits 0640; the 07777 mask drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(StringListFiles, FailuresRaiseGermanMessagesNamingTheFile) {
  std::string dir = ScratchDir("slfail");
  TStringList l;
  l.Add("x");
  // The parent folder does not exist, so opening and creating both fail.
  const AnsiString missing = WinPath(dir + "/fehlt/Datei.txt");
  try {
    l.LoadFromFile(missing);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Datei " + missing + A(" kann nicht geöffnet werden"));
  }
  try {
    l.SaveToFile(missing);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message, "Datei " + missing + " kann nicht erstellt werden");
  }
  EXPECT_THROW(l.LoadFromFile(WinPath(dir)), EFOpenError);  // a folder
  EXPECT_THROW(l.SaveToFile(WinPath(dir)), EFCreateError);
  std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer. A plain open for reading could wait for one, but here it must raise at
  // once.
  EXPECT_THROW(l.LoadFromFile(WinPath(fifo)), EFOpenError);  // and does not block
  EXPECT_THROW(TFileStream(WinPath(fifo), fmOpenRead), EFOpenError);
}

// Saving onto a full disk must raise and leave the old file whole.
TEST(StringListFiles, FullDiskKeepsOldFile) {
  // Mounting a tmpfs needs root, so other users skip the case.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  std::string dir = ScratchDir("full");
  // 64k leaves room for the small old file but not for the big list.
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mount failed: " << errno;
  struct Unmount {
    std::string d;
    // MNT_DETACH detaches the mount even if it is still busy. Running from a destructor means it
    // also happens when an assertion leaves early.
    ~Unmount() { ::umount2(d.c_str(), MNT_DETACH); }
  } guard{dir};

  std::string host = dir + "/archiv.txt";
  TStringList old;
  old.Add("alte Zeile");
  old.SaveToFile(WinPath(host));
  // fill the rest of the disk
  {
    std::string chunk(4096, 'f');
    FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Writes and flushes 4096-byte chunks until a write or flush comes up short, meaning the disk
    // is full.
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  TStringList big;
  // 5000 lines of 34 characters plus CRLF make 180000 bytes, far past 64k.
  for (int i = 0; i < 5000; ++i) big.Add("eine neue, lange Zeile des Archivs");
  try {
    big.SaveToFile(WinPath(host));
    FAIL() << "no exception on a full disk";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message, "Fehler beim Schreiben der Datei " + WinPath(host));
  } catch (const EFCreateError&) {
    // also acceptable: not even the temporary file could be made
  }
  EXPECT_EQ(ReadBytes(host), "alte Zeile\r\n");
  // Neither failure left a temporary file beside the target.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"archiv.txt", "filler"}));

  std::string err;
  // The atomic writer reports failure through its return value and err, and it also leaves the old
  // content whole.
  EXPECT_FALSE(WriteFileAtomic(host, std::string(200000, 'x'), &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(ReadBytes(host), "alte Zeile\r\n");
}

TEST(HostFile, ReadAndAtomicWrite) {
  std::string dir = ScratchDir("hf");
  std::string p = dir + "/f.bin";
  std::string all;
  // All 256 byte values, so any translation of bytes would show.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string err;
  ASSERT_TRUE(WriteFileAtomic(p, all, &err)) << err;
  std::string back;
  ASSERT_TRUE(ReadWholeFile(p, back));
  EXPECT_EQ(back, all);
  EXPECT_FALSE(ReadWholeFile(dir + "/none", back));
  // A failed read leaves the output string empty.
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(WriteFileAtomicEx(dir + "/no/such", "x", &err), AtomicWriteResult::CreateFailed);
  // A trailing slash names a folder, not a file, and no error string is asked for.
  EXPECT_EQ(WriteFileAtomicEx(dir + "/", "x", nullptr), AtomicWriteResult::CreateFailed);
}

// ---------------------------------------------------------------------------------------------
// Streams

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  EXPECT_EQ(m.Position(), 6);
  // Size 6 minus 2 gives position 4.
  EXPECT_EQ(m.Seek(-2, soFromEnd), 4);
  char buf[8] = {};
  // Only 2 bytes remain, so Read returns 2 although 8 were asked for.
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(m.Read(buf, 1), 0);
  // Read just returns 0 at the end, while ReadBuffer raises when it gets fewer bytes than asked.
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  m.SetPosition(10);  // beyond the end: writing fills the gap with zeros
  m.WriteBuffer("Z", 1);
  // 6 bytes, 4 zero bytes of gap, then Z: 11 bytes.
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 11), std::string("abcdef\0\0\0\0Z", 11));
  m.SetSize(3);
  // Shrinking pulls the position back from 11 to 3.
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.Seek(-1, soFromCurrent), 2);
  m.Seek(-5, soFromBeginning);
  // At a negative position Read returns 0 and WriteBuffer raises.
  EXPECT_EQ(m.Read(buf, 1), 0);
  EXPECT_THROW(m.WriteBuffer("x", 1), EWriteError);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);

  // little-endian integers through the buffer calls
  int32_t v = 0x11223344;
  m.WriteBuffer(&v, 4);
  // Low byte first.
  EXPECT_EQ(static_cast<const unsigned char*>(m.Memory())[0], 0x44);
}

TEST(Streams, CopyFromAndLoadSave) {
  TStringStream src("0123456789");
  src.SetPosition(7);
  TMemoryStream m;
  EXPECT_EQ(m.CopyFrom(src, 0), 10);  // 0: the whole source from its start
  EXPECT_EQ(m.Size(), 10);
  src.SetPosition(2);
  // Copies 3 bytes from position 2, appending "234".
  m.CopyFrom(src, 3);
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 13), "0123456789234");
  src.SetPosition(9);
  // Only 1 byte is left after position 9, but 5 are asked for.
  EXPECT_THROW(m.CopyFrom(src, 5), EReadError);

  std::string dir = ScratchDir("ms");
  AnsiString name = WinPath(dir + "/m.bin");
  m.SaveToFile(name);
  EXPECT_EQ(ReadBytes(dir + "/m.bin"), "0123456789234");
  TMemoryStream n;
  n.LoadFromFile(name);
  EXPECT_EQ(n.Size(), 13);
  // LoadFromFile leaves the position at the start.
  EXPECT_EQ(n.Position(), 0);
  EXPECT_THROW(n.LoadFromFile(WinPath(dir + "/fehlt")), EFOpenError);
  TMemoryStream o;
  n.SetPosition(5);
  o.LoadFromStream(n);
  // LoadFromStream takes all 13 bytes, ignoring the source position of 5.
  EXPECT_EQ(o.Size(), 13);
  TStringStream out;
  o.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "0123456789234");
}

TEST(Streams, StringStreamOverwritesWithoutCutting) {
  TStringStream s("Hallo Welt");
  s.SetPosition(0);
  s.WriteString("J");
  // Writing inside the data overwrites in place and does not cut the rest.
  EXPECT_EQ(s.DataString(), "Jallo Welt");
  s.Seek(0, soFromEnd);
  s.WriteString("!");
  EXPECT_EQ(s.DataString(), "Jallo Welt!");
  s.SetPosition(6);
  // ReadString returns only what is left, 5 of the 100 asked for.
  EXPECT_EQ(s.ReadString(100), "Welt!");
  s.SetSize(5);
  EXPECT_EQ(s.DataString(), "Jallo");
  // SetSize pulls the position back to the new end.
  EXPECT_EQ(s.Position(), 5);
}

TEST(Streams, FileStreamModes) {
  std::string dir = ScratchDir("fs");
  AnsiString name = WinPath(dir + "/daten.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("abcdef", 6);
    EXPECT_EQ(f.Size(), 6);
    f.SetSize(4);
    // Shrinking pulls the position back from 6 to 4.
    EXPECT_EQ(f.Position(), 4);
  }
  EXPECT_EQ(ReadBytes(dir + "/daten.bin"), "abcd");
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    char buf[8];
    EXPECT_EQ(f.Seek(1, soFromBeginning), 1);
    EXPECT_EQ(f.Read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "bcd");
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream f(name, fmOpenReadWrite | fmShareExclusive);
    f.Seek(0, soFromEnd);
    f.WriteBuffer("Z", 1);
    TMemoryStream m;
    // Count 0 copies from the start even though f sits at its end, giving 5 bytes.
    m.CopyFrom(f, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 5), "abcdZ");
  }
  {
    TFileStream f(name, fmCreate);  // creating truncates
    EXPECT_EQ(f.Size(), 0);
    EXPECT_GE(f.Handle(), 0);
    // The descriptor carries close-on-exec.
    EXPECT_NE(::fcntl(f.Handle(), F_GETFD) & FD_CLOEXEC, 0);
  }
  const AnsiString missing = WinPath(dir + "/fehlt.bin");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Datei " + missing + A(" kann nicht geöffnet werden"));
  }
  EXPECT_THROW(TFileStream(WinPath(dir + "/x/y.bin"), fmCreate), EFCreateError);
  // A folder cannot be opened as a file stream.
  EXPECT_THROW(TFileStream(WinPath(dir), fmOpenRead), EFOpenError);
}

}  // namespace
