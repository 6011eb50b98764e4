// Automation of civil-law bills: the bill's automation face (the second half
// of the bill's component), the collection of bills an SQL condition
// selects and the manager that creates, opens and finds bills.
#pragma once

#include "base/automation/collection.h"
#include "payroll/bills/bill.h"

namespace QVA {

// The bill face, in slot order from 22.
struct RachunekUCP : _Obiekt {
  virtual HRESULT get_IdUmowy(LONG* out) = 0;                      // 22
  virtual HRESULT get_Numer(BSTR* out) = 0;                        // 23
  virtual HRESULT put_Numer(BSTR v) = 0;                           // 24
  virtual HRESULT get_DataWystawienia(DATE* out) = 0;              // 25
  virtual HRESULT put_DataWystawienia(DATE v) = 0;                 // 26
  virtual HRESULT get_Ryczalt(VARIANT_BOOL* out) = 0;              // 27
  virtual HRESULT put_Ryczalt(VARIANT_BOOL v) = 0;                 // 28
#define RU_GET(name) virtual HRESULT get_##name(CY* out) = 0;
#define RU_GETPUT(name) RU_GET(name) virtual HRESULT put_##name(CY v) = 0;
  RU_GETPUT(KwotaRachunku)           // 29, 30
  RU_GETPUT(Akord)                   // 31, 32
  RU_GETPUT(Prowizja)                // 33, 34
  RU_GET(BruttoDuze)                 // 35
  RU_GET(BruttoMale)                 // 36
  RU_GETPUT(ZasilekChorobowy)        // 37, 38
  RU_GETPUT(ZasilekMacierzynski)     // 39, 40
  RU_GETPUT(ZasilekOpiekunczy)       // 41, 42
  RU_GETPUT(SwiadczenieRehab)        // 43, 44
  RU_GETPUT(KosztUzyskProcent)       // 45, 46
  RU_GETPUT(KosztUzysk)              // 47, 48
  RU_GET(PodstawaOpodatkowania)      // 49
  RU_GETPUT(PodatekProcent)          // 50, 51
  RU_GETPUT(Podatek)                 // 52, 53
  RU_GETPUT(ZaliczkaNaPodatek)       // 54, 55
  RU_GET(Netto)                      // 56
  RU_GETPUT(ZasilekRodzinny)         // 57, 58
  RU_GETPUT(DodatekRodzinny)         // 59, 60
  RU_GETPUT(ZasilekPielegnacyjny)    // 61, 62
  RU_GETPUT(DodatkiNieopodatkowane)  // 63, 64
  RU_GETPUT(PotraceniaNetto)         // 65, 66
  RU_GET(PracownikOtrzymuje)         // 67
  RU_GETPUT(Przelew)                 // 68, 69
  RU_GETPUT(DoReki)                  // 70, 71
  RU_GET(PodstUbEmerRent)            // 72
  RU_GET(PodstUbChorWyp)             // 73
  RU_GET(ZUSEmer1Prac)               // 74
  RU_GET(ZUSEmer2Prac)               // 75
  RU_GET(ZUSRentPrac)                // 76
  RU_GET(ZUSChorPrac)                // 77
  RU_GET(ZUSPrac)                    // 78
  RU_GET(ZUSEmer1Firma)              // 79
  RU_GET(ZUSRentFirma)               // 80
  RU_GET(ZUSWypFirma)                // 81
  RU_GET(FEP)                        // 82
  RU_GETPUT(FP)                      // 83, 84
  RU_GET(FGSP)                       // 85
  RU_GET(ZUSFirma)                   // 86
  RU_GET(ZUS)                        // 87
  RU_GET(ZUSZasilki)                 // 88
  RU_GET(ZUSRazem)                   // 89
  RU_GETPUT(UbezpZdrowotne)          // 90, 91
  RU_GETPUT(UbezpZdrowotne2)         // 92, 93
  RU_GET(UbezpZdrowotneRazem)        // 94
  virtual HRESULT get_RozliczaAkordy(VARIANT_BOOL* out) = 0;       // 95
  virtual HRESULT get_RozliczaProwizje(VARIANT_BOOL* out) = 0;     // 96
  virtual HRESULT get_RozliczaECP(VARIANT_BOOL* out) = 0;          // 97
  virtual HRESULT get_ECPMiesiac(VARIANT* out) = 0;                // 98
  virtual HRESULT get_RodzajPrzychodu(LONG* out) = 0;              // 99
  virtual HRESULT put_RodzajPrzychodu(LONG v) = 0;                 // 100
  virtual HRESULT get_IdKategorii(VARIANT* out) = 0;               // 101
  virtual HRESULT put_IdKategorii(VARIANT v) = 0;                  // 102
  virtual HRESULT get_DataZaliczek(DATE* out) = 0;                 // 103
  virtual HRESULT put_DataZaliczek(DATE v) = 0;                    // 104
  virtual HRESULT get_DataSkladek(DATE* out) = 0;                  // 105
  virtual HRESULT put_DataSkladek(DATE v) = 0;                     // 106
  RU_GET(BudzetMacPodstEmRe)         // 107
  RU_GET(BudzetMacEmer)              // 108
  RU_GET(BudzetMacRent)              // 109
  RU_GET(NeRazem)                    // 110
  RU_GET(ObciazeniePracodawcy)       // 111
#undef RU_GETPUT
#undef RU_GET
  virtual HRESULT GetCustomField(BSTR name, VARIANT* out) = 0;     // 112
  virtual HRESULT SetCustomField(BSTR name, VARIANT v) = 0;        // 113
  virtual HRESULT get_FlagName(BSTR* out) = 0;                     // 114
  virtual HRESULT put_FlagName(BSTR v) = 0;                        // 115
  virtual HRESULT get_FlagComment(BSTR* out) = 0;                  // 116
  virtual HRESULT put_FlagComment(BSTR v) = 0;                     // 117
  virtual HRESULT put_DoWyplaty(CY target) = 0;                    // 118
  virtual HRESULT get_IdTresciRachunku(VARIANT* out) = 0;          // 119
  virtual HRESULT put_IdTresciRachunku(VARIANT v) = 0;             // 120
  virtual HRESULT put_KosztyAutorskie(VARIANT_BOOL v) = 0;         // 121
  virtual HRESULT get_KosztyAutorskie(VARIANT_BOOL* out) = 0;      // 122
  virtual HRESULT get_PodstawaChorobowa(CY* out) = 0;              // 123
  virtual HRESULT get_PodstUbWyp(CY* out) = 0;                     // 124
  virtual HRESULT get_PoleZakladki(BSTR name, VARIANT* out) = 0;   // 125
  virtual HRESULT ObiektPowiazany(IUnknown** out) = 0;             // 126
  // The put of 125: a custom-tab field written by name.
  virtual HRESULT put_PoleZakladki(BSTR name, VARIANT value) = 0;
 protected:
  ~RachunekUCP() = default;
};

struct RachunkiUCPKolekcja : _Kolekcja {
 protected:
  ~RachunkiUCPKolekcja() = default;
};

struct RachunkiUCPManager : _QVA {
  virtual HRESULT Create(LONG contract, DATE date, VARIANT_BOOL piecework, VARIANT_BOOL commission, LONG timeMode,
                         RachunekUCP** out) = 0;                                          // 12
  virtual HRESULT BillExists(VARIANT id, VARIANT_BOOL* out) = 0;                              // 13
  virtual HRESULT Open(VARIANT id, RachunekUCP** out) = 0;                                 // 14
  virtual HRESULT Kolekcja(VARIANT filter, VARIANT order, RachunkiUCPKolekcja** out) = 0;  // 15
 protected:
  ~RachunkiUCPManager() = default;
};

}  // namespace QVA

