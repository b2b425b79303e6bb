#include "runtime/matrix.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "runtime/error.hpp"
#include "runtime/hooks.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define PSENS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PSENS_ASAN 1
#endif
#endif

namespace psens {

namespace {

// Elements of an m-by-n value, or an error when the count overflows or cannot be held.
std::size_t checked_numel(std::size_t m, std::size_t n) {
  constexpr std::size_t limit = std::numeric_limits<std::ptrdiff_t>::max() / (2 * sizeof(double));
  // m * n > limit, without the division: every value with more than one element comes here.
  std::size_t count;
  if (__builtin_mul_overflow(m, n, &count) || count > limit) raise(kOutOfMemory);
  return count;
}

// Heap blocks of up to kPooledDoubles doubles go back to a free list of their exact size (with
// at most kParkedDoubles parked in all) and are handed out again before the allocator is asked.
// A parked block holds the link to the next one of its list in its first element. The sanitizer
// build keeps no lists: every block goes back to the allocator, whose quarantine then catches a
// use after release and whose leak check sees every block that is still held (a link kept in a
// parked block would be invisible to it).
constexpr std::size_t kPooledDoubles = 256;
constexpr std::size_t kParkedDoubles = 32768;

// The lists belong to the first thread that makes or frees a heap value; on any other thread
// values take the allocator's way. So the lists need no lock, and a value may still be made on
// one thread and freed on another.
struct FreeLists {
  double* first[kPooledDoubles + 1];  // null for an empty list
  std::size_t parked;                 // doubles in all the lists
  bool closed;                        // at exit or unload: blocks go straight to the allocator
  std::atomic<std::uintptr_t> owner;  // the owning thread, 0 until one claims them
};
constinit FreeLists g_free{};

[[maybe_unused]] std::uintptr_t this_thread() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
  return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
  thread_local char mark;
  return reinterpret_cast<std::uintptr_t>(&mark);
#endif
}

// True when this thread may use the lists (claiming them when nobody has).
bool lists_usable() {
#ifdef PSENS_ASAN
  return false;
#else
  const std::uintptr_t me = this_thread();
  std::uintptr_t owner = g_free.owner.load(std::memory_order_relaxed);
  if (owner == 0 && g_free.owner.compare_exchange_strong(owner, me, std::memory_order_relaxed))
    owner = me;
  return owner == me && !g_free.closed;
#endif
}

// The first block of the list for `doubles`, taken off it; null when the list is empty.
double* take_parked(std::size_t doubles) {
  double* p = g_free.first[doubles];
  if (p == nullptr) return nullptr;
  double* next;
  std::memcpy(&next, p, sizeof next);
  g_free.first[doubles] = next;
  g_free.parked -= doubles;
  return p;
}

// Hands every parked block back to the allocator when the program ends or the library holding
// this runtime is unloaded (no value is being made then); a value destroyed after that frees its
// block directly.
struct FreeListsCloser {
  FreeListsCloser() = default;
  FreeListsCloser(const FreeListsCloser&) = delete;
  FreeListsCloser& operator=(const FreeListsCloser&) = delete;
  ~FreeListsCloser() {
    g_free.closed = true;
    for (std::size_t size = 0; size <= kPooledDoubles; ++size)
      while (double* p = take_parked(size)) ::operator delete(p);
  }
};
FreeListsCloser g_free_lists_closer;

// Out of line, so that the compiler, knowing a listed block's size is small, does not expand the
// clearing inline into a slower string instruction.
[[gnu::noinline]] void clear(double* p, std::size_t count) {
  std::memset(p, 0, count * sizeof(double));
}

// Storage for `count` doubles (count > 1), zeroed when asked, or the out-of-memory error.
double* allocate(std::size_t count, bool zeroed) {
  if (const std::size_t ceiling = allocation_ceiling();
      ceiling != 0 && count > ceiling / sizeof(double))
    raise(kOutOfMemory);
  double* p = count <= kPooledDoubles && lists_usable() ? take_parked(count) : nullptr;
  if (p == nullptr) {
    p = static_cast<double*>(::operator new(count * sizeof(double), std::nothrow));
    if (p == nullptr) raise(kOutOfMemory);
  }
  if (zeroed) clear(p, count);
  return p;
}

// What block_ records for a block of `count` doubles.
std::uint32_t block_size(std::size_t count) {
  return count <= kPooledDoubles ? static_cast<std::uint32_t>(count) : 0;
}

}  // namespace

