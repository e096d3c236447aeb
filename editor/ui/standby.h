// The standby indicator's state. (Filled in by the standby indicator.)
#pragma once

namespace kavelo {

struct Standby {};

}  // namespace kavelo
