// Generation of a payout: a new one from its generator (a pay set, chosen
// components, or the payroll calculator's contract), a loaded one from its
// stored row; the settings, business objects, registers, components and day
// table it takes, and the first calculation with the tracking document.
#include <cmath>
#include <type_traits>
#include <utility>

#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "host/itf/payroll.h"
#include "payroll/components/probes.h"
#include "payroll/generators/faces.h"
#include "payroll/lists/faces.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "platform/db/stamped_cache.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

// Returned by GenerateFromPaySet when time records are to be settled but the generator does not
// permit it.
constexpr HRESULT WYP_E_TIMERECORDSREFUSED = PAVENTO_HR(0x800412CD);

// The settlement switches in the order of slots 3, 4, 5, 6, 7, 200, 8 and
// the payout's columns of the first six.
constexpr LONG kSwitchSlots[7] = {3, 4, 5, 6, 7, 200, 8};
// Index i must mean the same switch here, in kSwitchSlots and in kPaySetSwitches. The seventh
// switch, slot 8, has no column on the payout, so it cannot be read back from a stored row.
constexpr const wchar_t* kSwitchColumns[6] = {L"wyp_RozliczaECP",      L"wyp_RozliczaNadgodziny",
                                              L"wyp_RozliczaAkordy",   L"wyp_RozliczaProwizje",
                                              L"wyp_RozliczaNalPotr",  L"wyp_RozliczaPotraceniaKomornicze"};
constexpr const wchar_t* kPaySetSwitches[7] = {
    L"upz_RozliczacECP",       L"upz_RozliczacNadgodziny",           L"upz_RozliczacAkordy",
    L"upz_RozliczacProwizje",  L"upz_RozliczacNaliczeniaPotracenia", L"upz_RozliczacPotraceniaKomornicze",
    L"upz_UzupelniacDoMinimalnej"};

// Gives null both for a null object and for an object without the interface, so callers can use it
// to ask what kind of generator they hold. Any other failure throws.
template <class T>
ComPtr<T> Query(IUnknown* object) {
  ComPtr<T> out;
  if (!object) return out;
  const HRESULT hr = object->QueryInterface(iid_of<T>(), out.put_void());
  if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
  return out;
}

// A database null or a value of another type counts as false, not as an error.
bool IsTrue(const Variant& v) { return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE; }

ComPtr<db::Recordset> ReadOnly(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c, rs.get(), sql));
  return rs;
}

// The columns and values of a query's rows.
struct KeptRows {
  // The column's description as read from the query; CopyOf needs it to rebuild the structure even
  // when there are no rows.
  struct Column {
    std::wstring name;
    LONG type, size, attributes;
  };
  std::vector<Column> columns;
  // The length is rows times columns, and column i of row r stands at r * columns.size() + i. With
  // 3 columns, column 1 of row 2, both from 0, is at 7.
  std::vector<Variant> values;  // row after row
};

KeptRows ReadRows(db::Connection* c, const std::wstring& sql) {
  KeptRows out;
  ComPtr<db::Recordset> rs = ReadOnly(c, sql);
  ComPtr<db::Fields> from = rs->Fields();
  const LONG n = from->Count();
  for (LONG i = 0; i < n; ++i) {
    db::Field* f = from->Item(i);
    out.columns.push_back({f->Name(), f->Type(), f->DefinedSize(), f->Attributes()});
  }
  // The field objects follow the recordset's current row, so the same Item(i) gives the next row's
  // value after MoveNext.
  for (; !rs->EndOfFile(); rs->MoveNext())
    for (LONG i = 0; i < n; ++i) out.values.push_back(from->Item(i)->Value());
  return out;
}

// The rows in a recordset of their own, off the connection, its columns
// updatable as ExCopyRsStructure makes them; the values of rows given as
// a temporary are moved there.
template <class Rows>
ComPtr<db::Recordset> CopyOf(Rows&& rows) {
  ComPtr<db::Recordset> copy = db::Recordset::Create();
  ComPtr<db::Fields> to = copy->Fields();
  for (const KeptRows::Column& col : rows.columns)
    to->Append(col.name, col.type, col.size, col.attributes | db::adFldUpdatable);
  copy->Open();
  // Without rows there is no first row to go to, so the open, empty recordset is returned before
  // MoveFirst.
  if (rows.values.empty()) return copy;
  const size_t n = rows.columns.size();
  for (size_t at = 0; at < rows.values.size(); at += n) {
    copy->AddNew();
    for (size_t i = 0; i < n; ++i) {
      // Rows from a fresh read are given up and moved; rows held by a cache arrive as a const
      // lvalue and are copied, so the next caller still finds them whole.
      if constexpr (std::is_rvalue_reference_v<Rows&&>)
        to->Item(static_cast<LONG>(i))->Value(std::move(rows.values[at + i]));
      else
        to->Item(static_cast<LONG>(i))->Value(rows.values[at + i]);
    }
    copy->Update();
  }
  copy->MoveFirst();
  return copy;
}

ComPtr<db::Recordset> ForMemory(db::Connection* c, const std::wstring& sql) { return CopyOf(ReadRows(c, sql)); }

// As ForMemory for a query that reads only the tables of the cache: its rows
// read once while those tables stand.
ComPtr<db::Recordset> KeptForMemory(db::Connection* c, db::StampedCache<std::wstring, KeptRows>& kept,
                                    const std::wstring& sql) {
  // The dereferenced cache entry is an lvalue, so CopyOf copies the values. Each payout therefore
  // has its own recordset to edit and delete from: DropComponentsWithoutDays removes rows and the
  // calculator overwrites sp_Cykl without touching the kept rows.
  return CopyOf(*kept.get(c, sql, [&] { return ReadRows(c, sql); }));
}

