#include "dialog/session.hpp"

namespace zorb {

void run_session(std::int32_t /*mode*/, std::uint8_t* confirmed) {
    *confirmed = 0;
}

}  // namespace zorb
