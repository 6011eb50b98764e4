// A payout generator of the host's own, standing in for the extended
// payroll's generators until they exist: it answers the generator
// interfaces a payout reads when it is created (the list, the pay set or the
// contract, the script runner, the settlement switches, the chosen
// components), creates the payout with itself as the creation argument and
// saves it when New succeeds. Also the payroll list read by id, standing in
// for the extended payroll's list object.
#pragma once

#include <array>

#include "host/itf/item.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace host::payroll {

enum class GeneratorWay { PaySet, ChosenComponents, Calculator };

struct GeneratorSettings {
  GeneratorWay way = GeneratorWay::PaySet;
  LONG list = 0;
  LONG paySet = 0;    // the pay-set way
  LONG contract = 0;  // the other ways
  bool allowTimeRecords = true;
  // settle time records, overtime, piece-work, commission, charges and
  // deductions, bailiff deductions, top up to the minimum wage (chosen way)
  std::array<bool, 7> switches{true, false, false, false, false, false, false};
  com::ComPtr<IUnknown> runner;
  // the chosen components (make_chosen_components)
  com::ComPtr<db::Recordset> chosen;
  // the calculator way: the day it takes as "now"; 0 the clock
  DATE calculatorDay = 0;
};

// The generator; E_INVALIDARG as a com_error for a chosen-components way
// without its rows.
com::ComPtr<IUnknown> make_payout_generator(const GeneratorSettings& settings);

// The generator of chosen components made by its class id, with no
// components chosen: the payouts it makes hold what their caller puts in.
HRESULT create_chosen_components_generator(REFIID riid, void** ppv);

// New of the payout with the generator as its creation argument, then Save.
// Nothing is saved when New fails; the failure of either is returned.
HRESULT generate_payout(IUnknown* generator, IPtxItem* payout, IUnknown* provider);

// An empty recordset of chosen components and one row added to it.
com::ComPtr<db::Recordset> make_chosen_components();
void add_chosen_component(db::Recordset& rs, LONG contract, LONG component, const wchar_t* name, LONG status,
                          CY value);

}  // namespace host::payroll
