/*
 * Serves the dated values of the statutory rates to COM clients and writes changed ones back to
 * the host_Stawka table. A client puts a connection and a rate name, then reads the value of a
 * day, takes a copy of the value list or edits it in a modal dialog. Changed lists are kept in
 * memory by rate name: Commit(1) writes them in one transaction scope, Commit(0) drops them, and
 * until then they hide the stored ones from this service's reads. Stored lists come through a
 * cache shared by the service's instances. The lookup by day needs lists sorted from the earliest
 * day.
 */
#include "host/rates_service.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/rates_service_editor.h"
#include "platform/com/classtable.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "platform/db/transaction.h"

namespace host {

namespace {

std::wstring in_quotes(std::wstring_view name) { return L"\"" + std::wstring(name) + L"\""; }

// Words for the refusal message of check_rate_value; the VT_ name tells the caller which VARIANT
// type to pass.
const wchar_t* type_name(VARTYPE vt) {
  switch (vt) {
    case VT_CY: return L"an amount (VT_CY)";
    case VT_BOOL: return L"yes/no (VT_BOOL)";
    case VT_I4: return L"an integer (VT_I4)";
    case VT_BSTR: return L"a text (VT_BSTR)";
    default: return L"a value";
  }
}

// Puts a value in its place by day, which value_on needs. lower_bound finds the first entry not
// before from: between 1 January and 1 July, 1 March goes in at index 1. A day already present
// raises E_INVALIDARG. from must be a whole day, as equality is tested on the full number.
void insert_sorted(DatedValues& values, DATE from, com::Variant value, std::wstring_view name) {
  auto at = std::lower_bound(values.begin(), values.end(), from,
                             [](const DatedValue& v, DATE d) { return v.from < d; });
  if (at != values.end() && at->from == from)
    com::throw_error(E_INVALIDARG, L"two values of " + in_quotes(name) + L" from one day");
  values.insert(at, DatedValue{from, std::move(value)});
}

// ---- the value list -----------------------------------------------------------

class RateValueList : public com::Object<com::Dispatch<RateValueList, IRateValueList>,
                                         com::SupportErrorInfo<IRateValueList>> {
 public:
  // The list works on its own copy, so edits reach the service only when a client hands the list
  // back through PutValueList. rate is kept by reference and must outlive the list, as the
  // catalogue's entries do.
  RateValueList(const rates::RateName& rate, DatedValues values) : rate_(rate), values_(std::move(values)) {}

  HRESULT GetCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(values_.size());
    return S_OK;
  }
  HRESULT GetItem(LONG index, DATE* from, VARIANT* value) override {
    if (!from || !value) return E_POINTER;
    if (index < 0 || index >= static_cast<LONG>(values_.size()))
      return com::set_error_info(DISP_E_BADINDEX, L"no value at index " + std::to_wstring(index), IID_IRateValueList);
    *from = values_[index].from;
    // VariantInit does not free what the output held, so a caller must pass a VARIANT that owns
    // nothing. VariantCopy duplicates a text, and that copy is the caller's to clear.
    VariantInit(value);
    return VariantCopy(value, &values_[index].value);
  }
  // Sets the value of a day. The time is cut off, so adding noon of 1 July changes the entry of 1
  // July if there is one and otherwise inserts that day.
  HRESULT Add(DATE from, VARIANT value) override {
    HR_TRY
      std::wstring why = check_rate_value(rate_, value);
      // A wrong VARIANT type answers DISP_E_TYPEMISMATCH; the right type with a number outside the
      // choices answers E_INVALIDARG.
      if (!why.empty()) com::throw_error(value.vt == rates::variant_type(rate_.type) ? E_INVALIDARG : DISP_E_TYPEMISMATCH, why);
      const DATE day = std::floor(from);
      // insert_sorted refuses a day it already has, so an existing entry is looked for and
      // overwritten first.
      auto same = std::find_if(values_.begin(), values_.end(), [&](const DatedValue& v) { return v.from == day; });
      if (same != values_.end()) {
        same->value = com::Variant(value);
      } else {
        insert_sorted(values_, day, com::Variant(value), rate_.name);
      }
      return S_OK;
    HR_CATCH
  }
  // Later entries move down by one, so a client that removes several should start from the highest
  // index.
  HRESULT Remove(LONG index) override {
    if (index < 0 || index >= static_cast<LONG>(values_.size()))
      return com::set_error_info(DISP_E_BADINDEX, L"no value at index " + std::to_wstring(index), IID_IRateValueList);
    values_.erase(values_.begin() + index);
    return S_OK;
  }
  HRESULT Clear() override {
    values_.clear();
    return S_OK;
  }
  // The number is that of rates::ValueType, not the VARTYPE of the values.
  HRESULT GetValueType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = static_cast<LONG>(rate_.type);
    return S_OK;
  }