std::wstring IdList(const std::vector<LONG>& ids) {
  std::wstring s = L"(";
  // Ids 4, 7 and 9 give "(4,7,9)". An empty vector would give "()", which SQL does not take after
  // IN, hence the helper call before the text is used.
  for (size_t i = 0; i < ids.size(); ++i) s += (i ? L"," : L"") + std::to_wstring(ids[i]);
  s += L")";
  ::payroll::EnsureIdListNotEmpty(s);
  return s;
}

// In a DATE the whole part counts days and the fraction is the time, so 45413.75 becomes 45413.
DATE DayOnly(DATE d) { return std::floor(d); }
// The day of the month, or -1 for a date that cannot be split. BuildDayTable relies on the -1: its
// loop needs a start of at least 1 and so fills nothing.
LONG DayNumber(DATE d) {
  com::DateParts p;
  return com::parts_from_date(d, &p) ? p.day : -1;
}

// Tests overlap, not containment: a definition must start no later than last and end no earlier
// than first, with null as an open end. For May, 20 April to 3 May passes and one ending on 30
// April does not. The text starts with AND, so it must follow another condition. Giving the same
// day twice asks for validity on that day.
std::wstring ValidIn(DATE first, DATE last) {
  return L" AND (spd_DataOd IS NULL OR spd_DataOd<=" + SqlOkDateW(last) + L") AND (spd_DataDo IS NULL OR spd_DataDo>=" +
         SqlOkDateW(first) + L")";
}

void PutSwitchColumn(CCoWyplataPQV& w, const wchar_t* column, bool on) {
  // -1 is the true value of an automation boolean, so true is written as -1 and not as 1.
  com::throw_if_failed(w.PutFieldShort(column, on ? SHORT{-1} : SHORT{0}, kSetWyplata));
}

}  // namespace

// Puts all seven switches in the registers but only the first six in columns. A loaded payout
// passes false for writeColumns because its values have just come from those columns.
void CCoWyplataPQV::SetSettlementSwitches(const bool on[7], bool writeColumns) {
  for (int i = 0; i < 7; ++i) registers_.SetBool(kSwitchSlots[i], on[i] ? 1 : 0, kGenRegister);
  if (writeColumns)
    for (int i = 0; i < 6; ++i) PutSwitchColumn(*this, kSwitchColumns[i], on[i]);
}

HRESULT CCoWyplataPQV::LoadBusinessObject(const CLSID& clsid, LONG id, ComPtr<IUnknown>& out) {
  // Cleared first and set only after a successful Load, so on failure the caller holds neither the
  // previous object nor a half-loaded one.
  out.reset();
  ComPtr<IPtxItem> item;
  HRESULT hr = CoCreateInstance(clsid, nullptr, 0x17, IID_IPtxItem, item.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> provider = GetProviderUnknown();
  // Without a provider the object is loaded through the payout's own instance.
  if (!provider) provider = GetInstanceUnknown();
  hr = item->Load(provider.get(), Variant(int32_t{id}));
  if (FAILED(hr)) return hr;
  out = ComPtr<IUnknown>(static_cast<IUnknown*>(item.get()));
  return S_OK;
}

// Checks that the creation value is a generator, prepares the tracking document and the row's
// zeros, lets GenerateNew fill keys, registers and definitions, and then calculates. The steps
// after GenerateNew read registers that it clears and fills, so they cannot move before it. In
// calculator mode the same path runs with tracking switched off and no document written.
HRESULT CCoWyplataPQV::InitNewFromGenerator(const VARIANT& creation) {
  if (creation.vt != VT_UNKNOWN || !creation.punkVal) return E_FAIL;
  ComPtr<IGeneratorWyplat_Base> base;
  HRESULT hr = creation.punkVal->QueryInterface(iid_of<IGeneratorWyplat_Base>(), base.put_void());
  if (hr == E_NOINTERFACE) return E_FAIL;
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const bool calculator = edit_mode_ == wemKalkulatorPlacowy;
    trace_.Begin();
    if (calculator) trace_.set_collecting(false);
    // The document has no namespace, so that its readers' paths find its nodes.
    trace_.AddAttributeString(L"Wersja", L"1");
    // Attributes are given before the element that carries them, so the version above belongs to
    // this root.
    trace_.StartElement(L"Sledz");

    ComPtr<db::Recordset> row = GetRecordset(kSetWyplata);
    ComPtr<db::Fields> fields = row->Fields();
    // Every currency column starts at 0, but an integer column only when its name goes on after
    // wyp_Stat or wyp_Liczba. Thus wyp_Status is zeroed here while wyp_IdListyPlac is left as it
    // is.
    for (LONG i = 0; i < fields->Count(); ++i) {
      db::Field* f = fields->Item(i);
      const std::wstring& name = f->Name();
      if (f->Type() == db::adCurrency) {
        f->Value(Variant::currency(0));
      } else if (f->Type() == db::adInteger) {
        const bool stat = name.size() > 8 && name.compare(0, 8, L"wyp_Stat") == 0;
        const bool count = name.size() > 10 && name.compare(0, 10, L"wyp_Liczba") == 0;
        if (stat || count) f->Value(Variant(int32_t{0}));
      }
    }

    com::throw_if_failed(GenerateNew(creation));
    gen_.recalcMode = ::payroll::ReadPayoutRecalcModeOption();
    // Must follow GenerateNew, which ends the edit of the previous employee object and loads the
    // one used from here on.
    com::throw_if_failed(BeginEmployeeEdit());
    // The hook is optional; without one the month's sums step is skipped.
    if (CurrentPayoutHooks().month_sums) com::throw_if_failed(CurrentPayoutHooks().month_sums(*this));
    com::throw_if_failed(PutFieldLong(L"wyp_SposobPrzeliczania", gen_.recalcMode, kSetWyplata));
    com::throw_if_failed(PutFieldLong(L"wyp_SledzWersja", 1, kSetWyplata));
    com::throw_if_failed(PutFieldLong(L"wyp_Status", 0, kSetWyplata));
    com::throw_if_failed(PutFieldLong(L"wyp_Flagi", 0, kSetWyplata));
    com::throw_if_failed(PutFieldString(L"wyp_Opis", L"", kSetWyplata));

    DATE cutoff = 0;
    com::date_from_parts(3018, 1, 1, 0, 0, 0, &cutoff);
    // Currency values are compared as scaled integers, so there is no rounding, and a sum equal to
    // the limit already counts as exceeded.
    const int64_t limit = registers_.Currency(40, kGenRegister).int64;
    const int64_t other = registers_.Currency(196, kGenRegister).int64;
    const bool early = keys_.payoutMonthValid && keys_.payoutMonth < cutoff;
    const bool pension = early && registers_.Currency(64, kGenRegister).int64 + other >= limit;
    PutSwitchColumn(*this, L"wyp_PodstUbEmerRentPrzekroczona", pension);
    bool back = false;
    // The register takes what the column holds after the write, not the computed flag, so row and
    // register agree.
    com::throw_if_failed(GetFieldBool(L"wyp_PodstUbEmerRentPrzekroczona", &back, kSetWyplata));
    registers_.SetBool(89, back ? 1 : 0, kGenRegister);
    PutSwitchColumn(*this, L"wyp_PodstUbFEPPrzekroczona",
                    registers_.Currency(65, kGenRegister).int64 + other >= limit);
    com::throw_if_failed(GetFieldBool(L"wyp_PodstUbFEPPrzekroczona", &back, kSetWyplata));
    registers_.SetBool(90, back ? 1 : 0, kGenRegister);
    com::throw_if_failed(PutFieldLong(L"wyp_IdOsobyWyst", GetUserId(), kSetWyplata));

    // The tracking document is written after this, since it records the calculation.
    com::throw_if_failed(Recalculate(0, TRUE));
    if (!calculator) com::throw_if_failed(WriteCalculationTrace());
    // The base class is initialised last, so any failure above returns before it.
    return CComPtxObjectPW::InitNew(creation);
  });
}

