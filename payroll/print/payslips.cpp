#include "payroll/print/payslips.h"

#include <memory>

#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace payroll::print {

using com::ComPtr;
using com::Variant;

namespace {

struct SourceSpec {
  const wchar_t* name;
  const wchar_t* subReport;
  const wchar_t* query;  // the payout id follows, then `tail`
  const wchar_t* tail;
};

// In the order the sources are opened.
const SourceSpec kSources[] = {
    {L"Wyplata", L"", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_WYPLATY = ", L""},
    {L"ZUS", L"SubZUS", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekZUS WHERE ID_WYPLATY = ", L""},
    {L"Netto", L"SubNetto", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekNetto WHERE ID_WYPLATY = ", L""},
    {L"Brutto", L"SubBrutto", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekBrutto WHERE ID_WYPLATY = ", L""},
    {L"SkladnikiPlacoweOpodatkowane", L"SubBrutto",
     L"SELECT ID_RECORDU, ID_WYPLATY, ID_SKLADNIKA, NAZWA, WARTOSC FROM vwPavCRListaPlacSzczegolowyOdcinekSkladniki "
     L"WHERE ID_WYPLATY = ",
     L" AND TYP <> 2 AND OPODATKOWANY = 1"},
    {L"DoWyplaty", L"SubDoWyplaty", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekDoWyplaty WHERE ID_WYPLATY = ",
     L""},
    {L"SkladnikiPlacoweNieopodatkowane", L"SubDoWyplaty",
     L"SELECT ID_RECORDU, ID_WYPLATY, ID_SKLADNIKA, NAZWA, WARTOSC FROM vwPavCRListaPlacSzczegolowyOdcinekSkladniki "
     L"WHERE ID_WYPLATY = ",
     L" AND TYP <> 2 AND OPODATKOWANY = 0"},
};
// The order in which they are added: the last two swap.
constexpr int kAddOrder[] = {0, 1, 2, 3, 4, 6, 5};

std::wstring Text(const Variant& v) { return v.is_empty_or_null() ? std::wstring() : v.to_wstring(); }

// The failure's description, else its code.
std::wstring Reason(HRESULT hr) {
  std::wstring d = com::take_error_description();
  if (d.empty()) {
    wchar_t buf[16];
    swprintf(buf, 16, L"0x%08X", static_cast<unsigned>(hr));
    d = buf;
  }
  return d;
}

}  // namespace

ComPtr<db::Recordset> OpenReadOnly(db::Connection* c, const std::wstring& sql) {
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(sql, c, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
  return rs;
}

std::wstring SeriesOutcome::Message(bool mailed) const {
  if (failed.empty()) return {};
  std::wstring t = std::wstring(mailed ? L"Wysłano " : L"Wydrukowano ") + std::to_wstring(done) + L" z " +
                   std::to_wstring(total) + L" odcinków wypłat.\n" + (mailed ? L"Nie wysłano:" : L"Nie wydrukowano:");
  for (size_t i = 0; i < failed.size(); ++i)
    t += (i ? L"," : L"") + std::wstring(L" wypłata ") + std::to_wstring(failed[i].first) + L" (" + failed[i].second +
         L")";
  return t + L".";
}

HRESULT MakePrintComponent(IUnknown* dataFactory, LONG definition, ComPtr<IHostPrintComponent>* print) {
  if (!print) return E_POINTER;
  ComPtr<IHostPrintComponent> p;
  HRESULT hr = CoCreateInstance(components::CLSID_HostPrint, nullptr, CLSCTX_ALL, iid_of<IHostPrintComponent>(),
                                p.put_void());
  if (FAILED(hr)) return hr;
  OleRun(p.get());
  if (FAILED(hr = p->SetDataFactory(dataFactory))) return hr;
  if (FAILED(hr = p->SelectDefinition(definition))) return hr;
  *print = std::move(p);
  return S_OK;
}

HRESULT FillPayslip(IHostPrintComponent* print, db::Connection* c, LONG payoutId, ComPtr<db::Recordset>* main) {
  if (!print || !c) return E_POINTER;
  HR_TRY
    ComPtr<db::Recordset> sources[std::size(kSources)];
    const std::wstring id = std::to_wstring(payoutId);
    for (size_t i = 0; i < std::size(kSources); ++i)
      sources[i] = OpenReadOnly(c, kSources[i].query + id + kSources[i].tail);
    if (sources[0]->EndOfFile()) com::throw_error(E_FAIL, L"Nie ma wypłaty " + id + L".");
    com::throw_if_failed(print->SetDocumentId(payoutId));
    com::throw_if_failed(print->SetEmployeeId(sources[0]->Fields()->Item(L"ID_PRACOWNIKA")->Value().to_long()));
    for (int i : kAddOrder)
      com::throw_if_failed(print->AddDataSource(sources[i].get(), com::Bstr(kSources[i].name).get(),
                                                com::Bstr(kSources[i].subReport).get()));
    if (main) *main = sources[0];
    return S_OK;
  HR_CATCH
}

HRESULT PrintPayslips(IUnknown* dataFactory, db::Connection* c, const std::vector<LONG>& ids, SeriesOutcome* out) {
  if (!out) return E_POINTER;
  *out = SeriesOutcome{0, static_cast<LONG>(ids.size()), {}};
  if (ids.empty()) return S_FALSE;
  ComPtr<IHostPrintComponent> print;
  HRESULT hr = MakePrintComponent(dataFactory, kDefPayslip, std::addressof(print));
  if (FAILED(hr)) return hr;
  if (ids.size() == 1) {
    if (FAILED(hr = FillPayslip(print.get(), c, ids[0])) || FAILED(hr = print->Run())) {
      out->failed.emplace_back(ids[0], Reason(hr));
      return hr;
    }
    out->done = 1;
    return S_OK;
  }
  if ((hr = print->StartSeries()) != S_OK) return FAILED(hr) ? hr : E_ABORT;
  for (LONG id : ids) {
    if (FAILED(hr = FillPayslip(print.get(), c, id)) || FAILED(hr = print->PrintInSeries()))
      out->failed.emplace_back(id, Reason(hr));
    else
      ++out->done;
  }
  return out->failed.empty() ? S_OK : S_FALSE;
}

std::wstring PayslipSubject(const PayslipMail& mail, std::wstring_view employee, std::wstring_view listNumber) {
  std::wstring s = mail.subject;
  if (mail.addEmployeeName)
    for (size_t at = 0; at < employee.size();) {
      const size_t end = std::min(employee.find(L' ', at), employee.size());
      if (end > at) s += L" " + std::wstring(employee.substr(at, end - at));
      at = end + 1;
    }
  if (mail.addDocumentNumber) s += L" " + std::wstring(listNumber);
  return s;
}

HRESULT ReadPayslipAddresses(db::Connection* c, const std::vector<LONG>& ids, std::vector<std::wstring>* addresses) {
  if (!c || !addresses) return E_POINTER;
  HR_TRY
    std::vector<std::wstring> found;
    for (LONG id : ids) {
      auto rs = OpenReadOnly(c, L"SELECT pr_EMail FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_WYPLATY = " +
                                  std::to_wstring(id));
      found.push_back(rs->EndOfFile() ? L"" : Text(rs->Fields()->Item(LONG{0})->Value()));
    }
    *addresses = std::move(found);
    return S_OK;
  HR_CATCH
}

HRESULT EmailPayslips(IUnknown* dataFactory, db::Connection* c, const std::vector<LONG>& ids, const PayslipMail& mail,
                      SeriesOutcome* out) {
  if (!out) return E_POINTER;
  *out = SeriesOutcome{0, static_cast<LONG>(ids.size()), {}};
  ComPtr<IHostPrintComponent> print;
  HRESULT hr = MakePrintComponent(dataFactory, kDefPayslip, std::addressof(print));
  if (FAILED(hr)) return hr;
  for (LONG id : ids) {
    ComPtr<db::Recordset> main;
    hr = FillPayslip(print.get(), c, id, std::addressof(main));
    if (SUCCEEDED(hr)) {
      auto f = main->Fields();
      const std::wstring subject =
          PayslipSubject(mail, Text(f->Item(L"PRACOWNIK")->Value()), Text(f->Item(L"lp_Numer")->Value()));
      hr = print->SendByEmail(mail.sendAutomatically ? VARIANT_TRUE : VARIANT_FALSE, Variant(L""), Variant(subject),
                              Variant(mail.body));
    }
    if (FAILED(hr))
      out->failed.emplace_back(id, Reason(hr));
    else
      ++out->done;
  }
  return out->failed.empty() ? S_OK : S_FALSE;
}

}  // namespace payroll::print
