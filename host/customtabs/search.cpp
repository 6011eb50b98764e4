// The host's searches and selection lists of four record kinds behind the
// selection edits of record-choosing custom fields: contractors by symbol,
// goods by symbol, accounts by number and documents by full number. Their set-up calls (the
// filter value and the seven class ids and values) are logged
// (host/payroll/calls.h); a filter value that is a query (SELECT, its first
// column the ids) limits the search to its records, any other value is
// not read. The selection lists offer what their filter lets through.
#include "host/customtabs/search.h"

#include "host/itf/customtabs.h"
#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/sql.h"
#include "platform/com/classtable.h"
#include "platform/com/object.h"

namespace host::customtabs {

namespace {

// Describes one searchable table. The names are pasted into SQL text as they stand, so they have
// to be constants of the program and never input.
struct Kind {
  const CLSID* clsid;
  const wchar_t* table;
  const wchar_t* id;
  const wchar_t* text;
};

// The order matters: register_search_classes pairs these entries by index with its list of program
// ids.
const Kind kKinds[] = {
    {&CLSID_HostContractorSearch, L"kh__Kontrahent", L"kh_Id", L"kh_Symbol"},
    {&CLSID_HostGoodsSearch, L"tw__Towar", L"tw_Id", L"tw_Symbol"},
    {&CLSID_HostAccountSearch, L"pk_PlanKont", L"ko_Id", L"ko_Numer"},
    {&CLSID_HostDocumentSearch, L"dok__Dokument", L"dok_Id", L"dok_NrPelny"},
};

// One class serves all four tables; the Kind given at creation decides the class id in the log and
// the names in the SQL. Init has to come before Search and TextOf, as it supplies the connection.
class RecordSearch : public com::Object<IPtxSenseSearch, com::SupportErrorInfo<IPtxSenseSearch>> {
 public:
  // The kind is held by reference and not copied, so it must outlive the search; the entries of
  // kKinds do.
  explicit RecordSearch(const Kind& kind) : kind_(kind) {}

  HRESULT Init(IUnknown* factory, LONG kind, VARIANT filter, IUnknown* context) override {
    using payroll::arg;
    using payroll::arg_object;
    return call(3, payroll::args({arg_object(factory), arg(kind), arg(filter), arg_object(context)}),
                [&](std::wstring&) -> HRESULT {
                  // Init may be called again: the connection is replaced, and a query from the
                  // earlier call is dropped before the new filter is looked at.
                  connection_ = payroll::connection_of(factory);
                  // A query as the filter: the search finds only its records.
                  query_.clear();
                  if (filter.vt == VT_BSTR && filter.bstrVal) {
                    std::wstring text(filter.bstrVal, SysStringLen(filter.bstrVal));
                    if (payroll::is_query_filter(text)) query_ = std::move(text);
                  }
                  return S_OK;
                });
  }
  HRESULT SetClassIds(REFCLSID c1, REFCLSID c2, VARIANT v3, REFCLSID c4, VARIANT v5, REFCLSID c6,
                      REFCLSID c7) override {
    using payroll::arg;
    auto c = [](REFCLSID id) { return com::to_wstring(id); };
    // The body stores nothing, so these arguments have no influence on what Search finds.
    return call(4, payroll::args({c(c1), c(c2), arg(v3), c(c4), arg(v5), c(c6), c(c7)}),
                [&](std::wstring&) -> HRESULT { return S_OK; });
  }
  // The result is set to null before any work, so a failure leaves the caller nothing to release.
  HRESULT Search(BSTR typed, LONG max, IUnknown** recordset) override {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    return com::guard([&]() -> HRESULT {
      ready();
      // Turns the stored query into the ids that may be offered; the condition built from them
      // goes into the statement below.
      const auto offered = payroll::offered_ids(*connection_, query_, kind_.table, kind_.id);
      // For goods this reads tw_Id and tw_Symbol AS Nazwa from tw__Towar, ordered by tw_Symbol and
      // then tw_Id, so equal symbols keep a fixed order. The typed text and the maximum are not
      // part of the SQL; search_result applies them to the opened rows.
      auto rs = payroll::open_rows(*connection_, std::wstring(L"SELECT ") + kind_.id + L", " + kind_.text +
                                                     L" AS Nazwa FROM " + kind_.table +
                                                     payroll::offered_condition(offered, kind_.id) + L" ORDER BY " +
                                                     kind_.text + L", " + kind_.id);
      *recordset = static_cast<IUnknown*>(payroll::search_result(rs.get(), kind_.id, typed, max).detach());
      return S_OK;
    });
  }
  HRESULT TextOf(LONG id, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return com::guard([&]() -> HRESULT {
      ready();
      // The id is bound as a parameter, while the table and column names come from the kind. The
      // filter query is not applied, so a record outside it still gets its text.
      auto rs = payroll::open_rows(*connection_, std::wstring(L"SELECT ") + kind_.text + L" AS Nazwa FROM " +
                                                     kind_.table + L" WHERE " + kind_.id + L" = ?",
                                   {payroll::long_value(id)});
      // A missing record gives an empty string and S_FALSE, which SUCCEEDED accepts; a caller that
      // must tell it from an empty text has to compare with S_FALSE.
      if (rs->EndOfFile()) {
        *text = SysAllocString(L"");
        return S_FALSE;
      }
      *text = com::Bstr(payroll::text(rs, L"Nazwa")).detach();
      return S_OK;
    });
  }