PAVENTO_IID(QVA::RachunekUCP, "{B10C3BC9-9C96-422F-A938-E4A40F563C12}");
PAVENTO_IID(QVA::RachunkiUCPKolekcja, "{A98033BB-5F18-418B-9960-2D1F8ECE7CB2}");
PAVENTO_IID(QVA::RachunkiUCPManager, "{36BAD0FA-631E-4AA3-B74B-BFFFA191675B}");
PAVENTO_INTERFACE_PARENT(QVA::RachunekUCP, QVA::_Obiekt);
PAVENTO_INTERFACE_PARENT(QVA::RachunkiUCPKolekcja, QVA::_Kolekcja);
PAVENTO_INTERFACE_PARENT(QVA::RachunkiUCPManager, QVA::_QVA);

namespace payroll::bills {

inline constexpr CLSID CLSID_QVARachunekUCP = make_guid("{389B48B9-F533-44D8-B921-4BDEF7CE75C4}");
inline constexpr CLSID CLSID_QVARachunkiUCPKolekcja = make_guid("{F3BF815F-A764-438C-B6AA-E707B17BC33F}");
inline constexpr CLSID CLSID_QVARachunkiUCPManager = make_guid("{96A12585-48CA-4142-B01D-F54253FD7780}");

// Refusals of a write: costs of a flat-rate bill; the transfer or cash part
// of a bill whose transfer is split over several accounts.
constexpr HRESULT RU_E_FLATRATECOSTS = PAVENTO_HR(0x800415EE);
constexpr HRESULT RU_E_SPLITACCOUNTS = PAVENTO_HR(0x800415ED);
// No custom-tab field of that name.
constexpr HRESULT RU_E_NOTABFIELD = PAVENTO_HR(0x80041771);

// The longest bill number the column holds.
constexpr size_t kBillNumberLength = 30;

class CQVARachunekUCP : public _Ox2ObiektImpl<CQVARachunekUCP, QVA::RachunekUCP, CCoRachunekDoUmowyCPPQV> {
 public:
  // How a column write goes on: the guard checked before the edit, the
  // calculator's switch, the stage recalculated from (-1 none).
  enum class Guard { none, costs, split };
  enum class Switch { none, costsPercent, costsAmount, taxPercent, taxAmount };
  // The open window reloads the pages of the stage written (0 when nothing
  // is recalculated), unless refresh is off.
  struct Write {
    LONG stage = -1;
    Guard guard = Guard::none;
    Switch sw = Switch::none;
    bool refresh = true;
    bool date = false;  // a date of 1900-2100
  };

