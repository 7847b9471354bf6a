// A plug-in made of test code: its m_main keeps the table, runs the test's
// session body, then hands the screen back the way the real one does. The
// calls below reach the host through the table with the contract's types.
#pragma once

#include <functional>
#include <utility>

#include "cam_host.hpp"

namespace fake {

using namespace zorb;

inline contract::word_t* table = nullptr;
inline std::function<void()> session;                              // runs inside m_main
inline std::function<void(contract::item_record)> on_item;         // the item callback
inline bool hand_back = true;
inline std::int32_t result = 3;
inline char dlg_string[contract::dialog_string_size];
inline double dlg_real = 0;

inline std::int32_t m_main(contract::word_t* t) {
    table = t;
    if (session) session();
    if (hand_back) {
        reinterpret_cast<contract::fn::reset_menu*>(t[contract::word::reset_menu])();
        reinterpret_cast<contract::fn::clear_prompt*>(t[contract::word::clear_prompt])();
        reinterpret_cast<contract::fn::end_plugin*>(t[contract::word::end_plugin])();
    }
    return result;
}

inline void callback(contract::item_record item) {
    if (on_item) on_item(item);
}

inline cam_host::Plugin plugin() {
    return {&m_main, &callback, dlg_string, &dlg_real};
}

inline void reset() {
    table = nullptr;
    session = nullptr;
    on_item = nullptr;
    hand_back = true;
    result = 3;
    dlg_string[0] = '\0';
    dlg_real = 0;
}

#define FAKE_CALL(w, name, ...)                                                          \
    template <class... A>                                                                \
    decltype(auto) name(A&&... a) {                                                      \
        return reinterpret_cast<contract::fn::name*>(table[w])(std::forward<A>(a)...); \
    }
ZORB_STANDARD_ROUTINES(FAKE_CALL)
ZORB_HOST_ROUTINES(FAKE_CALL)
#undef FAKE_CALL

#define FAKE_VARIABLE(w, name, type) \
    inline type* name() { return reinterpret_cast<type*>(table[w]); }
ZORB_HOST_DATA(FAKE_VARIABLE)
#undef FAKE_VARIABLE

}  // namespace fake
