// The Dazirizedaror module: its application object, object map, AppID, type
// library and four exports.
#include "base/customtabs/dataset.h"
#include "base/service/svcapp.h"
#include "payroll/costcards/automation.h"
#include "payroll/costcards/card.h"
#include "payroll/costcards/listsvc.h"
#include "payroll/components/skladnik.h"
#include "payroll/components/wyrazenie.h"
#include "payroll/editor/window.h"
#include "payroll/generation/install.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/billslist.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/params.h"
#include "payroll/bills/qvabill.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/report.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/lists/lista.h"
#include "payroll/lists/listsvc.h"
#include "payroll/lists/szablon.h"
#include "payroll/lists/szablonzp.h"
#include "payroll/lists/umowazplookup.h"
#include "payroll/lists/zestawlookup.h"
#include "payroll/params/faces.h"
#include "payroll/params/opening.h"
#include "payroll/params/params.h"
#include "payroll/payout/params.h"
#include "payroll/payout/wyplata.h"
#include "payroll/payouts/bankdialog.h"
#include "payroll/payouts/payouts.h"
#include "payroll/payouts/pickdlg.h"
#include "payroll/scripts/placeholders.h"
#include "payroll/scripts/settings.h"
#include "payroll/ui/contract.h"
#include "payroll/ui/flow.h"
#include "payroll/print/listprint.h"
#include "platform/com/classtable.h"
#include "payroll/ui/listsvc.h"
#include "payroll/ui/lookup.h"
#include "payroll/ui/openingdlg.h"
#include "payroll/ui/paramdlg.h"
#include "payroll/ui/window.h"