  HRESULT get_IdUmowy(LONG* out) override { return GetPropertyAsLong(0, L"ru_IdUmowy", out); }
  HRESULT get_Numer(BSTR* out) override { return GetString(0, L"ru_Numer", out); }
  HRESULT put_Numer(BSTR v) override;
  HRESULT get_DataWystawienia(DATE* out) override { return get_date(L"ru_DataWystawienia", out); }
  HRESULT put_DataWystawienia(DATE v) override;
  HRESULT get_Ryczalt(VARIANT_BOOL* out) override { return GetBool(0, L"ru_Ryczalt", out); }
  HRESULT put_Ryczalt(VARIANT_BOOL v) override;
#define RU_GET(name) \
  HRESULT get_##name(CY* out) override { return GetCurrency(0, L"ru_" #name, out); }
#define RU_GETPUT(name, ...) \
  RU_GET(name)               \
  HRESULT put_##name(CY v) override { return write(L"ru_" #name, com::Variant(v), Write{__VA_ARGS__}); }
  RU_GETPUT(KwotaRachunku, 0)
  RU_GETPUT(Akord, 0)
  RU_GETPUT(Prowizja, 0)
  RU_GET(BruttoDuze)
  RU_GET(BruttoMale)
  RU_GETPUT(ZasilekChorobowy, 0)
  RU_GETPUT(ZasilekMacierzynski, 0)
  RU_GETPUT(ZasilekOpiekunczy, 0)
  RU_GETPUT(SwiadczenieRehab, 0)
  RU_GETPUT(KosztUzyskProcent, 4, Guard::costs, Switch::costsPercent)
  RU_GETPUT(KosztUzysk, 4, Guard::costs, Switch::costsAmount)
  RU_GET(PodstawaOpodatkowania)
  RU_GETPUT(PodatekProcent, 5, Guard::none, Switch::taxPercent)
  RU_GETPUT(Podatek, 5, Guard::none, Switch::taxAmount)
  RU_GETPUT(ZaliczkaNaPodatek, 7)
  RU_GET(Netto)
  RU_GETPUT(ZasilekRodzinny, 3)
  RU_GETPUT(DodatekRodzinny, 3)
  RU_GETPUT(ZasilekPielegnacyjny, 3)
  RU_GETPUT(DodatkiNieopodatkowane, 3)
  RU_GETPUT(PotraceniaNetto, 3)
  RU_GET(PracownikOtrzymuje)
  RU_GETPUT(Przelew, -1, Guard::split)
  RU_GETPUT(DoReki, -1, Guard::split)
  RU_GET(PodstUbEmerRent)
  RU_GET(PodstUbChorWyp)
  RU_GET(ZUSEmer1Prac)
  RU_GET(ZUSEmer2Prac)
  RU_GET(ZUSRentPrac)
  RU_GET(ZUSChorPrac)
  RU_GET(ZUSPrac)
  RU_GET(ZUSEmer1Firma)
  RU_GET(ZUSRentFirma)
  RU_GET(ZUSWypFirma)
  RU_GET(FEP)
  RU_GETPUT(FP, 3)
  RU_GET(FGSP)
  RU_GET(ZUSFirma)
  RU_GET(ZUS)
  RU_GET(ZUSZasilki)
  RU_GET(ZUSRazem)
  RU_GETPUT(UbezpZdrowotne, 6)
  RU_GETPUT(UbezpZdrowotne2, 7)
  RU_GET(BudzetMacPodstEmRe)
  RU_GET(BudzetMacEmer)
  RU_GET(BudzetMacRent)
  RU_GET(NeRazem)
  RU_GET(ObciazeniePracodawcy)
  RU_GET(PodstUbWyp)
#undef RU_GETPUT
#undef RU_GET
  HRESULT get_UbezpZdrowotneRazem(CY* out) override;
  HRESULT get_RozliczaAkordy(VARIANT_BOOL* out) override { return GetBool(0, L"ru_RozliczaAkordy", out); }
  HRESULT get_RozliczaProwizje(VARIANT_BOOL* out) override { return GetBool(0, L"ru_RozliczaProwizje", out); }
  HRESULT get_RozliczaECP(VARIANT_BOOL* out) override { return GetBool(0, L"ru_RozliczaECP", out); }
  HRESULT get_ECPMiesiac(VARIANT* out) override { return get_variant(L"ru_ECPMiesiac", out); }
  HRESULT get_RodzajPrzychodu(LONG* out) override;
  HRESULT put_RodzajPrzychodu(LONG v) override {
    return write(L"ru_RodzajPrzychodu", com::Variant(static_cast<int32_t>(v)), {});
  }
  HRESULT get_IdKategorii(VARIANT* out) override { return get_variant(L"ru_IdKategorii", out); }
  HRESULT put_IdKategorii(VARIANT v) override { return put_nullable(L"ru_IdKategorii", v); }
  HRESULT get_DataZaliczek(DATE* out) override { return get_date(L"ru_DataZaliczek", out); }
  HRESULT put_DataZaliczek(DATE v) override {
    return write(L"ru_DataZaliczek", com::Variant(v), {-1, Guard::none, Switch::none, true, true});
  }
  HRESULT get_DataSkladek(DATE* out) override { return get_date(L"ru_DataSkladek", out); }
  HRESULT put_DataSkladek(DATE v) override {
    return write(L"ru_DataSkladek", com::Variant(v), {-1, Guard::none, Switch::none, true, true});
  }
  HRESULT GetCustomField(BSTR name, VARIANT* out) override;
  HRESULT SetCustomField(BSTR name, VARIANT v) override;
  HRESULT get_FlagName(BSTR* out) override;
  HRESULT put_FlagName(BSTR v) override;
  HRESULT get_FlagComment(BSTR* out) override;
  HRESULT put_FlagComment(BSTR v) override;
  HRESULT put_DoWyplaty(CY target) override;
  HRESULT get_IdTresciRachunku(VARIANT* out) override { return get_variant(L"ru_IdTresciRachunku", out); }
  HRESULT put_IdTresciRachunku(VARIANT v) override { return put_nullable(L"ru_IdTresciRachunku", v); }
  HRESULT put_KosztyAutorskie(VARIANT_BOOL v) override;
  HRESULT get_KosztyAutorskie(VARIANT_BOOL* out) override { return GetBool(0, L"ru_KosztyAutorskie", out); }
  HRESULT get_PodstawaChorobowa(CY* out) override { return GetCurrency(0, L"ru_PodstUbChorWyp", out); }
  // A field of the bill's custom tabs by its name: the value of the first
  // definition that has a field of that name.
  HRESULT get_PoleZakladki(BSTR name, VARIANT* out) override;
  HRESULT ObiektPowiazany(IUnknown** out) override;
  // The field's own check (its list, its table) and its column's type
  // decide; a read-only field is refused; nothing changes on a refusal.
  HRESULT put_PoleZakladki(BSTR name, VARIANT value) override;

