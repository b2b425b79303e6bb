// What a host may set on the runtime it links, which knows nothing of its host: a ceiling on one
// allocation, and a function that long operations call now and then to learn whether to stop.
#pragma once

#include <cstddef>

namespace psens {

// Storage larger than `bytes` in one block is refused with the out-of-memory error before any
// page of it is touched. 0 sets no ceiling (the default).
void set_allocation_ceiling(std::size_t bytes) noexcept;
std::size_t allocation_ceiling() noexcept;

// Called between the steps of a long operation; it raises (and so does not return) when the
// work is to stop. None by default.
using InterruptPoll = void (*)();
void set_interrupt_poll(InterruptPoll poll) noexcept;

namespace detail {
extern InterruptPoll g_interrupt_poll;
}
inline void poll_interrupt() {
  if (detail::g_interrupt_poll != nullptr) detail::g_interrupt_poll();
}

}  // namespace psens
