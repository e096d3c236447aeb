/*
 * Constructs the machine first, because the BIOS and DOS attach to it.
 */
#include "tests/support/stepped_pc.h"

namespace ordane::test {

SteppedPc::SteppedPc(pc::DosConfig config, pc::BiosConfig screen)
    : m(pc::ClockMode::Stepped), bios(m, screen), dos(m, std::move(config)) {}

}  // namespace ordane::test
