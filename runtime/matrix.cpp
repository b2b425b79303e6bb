#include "runtime/matrix.hpp"

#include <cstring>
#include <limits>
#include <new>

#include "runtime/error.hpp"

namespace psens {

namespace {

// Elements of an m-by-n value, or an error when the count overflows or cannot be held.
std::size_t checked_numel(std::size_t m, std::size_t n) {
  constexpr std::size_t limit = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(double);
  if (m != 0 && n > limit / m) raise(kOutOfMemory);
  return m * n;
}

void allocate(std::vector<double>& v, std::size_t count) {
  try {
    v.assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    raise(kOutOfMemory);
  } catch (const std::length_error&) {
    raise(kOutOfMemory);
  }
}

}  // namespace

Matrix::Matrix(std::size_t m, std::size_t n, bool complex) : m_(m), n_(n), complex_(complex) {
  const std::size_t count = checked_numel(m, n);
  if (count > 1) {
    allocate(re_, count);
    if (complex) allocate(im_, count);
  }
}

Matrix Matrix::scalar(double re) {
  Matrix r;
  r.m_ = r.n_ = 1;
  r.sre_ = re;
  return r;
}

Matrix Matrix::scalar(cplx z) {
  Matrix r;
  r.m_ = r.n_ = 1;
  r.complex_ = true;
  r.sre_ = z.real();
  r.sim_ = z.imag();
  return r;
}

Matrix Matrix::row(const std::vector<double>& re) {
  Matrix r(1, re.size());
  if (!re.empty()) std::memcpy(r.re(), re.data(), re.size() * sizeof(double));
  return r;
}

Matrix Matrix::text(std::string_view s) {
  Matrix r(s.empty() ? 0 : 1, s.size());
  for (std::size_t k = 0; k < s.size(); ++k) r.re()[k] = static_cast<unsigned char>(s[k]);
  r.text_ = true;
  return r;
}

std::string Matrix::to_string() const {
  std::string s(numel(), '\0');
  for (std::size_t k = 0; k < numel(); ++k) s[k] = static_cast<char>(static_cast<int>(real(k)));
  return s;
}

void Matrix::make_complex() {
  if (complex_) return;
  if (numel() > 1) allocate(im_, numel());
  sim_ = 0.0;
  complex_ = true;
}

void Matrix::drop_imag() {
  complex_ = false;
  sim_ = 0.0;
  std::vector<double>().swap(im_);
}

void Matrix::drop_zero_imag() {
  if (!complex_) return;
  const double* i = im();
  for (std::size_t k = 0; k < numel(); ++k)
    if (i[k] != 0.0) return;
  drop_imag();
}

void Matrix::reshape(std::size_t m, std::size_t n) {
  if (checked_numel(m, n) != numel()) raise("reshape: the number of elements must not change.");
  m_ = m;
  n_ = n;
}

void Matrix::resize_linear(std::size_t m, std::size_t n) {
  const std::size_t old_count = numel();
  const std::size_t count = checked_numel(m, n);
  if (count == old_count) {
    m_ = m;
    n_ = n;
    return;
  }
  const std::size_t keep = old_count < count ? old_count : count;
  auto move_part = [&](std::vector<double>& heap, double& inline_value) {
    if (count <= 1) {
      // Shrinks into the object.
      inline_value = keep == 1 ? (old_count <= 1 ? inline_value : heap[0]) : 0.0;
      std::vector<double>().swap(heap);
    } else if (old_count <= 1) {
      const double first = inline_value;
      allocate(heap, count);
      if (keep == 1) heap[0] = first;
      inline_value = 0.0;
    } else {
      try {
        heap.resize(count, 0.0);
      } catch (const std::bad_alloc&) {
        raise(kOutOfMemory);
      } catch (const std::length_error&) {
        raise(kOutOfMemory);
      }
    }
  };
  move_part(re_, sre_);
  if (complex_) move_part(im_, sim_);
  m_ = m;
  n_ = n;
}

bool identical(const Matrix& a, const Matrix& b) {
  if (a.m_ != b.m_ || a.n_ != b.n_ || a.complex_ != b.complex_ || a.text_ != b.text_) return false;
  const std::size_t bytes = a.numel() * sizeof(double);
  if (bytes == 0) return true;
  if (std::memcmp(a.re(), b.re(), bytes) != 0) return false;
  return !a.complex_ || std::memcmp(a.im(), b.im(), bytes) == 0;
}

}  // namespace psens
