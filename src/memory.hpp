// Buffers that the tool fills itself. Growing one leaves the new bytes unset
// instead of zeroing them first, so that each byte of a large buffer is
// written once, by what fills it.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace mosaicshrink {

// std::allocator, except that an element made without a value is
// default-initialised: a number is left as the memory holds it.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

}  // namespace mosaicshrink
