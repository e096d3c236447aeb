// The theme: margins, panel sizes, colours and frame style. (Filled in by the theme.)
#pragma once

namespace kavelo {

struct Theme {};

}  // namespace kavelo
