#pragma once
// liblhasa's "-lh1-" decoder over a whole code string: the reference our LZH coder is checked
// and measured against. Header-only, for the programs that link liblhasa.
#ifdef PELORIN_HAVE_LHASA
#include <lha_decoder.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lhasaref {

struct Feed {
  const std::string* code;
  size_t pos;
};

inline size_t ReadCode(void* buf, size_t len, void* user) {
  auto* f = static_cast<Feed*>(user);
  size_t n = std::min(len, f->code->size() - f->pos);
  std::memcpy(buf, f->code->data() + f->pos, n);
  f->pos += n;
  return n;
}

// The first length bytes the code stands for; "<no decoder>" when liblhasa has none.
inline std::string LhasaDecode(const std::string& code, size_t length) {
  Feed feed{&code, 0};
  char method[] = "-lh1-";
  LHADecoder* d = lha_decoder_new(lha_decoder_for_name(method), ReadCode, &feed, length);
  if (!d) return "<no decoder>";
  std::string out;
  out.reserve(length);
  std::vector<uint8_t> buf(1 << 16);
  for (size_t n; (n = lha_decoder_read(d, buf.data(), buf.size())) > 0;)
    out.append(reinterpret_cast<const char*>(buf.data()), n);
  lha_decoder_free(d);
  return out;
}

}  // namespace lhasaref
#endif
