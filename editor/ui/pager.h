// The text pager's state. (Filled in by the help and pager.)
#pragma once

namespace kavelo {

struct Pager {};

}  // namespace kavelo