void Matrix::free_block(double* p, std::size_t doubles) noexcept {
  if (doubles != 0 && lists_usable() && g_free.parked + doubles <= kParkedDoubles) {
    double* next = g_free.first[doubles];
    std::memcpy(p, &next, sizeof next);
    g_free.first[doubles] = p;
    g_free.parked += doubles;
    return;
  }
  ::operator delete(p);
}

char char_of(double code) {
  // A code that no int holds (NaN, Inf, huge) is no character: it reads as 0.
  if (!(std::fabs(code) < 2147483648.0)) return '\0';
  return static_cast<char>(static_cast<int>(code));
}

void Matrix::allocate_heap(bool zeroed) {
  const std::size_t count = checked_numel(m_, n_);
  if (count > 1) {
    const std::size_t doubles = complex_ ? 2 * count : count;
    heap_ = allocate(doubles, zeroed);
    block_ = block_size(doubles);
  }
}

Matrix::Matrix(const Matrix& other)
    : m_(other.m_),
      n_(other.n_),
      complex_(other.complex_),
      text_(other.text_),
      sre_(other.sre_),
      sim_(other.sim_) {
  if (other.heap_ != nullptr) {
    const std::size_t doubles = (complex_ ? 2 : 1) * numel();
    heap_ = allocate(doubles, false);
    block_ = block_size(doubles);
    std::memcpy(heap_, other.heap_, doubles * sizeof(double));
  }
}

Matrix& Matrix::operator=(const Matrix& other) {
  if (this != &other) {
    Matrix copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Matrix Matrix::row(const std::vector<double>& re) {
  Matrix r = uninitialized(1, re.size(), false);
  if (!re.empty()) std::memcpy(r.re(), re.data(), re.size() * sizeof(double));
  return r;
}

Matrix Matrix::text(std::string_view s) {
  Matrix r = uninitialized(s.empty() ? 0 : 1, s.size(), false);
  for (std::size_t k = 0; k < s.size(); ++k) r.re()[k] = static_cast<unsigned char>(s[k]);
  r.text_ = true;
  return r;
}

std::string Matrix::to_string() const {
  std::string s(numel(), '\0');
  for (std::size_t k = 0; k < numel(); ++k) s[k] = char_of(real(k));
  return s;
}

void Matrix::make_complex() {
  if (complex_) return;
  if (heap_ != nullptr) {
    const std::size_t count = numel();
    double* p = allocate(2 * count, false);
    std::memcpy(p, heap_, count * sizeof(double));
    std::memset(p + count, 0, count * sizeof(double));
    release();
    heap_ = p;
    block_ = block_size(2 * count);
  }
  sim_ = 0.0;
  complex_ = true;
}

void Matrix::drop_imag() {
  complex_ = false;
  sim_ = 0.0;
  // The imaginary half of the heap block is simply no longer used.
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
  Matrix r = uninitialized(m, n, complex_);
  r.text_ = text_;
  // The kept elements, then zeros for the new ones.
  const auto fill = [&](double* to, const double* from) {
    if (keep > 0) std::memcpy(to, from, keep * sizeof(double));
    if (count > keep) std::memset(to + keep, 0, (count - keep) * sizeof(double));
  };
  fill(r.re(), re());
  if (complex_) fill(r.im(), im());
  *this = std::move(r);
}

bool identical(const Matrix& a, const Matrix& b) {
  if (a.m_ != b.m_ || a.n_ != b.n_ || a.complex_ != b.complex_ || a.text_ != b.text_) return false;
  const std::size_t bytes = a.numel() * sizeof(double);
  if (bytes == 0) return true;
  if (std::memcmp(a.re(), b.re(), bytes) != 0) return false;
  return !a.complex_ || std::memcmp(a.im(), b.im(), bytes) == 0;
}

}  // namespace psens
