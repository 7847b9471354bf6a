/*
 * The host's entry call: checks the table's version, binds its services, runs one session and
 * hands the screen back.
 */
#include "dialog/session.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"

extern "C" std::int32_t m_main(zorb::contract::word_t* table) {
    using namespace zorb;
    // A mismatch writes our version back and binds nothing.
    if (table[0] != contract::interface_version) {
        table[0] = contract::interface_version;
        return 0;
    }
    host::bind(table);

    std::uint8_t confirmed = 0;
    run_session(session_mode_entry, &confirmed);

    // The screen goes back to the host whatever the session's outcome.
    host::reset_menu();
    host::clear_prompt();
    host::end_plugin();
    return platform::flush_standard_streams();
}
