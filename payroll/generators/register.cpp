/*
 * Registers the payout generator classes and the report class with COM, pairing each class
 * identifier with its versioned and unversioned program names and a creating function. The
 * creators are lambdas without captures that pass a null outer object, so instances made through
 * them are not aggregated.
 */
#include "payroll/generators/generators.h"
#include "payroll/generators/report.h"
#include "platform/com/classtable.h"

namespace payroll::generators {

// The results are returned in the order of the list, since a braced list is evaluated from left to
// right. The order is not numeric: GeneratorWyplat3 comes after the calculator's class, so a
// caller should not take an element's index for the number in a name. A class added to the list
// needs its own identifier and both names.
std::vector<DWORD> register_generator_classes() {
  return {com::register_class(CLSID_CoGeneratorWyplat, L"Pavento.GeneratorWyplat.1", L"Pavento.GeneratorWyplat",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplat0, L"Pavento.GeneratorWyplat0.1", L"Pavento.GeneratorWyplat0",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat0(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplat1, L"Pavento.GeneratorWyplat1.1", L"Pavento.GeneratorWyplat1",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat1(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplat2, L"Pavento.GeneratorWyplat2.1", L"Pavento.GeneratorWyplat2",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat2(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplat4, L"Pavento.GeneratorWyplat4.1", L"Pavento.GeneratorWyplat4",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat4(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplatKalkulatorPlacowy, L"Pavento.GeneratorWyplatKalkulatorPlacowy.1",
                              L"Pavento.GeneratorWyplatKalkulatorPlacowy",
                              [](REFIID r, void** p) { return CreateGeneratorWyplatKalkulatorPlacowy(nullptr, r, p); }),
          com::register_class(CLSID_CoGeneratorWyplat3, L"Pavento.GeneratorWyplat3.1", L"Pavento.GeneratorWyplat3",
                              [](REFIID r, void** p) { return CreateGeneratorWyplat3(nullptr, r, p); }),
          com::register_class(CLSID_CoWyplatyGenRaport, L"Pavento.GeneratorWyplatRaport.1",
                              L"Pavento.GeneratorWyplatRaport",
                              [](REFIID r, void** p) { return CreateWyplatyGenRaport(nullptr, r, p); })};
}

}  // namespace payroll::generators