namespace {

// Our own AppID: the module's registration names none.
constexpr GUID APPID_Dazirizedaror = make_guid("{486E01C4-3588-4DE6-B296-CD1EE5EDC9BB}");
// Identifies the type library in the registry and to clients that bind to it early, so a new value
// would cut off whatever was built against the old one. It is separate from the AppID above: the
// AppID groups the classes of the server, while this names their type descriptions. kDazirizedaror
// keeps a pointer to this constant, not a copy. That works because a namespace-scope constant has
// static storage and lasts as long as the module does.
constexpr GUID LIBID_VerazuruveduzAro = make_guid("{DFE3D3C5-234F-43D3-A0CD-B55351AA1B7B}");

namespace pc = payroll::components;
namespace pp = payroll::params;
namespace po = payout;

// The object map: one entry per class, in registration order.
constexpr com::ClassEntry kClasses[] = {
    {.clsid = pc::CLSID_CoSkladnikPlacowyPQV,
     .progid = L"Pavento.SkladnikPlacowy.1",
     .vi_progid = L"Pavento.SkladnikPlacowy",
     .description = L"CoSkladnikPlacowy Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pc::CCoSkladnikPlacowyPQV>::CreateInstance},
    {.clsid = pc::CLSID_CoSkladnikPlacowy_Wyrazenie,
     .progid = L"Pavento.SkladnikPlacowy_Wyrazenie.1",
     .vi_progid = L"Pavento.SkladnikPlacowy_Wyrazenie",
     .description = L"CoSkladnikPlacowy_Wyrazenie Class",
     .threading = L"Apartment",
     .create = &pc::CreateExpression},
    {.clsid = pp::CLSID_CoParametryPavento,
     .progid = L"Pavento.Parametry.1",
     .vi_progid = L"Pavento.Parametry",
     .description = L"CoParametryPavento Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pp::CCoParametryPavento>::CreateInstance},
    {.clsid = pp::CLSID_CoParametryCzasuPracy,
     .progid = L"Pavento.ParametryCzasuPracy.1",
     .vi_progid = L"Pavento.ParametryCzasuPracy",
     .description = L"CoParametryCzasuPracy Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pp::CCoParametryCzasuPracy>::CreateInstance},
    {.clsid = pp::CLSID_CoParametryNaliczaniaWyplat,
     .progid = L"Pavento.ParametryNaliczaniaWyplat.1",
     .vi_progid = L"Pavento.ParametryNaliczaniaWyplat",
     .description = L"CoParametryNaliczaniaWyplat Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pp::CCoParametryNaliczaniaWyplat>::CreateInstance},
    {.clsid = pp::CLSID_CoParametryStalePlacowe,
     .progid = L"Pavento.ParametryStalePlacowe.1",
     .vi_progid = L"Pavento.ParametryStalePlacowe",
     .description = L"CoParametryStalePlacowe Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pp::CCoParametryStalePlacowe>::CreateInstance},
    {.clsid = pp::CLSID_CoDaneWdrozeniowePQV,
     .progid = L"Pavento.DaneWdrozeniowe.1",
     .vi_progid = L"Pavento.DaneWdrozeniowe",
     .description = L"CoDaneWdrozeniowe Class",
     .threading = L"Apartment",
     .create = &pp::CreateDaneWdrozeniowe},
    {.clsid = pp::CLSID_CoDaneWdrozeniowePracownikaPQV,
     .progid = L"Pavento.DaneWdrozeniowePracownika.1",
     .vi_progid = L"Pavento.DaneWdrozeniowePracownika",
     .description = L"CoDaneWdrozeniowePracownika Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<pp::CCoDaneWdrozeniowePracownikaPQV>::CreateInstance},
    // The static automation faces of the parameters and opening balances.
    {.clsid = pp::CLSID_QVADaneWdrozeniowe,
     .progid = L"Dazirizedaror.QVADaneWdrozeniowe.1",
     .vi_progid = L"Dazirizedaror.QVADaneWdrozeniowe",
     .description = L"QVADaneWdrozeniowe Class",
     .threading = L"Apartment",
     .create = &pp::CreateQVADaneWdrozeniowe,
     .programmable = true},
    {.clsid = pp::CLSID_QVAParametryECP,
     .progid = L"Dazirizedaror.QVAParametryECP.1",
     .vi_progid = L"Dazirizedaror.QVAParametryECP",
     .description = L"QVAParametryECP Class",
     .threading = L"Apartment",
     .create = &pp::CreateQVAParametryECP,
     .programmable = true},
    {.clsid = pp::CLSID_QVAParametryPavento,
     .progid = L"Dazirizedaror.QVAParametryPavento.1",
     .vi_progid = L"Dazirizedaror.QVAParametryPavento",
     .description = L"QVAParametryPavento Class",
     .threading = L"Apartment",
     .create = &pp::CreateQVAParametryPavento,
     .programmable = true},
    {.clsid = pp::CLSID_QVAStalePlacowe,
     .progid = L"Dazirizedaror.QVAStalePlacowe.1",
     .vi_progid = L"Dazirizedaror.QVAStalePlacowe",
     .description = L"QVAStalePlacowe Class",
     .threading = L"Apartment",
     .create = &pp::CreateQVAStalePlacowe,
     .programmable = true},
    {.clsid = po::CLSID_CoWyplataPQV,
     .progid = L"Pavento.Wyplata.1",
     .vi_progid = L"Pavento.Wyplata",
     .description = L"CoWyplataQv Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<po::CCoWyplataPQV>::CreateInstance},
    {.clsid = po::CLSID_CoWyplataPQVParam,
     .progid = L"Pavento.WyplataParamZP.1",
     .vi_progid = L"Pavento.WyplataParamZP",
     .description = L"CoWyplataQvParam Class",
     .threading = L"Apartment",
     .create = &po::CreateWyplataParam},
    {.clsid = po::CLSID_CoWyplataPQVParamSP,
     .progid = L"Pavento.WyplataParamSP.1",
     .vi_progid = L"Pavento.WyplataParamSP",
     .description = L"CoWyplataPQVParamSP Class",
     .threading = L"Apartment",
     .create = &po::CreateWyplataParamSP},
    {.clsid = payroll::ui::CLSID_CoSkladnikLookup,
     .progid = L"Dazirizedaror.SkladnikLookup.1",
     .vi_progid = L"Dazirizedaror.SkladnikLookup",
     .description = L"CoSkladnikLookup Class",
     .threading = L"Apartment",
     .create = &payroll::ui::CreateSkladnikLookup,
     .programmable = true},
    // The version-dependent ProgID is spelt without the final "c"; the
    // version-independent one leads to it through CurVer.
    {.clsid = payroll::ui::CLSID_CoSkladnikPlacowyDef_Wartosc,
     .progid = L"Pavento.SkladnikPlacowyDef_Wartos.1",
     .vi_progid = L"Pavento.SkladnikPlacowyDef_Wartosc",
     .description = L"CoSkladnikPlacowyDef_Wartosc Class",
     .threading = L"Apartment",
     .create = &payroll::ui::CreateDefWartosc},
    {.clsid = payroll::ui::CLSID_CoSkladnikPlacowyDef_Skrypt,
     .progid = L"Pavento.SkladnikPlacowyDef_Skrypt.1",
     .vi_progid = L"Pavento.SkladnikPlacowyDef_Skrypt",
     .description = L"CoSkladnikPlacowyDef_Skrypt Class",
     .threading = L"Apartment",
     .create = &payroll::ui::CreateDefSkrypt},
    {.clsid = pc::CLSID_CoParametrySkrypty,
     .progid = L"Pavento.SkryptyParametry.1",
     .vi_progid = L"Pavento.SkryptyParametry",
     .description = L"CoParametrySkrypty Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<payroll::scripts::CCoParametrySkrypty>::CreateInstance},
    // The script managers over Mono, under the ProgIDs the scripts' host asks for.
    {.clsid = payroll::scripts::CLSID_ScriptManager_Compile,
     .progid = L"PavQv_Scripts.ScriptManager_Compile.1",
     .vi_progid = L"PavQv_Scripts.ScriptManager_Compile",
     .description = L"ScriptManager_Compile Class",
     .threading = L"Apartment",
     .create = &payroll::scripts::CreateCompileManager},
    {.clsid = payroll::scripts::CLSID_ScriptManager_Run,
     .progid = L"PavQv_Scripts.ScriptManager_Run.1",
     .vi_progid = L"PavQv_Scripts.ScriptManager_Run",
     .description = L"ScriptManager_Run Class",
     .threading = L"Apartment",
     .create = &payroll::scripts::CreateRunManager},
    {.clsid = payroll::scripts::CLSID_CoScriptManager_Compile,
     .progid = L"Pavento.SkryptyMgr_Kompiluj.1",
     .vi_progid = L"Pavento.SkryptyMgr_Kompiluj",
     .description = L"CoScriptManager_Compile Class",
     .threading = L"Apartment",
     .create = &payroll::scripts::CreatePlaceholderCompileManager},
    {.clsid = payroll::scripts::CLSID_CoScriptManager_Run,
     .progid = L"Pavento.SkryptyMgr_Uruchom.1",
     .vi_progid = L"Pavento.SkryptyMgr_Uruchom",
     .description = L"CoScriptManager_Run Class",
     .threading = L"Apartment",
     .create = &payroll::scripts::CreatePlaceholderRunManager},
    // The pay-components list and its automation module: one component of two
    // classes. The module's version-dependent ProgID is cut short; its
    // version-independent one leads to it through CurVer.
    {.clsid = payroll::ui::CLSID_CoSkladnikiPlacoweSvc,
     .progid = L"Pavento.SkladnikiPlacowe.1",
     .vi_progid = L"Pavento.SkladnikiPlacowe",
     .description = L"CoSkladnikiPlacoweSvc Class",
     .threading = L"Apartment",
     .create = &payroll::ui::SkladnikiPlacoweSvcFactory::create,
     .factory = &payroll::ui::SkladnikiPlacoweSvcFactory::make},
    {.clsid = payroll::ui::CLSID_QVAModulSkladnikiPlacowe,
     .progid = L"Dazirizedaror.QVAModulSkladnikiPlacow.1",
     .vi_progid = L"Dazirizedaror.QVAModulSkladnikiPlacowe",
     .description = L"QVAModulSkladnikiPlacowe Class",
     .threading = L"Apartment",
     .create = &payroll::ui::SkladnikiPlacoweModulFactory::create,
     .factory = &payroll::ui::SkladnikiPlacoweModulFactory::make,
     .programmable = true},
    // The two template lists with their automation modules: one component
    // of two classes each.
    {.clsid = payroll::lists::CLSID_CoSzablonyLPSvc,
     .progid = L"Pavento.SzablonyLP.1",
     .vi_progid = L"Pavento.SzablonyLP",
     .description = L"CoSzablonyLPSvc Class",
     .threading = L"Apartment",
     .create = &payroll::lists::SzablonyLPSvcFactory::create,
     .factory = &payroll::lists::SzablonyLPSvcFactory::make},
    {.clsid = payroll::lists::CLSID_QVAModulSzablonyLP,
     .progid = L"Dazirizedaror.QVAModulSzablonyLP.1",
     .vi_progid = L"Dazirizedaror.QVAModulSzablonyLP",
     .description = L"QVAModulSzablonyLP Class",
     .threading = L"Apartment",
     .create = &payroll::lists::SzablonyLPModulFactory::create,
     .factory = &payroll::lists::SzablonyLPModulFactory::make,
     .programmable = true},
    {.clsid = payroll::lists::CLSID_CoZestawyPlacoweSvc,
     .progid = L"Pavento.ZestawyPlacowe.1",
     .vi_progid = L"Pavento.ZestawyPlacowe",
     .description = L"CoZestawyPlacoweSvc Class",
     .threading = L"Apartment",
     .create = &payroll::lists::ZestawyPlacoweSvcFactory::create,
     .factory = &payroll::lists::ZestawyPlacoweSvcFactory::make},
    {.clsid = payroll::lists::CLSID_QVAModulZestawyPlacowe,
     .progid = L"Dazirizedaror.QVAModulZestawyPlacowe.1",
     .vi_progid = L"Dazirizedaror.QVAModulZestawyPlacowe",
     .description = L"QVAModulZestawyPlacowe Class",
     .threading = L"Apartment",
     .create = &payroll::lists::ZestawyPlacoweModulFactory::create,
     .factory = &payroll::lists::ZestawyPlacoweModulFactory::make,
     .programmable = true},
    // The payouts list and its automation module: one component of two classes.
    {.clsid = payroll::payouts::CLSID_CoWyplatyPQVSvc,
     .progid = L"Pavento.Wyplaty.1",
     .vi_progid = L"Pavento.Wyplaty",
     .description = L"CoWyplatyQvSvc Class",
     .threading = L"Apartment",
     .create = &payroll::payouts::WyplatySvcFactory::create,
     .factory = &payroll::payouts::WyplatySvcFactory::make},
    {.clsid = payroll::payouts::CLSID_QVAModulWyplaty,
     .progid = L"Dazirizedaror.QVAModulWyplaty.1",
     .vi_progid = L"Dazirizedaror.QVAModulWyplaty",
     .description = L"QVAModulWyplaty Class",
     .threading = L"Apartment",
     .create = &payroll::payouts::WyplatyModulFactory::create,
     .factory = &payroll::payouts::WyplatyModulFactory::make,
     .programmable = true},
    // The template choice of the payout generation entry.
    {.clsid = payroll::print::CLSID_SzablonLpWybor,
     .progid = L"Pavento.SzablonLpWybor.1",
     .vi_progid = L"Pavento.SzablonLpWybor",
     .description = L"SzablonLpWybor Class",
     .threading = L"Apartment",
     .create = &payroll::payouts::CreateTemplateChoice},
    {.clsid = payroll::print::CLSID_SzablonLpZpWybor,
     .progid = L"Pavento.SzablonLpZpWybor.1",
     .vi_progid = L"Pavento.SzablonLpZpWybor",
     .description = L"SzablonLpZpWybor Class",
     .threading = L"Apartment",
     .create = &payroll::payouts::CreateTemplateAndPaySetChoice},
    {.clsid = payroll::lists::CLSID_CoListaPlacPQV,
     .progid = L"Pavento.ListaPlac.1",
     .vi_progid = L"Pavento.ListaPlac",
     .description = L"CoListaPlacPQV Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<payroll::lists::CCoListaPlacPQV>::CreateInstance},
    {.clsid = payroll::lists::CLSID_CoSzablonLP,
     .progid = L"Pavento.SzablonLP.1",
     .vi_progid = L"Pavento.SzablonLP",
     .description = L"CoSzablonLP Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<payroll::lists::CCoSzablonLP>::CreateInstance},
    {.clsid = payroll::lists::CLSID_CoSzablonZP,
     .progid = L"Pavento.SzablonZP.1",
     .vi_progid = L"Pavento.SzablonZP",
     .description = L"CoSzablonZP Class",
     .threading = L"Apartment",
     .create = &CPtxComObject<payroll::lists::CCoSzablonZP>::CreateInstance},
    {.clsid = payroll::lists::CLSID_CoUmowaZpLookup,
     .progid = L"Pavento.UmowaZpLookup.1",
     .vi_progid = L"Pavento.UmowaZpLookup",
     .description = L"CoUmowaZpLookup Class",
     .threading = L"Apartment",
     .create = &payroll::lists::CreateUmowaZpLookup},
    // The pay-set template selection list: may be a part of an outer object.
    {.clsid = payroll::lists::CLSID_CoZestawPlacowyLookup,
     .progid = L"Dazirizedaror.ZestawPlacowyLookup.1",
     .vi_progid = L"Dazirizedaror.ZestawPlacowyLookup",
     .description = L"CoZestawPlacowyLookup Class",
     .threading = L"Apartment",
     .create = &payroll::lists::CreateZestawPlacowyLookup,
     .programmable = true},
    // The bills list and its automation module: one component of two classes.
    {.clsid = payroll::bills::CLSID_CoRachunkiPQVSvc,
     .progid = L"Dazirizedaror.Rachunki.1",
     .vi_progid = L"Dazirizedaror.Rachunki",
     .description = L"CoRachunkiQvSvc Class",
     .threading = L"Apartment",
     .create = &payroll::bills::RachunkiSvcFactory::create,
     .factory = &payroll::bills::RachunkiSvcFactory::make},
    {.clsid = payroll::bills::CLSID_QVAModulRachunkiPQV,
     .progid = L"Dazirizedaror.QVAModulRachunkiPQV.1",
     .vi_progid = L"Dazirizedaror.QVAModulRachunkiPQV",
     .description = L"QVAModulRachunkiPQV Class",
     .threading = L"Apartment",
     .create = &payroll::bills::RachunkiModulFactory::create,
     .factory = &payroll::bills::RachunkiModulFactory::make,
     .programmable = true},
    {.clsid = payroll::bills::CLSID_CoRachunekDoUmowyCPPQV,
     .progid = L"Pavento.RachunekDoUmowyCPPQV.1",
     .vi_progid = L"Pavento.RachunekDoUmowyCPPQV",
     .description = L"CoRachunekDoUmowyCPPQV Class",
     .threading = L"Apartment",
     .create = &payroll::bills::RachunekDoUmowyCPFactory::create,
     .factory = &payroll::bills::RachunekDoUmowyCPFactory::make},
    // The bill's automation face (the other half of the bill's component),
    // the collection and the manager of bills.
    {.clsid = payroll::bills::CLSID_QVARachunekUCP,
     .progid = L"Dazirizedaror.QVARachunekUCP.1",
     .vi_progid = L"Dazirizedaror.QVARachunekUCP",
     .description = L"QVARachunekUCP Class",
     .threading = L"Apartment",
     .create = &payroll::bills::QVARachunekUCPFactory::create,
     .factory = &payroll::bills::QVARachunekUCPFactory::make,
     .programmable = true},
    {.clsid = payroll::bills::CLSID_QVARachunkiUCPKolekcja,
     .progid = L"Dazirizedaror.QVARachunkiUCPKolekcja.1",
     .vi_progid = L"Dazirizedaror.QVARachunkiUCPKolekcja",
     .description = L"QVARachunkiUCPKolekcja Class",
     .threading = L"Apartment",
     .create = &payroll::bills::CreateQVARachunkiUCPKolekcja,
     .programmable = true},
    {.clsid = payroll::bills::CLSID_QVARachunkiUCPManager,
     .progid = L"Dazirizedaror.QVARachunkiUCPManager.1",
     .vi_progid = L"Dazirizedaror.QVARachunkiUCPManager",
     .description = L"QVARachunkiUCPManager Class",
     .threading = L"Apartment",
     .create = &payroll::bills::CreateQVARachunkiUCPManager,
     .programmable = true},
    {.clsid = payroll::bills::CLSID_CoParamTworzeniaRach,
     .progid = L"Dazirizedaror.ParamTworzeniaRach.1",
     .vi_progid = L"Dazirizedaror.ParamTworzeniaRach",
     .description = L"CoParamTworzeniaRach Class",
     .threading = L"Apartment",
     .create = &payroll::bills::CreateParamTworzeniaRach},
    {.clsid = payroll::bills::CLSID_CoParamTworzeniaRachHarmonogram,
     .progid = L"Pavento.ParamTworzeniaRach_Harmo.1",
     .vi_progid = L"Pavento.ParamTworzeniaRach_Harmo",
     .description = L"CoParamTworzeniaRachHarmonogram Class",
     .threading = L"Apartment",
     .create = &payroll::bills::CreateParamTworzeniaRachHarmonogram},
    {.clsid = payroll::bills::CLSID_CoRachunekKorekta,
     .progid = L"Dazirizedaror.CoRachunekKorekta.1",
     .vi_progid = L"Dazirizedaror.CoRachunekKorekta",
     .description = L"CoRachunekKorekta Class",
     .threading = L"Apartment",
     .create = &payroll::bills::CreateRachunekKorekta,
     .programmable = true},
    // The payout generators and the generation report;
    // none takes part in aggregation.
    {.clsid = CLSID_CoGeneratorWyplat,
     .progid = L"Pavento.GeneratorWyplat.1",
     .vi_progid = L"Pavento.GeneratorWyplat",
     .description = L"CoGeneratorWyplat Class",
     .create = &payroll::generators::CreateGeneratorWyplat},
    {.clsid = CLSID_CoGeneratorWyplat0,
     .progid = L"Pavento.GeneratorWyplat0.1",
     .vi_progid = L"Pavento.GeneratorWyplat0",
     .description = L"CoGeneratorWyplat0 Class",
     .create = &payroll::generators::CreateGeneratorWyplat0},
    {.clsid = CLSID_CoGeneratorWyplat1,
     .progid = L"Pavento.GeneratorWyplat1.1",
     .vi_progid = L"Pavento.GeneratorWyplat1",
     .description = L"CoGeneratorWyplat1 Class",
     .create = &payroll::generators::CreateGeneratorWyplat1},
    {.clsid = CLSID_CoGeneratorWyplat2,
     .progid = L"Pavento.GeneratorWyplat2.1",
     .vi_progid = L"Pavento.GeneratorWyplat2",
     .description = L"CoGeneratorWyplat2 Class",
     .create = &payroll::generators::CreateGeneratorWyplat2},
    {.clsid = CLSID_CoGeneratorWyplat4,
     .progid = L"Pavento.GeneratorWyplat4.1",
     .vi_progid = L"Pavento.GeneratorWyplat4",
     .description = L"CoGeneratorWyplat4 Class",
     .create = &payroll::generators::CreateGeneratorWyplat4},
    {.clsid = CLSID_CoGeneratorWyplatKalkulatorPlacowy,
     .progid = L"Pavento.GeneratorWyplatKalkulatorPlacowy.1",
     .vi_progid = L"Pavento.GeneratorWyplatKalkulatorPlacowy",
     .description = L"CoGeneratorWyplatKalkulatorPlacowy Class",
     .create = &payroll::generators::CreateGeneratorWyplatKalkulatorPlacowy},
    {.clsid = CLSID_CoGeneratorWyplat3,
     .progid = L"Pavento.GeneratorWyplat3.1",
     .vi_progid = L"Pavento.GeneratorWyplat3",
     .description = L"CoGeneratorWyplat3 Class",
     .create = &payroll::generators::CreateGeneratorWyplat3},
    {.clsid = CLSID_CoWyplatyGenRaport,
     .progid = L"Pavento.GeneratorWyplatRaport.1",
     .vi_progid = L"Pavento.GeneratorWyplatRaport",
     .description = L"CoWyplatyGenRaport Class",
     .create = &payroll::generators::CreateWyplatyGenRaport},
    {.clsid = payroll::scripts::CLSID_CoScriptsCtx,
     .progid = L"Pavento.SkryptyCtx.1",
     .vi_progid = L"Pavento.SkryptyCtx",
     .description = L"CoScriptsCtx Class",
     .threading = L"Apartment",
     .create = &payroll::scripts::CreatePlaceholderScriptsCtx},
    // The salary cost card (apartment-threaded as every class of the module).
    {.clsid = payroll::costcards::CLSID_CoKartaKosztowWynagrodzen,
     .progid = L"Dazirizedaror.KartaKosztowWynagrodzen.1",
     .vi_progid = L"Dazirizedaror.KartaKosztowWynagrodzen",
     .description = L"CoKartaKosztowWynagrodzen Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::KartaKosztowWynagrodzenFactory::create,
     .factory = &payroll::costcards::KartaKosztowWynagrodzenFactory::make,
     .typelib = L"{}"},
    // The card's automation face (the other half of the card's component),
    // the collection and the manager of cards. The ProgIDs are cut at 39
    // characters, which makes the collection's the manager's: they are
    // registered for the manager only, the collection is made by CLSID.
    {.clsid = payroll::costcards::CLSID_QVAKartaKosztowWynagrodzen,
     .progid = L"Dazirizedaror.QVAKartaKosztowWynagrod.1",
     .vi_progid = L"Dazirizedaror.QVAKartaKosztowWynagrodze",
     .description = L"QVAKartaKosztowWynagrodzen Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::QVAKartaKosztowWynagrodzenFactory::create,
     .factory = &payroll::costcards::QVAKartaKosztowWynagrodzenFactory::make,
     .programmable = true},
    {.clsid = payroll::costcards::CLSID_QVAKartyKosztowWynagrodzenKolekcja,
     .description = L"QVAKartyKosztowWynagrodzenKolekcja Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::CreateQVAKartyKosztowWynagrodzenKolekcja,
     .programmable = true},
    {.clsid = payroll::costcards::CLSID_QVAKartyKosztowWynagrodzenManager,
     .progid = L"Dazirizedaror.QVAKartyKosztowWynagrod.1",
     .vi_progid = L"Dazirizedaror.QVAKartyKosztowWynagrodze",
     .description = L"QVAKartyKosztowWynagrodzenManager Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::CreateQVAKartyKosztowWynagrodzenManager,
     .programmable = true},
    // The cost-card list and its automation module: one component of two classes.
    {.clsid = payroll::costcards::CLSID_CoKartyKosztowWynagrodzenSvc,
     .progid = L"Dazirizedaror.KartyKosztowWynagrodzen.1",
     .vi_progid = L"Dazirizedaror.KartyKosztowWynagrodzen",
     .description = L"CoKartyKosztowWynagrodzenSvc Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::KartyKosztowWynagrodzenSvcFactory::create,
     .factory = &payroll::costcards::KartyKosztowWynagrodzenSvcFactory::make,
     .typelib = L"{}"},
    {.clsid = payroll::costcards::CLSID_QVAModulKartyKosztowWynagrodzen,
     .progid = L"Dazirizedaror.QVAModulKartyKosztowWyn.1",
     .vi_progid = L"Dazirizedaror.QVAModulKartyKosztowWynag",
     .description = L"QVAModulKartyKosztowWynagrodzen Class",
     .threading = L"Apartment",
     .create = &payroll::costcards::KartyKosztowWynagrodzenModulFactory::create,
     .factory = &payroll::costcards::KartyKosztowWynagrodzenModulFactory::make,
     .programmable = true},
};

// Prepares the process for the payroll classes while the module loads and takes back its one COM
// registration when the module goes. The constructor runs the installers, hands the payout code
// one combined set of hooks, and then registers a generation wizard if COM can't supply one. The
// destructor revokes that registration and nothing else. The only state added to the base class is
// the registration cookie, which links the two ends. The object map is not touched here: it
// reaches COM through kDazirizedaror and the macro at the end.
class CDazirizedarorApp final : public CPtxSvcApp {
 public:
  // The body runs once per load, while theApp is being initialised and so before an export of the
  // module can be called. By the time COM can create a class from the table, the installers have
  // run and the payout hooks are set. The base class is built first, with the same name that
  // kDazirizedaror gives as its own, so a rename has to change both strings. Nothing here reports
  // an error: no result of an installer is looked at, and a failed wizard lookup is simply the
  // signal to register one.
  CDazirizedarorApp() : CPtxSvcApp(L"Dazirizedaror") {
    // This installer comes from the shared base code and the five after it from the payroll
    // namespaces. All six take no arguments and do not use the hooks built below, so whatever they
    // set up is kept on their own side. A new feature that needs no payout hook is added to this
    // group; one that does has to be called between the declaration of hooks and SetPayoutHooks.
    InstallCustomTabs();
    payroll::payouts::InstallBankOperationsDialog();
    payroll::ui::InstallDefinitionEditing();
    payroll::ui::InstallComponentWindow();
    payroll::ui::InstallParamDialogs();
    payroll::ui::InstallOpeningDialogs();
    // An empty set of hooks that the two Install calls below fill in turn. Collecting them in a
    // local means the payout code receives the finished set in one call and never sees it with
    // only the generation half filled in. It also keeps the wiring in this constructor, the one
    // place here that names the payout, generation and editor code together.
    payout::PayoutHooks hooks;
    // Generation goes first and the editor second, both on the same object. If both ever assign
    // the same hook, the editor's value is the one that stays, so swapping the calls could change
    // behaviour without any compile error.
    payroll::generation::Install(hooks);
    payroll::editor::Install(hooks);
    // This has to stay the last step that uses hooks. The move allows the contents to be taken out
    // of the local, which must not be read afterwards and is destroyed when the constructor ends.
    // An Install call placed below this line would fill an object that is never handed over, and
    // its hooks would silently have no effect.
    payout::SetPayoutHooks(std::move(hooks));
    // The generation wizard, unless the process has one of its own.
    com::ComPtr<IUnknown> wizard;
    // Asks COM for the wizard's class object only to learn whether one can be had; no wizard is
    // created, which is why plain IUnknown is enough. CLSCTX_ALL widens the search from this
    // process to servers in other processes. If one is found, wizard_ stays 0 and the pointer is
    // released at the end of the constructor. Every failure code leads to registration, not just a
    // missing class: REGDB_E_CLASSNOTREG, 0x80040154, has its top bit set, so FAILED is true and
    // our own wizard is registered. The class has no entry in kClasses, so the object map cannot
    // supply it.
    if (FAILED(CoGetClassObject(payroll::print::CLSID_WyplatyGenSheet, CLSCTX_ALL, nullptr, IID_IUnknown,
                                wizard.put_void())))
      wizard_ = payroll::genwizard::RegisterGenerationWizard();
  }
  // The wizard's maker lives in this module: it goes before the module does.
  ~CDazirizedarorApp() override {
    // Runs when theApp is destroyed as the module is unloaded. Without the call COM could keep a
    // pointer to a class object whose code is no longer mapped, and the next request for the
    // wizard would jump into freed memory. The test keeps us to our own registration: if the
    // lookup in the constructor found a wizard elsewhere, wizard_ is still 0 and that one is left
    // alone. The base class destructor runs after this body, so the base is still whole during the
    // revoke.
    if (wizard_) com::revoke_class(wizard_);
  }

 private:
  // The cookie of our wizard registration, 0 when there is none. The constructor assigns it at
  // most once and the destructor reads it. The initialiser is needed because the branch that finds
  // an existing wizard assigns nothing, and the destructor would then test an indeterminate value.
  // It takes effect before the constructor body runs, so it cannot overwrite the cookie stored
  // there. A registration that returned 0 would be treated in the same way as none.
  DWORD wizard_ = 0;
};

// The description of the module that the macro at the end receives together with theApp. The AppID
// appears twice, as a GUID in appid and as text in class_appid. Both spell
// 486E01C4-3588-4DE6-B296-CD1EE5EDC9BB and must be changed together, since the compiler does not
// compare them. The type library has a name of its own, different from the module's. A class added
// to kClasses is picked up here without a count to update. Fields that an entry leaves out take
// the defaults of ClassEntry, as the generators do for threading and the card collection does for
// its ProgIDs.
const com::ModuleInfo kDazirizedaror{
    .name = L"Dazirizedaror",
    .file_key = L"Dazirizedaror.DLL",
    .appid = APPID_Dazirizedaror,
    .class_appid = L"{486E01C4-3588-4DE6-B296-CD1EE5EDC9BB}",
    .libid = &LIBID_VerazuruveduzAro,
    .typelib_name = L"VerazuruveduzAro",
    .classes = kClasses,
};

// The one instance of the application object; defining it is what runs the installers. It stands
// after kClasses and kDazirizedaror because objects in one source file are initialised in the
// order of their definitions, so both tables are ready before the constructor starts. Between
// source files no such order is promised, so an installer should not count on another file's
// dynamically initialised globals. A second instance would run every installer again.
CDazirizedarorApp theApp;

}  // namespace

// Ties the application object and the module description to the exports of the DLL. It stands
// outside the unnamed namespace because names defined in there have internal linkage, which an
// exported function cannot have. It still has to be in this source file, since theApp and
// kDazirizedaror are visible nowhere else.
PAVENTO_SVC_MODULE(theApp, kDazirizedaror)
