#include "base/service/ratebinder.h"

#include <ctime>

#include "platform/com/datetime.h"
#include "base/object/connection.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"

namespace {

constexpr DWORD kRatesContext = 0x17;

DATE today() {
  com::DateParts p;
  com::parts_from_date(com::local_now(), &p);
  DATE d = 0;
  com::date_from_parts(p.year, p.month, p.day, 0, 0, 0, &d);
  return d;
}

// The text of a value in a choice list ("value TAB text LF" lines); empty when none.
bool choice_text(const wchar_t* list, LONG value, std::wstring* out) {
  if (!list) return false;
  std::wstring_view rest(list);
  while (!rest.empty()) {
    size_t end = rest.find(L'\n');
    std::wstring_view line = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    size_t tab = line.find(L'\t');
    if (tab == std::wstring_view::npos) continue;
    std::wstring number(line.substr(0, tab));
    try {
      if (std::stol(number) == value) {
        *out = std::wstring(line.substr(tab + 1));
        if (!out->empty() && out->back() == L'\r') out->pop_back();
        return true;
      }
    } catch (...) {
      continue;
    }
  }
  return false;
}

}  // namespace

CRateControlsBinder::CRateControlsBinder() : date_(today()) {
  com::ComPtr<IUnknown> obj;
  HRESULT hr = CoCreateInstance(CLSID_StatutoryRates, nullptr, kRatesContext, IID_IUnknown, obj.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(obj.get());
  if (SUCCEEDED(hr)) hr = obj->QueryInterface(IID_IStatutoryRates, service_.put_void());
  if (FAILED(hr)) {
    service_.reset();
    if (hr != E_NOINTERFACE) com::throw_error(hr, L"Nie udało się utworzyć usługi stawek ustawowych.");
  }
}

CRateControlsBinder::~CRateControlsBinder() = default;

HRESULT CRateControlsBinder::Attach(const PTX_RATE_CONTROL* rows, int count, ui::CWnd* dialog, IUnknown* provider,
                                    IUnknown* second) {
  if (!service_) return E_NOINTERFACE;
  if ((!rows && count > 0) || count < 0) return E_INVALIDARG;
  rows_.assign(rows, rows + count);
  dialog_ = dialog;
  provider_ = provider;
  second_ = second;
  connection_.reset();
  auto c = pavento::FactoryConnection(com::ComPtr<IUnknown>(provider).query<IPtxDataFactory>().get());
  if (!c) return E_INVALIDARG;
  connection_ = com::ComPtr<IUnknown>(c.get());
  return service_->PutConnection(connection_.get());
}

const PTX_RATE_CONTROL* CRateControlsBinder::Row(UINT controlId) const {
  for (const auto& r : rows_)
    if (r.nCtrlId == controlId) return &r;
  return nullptr;
}

std::wstring CRateControlsBinder::FormatValue(const PTX_RATE_CONTROL& row, const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
  const com::Variant v(value);
  switch (row.nValueType) {
    case 0: {
      std::wstring text = ui::CCurrencyEdit::Format(v.to_cy(), row.nDecimals);
      if (row.lpszUnit && *row.lpszUnit) text += L" " + std::wstring(row.lpszUnit);
      return text;
    }
    case 1:
      return v.to_bool() ? L"Tak" : L"Nie";
    case 2: {
      const LONG n = v.to_long();
      std::wstring text;
      if (choice_text(row.lpszChoices, n, &text)) return text;
      return std::to_wstring(n);
    }
    default:
      return v.to_wstring();
  }
}

HRESULT CRateControlsBinder::Show(const PTX_RATE_CONTROL& row) {
  HRESULT hr = service_->PutName(com::Bstr(row.lpszName ? row.lpszName : L""));
  if (SUCCEEDED(hr)) hr = service_->PutValueType(row.nValueType);
  com::Variant value;
  if (SUCCEEDED(hr)) hr = service_->GetValueAt(date_, 0, &value);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    const std::wstring text = FormatValue(row, value);
    ui::CWnd* ctrl = dialog_ ? dialog_->FindDescendant(row.nCtrlId) : nullptr;
    if (!ctrl) return E_FAIL;
    if (auto* amount = dynamic_cast<ui::CCurrencyEdit*>(ctrl); amount && row.nValueType == 0) {
      amount->SetDecimals(row.nDecimals);
      if (value.vt == VT_EMPTY || value.vt == VT_NULL) amount->SetNull();
      else amount->SetAmount(value.to_cy());
    } else {
      ctrl->SetWindowText(text);
    }
    return S_OK;
  });
}

HRESULT CRateControlsBinder::SetDate(DATE date) {
  if (!service_) return E_NOINTERFACE;
  date_ = date;
  for (const auto& row : rows_) {
    HRESULT hr = Show(row);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CRateControlsBinder::FillControl(UINT controlId) {
  if (!service_) return E_NOINTERFACE;
  const PTX_RATE_CONTROL* row = Row(controlId);
  if (!row) return E_FAIL;
  HRESULT hr = service_->PutName(com::Bstr(row->lpszName ? row->lpszName : L""));
  if (SUCCEEDED(hr)) hr = service_->PutCaption(com::Bstr(row->lpszCaption ? row->lpszCaption : L""));
  if (SUCCEEDED(hr)) hr = service_->PutUnit(com::Bstr(row->lpszUnit ? row->lpszUnit : L""));
  if (SUCCEEDED(hr)) hr = service_->PutDecimals(row->nDecimals);
  if (SUCCEEDED(hr)) hr = service_->PutValueType(row->nValueType);
  if (SUCCEEDED(hr)) hr = service_->PutFlag(row->bFlag);
  if (SUCCEEDED(hr)) {
    com::Variant list = row->lpszChoices ? com::Variant(row->lpszChoices) : com::Variant();
    hr = service_->PutChoiceList(list);
  }
  if (SUCCEEDED(hr)) hr = service_->PutPeriodFlag(row->nPeriodFlag);
  if (FAILED(hr)) return hr;
  com::ComPtr<IPtxView> editor;
  hr = service_->QueryInterface(IID_IPtxView, editor.put_void());
  if (FAILED(hr)) return hr;
  hr = editor->ShowModal(second_.get(), provider_.get());
  if (FAILED(hr)) return hr;
  hr = Show(*row);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CRateControlsBinder::ReloadRates() {
  if (!service_) return E_NOINTERFACE;
  return service_->Commit(1);
}