  static const qva::Table<CQVARachunekUCP>& dispatch_table(std::type_identity<QVA::RachunekUCP>);
  static const qva::Table<CQVARachunekUCP>& dispatch_table(std::type_identity<QVA::Obiekt2>) {
    return obiekt2_table();
  }

 private:
  CCoRachunekDoUmowyCPPQV& bill();
  // The edit of a write: the bill's own refusal (approved, handed over,
  // posted) with its code and text, then the base's edit.
  HRESULT begin_write();
  // The bill's property lock of the column.
  HRESULT check_lock(const wchar_t* column);
  HRESULT write(const wchar_t* column, const com::Variant& value, const Write& how);
  // E_INVALIDARG with its text for a negative amount or a date outside
  // 1900-2100; nothing is written.
  HRESULT refuse_value(const com::Variant& value, bool date);
  HRESULT put_nullable(const wchar_t* column, const VARIANT& value);
  HRESULT get_date(const wchar_t* column, DATE* out);
  HRESULT get_variant(const wchar_t* column, VARIANT* out);
};

class CQVARachunkiUCPKolekcja final : public QVAObjectSet<CQVARachunkiUCPKolekcja, QVA::RachunkiUCPKolekcja> {
 public:
  static constexpr const wchar_t* kQuery = L"SELECT ru_Id AS [#id] FROM plb_RachunekDoUmowyCP %ls %ls";

