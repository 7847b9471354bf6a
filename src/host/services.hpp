// Typed calls of the host services bound by m_main. This is the plug-in's
// only way to reach the host: host::reset_menu(), host::show_message(10000, p),
// host::metric_flag() (a pointer to the host's variable).
#pragma once

#include <array>
#include <utility>

#include "zorb/host_contract.hpp"

namespace zorb::host {

using contract::word_t;

// The plug-in's copies of the table's service words; reserved words stay 0.
std::array<word_t, contract::table_words>& bindings();

// Copies every bound word of the table, in ascending order; reserved words
// and words 1..9 are never read.
void bind(const word_t* table);

template <class Fn>
Fn* routine(std::size_t word) {
    return reinterpret_cast<Fn*>(bindings()[word]);
}

#define ZORB_HOST_CALL(w, name, ...)                                       \
    template <class... Args>                                               \
    decltype(auto) name(Args&&... args) {                                  \
        return routine<contract::fn::name>(w)(std::forward<Args>(args)...); \
    }
ZORB_STANDARD_ROUTINES(ZORB_HOST_CALL)
ZORB_HOST_ROUTINES(ZORB_HOST_CALL)
#undef ZORB_HOST_CALL

#define ZORB_HOST_VARIABLE(w, name, type) \
    inline type* name() { return reinterpret_cast<type*>(bindings()[w]); }
ZORB_HOST_DATA(ZORB_HOST_VARIABLE)
#undef ZORB_HOST_VARIABLE

}  // namespace zorb::host