  // Gives automation clients the list by member name. The entries call the interface methods
  // above, so both routes share the same checks. The lambdas read lVal or date without looking at
  // the type; the argument types declared in an entry must therefore match the member its lambda
  // reads.
  static const com::DispatchTable<RateValueList>& dispatch_table() {
    static const com::DispatchTable<RateValueList> table{
        {L"Count", 1, com::DispKind::get, {}, 0, VT_I4,
         [](RateValueList& l, const com::DispArgs&, com::Variant* r) -> HRESULT {
           LONG n = 0;
           HRESULT hr = l.GetCount(&n);
           *r = com::Variant(n);
           return hr;
         }},
        {L"Date", 2, com::DispKind::get, {VT_I4}, 0, VT_DATE,
         [](RateValueList& l, const com::DispArgs& a, com::Variant* r) -> HRESULT {
           DATE d = 0;
           // GetItem hands out both halves of an entry, so the value goes into a variant that is
           // thrown away here.
           com::Variant v;
           HRESULT hr = l.GetItem(a[0].lVal, &d, &v);
           if (SUCCEEDED(hr)) *r = com::Variant::from_date(d);
           return hr;
         }},
        {L"Value", 3, com::DispKind::get, {VT_I4}, 0, VT_VARIANT,
         [](RateValueList& l, const com::DispArgs& a, com::Variant* r) -> HRESULT {
           DATE d = 0;
           return l.GetItem(a[0].lVal, &d, r);
         }},
        {L"Add", 4, com::DispKind::method, {VT_DATE, VT_VARIANT}, 0, VT_EMPTY,
         [](RateValueList& l, const com::DispArgs& a, com::Variant*) -> HRESULT {
           return l.Add(a[0].date, a[1]);
         }},
        {L"Remove", 5, com::DispKind::method, {VT_I4}, 0, VT_EMPTY,
         [](RateValueList& l, const com::DispArgs& a, com::Variant*) -> HRESULT { return l.Remove(a[0].lVal); }},
        {L"Clear", 6, com::DispKind::method, {}, 0, VT_EMPTY,
         [](RateValueList& l, const com::DispArgs&, com::Variant*) -> HRESULT { return l.Clear(); }},
        {L"ValueType", 7, com::DispKind::get, {}, 0, VT_I4,
         [](RateValueList& l, const com::DispArgs&, com::Variant* r) -> HRESULT {
           LONG t = 0;
           HRESULT hr = l.GetValueType(&t);
           *r = com::Variant(t);
           return hr;
         }},
    };
    return table;
  }

 private:
  const rates::RateName& rate_;
  // Sorted with one entry to a day as long as the constructor's list was; Add keeps both rules.
  DatedValues values_;
};

// ---- the service --------------------------------------------------------------

// The choice list of slot 16: lines "value TAB text LF".
std::vector<std::pair<LONG, std::wstring>> parse_choices(std::wstring_view text) {
  // "0 TAB none LF 1 TAB one" gives (0, none) and (1, one). A CR before the LF, blank lines and a
  // missing last LF are accepted; a second tab stays in the text.
  std::vector<std::pair<LONG, std::wstring>> out;
  while (!text.empty()) {
    size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    // Without a further LF, end is npos, and npos + 1 wraps to 0: substr would return the whole
    // text again and the loop would not end. The rest is set empty instead.
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // An empty number is refused here because wcstol reads it as 0 and leaves stop at the
    // terminator, which would pass the check below.
    size_t tab = line.find(L'\t');
    if (tab == std::wstring_view::npos || tab == 0)
      com::throw_error(E_INVALIDARG, L"a choice line is \"value TAB text\": " + in_quotes(line));
    std::wstring number(line.substr(0, tab));
    wchar_t* stop = nullptr;
    long v = std::wcstol(number.c_str(), &stop, 10);
    // stop is at the terminator when the whole text was a number. Where long has 64 bits, the
    // range check refuses 3000000000 rather than let the cast cut it.
    if (*stop != 0 || v < INT32_MIN || v > INT32_MAX)
      com::throw_error(E_INVALIDARG, L"a choice value is an integer: " + in_quotes(number));
    out.emplace_back(static_cast<LONG>(v), std::wstring(line.substr(tab + 1)));
  }
  return out;
}