 private:
  // Reports by throwing, so it may be called only inside com::guard, as Search and TextOf do.
  void ready() const {
    if (!connection_) com::throw_error(E_UNEXPECTED, L"The search is not set up.");
  }
  // Adds the kind's own class id to every logged call, so the four searches can be told apart in
  // the log.
  HRESULT call(int slot, std::wstring a, payroll::FunctionRef<HRESULT(std::wstring&)> body) {
    return payroll::run_call(*kind_.clsid, IID_IPtxSenseSearch, slot, std::move(a), body);
  }
  const Kind& kind_;
  // Null until Init has supplied it, which is the state ready() refuses.
  com::ComPtr<db::Connection> connection_;
  std::wstring query_;
};

// The selection lists of the four kinds (the list buttons' classes).
const host::payroll::SelectionKind kLookups[] = {
    {CLSID_HostContractorLookup, L"kh_Id", L"SELECT kh_Symbol AS Nazwa FROM kh__Kontrahent WHERE kh_Id = ",
     L"contractors", L"kh__Kontrahent"},
    {CLSID_HostGoodsLookup, L"tw_Id", L"SELECT tw_Symbol AS Nazwa FROM tw__Towar WHERE tw_Id = ", L"goods",
     L"tw__Towar"},
    {CLSID_HostAccountLookup, L"ko_Id", L"SELECT ko_Numer AS Nazwa FROM pk_PlanKont WHERE ko_Id = ", L"accounts",
     L"pk_PlanKont"},
    {CLSID_HostDocumentLookup, L"dok_Id", L"SELECT dok_NrPelny AS Nazwa FROM dok__Dokument WHERE dok_Id = ",
     L"documents", L"dok__Dokument"},
};

}  // namespace

// Returns eight cookies: first the four searches in the order of kKinds, then the four selection
// lists in the order of kLookups.
std::vector<DWORD> register_search_classes() {
  // Matched with kKinds by index, so an entry added or moved there needs the same change here.
  static constexpr const wchar_t* kProgIds[] = {L"Pavento.HostKontrahentSzukaj", L"Pavento.HostTowarSzukaj",
                                                L"Pavento.HostKontoSzukaj", L"Pavento.HostDokumentSzukaj"};
  std::vector<DWORD> cookies;
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    // The factory below outlives this loop, so it captures a pointer to the static entry and not a
    // loop local.
    const Kind* kind = &kKinds[i];
    const std::wstring progId = kProgIds[i];
    // Each class gets two names, the plain one and the same with ".1" at its end.
    cookies.push_back(com::register_class(*kind->clsid, progId + L".1", progId, [kind](REFIID riid, void** ppv) {
      return com::create_instance<RecordSearch>(nullptr, riid, ppv, *kind);
    }));
  }
  // Matched with kLookups by index in the same way.
  static constexpr const wchar_t* kLookupProgIds[] = {L"Pavento.HostKontrahentWybor", L"Pavento.HostTowarWybor",
                                                      L"Pavento.HostKontoWybor", L"Pavento.HostDokumentWybor"};
  for (size_t i = 0; i < std::size(kLookups); ++i) {
    const auto* kind = &kLookups[i];
    const std::wstring progId = kLookupProgIds[i];
    cookies.push_back(com::register_class(kind->clsid, progId + L".1", progId, [kind](REFIID riid, void** ppv) {
      return host::payroll::create_selection(*kind, riid, ppv);
    }));
  }
  return cookies;
}

}  // namespace host::customtabs
