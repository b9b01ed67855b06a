// Runs a test body on every vector level the machine offers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalogue/Pelorunit_.h"

// Runs body once for each vector level the machine offers, the widest last, and gives the
// reading and the search the widest again.
template <class F> void ForEachVectorLevel(F body) {
  const TVectorLevel host = VectorLevel();
  for (TVectorLevel level : {TVectorLevel::Sse2, TVectorLevel::Avx2, TVectorLevel::Avx512}) {
    if (level > host) break;
    SCOPED_TRACE("vector level " + std::to_string(static_cast<int>(level)));
    LimitVectorLevel(level);
    body();
    if (::testing::Test::HasFatalFailure()) break;
  }
  LimitVectorLevel(TVectorLevel::Avx512);
}