// One rate is current at a time, while staged_ can hold changed lists of several. PutName comes
// before the calls about a rate, and PutConnection before those that read stored values or open
// the editor; otherwise they answer E_UNEXPECTED.
class RatesService : public com::Object<IStatutoryRates, IPtxView, com::SupportErrorInfo<IStatutoryRates, IPtxView>> {
 public:
  // IStatutoryRates

  HRESULT PutConnection(IUnknown* connection) override {
    com::ComPtr<db::Connection> c;
    // A refused object leaves the earlier connection in place. Kept changes survive a new
    // connection, and a later Commit writes them through it.
    if (!connection || FAILED(connection->QueryInterface(iid_of<db::Connection>(), c.put_void())))
      return fail(E_INVALIDARG, L"the rates service needs a database connection");
    connection_ = c;
    return S_OK;
  }

  // An unknown name clears the current one, so later calls fail instead of working on the rate put
  // before. A known name resets the flags and the editor's settings but leaves the changes kept in
  // staged_. A null BSTR is looked up as an empty text.
  HRESULT PutName(BSTR name) override {
    const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
    const rates::RateName* rate = rates::find_rate(text);
    if (!rate) {
      rate_ = nullptr;
      return fail(E_INVALIDARG, L"unknown rate name " + in_quotes(std::wstring(text)));
    }
    rate_ = rate;
    setup_made_ = false;  // made when the editor's settings are first asked
    flag_ = 0;
    period_flag_ = 0;
    return S_OK;
  }

  HRESULT PutCaption(BSTR caption) override {
    if (!rate_) return no_name();
    setup().caption = com::Bstr(caption).str();
    return S_OK;
  }
  HRESULT PutFlag(BYTE flag) override {
    if (!rate_) return no_name();
    flag_ = flag;
    return S_OK;
  }
  HRESULT PutUnit(BSTR unit) override {
    if (!rate_) return no_name();
    setup().unit = com::Bstr(unit).str();
    return S_OK;
  }
  // Changes nothing: the catalogue fixes the type, and this checks that the caller expects the
  // same one. A number that is no type answers E_INVALIDARG, another rate's type
  // DISP_E_TYPEMISMATCH.
  HRESULT PutValueType(LONG type) override {
    if (!rate_) return no_name();
    rates::ValueType t{};
    if (!rates::value_type_from_number(type, &t))
      return fail(E_INVALIDARG, L"no value type " + std::to_wstring(type));
    if (t != rate_->type)
      return fail(DISP_E_TYPEMISMATCH, in_quotes(rate_->name) + L" has value type " +
                                           std::to_wstring(static_cast<int>(rate_->type)) + L", not " +
                                           std::to_wstring(type));
    return S_OK;
  }
  HRESULT PutChoiceList(VARIANT list) override {
    if (!rate_) return no_name();
    HR_TRY
      if (list.vt == VT_EMPTY || list.vt == VT_NULL) return S_OK;
      if (list.vt != VT_BSTR) com::throw_error(DISP_E_TYPEMISMATCH, L"the choice list is a text");
      auto choices = parse_choices(com::Bstr(list.bstrVal).view());
      if (!choices.empty()) setup().choices = std::move(choices);
      return S_OK;
    HR_CATCH
  }
  HRESULT PutDecimals(LONG decimals) override {
    if (!rate_) return no_name();
    // A currency value holds four decimals, so a fifth could not be stored.
    if (decimals < 0 || decimals > 4) return fail(E_INVALIDARG, L"decimals are 0 to 4");
    setup().decimals = decimals;
    return S_OK;
  }
  HRESULT PutPeriodFlag(LONG flag) override {
    if (!rate_) return no_name();
    period_flag_ = flag;
    return S_OK;
  }