// A null creation value has no generator interfaces, so GenerateFromPaySet takes its branch for a
// stored payout and reads the keys and switches from the row. Nothing is recalculated here, and no
// tracking document is collected.
HRESULT CCoWyplataPQV::AfterLoad() {
  trace_.set_collecting(false);
  HRESULT hr = GenerateNew(Variant::null());
  if (FAILED(hr)) return hr;
  gen_.recalcMode = ::payroll::ReadPayoutRecalcModeOption();
  return S_OK;
}

HRESULT CCoWyplataPQV::GenerateNew(const VARIANT& creation) {
  // Cleared before either path, so no slot keeps a value from an earlier generation.
  registers_.Clear(kGenRegister);
  if (edit_mode_ == wemKalkulatorPlacowy) return GenerateForCalculator(creation);
  return GenerateFromPaySet(creation);
}

HRESULT CCoWyplataPQV::SelectComponentsForMemory(const std::wstring& idList) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetReadConnection();
    // The same components for most employees: their rows kept while the tables stand.
    static db::StampedCache<std::wstring, KeptRows> components({L"plb_Skladnik"}, 64);
    // Both caches are static and so shared by all payouts in the process. The SQL text is the key,
    // so the same ids in another order are read separately.
    static db::StampedCache<std::wstring, KeptRows> absences({L"plb_SkladnikAbsencja"}, 64);
    components_ = KeptForMemory(c.get(), components,
                                L"SELECT * FROM plb_Skladnik WHERE sp_Id IN " + idList + L" ORDER BY sp_Opodatkowany, sp_Nazwa");
    absences_ = KeptForMemory(c.get(), absences,
                              L"SELECT * FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika IN " + idList +
                                  L" ORDER BY spa_IdSkladnika, spa_TypAbsencji");
    return S_OK;
  });
}

// Reads the blocks for the ids now in definitions_, so it must run after definitions have been
// added or dropped. The sort keeps one definition's blocks together in id order.
HRESULT CCoWyplataPQV::SelectBlocksOfDefinitions() {
  return com::guard([&]() -> HRESULT {
    std::wstring list;
    com::throw_if_failed(::payroll::BuildIdListFromRecordset(definitions_.get(), &list, L"spd_Id"));
    ::payroll::EnsureIdListNotEmpty(list);
    blocks_ = ForMemory(GetReadConnection().get(),
                        L"SELECT * FROM plb_SkladnikDefinicjaKlocek WHERE spdk_IdDefinicji IN " + list +
                            L" ORDER BY spdk_IdDefinicji, spdk_Id");
    return S_OK;
  });
}

// Removes the components that own no day, with their absence rows, from the in-memory recordsets;
// gen_set_ keeps its entries. With anyEntry a negative id counts too: a typed-in amount with id -1
// is a day for true but not for false, where only stored definitions with positive ids count.
HRESULT CCoWyplataPQV::DropComponentsWithoutDays(bool anyEntry) {
  return com::guard([&]() -> HRESULT {
    for (size_t k = 0; k < gen_set_.ids.size(); ++k) {
      bool days = false;
      for (LONG d = 0; d < kDaysInTable && !days; ++d) {
        // The table is flat, 31 entries for each component in the order of ids: the first day of
        // component index 2 is entry 62.
        const LONG def = gen_set_.entries[k * kDaysInTable + static_cast<size_t>(d)].definitionId;
        days = anyEntry ? def != 0 : def > 0;
      }
      if (days) continue;
      const LONG id = gen_set_.ids[k];
      com::throw_if_failed(FindInRs(components_.get(), L"sp_Id", Variant(int32_t{id})));
      components_->Delete();
      components_->Update();
      // Every absence row of the component goes, wherever it stands.
      db::Recordset* a = absences_.get();
      if (a->State() == db::adStateClosed || (a->BOF() && a->EndOfFile())) continue;
      for (a->MoveFirst(); !a->EndOfFile(); a->MoveNext())
        if (ReadRecordsetLong(a, L"spa_IdSkladnika") == id) a->Delete();
      a->Update();
    }
    return S_OK;
  });
}

