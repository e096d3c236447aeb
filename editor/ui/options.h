// The options record and run mode read from the command line. (Filled in by the command line.)
#pragma once

namespace kavelo {

struct EditorOptions {};

}  // namespace kavelo