  // With nothing kept, Commit(1) succeeds even without a connection.
  HRESULT Commit(LONG flag) override {
    if (flag == 0) {
      staged_.clear();
      return S_OK;
    }
    if (flag != 1) return fail(E_INVALIDARG, L"save takes 1 (or 0 to drop the changes)");
    if (staged_.empty()) return S_OK;
    if (!connection_) return no_connection();
    HR_TRY
      db::Connection& c = *connection_;
      db::InTransactionScope(c, [&] {
        for (const auto& [name, values] : staged_) write(c, name, values);
      });
      // Reached when the scope has returned normally. If it throws, the changes stay kept, and the
      // client can call Commit(1) again or drop them with Commit(0).
      staged_.clear();
      return S_OK;
    HR_CATCH
  }

  // A day before the first value is not an error: the answer is S_FALSE with an empty value, so a
  // client has to compare with S_OK, as SUCCEEDED is true for both. A kept change counts before
  // Commit. The second argument plays no part.
  HRESULT GetValueAt(DATE date, LONG, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    if (!rate_) return no_name();
    if (!connection_) return no_connection();
    HR_TRY
      const auto values = current();
      const DatedValue* v = value_on(*values, date);
      if (!v) return S_FALSE;
      return VariantCopy(value, &v->value);
    HR_CATCH
  }

