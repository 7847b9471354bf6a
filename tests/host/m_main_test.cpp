// The entry point's handshake and binding, against a table the test fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/exports.hpp"
#include "host/services.hpp"

namespace {

using zorb::contract::word_t;
namespace contract = zorb::contract;

std::vector<std::string> calls;

void record_reset_menu() { calls.push_back("reset_menu"); }
void record_clear_prompt() { calls.push_back("clear_prompt"); }
void record_end_plugin() { calls.push_back("end_plugin"); }
// Any other service word: calling it is a failure of the test.
void any_service() { ADD_FAILURE() << "unexpected host service call"; }
void reserved_trap() { ADD_FAILURE() << "a reserved word was called"; }

word_t address(void (*f)()) { return reinterpret_cast<word_t>(f); }

std::vector<word_t> make_table(word_t version) {
    std::vector<word_t> table(contract::table_words, 0);
    table[0] = version;
    for (std::size_t w = 1; w < table.size(); ++w)
        table[w] = contract::is_reserved(w) ? address(reserved_trap) : address(any_service);
    table[contract::word::reset_menu] = address(record_reset_menu);
    table[contract::word::clear_prompt] = address(record_clear_prompt);
    table[contract::word::end_plugin] = address(record_end_plugin);
    return table;
}

TEST(Handshake, OtherVersionsAreRefusedWithNothingCalledOrBound) {
    for (word_t version : {word_t{117}, word_t{0}, word_t{119}}) {
        SCOPED_TRACE(version);
        calls.clear();
        zorb::host::bindings().fill(0);
        auto table = make_table(version);
        const auto before = table;
        const std::int32_t result = m_main(table.data());
        EXPECT_EQ(result & 0xFF, 0);
        EXPECT_EQ(table[0], 118u);
        EXPECT_TRUE(std::equal(table.begin() + 1, table.end(), before.begin() + 1));
        EXPECT_TRUE(calls.empty());
        for (word_t w : zorb::host::bindings()) EXPECT_EQ(w, 0u);
    }
}

TEST(Handshake, Version118BindsEveryServiceWordAndNoReservedWord) {
    calls.clear();
    auto table = make_table(118);
    const std::int32_t result = m_main(table.data());
    EXPECT_NE(result & 0xFF, 0);
    EXPECT_EQ(table[0], 118u);
    const auto& bound = zorb::host::bindings();
    std::size_t count = 0;
    for (std::size_t w = 0; w < contract::table_words; ++w) {
        if (contract::is_bound(w)) {
            EXPECT_EQ(bound[w], table[w]) << "word " << w;
            ++count;
        } else {
            EXPECT_EQ(bound[w], 0u) << "word " << w << " must not be bound";
        }
    }
    EXPECT_EQ(count, 942u);
    EXPECT_FALSE(contract::is_bound(51));
    EXPECT_FALSE(contract::is_bound(9));
}

TEST(Handshake, ScreenIsHandedBackInOrderAfterTheSession) {
    calls.clear();
    auto table = make_table(118);
    EXPECT_GT(m_main(table.data()), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"reset_menu", "clear_prompt", "end_plugin"}));
}

TEST(Contract, ReservedRangesAreTheTwentyStretches) {
    const std::pair<std::size_t, bool> cases[] = {
        {10, true},    {50, true},    {51, false},  {60, false},  {61, true},
        {1115, false}, {1116, true},  {1205, true}, {194, false}, {214, false},
    };
    for (auto [word, bound] : cases) EXPECT_EQ(contract::is_bound(word), bound) << word;
}

}  // namespace
