// The creators of the classes the Vedor module serves; a class that is not
// served yet has none.
#pragma once

#include "place/faces.h"
#include "place/lookup_wzorce.h"
#include "place/params.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_lists.h"
#include "place/payroll/contract_lookup.h"
#include "place/payroll/implementation.h"
#include "place/payroll/list.h"
#include "place/payroll/list_lookup.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/payouts_svc.h"
#include "platform/com/module.h"

namespace vedor {

// Each member is a plain function pointer of the one type com::CreateFn, so the compiler cannot
// tell two of them apart: a creator put under the wrong name still builds and makes the wrong
// class. The default nullptr is the mark of a class with no creator, so code that takes a pointer
// from here has to test it before the call unless kCreators is known to fill it.
struct Creators {
  com::CreateFn ppk = nullptr;   // CoParametryPPK
  com::CreateFn pit = nullptr;   // CoParametryPodatekDochodowy
  com::CreateFn qpit = nullptr;  // QVAParametryPodatekDochodowy (may be aggregated)
  com::CreateFn zus = nullptr;   // CoParametrySkladkiZus
  com::CreateFn qzus = nullptr;  // QVAParametrySkladkiZUS (may be aggregated)
  com::CreateFn ucp = nullptr;   // CoParametryUmowyCP
  com::CreateFn uop = nullptr;   // CoParametryUmowyOPrace
  com::CreateFn wyp = nullptr;   // CoParametryWyplat
  com::CreateFn wzlookup = nullptr;  // CoWzSklPlacLookup (may be aggregated)
  com::CreateFn dw = nullptr;   // CoDaneWdrozeniowe
  com::CreateFn dwp = nullptr;  // CoDaneWdrozeniowePracownika
  com::CreateFn lpparam = nullptr;  // CoListaPlacNowaParam
  com::CreateFn wypparam = nullptr;  // CoWyplataNowaParam
  com::CreateFn lp = nullptr;  // CoListaPlac
  // The payout itself; wyp above creates the payout parameters. ucpobj and ucp differ in the same
  // way: the first creates the contract, the second its parameters.
  com::CreateFn payout = nullptr;  // CoWyplata
  com::CreateFn lplookup = nullptr;  // CoListaPlacLookup
  com::CreateFn up = nullptr;  // CoUmowaOPrace
  com::CreateFn uplookup = nullptr;  // CoUmowaOPraceLookup
  com::CreateFn ucpobj = nullptr;  // CoUmowaCP
  com::CreateFn ucplookup = nullptr;  // CoUmowaCPLookup
  com::CreateFn ru = nullptr;  // CoRachunekDoUmowyCP
  com::CreateFn rsvc = nullptr;  // CoRachunkiSvc
  com::CreateFn ucpsvc = nullptr;  // CoUmowyCPSvc
  com::CreateFn upsvc = nullptr;   // CoUmowyPracSvc
  com::CreateFn wsvc = nullptr;  // CoWyplatySvc
};

// Designated initializers must follow the order of the members in Creators, so a new member goes
// to the same place in both lists. A member left out here keeps its nullptr. The addresses are
// compile-time constants, so the table can be read during static initialization, and inline makes
// it one object for all the sources that include the header. The entries that name a Create
// function, not CPtxComObject, include the three classes marked above as open to aggregation.
inline constexpr Creators kCreators{
    .ppk = &CPtxComObject<CCoParametryPPK>::CreateInstance,
    .pit = &CPtxComObject<CCoParametryPodatekDochodowy>::CreateInstance,
    .qpit = &CreateQVAParametryPodatekDochodowy,
    .zus = &CPtxComObject<CCoParametrySkladkiZus>::CreateInstance,
    .qzus = &CreateQVAParametrySkladkiZUS,
    .ucp = &CPtxComObject<CCoParametryUmowyCP>::CreateInstance,
    .uop = &CPtxComObject<CCoParametryUmowyOPrace>::CreateInstance,
    .wyp = &CPtxComObject<CCoParametryWyplat>::CreateInstance,
    .wzlookup = &CreateWzSklPlacLookup,
    .dw = &payroll::CreateDaneWdrozeniowe,
    .dwp = &CPtxComObject<payroll::CCoDaneWdrozeniowePracownika>::CreateInstance,
    .lpparam = &payroll::CreateListaPlacNowaParam,
    .wypparam = &payroll::CreateWyplataNowaParam,
    .lp = &payroll::CreateListaPlac,
    .payout = &payroll::CreateWyplata,
    .lplookup = &payroll::CreateListaPlacLookup,
    .up = &payroll::CreateUmowaOPrace,
    .uplookup = &payroll::CreateUmowaOPraceLookup,
    .ucpobj = &payroll::CreateUmowaCP,
    .ucplookup = &payroll::CreateUmowaCPLookup,
    .ru = &payroll::CreateRachunekDoUmowyCP,
    .rsvc = &payroll::CreateRachunkiSvc,
    .ucpsvc = &payroll::CreateUmowyCPSvc,
    .upsvc = &payroll::CreateUmowyPracSvc,
    .wsvc = &payroll::CreateWyplatySvc,
};

}  // namespace vedor
