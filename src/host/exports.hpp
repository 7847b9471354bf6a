// The plug-in's exported names: m_main, fncb_zorb (also _fncb_zorb),
// dlg_string and dlg_real. Everything else stays hidden; on Windows the .def
// file lists the exports.
#pragma once

#include <cstdint>

#include "zorb/host_contract.hpp"

#if defined(_WIN32)
#define ZORB_EXPORT
#else
#define ZORB_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
ZORB_EXPORT std::int32_t m_main(zorb::contract::word_t* table);
ZORB_EXPORT void fncb_zorb(zorb::contract::item_record item);
ZORB_EXPORT extern char dlg_string[zorb::contract::dialog_string_size];
ZORB_EXPORT extern double dlg_real;
}
