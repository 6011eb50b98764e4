#include "host/transfer/transfer.h"

#include <map>
#include <mutex>

#include "host/htmlfile.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/settings/settings.h"
#include "varimo/dates.h"
#include "varimo/money.h"

namespace host::transfer {

namespace fs = std::filesystem;

namespace {

struct Shared {
  std::mutex m;
  Record record;
  std::map<int, HRESULT> failures;
  fs::path folder;
};
Shared& shared() {
  static Shared s;
  return s;
}

HRESULT failure(int slot) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  auto it = s.failures.find(slot);
  return it == s.failures.end() ? S_OK : it->second;
}

std::wstring Text(BSTR b) { return b ? std::wstring(b) : std::wstring(); }

void WriteForm(const fs::path& file, const Transfer& t) {
  write_html_file(file, FormHtml(t), L"przelewu");
  convert_to_pdf(file);
}

class BankTransfer final : public com::Object<IHostBankTransfer> {
 public:
  HRESULT Print() override { return Run(3); }
  HRESULT PrintWithWindow() override { return Run(4); }
  HRESULT AddTransfer(BSTR payee, BSTR payeeAccount, const wchar_t* kind, const wchar_t* currency, CY amount,
                      BSTR payerAccount, BSTR payer, BSTR title, DATE date, LONG flag) override {
    if (HRESULT hr = failure(5); hr != S_OK) return hr;
    Transfer t{Text(payee), Text(payeeAccount), kind ? kind : L"", currency ? currency : L"", amount,
               Text(payerAccount), Text(payer), Text(title), date, flag};
    pending_.push_back(t);
    Shared& s = shared();
    std::lock_guard g(s.m);
    s.record.given.push_back(std::move(t));
    return S_OK;
  }
  HRESULT StartPrintout() override {
    if (HRESULT hr = failure(8); hr != S_OK) return hr;
    pending_.clear();
    Shared& s = shared();
    std::lock_guard g(s.m);
    ++s.record.starts;
    return S_OK;
  }
  HRESULT PrintAll() override {
    if (HRESULT hr = failure(9); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      if (pending_.empty()) com::throw_error(E_UNEXPECTED, L"Nie przekazano przelewu.");
      const fs::path folder = Folder();
      fs::path html = folder / "przelewy.html";
      for (int n = 2; fs::exists(html); ++n) html = folder / ("przelewy-" + std::to_string(n) + ".html");
      fs::path file = html;
      file.replace_extension(".txt");
      write_html_file(html, PrintoutHtml(pending_), L"przelewów");
      convert_to_pdf(html);
      write_html_file(file, TransferFileText(pending_), L"przelewów");
      pending_.clear();
      Shared& s = shared();
      std::lock_guard g(s.m);
      s.record.prints.push_back(9);
      s.record.files.push_back(html);
      s.record.files.push_back(file);
      return S_OK;
    });
  }
  HRESULT PutDataProvider(IUnknown* provider) override {
    if (HRESULT hr = failure(12); hr != S_OK) return hr;
    if (!provider) return E_INVALIDARG;
    provider_ = provider;
    return S_OK;
  }

 private:
  HRESULT Run(LONG slot) {
    if (HRESULT hr = failure(static_cast<int>(slot)); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      if (!provider_) com::throw_error(E_UNEXPECTED, L"Nie przekazano dostawcy danych.");
      if (pending_.empty()) com::throw_error(E_UNEXPECTED, L"Nie przekazano przelewu.");
      const fs::path folder = Folder();
      std::vector<fs::path> written;
      for (const Transfer& t : pending_) {
        fs::path file = folder / "przelew.html";
        for (int n = 2; fs::exists(file); ++n) file = folder / ("przelew-" + std::to_string(n) + ".html");
        WriteForm(file, t);
        written.push_back(file);
      }
      pending_.clear();
      Shared& s = shared();
      std::lock_guard g(s.m);
      s.record.prints.push_back(slot);
      s.record.files.insert(s.record.files.end(), written.begin(), written.end());
      return S_OK;
    });
  }

  static fs::path Folder() {
    fs::path folder;
    {
      Shared& s = shared();
      std::lock_guard g(s.m);
      folder = s.folder;
    }
    if (folder.empty()) folder = settings::default_folder() / "przelewy";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu przelewów " + folder.wstring() + L".");
    return folder;
  }

  com::ComPtr<IUnknown> provider_;
  std::vector<Transfer> pending_;
};

}  // namespace