  // The operations after the interface, in their order (each also a member
  // for scripts).
  // Whether the key names a bill of the collection.
  virtual HRESULT Contains(VARIANT key, VARIANT_BOOL* out);
  // The collection's own class: none (GUID_NULL), as text.
  virtual HRESULT ObjectClass(BSTR* clsid);
  // The kept recordset of the collection's ids.
  virtual HRESULT IdRecordset(IUnknown** out);
  // The bill of a key as its face; S_OK and none when the key names no
  // bill of the collection.
  virtual HRESULT BillByKey(VARIANT key, QVA::RachunekUCP** out);
  // The key resolved through the manager (VT_EMPTY when it names no bill).
  virtual HRESULT ResolveId(VARIANT key, VARIANT* id);
  // The text of the collection's query.
  virtual HRESULT Sql(BSTR* text);

  static const qva::Table<CQVARachunkiUCPKolekcja>& dispatch_table(std::type_identity<QVA::RachunkiUCPKolekcja>);
};

class CQVARachunkiUCPManager final : public QVAObjectManager<CQVARachunkiUCPManager, QVA::RachunkiUCPManager> {
 public:
  static constexpr CLSID kObjectClass = CLSID_QVARachunekUCP;
  static constexpr const wchar_t* kTable = L"plb_RachunekDoUmowyCP";
  static constexpr const wchar_t* kKeyColumn = L"ru_Id";
  static constexpr const wchar_t* kLookupQuery = L"";