  HRESULT GetValueList(IUnknown** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    // The list object gets a copy of the values, so a client's edits touch neither staged_ nor the
    // cached list.
    if (!rate_) return no_name();
    if (!connection_) return no_connection();
    HR_TRY
      auto l = make_rate_value_list(*rate_, *current());
      return l->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(list));
    HR_CATCH
  }

  // Replaces the kept values of the current name as a whole: a stored day missing from the list is
  // deleted by Commit(1). The entries are checked against the current rate, whichever rate the
  // list was made for.
  HRESULT PutValueList(IUnknown* list) override {
    if (!rate_) return no_name();
    HR_TRY
      com::ComPtr<IRateValueList> values;
      if (!list || FAILED(list->QueryInterface(IID_IRateValueList, values.put_void())))
        com::throw_error(E_INVALIDARG, L"no value list of a rate");
      // The right side of an assignment runs first, so a list that fails its check leaves staged_
      // as it was. An empty entry left behind would make Commit delete the rate's rows.
      staged_[std::wstring(rate_->name)] = values_of_list(*rate_, values.get());
      return S_OK;
    HR_CATCH
  }

  // IOleWindow
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = editor_ ? editor_->GetSafeHwnd() : nullptr;
    // Without an editor the handle is null and the answer E_FAIL.
    return *window ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IPtxView
  HRESULT ShowModal(IUnknown* owner, IUnknown*) override {
    if (!rate_) return no_name();
    if (!connection_) return no_connection();
    // A modal dialog runs its own message loop, so a second call can arrive while the first is
    // still waiting.
    if (editor_) return fail(E_UNEXPECTED, L"the editor is open");
    HR_TRY
      ui::CWnd* parent = nullptr;
      com::ComPtr<IOleWindow> window;
      HWND hwnd = nullptr;
      // An owner that offers no window is no error; the editor then gets a null parent.
      if (owner && SUCCEEDED(owner->QueryInterface(IID_IOleWindow, window.put_void())) &&
          SUCCEEDED(window->GetWindow(&hwnd)))
        parent = ui::CWnd::FromHandle(hwnd);
      // The editor changes a copy, so when it returns false the kept and stored values are as
      // before. Its callback sets editor_, and has to be called with null at the end, or the next
      // ShowModal would be refused.
      DatedValues values = *current();
      if (!edit_rate_values(setup(), values, parent, [this](ui::CDialog* d) { editor_ = d; })) return S_FALSE;
      staged_[std::wstring(rate_->name)] = std::move(values);
      return S_OK;
    HR_CATCH
  }

 private:
  HRESULT fail(HRESULT hr, const std::wstring& text) { return com::set_error_info(hr, text, IID_IStatutoryRates); }
  HRESULT no_name() { return fail(E_UNEXPECTED, L"no rate name has been put"); }
  HRESULT no_connection() { return fail(E_UNEXPECTED, L"no connection has been put"); }

  // The editor's settings of the current name, as the name gives them until changed.
  RateEditorSetup& setup() {
    // Built on first use after PutName and then reused, so the settings put one by one add up.
    // rate_ must be set; the callers test it first.
    if (!setup_made_) {
      setup_ = RateEditorSetup{rate_, {}, std::wstring(rate_->unit), rate_->decimals, {}};
      for (const rates::Choice& c : rate_->choices) setup_.choices.emplace_back(c.value, std::wstring(c.text));
      setup_made_ = true;
    }
    return setup_;
  }

  // The values of the current name: the changes kept, else the database's.
  std::shared_ptr<const DatedValues> current() const {
    // A kept list hides the stored rows even when it is empty, since that stands for deleting
    // them. It is copied, so the result does not follow later changes of staged_. Without one,
    // connection_ is dereferenced and must have been put.
    if (!staged_.empty())
      if (auto it = staged_.find(std::wstring(rate_->name)); it != staged_.end())
        return std::make_shared<const DatedValues>(it->second);
    return stored_rate_values(*connection_, *rate_);
  }

  // Brings the stored rows of a name into line with values by the differences. Stored January 3490
  // and July 3600 against January 3490, July 3700 and October 3800 gives one UPDATE and one
  // INSERT. Days are compared as numbers, so values must hold whole days, as read_rate_values
  // returns them.
  static void write(db::Connection& c, const std::wstring& name, const DatedValues& values) {
    // name is a key of staged_, taken from a catalogue entry, so the lookup finds it.
    const rates::RateName* rate = rates::find_rate(name);
    // Read from the table and not through the cache, so the comparison is with the rows as this
    // transaction sees them.
    const DatedValues old = read_rate_values(c, name);
    for (const DatedValue& o : old) {
      auto kept = std::find_if(values.begin(), values.end(), [&](const DatedValue& v) { return v.from == o.from; });
      if (kept == values.end())
        c.Execute(L"DELETE FROM host_Stawka WHERE hs_Nazwa = ? AND hs_DataOd = ?",
                  {com::Variant(name), com::Variant::from_date(o.from)}, nullptr, db::adExecuteNoRecords);
    }
    for (const DatedValue& v : values) {
      auto was = std::find_if(old.begin(), old.end(), [&](const DatedValue& o) { return o.from == v.from; });
      // Skipping an equal value also keeps its note, which the UPDATE below would set to NULL.
      if (was != old.end() && was->value == v.value) continue;
      // The column of the rate's type is filled and the other three stay NULL. read_rate_values
      // depends on it: it takes the first column that is not NULL, so an old value left in
      // hs_Kwota would win over a new hs_Tekst.
      std::vector<com::Variant> p(4, com::Variant::null());
      switch (rate->type) {
        case rates::ValueType::Amount: p[0] = v.value; break;
        case rates::ValueType::YesNo: p[1] = v.value; break;
        case rates::ValueType::Choice: p[2] = v.value; break;
        case rates::ValueType::Text: p[3] = v.value; break;
      }
      if (was != old.end()) {
        // A changed value loses the note of the one it replaces.
        std::vector<com::Variant> u = {com::Variant(static_cast<int32_t>(rate->type)), p[0], p[1], p[2], p[3],
                                       com::Variant(name), com::Variant::from_date(v.from)};
        c.Execute(L"UPDATE host_Stawka SET hs_TypWartosci = ?, hs_Kwota = ?, hs_TakNie = ?, hs_Liczba = ?, "
                  L"hs_Tekst = ?, hs_Uwagi = NULL WHERE hs_Nazwa = ? AND hs_DataOd = ?",
                  u, nullptr, db::adExecuteNoRecords);
      } else {
        // Parameters go by position: the key comes first here and last in the UPDATE, so the two
        // lists cannot be shared.
        std::vector<com::Variant> i = {com::Variant(name), com::Variant::from_date(v.from),
                                       com::Variant(static_cast<int32_t>(rate->type)), p[0], p[1], p[2], p[3]};
        c.Execute(L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, "
                  L"hs_Tekst) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  i, nullptr, db::adExecuteNoRecords);
      }
    }
  }

  com::ComPtr<db::Connection> connection_;
  // Null until PutName finds a name, and again after it fails to.
  const rates::RateName* rate_ = nullptr;
  // Belongs to rate_ only while setup_made_ is true, so it is reached through setup().
  RateEditorSetup setup_;
  bool setup_made_ = false;
  BYTE flag_ = 0;
  LONG period_flag_ = 0;
  // Whole lists by rate name, not differences; they outlast a change of the current name.
  std::map<std::wstring, DatedValues> staged_;
  ui::CDialog* editor_ = nullptr;
};

}  // namespace

// Enters the service in the class table under its class id and two program ids, with
// create_rates_service as the factory; it has to run before a client looks the class up.
DWORD register_rates_service() {
  return com::register_class(CLSID_StatutoryRates, kRatesProgId, kRatesViProgId,
                             [](REFIID riid, void** ppv) { return create_rates_service(riid, ppv); });
}

