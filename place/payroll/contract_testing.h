// For tests of the contracts: their validation entries in a form a test
// compares.
#pragma once

#include <string>
#include <vector>

#include "place/payroll/contract.h"

namespace vedor::payroll::testing {

// The object's error entries as "page/control/message-number", the number
// that of kContractMessages (0 for a text not among them).
template <class Object>
std::vector<std::wstring> ContractEntries(Object& o) {
  std::vector<std::wstring> out;
  for (const auto& e : o.Errors().Entries()) {
    UINT id = 0;
    for (const auto& m : kContractMessages)
      if (e.strMessage == m.text) id = m.id;
    out.push_back(std::to_wstring(e.nTemplateId) + L"/" + std::to_wstring(e.nCtrlId) + L"/" + std::to_wstring(id));
  }
  return out;
}

}  // namespace vedor::payroll::testing