// Gives each day of each component the first definition in the recordset that covers it. The rows
// must therefore stand grouped by component, with the preferred definition first, and their dates
// must already lie within the month. components_ must be loaded, as the flag for ignoring contract
// dates is read from it.
HRESULT CCoWyplataPQV::BuildDayTable() {
  return com::guard([&]() -> HRESULT {
    db::Recordset* defs = definitions_.get();
    if (defs->State() == db::adStateClosed || (defs->BOF() && defs->EndOfFile())) return S_OK;
    const DATE A = DayOnly(keys_.periodStart), B = DayOnly(keys_.periodEnd);
    LONG current = 0;
    bool any = false, ignoreDates = false;
    SPD_INFO* entries = nullptr;
    for (defs->MoveFirst(); !defs->EndOfFile(); defs->MoveNext()) {
      const LONG component = ReadRecordsetLong(defs, L"spd_IdSkladnika");
      if (!any || component != current) {
        any = true;
        current = component;
        // Append adds a new block of days whenever the component changes. A component whose rows
        // were not adjacent would be appended twice.
        const LONG k = gen_set_.Append(component);
        abs_info_.resize(gen_set_.ids.size());
        // Taken again after each Append, because growing the vector can move its storage and leave
        // an older pointer dangling.
        entries = &gen_set_.entries[static_cast<size_t>(k) * kDaysInTable];
        // The search below moves the current row of components_, so the position is kept.
        CBroRsPosKeeper keep(components_.get(), 0);
        com::throw_if_failed(FindInRs(components_.get(), L"sp_Id", Variant(int32_t{component})));
        ignoreDates = IsSetFlag(components_.get(), L"sp_IgnorujDzienDatUmowy");
      }
      DATE s = DayOnly(ReadRecordsetVariant(defs, L"spd_DataOd").to_date());
      DATE e = DayOnly(ReadRecordsetVariant(defs, L"spd_DataDo").to_date());
      // Clips the definition to the payout's period unless the component ignores contract dates.
      // With a period from 10 May, a definition for the whole month fills days 10-31; with the
      // flag set it fills days 1-31.
      if (!ignoreDates) {
        if (keys_.periodStartValid && s < A) s = A;
        if (keys_.periodEndValid && e > B) e = B;
      }
      // Nothing is left after clipping, for example when a definition ends on the 5th and the
      // period starts on the 10th.
      if (e < s) continue;
      const LONG id = ReadRecordsetLong(defs, L"spd_Id");
      // Only empty days are taken, so an earlier row keeps what it has. If the first row covers
      // days 10-31 and the next days 1-31, the second gets days 1-9.
      for (LONG d = DayNumber(s); d >= 1 && d <= DayNumber(e) && d <= kDaysInTable; ++d)
        if (entries[d - 1].definitionId == 0) entries[d - 1].definitionId = id;
    }
    return S_OK;
  });
}

namespace {

// Every definition's dates within the month.
void ClampToMonth(db::Recordset* defs, DATE first, DATE last) {
  // Pulls null and outlying dates to the month's ends. BuildDayTable looks only at the day of the
  // month, so a start on 20 April would otherwise begin on day 20 of May instead of day 1.
  if (defs->State() == db::adStateClosed || (defs->BOF() && defs->EndOfFile())) return;
  for (defs->MoveFirst(); !defs->EndOfFile(); defs->MoveNext()) {
    const Variant from = ReadRecordsetVariant(defs, L"spd_DataOd");
    const Variant to = ReadRecordsetVariant(defs, L"spd_DataDo");
    if (from.is_empty_or_null() || from.to_date() < first) SetRecordsetField(defs, L"spd_DataOd", Variant::from_date(first));
    // The time is cut off before comparing, so an end at noon on the last day is not taken for a
    // date past the month.
    if (to.is_empty_or_null() || DayOnly(to.to_date()) > last) SetRecordsetField(defs, L"spd_DataDo", Variant::from_date(last));
    defs->Update();
  }
}

}  // namespace

