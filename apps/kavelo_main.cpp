#include "apps/registry.h"
#include "platform/host/runner.h"

int main(int argc, char** argv) { return pc::runHost(argc, argv, ordane::builtInPrograms(), "KAVELO.EXE"); }
