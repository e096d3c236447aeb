/*
 * Ties the services' state to a machine and heap budget, and later to a program's PSP and transfer
 * area.
 */
#include "editor/services/services.h"

#include "editor/services/str_block.h"

namespace kavelo {

Services::Services(pc::Machine& machine, uint32_t heapBudget) : m(machine), heap(heapBudget) {}

Services::~Services() = default;  // here, where StrBlock is complete

void AttachServices(Services& svc, uint16_t psp, pc::FarPtr transfer) {
  svc.Psp = psp;
  svc.Transfer = transfer;
  // An offset noted for an earlier transfer area means nothing in the new one.
  svc.DtaOffset = Services::kNoDta;
}

}  // namespace kavelo