// Serves three sources: a pay set, chosen components, or the payout's stored row when there is no
// generator. The first part takes keys and switches from the source, the middle part loads list,
// contract and employee and fills the registers in the same way for all, and the last part selects
// components and, for the two generators, builds the day table.
HRESULT CCoWyplataPQV::GenerateFromPaySet(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    IUnknown* object = creation.vt == VT_UNKNOWN ? creation.punkVal : nullptr;
    ComPtr<IGeneratorWyplat_FromZP> fromZp = Query<IGeneratorWyplat_FromZP>(object);
    ComPtr<IGeneratorWyplat_FromSP> fromSp = Query<IGeneratorWyplat_FromSP>(object);
    ComPtr<IGeneratorWyplat_Base> base = Query<IGeneratorWyplat_Base>(object);
    // Both generator kinds are read through the base interface for the list, the object id and the
    // runner.
    if ((fromZp || fromSp) && !base) return E_POINTER;
    ComPtr<db::Connection> c = GetReadConnection();
    const auto takeRunner = [&] {
      script_runner_.reset();
      IUnknown* runner = nullptr;
      com::throw_if_failed(base->get_ScriptsRunner(&runner));
      // The getter hands over a reference in a raw pointer. The smart pointer takes its own, so
      // the getter's one is released. The old runner was dropped first, so a generator without one
      // leaves none.
      if (runner) script_runner_ = ComPtr<IUnknown>(runner), runner->Release();
    };
    bool on[7] = {};
    ComPtr<db::Recordset> chosen;

    trace_.StartElement(L"DaneGeneratora");
    if (fromZp) {
      LONG list = 0, paySet = 0;
      com::throw_if_failed(base->get_IdListyPlac(&list));
      takeRunner();
      // For a pay set the current object's id is the pay set; in the branch for chosen components
      // the same getter gives the contract.
      com::throw_if_failed(base->get_IdBiezacegoObiektu(&paySet));
      gen_.paySetId = paySet;
      com::throw_if_failed(PutFieldLong(L"wyp_IdZestawu", paySet, kSetWyplata));
      auto upz = ReadOnly(c.get(), L"SELECT * FROM plb_UmowaZestaw WHERE upz_Id = " + std::to_wstring(paySet));
      if (upz->EndOfFile())
        com::throw_error(varimo::BRO_E_DB_NORECORD, L"Zestaw płacowy " + std::to_wstring(paySet) + L" nie istnieje.");
      keys_.listId = list;
      // The generator does not give the contract here; it comes from the pay set's row, which is
      // why a pay set that is not found has to stop generation.
      keys_.contractId = ReadRecordsetLong(upz.get(), L"upz_IdUmowy");
      com::throw_if_failed(PutFieldLong(L"wyp_IdListyPlac", keys_.listId, kSetWyplata));
      com::throw_if_failed(PutFieldLong(L"wyp_IdUmowy", keys_.contractId, kSetWyplata));
      for (int i = 0; i < 7; ++i) on[i] = IsTrue(ReadRecordsetVariant(upz.get(), kPaySetSwitches[i]));
      SetSettlementSwitches(on, true);
      trace_.AddAttributeString(L"Nazwa", ReadRecordsetText(upz.get(), L"upz_Nazwa").c_str());
      trace_.AddElement(L"ZestawPlacowy");
      WriteSettlementElements();
    } else if (fromSp) {
      LONG list = 0, contract = 0;
      com::throw_if_failed(base->get_IdListyPlac(&list));
      com::throw_if_failed(base->get_IdBiezacegoObiektu(&contract));
      takeRunner();
      keys_.listId = list;
      keys_.contractId = contract;
      com::throw_if_failed(PutFieldLong(L"wyp_IdListyPlac", list, kSetWyplata));
      com::throw_if_failed(PutFieldLong(L"wyp_IdUmowy", contract, kSetWyplata));
      VARIANT_BOOL v[7] = {};
      IGeneratorWyplat_FromSP* g = fromSp.get();
      com::throw_if_failed(g->get_RozliczacECP(&v[0]));
      com::throw_if_failed(g->get_RozliczacNadgodziny(&v[1]));
      com::throw_if_failed(g->get_RozliczacAkordy(&v[2]));
      com::throw_if_failed(g->get_RozliczacProwizje(&v[3]));
      com::throw_if_failed(g->get_RozliczacNalPotr(&v[4]));
      com::throw_if_failed(g->get_RozliczacPotKom(&v[5]));
      com::throw_if_failed(g->get_UzupelniacDoMinimalnej(&v[6]));
      for (int i = 0; i < 7; ++i) on[i] = v[i] != VARIANT_FALSE;
      SetSettlementSwitches(on, true);
      ComPtr<IUnknown> rs;
      com::throw_if_failed(fromSp->get_WybraneSkladniki(rs.put()));
      chosen = rs.query<db::Recordset>();
      if (!chosen) com::throw_error(E_POINTER, L"Generator nie podał wybranych składników.");
      CBroRsPosKeeper keep(chosen.get(), 1);
      // The generator's recordset can hold rows of several contracts, so only this contract's are
      // listed. The filter is set again in the later pass that selects definitions.
      chosen->Filter(Variant(L"IdUmowy=" + std::to_wstring(contract)));
      trace_.StartElement(L"SkladnikiGenerowane");
      if (!(chosen->BOF() && chosen->EndOfFile()))
        for (chosen->MoveFirst(); !chosen->EndOfFile(); chosen->MoveNext()) {
          // Status 0 means the component's own definitions, 1 an amount typed by the user, and 2 a
          // component left out. All three are written to the tracking document, but the amount
          // only for 1.
          const LONG status = ReadRecordsetLong(chosen.get(), L"Status");
          trace_.AddAttributeString(L"Nazwa", ReadRecordsetText(chosen.get(), L"Skladnik").c_str());
          trace_.AddAttributeLong(L"JakNaliczac", status);
          if (status == 1) trace_.AddAttributeCurrency(L"WartoscUzytk", ReadRecordsetCurrency(chosen.get(), L"Wartosc"));
          trace_.AddElement(L"SkladnikGenerowany");
        }
      trace_.EndElement();
      WriteSettlementElements();
    } else {
      LONG list = 0, contract = 0;
      com::throw_if_failed(GetFieldLong(L"wyp_IdListyPlac", &list, kSetWyplata));
      com::throw_if_failed(GetFieldLong(L"wyp_IdUmowy", &contract, kSetWyplata));
      keys_.listId = list;
      keys_.contractId = contract;
      // Only six switches have columns, so on[6] stays false for a stored payout.
      for (int i = 0; i < 6; ++i) {
        bool v = false;
        com::throw_if_failed(GetFieldBool(kSwitchColumns[i], &v, kSetWyplata));
        on[i] = v;
      }
      SetSettlementSwitches(on, false);
    }
    trace_.EndElement();

    trace_.StartElement(L"DaneObiektow");
    // The order list, rates, contract, employee must hold. This method does not set the month, the
    // payment date or the employee id itself, and it uses them only after the steps that load and
    // write those objects.
    com::throw_if_failed(LoadBusinessObject(::payroll::lists::CLSID_CoListaPlacPQV, keys_.listId, list_object_));
    com::throw_if_failed(WritePayrollListData());
    com::throw_if_failed(LoadGenerationRates());
    com::throw_if_failed(LoadBusinessObject(CLSID_HostEmploymentContract, keys_.contractId, contract_object_));
    com::throw_if_failed(WriteContractData());
    // Ends the edit while the previous employee object is still in place; SetEmployeeObject
    // replaces it just after.
    com::throw_if_failed(EndEmployeeEdit());
    ComPtr<IUnknown> employee;
    com::throw_if_failed(LoadBusinessObject(CLSID_HostEmployee, keys_.employeeId, employee));
    SetEmployeeObject(employee.get());
    com::throw_if_failed(WriteEmployeeData());

    // Slot 3 is the first settlement switch, for time records. Only generation from a generator is
    // checked, so a stored payout loads without asking for permission again.
    if (object && registers_.Bool(3, kGenRegister)) {
      HRESULT hr = CheckTimeRecordPayoutUnique();
      if (FAILED(hr)) return hr;
      VARIANT_BOOL allowed = VARIANT_FALSE;
      hr = base->get_PozwolRozliczacECP(&allowed);
      // A failed getter is treated as a refusal.
      if (FAILED(hr) || allowed != VARIANT_TRUE)
        return com::set_error_info(WYP_E_TIMERECORDSREFUSED, L"Generator nie pozwala rozliczać ewidencji czasu pracy.\n");
    }
    // The month's length: for May 31 - 1 + 1 = 31. Both slots start with this same number.
    const LONG days = DayNumber(keys_.monthLast) - DayNumber(keys_.monthFirst) + 1;
    registers_.SetLong(190, days, kGenRegister);
    registers_.SetLong(191, days, kGenRegister);
    com::throw_if_failed(WriteOpeningBalances());
    // A new payout has no id of its own yet, so 0 is passed for it.
    const LONG own = GetState() == PTX_STATE_NEW ? 0 : GetObjectIdLong();
    com::throw_if_failed(StorePensionBaseSoFar(keys_.employeeId, own, keys_.paymentDate, kGenRegister));
    com::throw_if_failed(StoreFepBaseSoFar(keys_.employeeId, own, keys_.paymentDate, kGenRegister));
    com::throw_if_failed(StoreOtherIncomeSum(keys_.employeeId, keys_.paymentDate, kGenRegister));
    {
      com::DateParts p;
      com::parts_from_date(keys_.paymentDate, &p);
      CY before = SumPitExemptIncomeOfYear(c.get(), keys_.employeeId, p.year,
                                           GetState() == PTX_STATE_NEW ? Variant() : Variant(int32_t{own}));
      // Slot 247 was cleared when generation began, so what is added here comes from a step above;
      // this must stay after those steps.
      before.int64 += registers_.Currency(247, kGenRegister).int64;
      gen_.pitExemptBefore = before;
    }
    trace_.EndElement();
    com::throw_if_failed(WriteParameters());
    if (CurrentPayoutHooks().time_data) com::throw_if_failed(CurrentPayoutHooks().time_data(*this));

    // Table, absence data and evaluation states belong together and are cleared together, so
    // nothing from an earlier generation answers for this one.
    gen_set_.Clear();
    abs_info_.clear();
    eval_states_.clear();
    const DATE first = keys_.monthFirst, last = keys_.monthLast;
    if (fromZp) {
      const std::wstring set = std::to_wstring(gen_.paySetId);
      // The first half takes definitions attached to the pay set's contract components, the second
      // the general definitions of the same components. The halves differ in spd_TypObiektu, so
      // UNION ALL brings no duplicates. For each component the pay-set rows come before the
      // general ones.
      definitions_ = ForMemory(
          c.get(), L"SELECT * FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=1 AND spd_IdSkladnikaNaUmowie IN "
                   L"(SELECT upzs_IdSkladnika FROM plb_UmowaZestawSkladnik WHERE upzs_IdZestawu=" + set + L")" +
                       ValidIn(first, last) +
                       L" UNION ALL SELECT * FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=0 AND spd_IdSkladnika IN "
                       L"(SELECT ups_IdSkladnika FROM plb_UmowaZestawSkladnik INNER JOIN plb_UmowaSkladnik ON "
                       L"upzs_IdSkladnika=ups_Id WHERE upzs_IdZestawu=" + set + L")" + ValidIn(first, last) +
                       L" ORDER BY spd_IdSkladnika, spd_TypObiektu DESC, spd_DataOd");
      std::wstring list;
      std::vector<LONG> ids;
      com::throw_if_failed(::payroll::CollectIdsFromRecordset(definitions_.get(), &list, &ids, L"spd_IdSkladnika"));
      com::throw_if_failed(SelectComponentsForMemory(IdList(ids)));
      // Needs components_ already loaded, and comes before the blocks so that only blocks of the
      // definitions left in the cache are read.
      com::throw_if_failed(GetDatedDefinitions(definitions_.get(), components_.get(), gen_set_, keys_.periodStart,
                                               keys_.periodStartValid, keys_.periodEnd, keys_.periodEndValid, first,
                                               last));
      com::throw_if_failed(SelectBlocksOfDefinitions());
      // All ids in this table come from stored definitions, so counting only positive ones is
      // enough.
      return DropComponentsWithoutDays(false);
    }
    if (fromSp) {
      std::vector<LONG> all, own;
      std::vector<std::pair<LONG, CY>> typed;
      {
        CBroRsPosKeeper keep(chosen.get(), 1);
        chosen->Filter(Variant(L"IdUmowy=" + std::to_wstring(keys_.contractId)));
        if (!(chosen->BOF() && chosen->EndOfFile()))
          for (chosen->MoveFirst(); !chosen->EndOfFile(); chosen->MoveNext()) {
            const LONG status = ReadRecordsetLong(chosen.get(), L"Status");
            const LONG id = ReadRecordsetLong(chosen.get(), L"IdSkladnika");
            // Components with status 2 enter none of the lists. Those with status 1 enter all and
            // typed but not own, so their stored definitions are not read and the typed amount
            // stands alone.
            if (status != 2) all.push_back(id);
            if (status == 0) own.push_back(id);
            if (status == 1) typed.emplace_back(id, ReadRecordsetCurrency(chosen.get(), L"Wartosc"));
          }
      }
      definitions_ = ForMemory(c.get(), L"SELECT * FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=0 AND spd_IdSkladnika IN " +
                                            IdList(own) + ValidIn(first, last) +
                                            L" ORDER BY spd_IdSkladnika, spd_TypObiektu DESC, spd_DataOd");
      // Typed amounts become fixed definitions with ids -1, -2 and so on, which keeps them apart
      // from stored ones. Amounts for components 12 and 15 become definitions -1 and -2; their
      // null dates turn into the whole month in ClampToMonth.
      LONG next = -1;
      for (auto [id, value] : typed) {
        db::Recordset* d = definitions_.get();
        d->AddNew();
        SetRecordsetField(d, L"spd_Id", Variant(int32_t{next--}));
        SetRecordsetField(d, L"spd_IdSkladnika", Variant(int32_t{id}));
        SetRecordsetField(d, L"spd_TypObiektu", Variant(int32_t{1}));
        SetRecordsetField(d, L"spd_DataOd", Variant::null());
        SetRecordsetField(d, L"spd_DataDo", Variant::null());
        SetRecordsetField(d, L"spd_Typ", Variant(int32_t{0}));
        SetRecordsetField(d, L"spd_Skrypt", Variant(L""));
        SetRecordsetField(d, L"spd_Opis", Variant(L""));
        SetRecordsetField(d, L"spd_Wartosc", Variant::currency(value.int64));
        d->Update();
      }
      com::throw_if_failed(SelectComponentsForMemory(IdList(all)));
      ClampToMonth(definitions_.get(), first, last);
      // Comes after the components are loaded and the dates clamped, because the table reads both.
      com::throw_if_failed(BuildDayTable());
      com::throw_if_failed(SelectBlocksOfDefinitions());
      // True is needed here: with false, the negative ids would not count and components with
      // typed amounts would be removed.
      return DropComponentsWithoutDays(true);
    }
    std::vector<LONG> stored;
    // A stored payout gets no definitions or day table here, only the components of its rows. A
    // component found in more than one set is listed twice, which IN tolerates.
    for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane, kSetSkladnikiTyp2}) {
      ComPtr<db::Recordset> rows = GetRecordset(set);
      if (rows->BOF() && rows->EndOfFile()) continue;
      varimo::RsPosition keep(rows.get(), false);
      for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext())
        stored.push_back(ReadRecordsetLong(rows.get(), L"wyps_IdSkladnika"));
      // Reading the ids must not leave the payout's own recordsets on another row.
      keep.Restore();
    }
    if (stored.empty()) {
      // A condition that is always false gives open recordsets with all columns and no rows, so
      // later code can search them as usual.
      components_ = ForMemory(c.get(), L"SELECT * FROM plb_Skladnik WHERE 0=1");
      absences_ = ForMemory(c.get(), L"SELECT * FROM plb_SkladnikAbsencja WHERE 0=1");
      return S_OK;
    }
    return SelectComponentsForMemory(IdList(stored));
  });
}

