#include "runtime/hooks.hpp"

#include <atomic>

namespace psens {

namespace {
std::atomic<std::size_t> g_ceiling{0};
}

namespace detail {
InterruptPoll g_interrupt_poll = nullptr;
}

void set_allocation_ceiling(std::size_t bytes) noexcept { g_ceiling.store(bytes); }
std::size_t allocation_ceiling() noexcept { return g_ceiling.load(std::memory_order_relaxed); }
void set_interrupt_poll(InterruptPoll poll) noexcept { detail::g_interrupt_poll = poll; }

}  // namespace psens