std::wstring FormHtml(const Transfer& t) {
  const std::wstring amount = CLocaleInfo::GetTheLocaleInfo().CurrencyToDispText(t.amount, 2, L"", 0);
  std::wstring h = L"<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\"><title>Polecenie przelewu"
                   L"</title></head>\n<body>\n<h1>Polecenie przelewu</h1>\n<table>\n";
  auto line = [&](const wchar_t* label, const std::wstring& value) {
    h += L"<tr><th>" + std::wstring(label) + L"</th><td>" + html_escaped(value) + L"</td></tr>\n";
  };
  line(L"Nazwa odbiorcy", t.payee);
  line(L"Rachunek odbiorcy", t.payeeAccount);
  line(L"Waluta", t.currency);
  line(L"Kwota", amount);
  line(L"Kwota słownie", KwotaSlownie(t.amount));
  line(L"Rachunek zleceniodawcy", t.payerAccount);
  line(L"Nazwa zleceniodawcy", t.payer);
  line(L"Tytułem", t.title);
  line(L"Data", CBroOleDateTime(t.date).Format(L"%Y-%m-%d"));
  line(L"Rodzaj", t.kind);
  h += L"</table>\n</body>\n</html>\n";
  return h;
}

namespace {

// Ten-thousandths of a zloty, two decimals, rounded half away from zero; a
// sum of amounts may lie beyond the range of one.
std::wstring Amount(__int128 tenThousandths) {
  const unsigned __int128 c = tenThousandths < 0 ? -static_cast<unsigned __int128>(tenThousandths)
                                                 : static_cast<unsigned __int128>(tenThousandths);
  const unsigned __int128 grosze = (c + 50) / 100;
  std::wstring whole;
  for (unsigned __int128 z = grosze / 100; whole.empty() || z; z /= 10) whole.insert(whole.begin(), wchar_t(L'0' + int(z % 10)));
  wchar_t cents[8];
  swprintf(cents, 8, L".%02d", static_cast<int>(grosze % 100));
  return (tenThousandths < 0 ? L"-" : L"") + whole + cents;
}
std::wstring Amount(CY amount) { return Amount(static_cast<__int128>(amount.int64)); }

std::wstring Field(std::wstring text) {
  for (wchar_t& ch : text)
    if (ch == L'\t' || ch == L'\n' || ch == L'\r') ch = L' ';
  return text;
}

}  // namespace

std::wstring PrintoutHtml(const std::vector<Transfer>& transfers) {
  std::wstring h = L"<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\"><title>Polecenia przelewu"
                   L"</title></head>\n<body>\n<h1>Polecenia przelewu</h1>\n<table>\n<tr><th>Nazwa odbiorcy</th>"
                   L"<th>Rachunek odbiorcy</th><th>Kwota</th><th>Waluta</th><th>Rachunek zleceniodawcy</th>"
                   L"<th>Nazwa zleceniodawcy</th><th>Tytułem</th><th>Data</th></tr>\n";
  __int128 sum = 0;
  for (const Transfer& t : transfers) {
    sum += t.amount.int64;
    h += L"<tr>";
    for (const std::wstring& v : {t.payee, t.payeeAccount, Amount(t.amount), t.currency, t.payerAccount, t.payer, t.title,
                                  std::wstring(CBroOleDateTime(t.date).Format(L"%Y-%m-%d"))})
      h += L"<td>" + html_escaped(v) + L"</td>";
    h += L"</tr>\n";
  }
  h += L"</table>\n<p>Liczba przelewów: " + std::to_wstring(transfers.size()) + L", razem: " + Amount(sum) +
       L"</p>\n</body>\n</html>\n";
  return h;
}

std::wstring TransferFileText(const std::vector<Transfer>& transfers) {
  std::wstring text = L"Odbiorca\tRachunek odbiorcy\tRodzaj\tWaluta\tKwota\tRachunek zleceniodawcy\tZleceniodawca\t"
                      L"Tytułem\tData\n";
  for (const Transfer& t : transfers) {
    const std::wstring fields[] = {t.payee,        t.payeeAccount, t.kind,  t.currency,
                                   Amount(t.amount), t.payerAccount, t.payer, t.title,
                                   std::wstring(CBroOleDateTime(t.date).Format(L"%Y-%m-%d"))};
    for (size_t i = 0; i < std::size(fields); ++i) text += (i ? L"\t" : L"") + Field(fields[i]);
    text += L"\n";
  }
  return text;
}

DWORD register_bank_transfer() {
  return com::register_class(CLSID_HostBankTransfer, L"Pavento.HostPrzelew.1", L"Pavento.HostPrzelew",
                             [](REFIID riid, void** ppv) { return com::create_instance<BankTransfer>(nullptr, riid, ppv); });
}

Record recorded() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  return s.record;
}

void clear_record() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  s.record = {};
}

void fail_slot(int slot, HRESULT code) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  if (code == S_OK) s.failures.erase(slot);
  else s.failures[slot] = code;
}

void clear_failures() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  s.failures.clear();
}

void set_folder(fs::path folder) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  s.folder = std::move(folder);
}

}  // namespace host::transfer
