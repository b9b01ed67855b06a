// The search over an archive file as a stranger may make it, on every vector level: the walk
// over the read buffer must give the hits of the walk over every line, also where the read's
// pieces meet. The input: a byte for the term's length, a byte for the repeats, the term, and
// the text below a valid head, repeated to beyond the read's pieces (up to a byte 1; what
// follows it comes once, after the repeats).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Pelorunit_.h"
#include "catalogue/Pelorunit_lines.h"
#include "catalogue/SuchText_search.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Paths.h"
#include "services/Utili2_start.h"

namespace {

bool SameHits(const std::vector<Tname>& a, const std::vector<Tname>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].Folder() != b[k].Folder() || a[k].Name != b[k].Name || a[k].Text() != b[k].Text() || a[k].Attr != b[k].Attr ||
        a[k].Date != b[k].Date || a[k].Archive() != b[k].Archive())
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t termSize = 2 + data[0] % 11;
  const size_t repeats = 1 + data[1] % 128;
  if (size < 2 + termSize) return 0;
  AnsiString term(reinterpret_cast<const char*>(data + 2), termSize);
  for (char& c : term)
    if (c == '\r' || c == '\n' || c == '\0' || c == '*' || c == '?') c = 'x';  // a text term, one line
  // The text after a byte 1, if any, follows the repeats once (a description part, say).
  std::string body(reinterpret_cast<const char*>(data + 2 + termSize), size - 2 - termSize), tail;
  if (const size_t cut = body.find('\x01'); cut != std::string::npos) {
    tail = body.substr(cut + 1);
    body.resize(cut);
  }
  std::string text = std::string(plr::kHeaderPrefix) + "Pelorin http://h\r\nSource:AB\r\n\\A\\\r\n\r\n";
  for (size_t k = 0; k < repeats && text.size() < 1500000; ++k) text += body;
  text += tail;

  static const std::string dir = [] {
    const std::string d = fuzz::ScratchDir() + "/search";
    std::filesystem::create_directories(d);
    return d;
  }();
  fuzz::WriteScratch("search/T.plr", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ArchiveInfoMessage = [](const AnsiString&) {};
  static const AnsiString winDir = WinPath(dir) + "\\";

  TSuchSearch lineWalk;
  const std::vector<std::string_view> lines = plr::SplitLines(text);
  const bool archive = lineWalk.SearchLines(lines, "T", AnsiUpperCase(term));
  const bool hasNul = text.find('\0') != std::string::npos;
  const TVectorLevel host = VectorLevel();
  for (TVectorLevel level : {TVectorLevel::Sse2, TVectorLevel::Avx2, TVectorLevel::Avx512}) {
    if (level > host) break;
    LimitVectorLevel(level);
    TSuchSearch search;
    const TSuchResult r = search.Search(winDir, term, 0);
    const bool same = hasNul ? search.Hits().empty() && r.FilesSkipped == 1
                             : (archive ? r.FilesSearched == 1 : r.FilesSkipped == 1) &&
                                   SameHits(lineWalk.Hits(), search.Hits());
    if (!same) {
      std::fprintf(stderr, "level %d: %zu hits, the line walk %zu\n", static_cast<int>(level), search.Hits().size(),
                   lineWalk.Hits().size());
      std::abort();
    }
  }
  LimitVectorLevel(TVectorLevel::Avx512);
  ProgrammInfo.LogList.reset();  // the log of one input is not kept for the next
  return 0;
}