// Selects the definitions valid on one day, in two steps: ids first, then full rows sorted with
// the latest start first. A contract's own definition counts unless it is of kind 10; such a one
// stands for the component's general definition, which the second half adds when it is a fixed
// amount, kind 0.
HRESULT CCoWyplataPQV::LoadContractComponentDefinitions(ComPtr<db::Recordset>& target) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetReadConnection();
    const std::wstring contract = std::to_wstring(keys_.contractId);
    const DATE M = DayOnly(keys_.payoutMonth);
    const std::wstring validOnM = ValidIn(M, M);
    auto selected = ReadOnly(
        c.get(),
        L"SELECT spd_Id FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=1 AND spd_Typ<>10 AND EXISTS (SELECT 1 FROM "
        L"plb_UmowaSkladnik WHERE ups_Id=spd_IdSkladnikaNaUmowie AND ups_IdUmowy=" + contract +
            L" AND ups_IdSkladnika=spd_IdSkladnika)" + validOnM +
            L" UNION ALL SELECT spd_Id FROM plb_SkladnikDefinicja WHERE spd_TypObiektu=0 AND spd_Typ=0 AND "
            L"spd_IdSkladnikaNaUmowie IS NULL AND spd_IdSkladnika IN (SELECT ups_IdSkladnika FROM plb_UmowaSkladnik "
            L"INNER JOIN plb_SkladnikDefinicja AS own ON own.spd_IdSkladnikaNaUmowie=ups_Id WHERE ups_IdUmowy=" +
            contract + L" AND own.spd_TypObiektu=1 AND own.spd_Typ=10)" + validOnM);
    std::wstring list;
    com::throw_if_failed(::payroll::BuildIdListFromRecordset(selected.get(), &list, L"spd_Id"));
    ::payroll::EnsureIdListNotEmpty(list);
    target = ForMemory(c.get(), L"SELECT * FROM plb_SkladnikDefinicja WHERE spd_Id IN " + list +
                                    L" ORDER BY spd_DataOd DESC, spd_DataDo");
    return S_OK;
  });
}

