/*
 * Holds the plug-in's copies of the host's service words, filled from the table by bind.
 */
#include "host/services.hpp"

namespace zorb::host {

std::array<word_t, contract::table_words>& bindings() {
    static std::array<word_t, contract::table_words> words{};
    return words;
}

void bind(const word_t* table) {
    auto& words = bindings();
    // Words that is_bound rejects are left untouched.
    for (std::size_t w = contract::first_service_word; w < contract::table_words; ++w)
        if (contract::is_bound(w)) words[w] = table[w];
}

}  // namespace zorb::host