  // A new bill of the contract through the creation parameters, not saved.
  // Time-record modes 0-2 settle the records of the bill's month or of one
  // or two months before; 3 settles none; any other keeps the parameters'
  // defaults.
  HRESULT Create(LONG contract, DATE date, VARIANT_BOOL piecework, VARIANT_BOOL commission, LONG timeMode,
                 QVA::RachunekUCP** out) override;
  HRESULT BillExists(VARIANT id, VARIANT_BOOL* out) override { return Exists(id, out); }
  HRESULT Open(VARIANT id, QVA::RachunekUCP** out) override { return QVAObjectManager::Open(id, out); }
  // A NULL filter or order leaves it empty.
  HRESULT Kolekcja(VARIANT filter, VARIANT order, QVA::RachunkiUCPKolekcja** out) override {
    return MakeCollection(CLSID_QVARachunkiUCPKolekcja, unset_if_null(filter), unset_if_null(order), out);
  }

  // The operations after the interface, in their order (each also a member
  // for scripts).
  // As Open.
  virtual HRESULT OpenBill(VARIANT id, QVA::RachunekUCP** out) { return Open(id, out); }
  // Open handing out IDispatch.
  virtual HRESULT OpenAsDispatch(VARIANT id, IDispatch** out) { return QVAObjectManager::Open(id, out); }
  // The class of the faces, as text, whatever the selector.
  virtual HRESULT ObjectClass(VARIANT selector, BSTR* clsid);
  // The lookup procedure of text ids (none), the key column, the table.
  virtual HRESULT LookupProcedure(BSTR* name);
  virtual HRESULT KeyColumn(BSTR* name);
  virtual HRESULT TableName(BSTR* name);
  // The id a key resolves to (VT_I4), or VT_EMPTY when it names no bill.
  virtual HRESULT ResolveId(VARIANT id, VARIANT* resolved);
  // A new bill with a creation argument (a contract id, creation parameters;
  // omitted: the creation dialog), not saved.
  virtual HRESULT CreateWith(VARIANT creation, IDispatch** out);

  static const qva::Table<CQVARachunkiUCPManager>& dispatch_table(std::type_identity<QVA::RachunkiUCPManager>);

 private:
  static VARIANT unset_if_null(VARIANT v) {
    if (v.vt == VT_NULL) {
      v.vt = VT_ERROR;
      v.scode = DISP_E_PARAMNOTFOUND;
    }
    return v;
  }
};

using RachunekDoUmowyCPFactory = _Ox2PtxClassFactory<CCoRachunekDoUmowyCPPQV, CQVARachunekUCP>;
using QVARachunekUCPFactory = _Ox2QVAClassFactory<CCoRachunekDoUmowyCPPQV, CQVARachunekUCP>;

HRESULT CreateQVARachunkiUCPKolekcja(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateQVARachunkiUCPManager(IUnknown* outer, REFIID riid, void** ppv);
// The bill (as a two-object component), its face, the collection and the
// manager in the program's class table; their cookies.
std::vector<DWORD> register_bill_automation_classes();

}  // namespace payroll::bills