// Takes only list and contract from the generator and the dates from a single day instead of the
// payroll list. Every definition in force on that day is treated as fixed and spread over the
// month.
HRESULT CCoWyplataPQV::GenerateForCalculator(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IGeneratorWyplat_Base> base =
        Query<IGeneratorWyplat_Base>(creation.vt == VT_UNKNOWN ? creation.punkVal : nullptr);
    if (!base) return E_POINTER;
    LONG list = 0, contract = 0;
    com::throw_if_failed(base->get_IdListyPlac(&list));
    com::throw_if_failed(base->get_IdBiezacegoObiektu(&contract));
    // No runner is taken from the generator, and one from earlier is let go.
    script_runner_.reset();
    keys_.listId = list;
    keys_.contractId = contract;
    com::throw_if_failed(PutFieldLong(L"wyp_IdListyPlac", list, kSetWyplata));
    com::throw_if_failed(PutFieldLong(L"wyp_IdUmowy", contract, kSetWyplata));
    // Only the first switch, slot 3, is on.
    const bool on[7] = {true, false, false, false, false, false, false};
    SetSettlementSwitches(on, true);

    // The host's day comes first, then a day set in gen_, then the local clock. A getter that
    // fails or gives 0 leaves the earlier choice.
    DATE now = gen_.calculatorNow != 0 ? gen_.calculatorNow : com::local_now();
    ComPtr<IUnknown> host = GetProviderUnknown();
    if (!host) host = GetInstanceUnknown();
    if (ComPtr<IHostCalculatorDay> day = Query<IHostCalculatorDay>(host.get())) {
      DATE given = 0;
      if (SUCCEEDED(day->get_Dzien(&given)) && given != 0) now = given;
    }
    keys_.paymentDate = keys_.payoutMonth = now;
    keys_.paymentDateValid = keys_.payoutMonthValid = true;
    com::DateParts p;
    com::parts_from_date(now, &p);
    com::date_from_parts(p.year, p.month, 1, 0, 0, 0, &keys_.monthFirst);
    // The last day depends on the year as well: for February 2024 it is the 29th.
    com::date_from_parts(p.year, p.month, com::days_in_month(p.year, p.month), 0, 0, 0, &keys_.monthLast);
    keys_.periodStart = keys_.monthFirst;
    keys_.periodEnd = keys_.monthLast;
    keys_.periodStartValid = keys_.periodEndValid = keys_.monthFirstValid = keys_.monthLastValid = true;
    gen_.listText.clear();

    com::throw_if_failed(LoadGenerationRates());
    com::throw_if_failed(LoadBusinessObject(CLSID_HostEmploymentContract, contract, contract_object_));
    com::throw_if_failed(WriteContractData());
    // The contract's dates clip the calculator's month.
    if (keys_.contractStartValid && keys_.contractStart > keys_.periodStart) keys_.periodStart = DayOnly(keys_.contractStart);
    // Must follow WriteContractData, since this method does not set the contract dates itself.
    // Only the period shrinks: with a contract until 20 May, periodEnd is the 20th while monthLast
    // stays the 31st and the day count in slots 190 and 191 stays 31.
    if (keys_.contractEndValid && keys_.contractEnd < keys_.periodEnd) keys_.periodEnd = DayOnly(keys_.contractEnd);
    com::throw_if_failed(EndEmployeeEdit());
    ComPtr<IUnknown> employee;
    com::throw_if_failed(LoadBusinessObject(CLSID_HostEmployee, keys_.employeeId, employee));
    SetEmployeeObject(employee.get());
    com::throw_if_failed(WriteEmployeeData());

    const LONG days = DayNumber(keys_.monthLast) - DayNumber(keys_.monthFirst) + 1;
    registers_.SetLong(190, days, kGenRegister);
    registers_.SetLong(191, days, kGenRegister);
    com::throw_if_failed(WriteOpeningBalances());
    // The calculator's payout is not a stored one, so 0 stands for its id, and the chosen day
    // replaces the payment date.
    com::throw_if_failed(StorePensionBaseSoFar(keys_.employeeId, 0, now, kGenRegister));
    com::throw_if_failed(StoreFepBaseSoFar(keys_.employeeId, 0, now, kGenRegister));
    com::throw_if_failed(StoreOtherIncomeSum(keys_.employeeId, now, kGenRegister));
    if (CurrentPayoutHooks().time_data) com::throw_if_failed(CurrentPayoutHooks().time_data(*this));

    gen_set_.Clear();
    abs_info_.clear();
    eval_states_.clear();
    com::throw_if_failed(LoadContractComponentDefinitions(definitions_));
    std::vector<LONG> ids;
    db::Recordset* d = definitions_.get();
    // One component's definitions stand together, the latest first.
    d->Sort(L"spd_IdSkladnika, spd_DataOd DESC, spd_DataDo");
    if (!(d->BOF() && d->EndOfFile()))
      for (d->MoveFirst(); !d->EndOfFile(); d->MoveNext()) {
        const LONG id = ReadRecordsetLong(d, L"spd_IdSkladnika");
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        // Null dates make ClampToMonth below set the whole month, so a definition valid on the
        // chosen day pays for all of it, within the contract's dates. Kind 0 makes each a fixed
        // amount.
        SetRecordsetField(d, L"spd_DataOd", Variant::null());
        SetRecordsetField(d, L"spd_DataDo", Variant::null());
        SetRecordsetField(d, L"spd_Typ", Variant(int32_t{0}));
        d->Update();
      }
    com::throw_if_failed(SelectComponentsForMemory(IdList(ids)));
    db::Recordset* cache = components_.get();
    if (!(cache->BOF() && cache->EndOfFile()))
      for (cache->MoveFirst(); !cache->EndOfFile(); cache->MoveNext()) {
        // Changes only this payout's copy of the rows, not those kept in the cache.
        SetRecordsetField(cache, L"sp_Cykl", Variant(int32_t{0}));
        cache->Update();
      }
    ClampToMonth(d, keys_.monthFirst, keys_.monthLast);
    // The table needs the components and the clamped dates, and the removal below needs the
    // finished table.
    com::throw_if_failed(BuildDayTable());
    com::throw_if_failed(SelectBlocksOfDefinitions());
    return DropComponentsWithoutDays(true);
  });
}

}  // namespace payout
