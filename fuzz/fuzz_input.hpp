// Turns fuzzer bytes into psens values: argument counts, shapes (empty and 1-by-0 among them),
// real or complex storage, and values from a palette of the awkward (NaN, infinities,
// denormals, huge, negative) and the physically plausible (so that studies run deep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/matrix.hpp"

namespace psens::fuzz {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool done() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

inline double value(Bytes& b) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  static const double palette[] = {0.0,     -0.0,    1.0,
                                   2.0,     3.0,     4.0,
                                   -1.0,    0.5,     std::numeric_limits<double>::quiet_NaN(),
                                   inf,     -inf,    std::numeric_limits<double>::denorm_min(),
                                   1e308,   -1e308,  1e-300,
                                   5.0,     1e5,     689500,
                                   20e-6,   5e-6,    1e-3,
                                   0.5e-3,  0.25e-3, 100e-6,
                                   15,      1000,    20,
                                   100,     10,      27,
                                   400,     5000,    1e16,
                                   1e19,    300,     22.4564,
                                   -6.7715, 646.67,  -1e5,
                                   1e12};
  constexpr std::size_t n = sizeof(palette) / sizeof(palette[0]);
  const std::uint8_t code = b.next();
  if (code < 0xF0) return palette[code % n];
  double raw;
  std::uint8_t bytes[8];
  for (auto& x : bytes) x = b.next();
  std::memcpy(&raw, bytes, sizeof raw);
  return raw;
}

inline Matrix matrix(Bytes& b) {
  static const std::size_t shapes[][2] = {{0, 0},  {1, 1},  {1, 1}, {1, 1}, {1, 2}, {2, 1},
                                          {2, 2},  {1, 3},  {3, 3}, {1, 5}, {1, 8}, {1, 8},
                                          {1, 52}, {52, 1}, {1, 0}, {0, 1}};
  const std::uint8_t code = b.next();
  const auto& shape = shapes[code & 15];
  const bool complex = (code & 0x10) != 0;
  const bool repeat = (code & 0x20) != 0;  // one value for every element: long vectors stay cheap
  Matrix m(shape[0], shape[1], complex);
  const double first = value(b), first_im = complex ? value(b) : 0.0;
  for (std::size_t k = 0; k < m.numel(); ++k) {
    m.re()[k] = repeat || k == 0 ? first : value(b);
    if (complex) m.im()[k] = repeat || k == 0 ? first_im : value(b);
  }
  return m;
}

}  // namespace psens::fuzz