HRESULT create_rates_service(REFIID riid, void** ppv) { return com::create_instance<RatesService>(nullptr, riid, ppv); }

// Gives the rows of one name from the earliest day on, the order value_on relies on. No result set
// gives an empty list.
DatedValues read_rate_values(db::Connection& connection, std::wstring_view name) {
  auto rs = connection.Execute(
      L"SELECT hs_DataOd, hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst FROM host_Stawka "
      L"WHERE hs_Nazwa = ? ORDER BY hs_DataOd",
      {com::Variant(name)});
  DatedValues out;
  if (!rs) return out;
  auto f = rs->Fields();
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    // The time is cut because write matches days by equality.
    const DATE from = std::floor(f->Item(L"hs_DataOd")->Value().to_date());
    com::Variant value;
    for (const wchar_t* column : {L"hs_Kwota", L"hs_TakNie", L"hs_Liczba", L"hs_Tekst"}) {
      com::Variant v = f->Item(column)->Value();
      if (!v.is_empty_or_null()) {
        value = std::move(v);
        break;
      }
    }
    out.push_back(DatedValue{from, std::move(value)});
  }
  return out;
}

// rate must be the catalogue's own entry and not a copy, as its address is the key. The list
// returned is shared and const; a caller that edits takes a copy, as GetValueList and ShowModal
// do.
std::shared_ptr<const DatedValues> stored_rate_values(db::Connection& connection, const rates::RateName& rate) {
  // Keyed by the catalogue's entry, which lives as long as the program.
  static db::StampedCache<const rates::RateName*, DatedValues> kept({L"host_Stawka"});
  return kept.get(connection, &rate, [&] { return read_rate_values(connection, rate.name); });
}

// Walks up to the first later day and returns the entry before it, null if there is none. With 1
// January and 1 July, 30 June at 23:00 is cut to 30 June and gives January's value. The pointer is
// into values, which the caller keeps alive.
const DatedValue* value_on(const DatedValues& values, DATE when) {
  const DATE day = std::floor(when);
  const DatedValue* found = nullptr;
  for (const DatedValue& v : values) {
    if (v.from > day) break;
    found = &v;
  }
  return found;
}

// Returns the reason for a refusal, or an empty text when the value fits. The type must match
// exactly, without conversion: VT_I2 is refused for a choice.
std::wstring check_rate_value(const rates::RateName& rate, const VARIANT& value) {
  const VARTYPE want = rates::variant_type(rate.type);
  if (value.vt != want)
    return in_quotes(rate.name) + L" takes " + type_name(want) + L", not VARIANT type " + std::to_wstring(value.vt);
  // Reading lVal relies on the type test above. A choice rate with no choices in the catalogue
  // takes any integer.
  if (rate.type == rates::ValueType::Choice && !rate.choices.empty() && !rates::is_choice(rate, value.lVal))
    return std::to_wstring(value.lVal) + L" is not a choice of " + in_quotes(rate.name);
  return {};
}

com::ComPtr<IRateValueList> make_rate_value_list(const rates::RateName& rate, DatedValues values) {
  com::ComPtr<RateValueList> list = com::make<RateValueList>(rate, std::move(values));
  return com::ComPtr<IRateValueList>(list.get());
}

// Reads the list through its interface alone, since a client may hand in an object of its own. So
// the values are checked again, the order is rebuilt, and two entries of one day, such as 1 July
// at 08:00 and at 12:00, raise E_INVALIDARG.
DatedValues values_of_list(const rates::RateName& rate, IRateValueList* list) {
  LONG count = 0;
  com::throw_if_failed(list->GetCount(&count));
  DatedValues out;
  for (LONG i = 0; i < count; ++i) {
    DATE from = 0;
    // Made anew in each round, because an implementation of GetItem may initialise its output
    // without freeing it.
    com::Variant value;
    com::throw_if_failed(list->GetItem(i, &from, &value));
    std::wstring why = check_rate_value(rate, value);
    if (!why.empty())
      com::throw_error(value.vt == rates::variant_type(rate.type) ? E_INVALIDARG : DISP_E_TYPEMISMATCH, why);
    insert_sorted(out, std::floor(from), std::move(value), rate.name);
  }
  return out;
}

}  // namespace host
