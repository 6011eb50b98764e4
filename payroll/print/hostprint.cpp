/*
 * Collects the settings, data rows and parameters of a print job through COM setters, then renders
 * them to files or to a mail written into an outbox folder. The setters fill current_, and Run or
 * SendByEmail renders what Model returns and then calls Record, which copies current_ into
 * journal_ and empties the collected sources for the next document. Between StartSeries and
 * FinishSeries, Write also appends the documents it writes to one shared PDF. The kind, the ids
 * and the data factory have to be set before printing or sending, because file names and the
 * recipient lookup depend on them. The Install functions at the end register the class with COM,
 * differing in how a new object is configured and whether the caller keeps hold of it.
 */
#include "payroll/print/hostprint.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "base/object/connection.h"
#include "host/cashdoc.h"
#include "host/document.h"
#include "host/htmlfile.h"
#include "host/mail.h"
#include "host/itf/texts.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"

namespace payroll::print {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

HRESULT CHostPrintStandIn::SelectDefinition(LONG kind) {
  kind_ = kind;
  current_.definition = kind;
  return S_OK;
}

HRESULT CHostPrintStandIn::SelectDefinitionForKind(LONG kind, LONG definition) {
  kind_ = kind;
  definition_ = definition;
  return S_OK;
}

HRESULT CHostPrintStandIn::ChooseDefinition(LONG definition) {
  definition_ = definition;
  return S_OK;
}

// Stores the rows as plain values in a PrintedSource, so later changes to the recordset do not
// reach the document. A null, unsuitable or closed recordset still adds a source with its name,
// but without columns or rows.
HRESULT CHostPrintStandIn::AddDataSource(IUnknown* recordset, BSTR name, BSTR subReport) {
  HR_TRY
    PrintedSource source{com::Bstr(name).str(), com::Bstr(subReport).str(), {}, {}};
    // The rows are read from a copy, so that the caller's position stays.
    ComPtr<db::Recordset> rs = recordset ? ComPtr<IUnknown>(recordset).query<db::Recordset>() : nullptr;
    if (rs && rs->State() != 0) {
      auto copy = rs->Clone();
      auto fields = copy->Fields();
      for (LONG i = 0; i < fields->Count(); ++i) source.columns.push_back(fields->Item(i)->Name());
      // In ADO, BOF and EOF are both true only for an empty recordset, and MoveFirst would raise
      // an error there.
      if (!copy->BOF() || !copy->EndOfFile()) copy->MoveFirst();
      for (; !copy->EndOfFile(); copy->MoveNext()) {
        std::vector<Variant> row;
        for (LONG i = 0; i < fields->Count(); ++i) row.push_back(copy->Fields()->Item(i)->Value());
        source.rows.push_back(std::move(row));
      }
    }
    // The label joins both names: "Lista" with sub-report "Suma" becomes "Lista / Suma", and
    // without a sub-report it is just "Lista".
    sources_.push_back(source.name + (source.subReport.empty() ? L"" : L" / " + source.subReport));
    current_.sources.push_back(std::move(source));
    return S_OK;
  HR_CATCH
}

// Appends without looking for an earlier value, so setting the same name twice keeps both entries
// in call order. Record does not clear parameters, so they carry over into the next document.
HRESULT CHostPrintStandIn::SetTextParameter(BSTR name, VARIANT value) {
  params_.emplace_back(com::Bstr(name).str(), Variant(value));
  current_.parameters.emplace_back(com::Bstr(name).str(), Variant(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetParameter(BSTR name, VARIANT value) { return SetTextParameter(name, value); }

HRESULT CHostPrintStandIn::SetDateParameter(BSTR name, DATE value) {
  params_.emplace_back(com::Bstr(name).str(), Variant::from_date(value));
  current_.parameters.emplace_back(com::Bstr(name).str(), Variant::from_date(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetDataFactory(IUnknown* dataFactory) {
  host_ = dataFactory;
  current_.dataFactory = dataFactory != nullptr;
  return S_OK;
}

// The flag marks the id as given, so an id of 0 still counts when Run builds the file name.
HRESULT CHostPrintStandIn::SetObjectId(LONG id) {
  objectId_ = id;
  hasObject_ = true;
  return S_OK;
}

HRESULT CHostPrintStandIn::SetPrintDate(DATE date) {
  printDate_ = date;
  return S_OK;
}

// Needs the data factory from SetDataFactory, whose connection runs the query. A count of 3 gives
// VARIANT_TRUE and 0 gives VARIANT_FALSE; if the query fails, *used is left untouched.
HRESULT CHostPrintStandIn::IsPayComponentUsed(LONG componentId, VARIANT_BOOL* used) {
  if (!used) return E_POINTER;
  HR_TRY
    auto c = pavento::RequireFactoryConnection(host_.get());
    // COUNT(*) yields one row even when nothing matches, so the value can be read without an
    // end-of-file check.
    auto rs = c->Execute(L"SELECT COUNT(*) FROM plb_WyplataSkladnik WHERE wyps_IdSkladnika = ?",
                         {Variant(int32_t{componentId})});
    *used = rs->Fields()->Item(LONG{0})->Value().to_long() > 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  HR_CATCH
}

// The print option and the text dictionary choose among definitions the
// stand-in does not have: they print nothing.
HRESULT CHostPrintStandIn::SetPrintOption(LONG) { return S_OK; }
HRESULT CHostPrintStandIn::SetTextDictionary(LONG) { return S_OK; }
// The printed object's id names the document.
HRESULT CHostPrintStandIn::SetPrintedItem(IUnknown* item) {
  item_ = item;
  current_.attachedObject = item != nullptr;
  // An item that does not offer IPtxData is asked for IPtxDataSet, which derives from it, so GetId
  // can be called either way.
  ComPtr<IPtxData> data = item ? ComPtr<IUnknown>(item).query<IPtxData>() : ComPtr<IPtxData>();
  if (!data && item)
    if (ComPtr<IPtxDataSet> set = ComPtr<IUnknown>(item).query<IPtxDataSet>()) data = ComPtr<IPtxData>(static_cast<IPtxData*>(set.get()));
  if (data) {
    Variant id;
    // Only a 32-bit integer id is taken. With another type, a failed call or a null item, the
    // object id set earlier stays in force.
    if (SUCCEEDED(data->GetId(&id)) && id.vt == VT_I4) SetObjectId(id.lVal);
  }
  return S_OK;
}
HRESULT CHostPrintStandIn::SetTextComponent(IUnknown* texts) {
  texts_ = texts;
  return S_OK;
}
HRESULT CHostPrintStandIn::SetEmployeeId(LONG employee) {
  employee_ = employee;
  current_.person = employee;
  return S_OK;
}

// Looks in the first row only, ignoring the case of column names. An unknown column and a source
// without rows both give an empty Variant, so the caller cannot tell them apart.
com::Variant PrintedSource::First(std::wstring_view column) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (!rows.empty() && com::iequals(columns[i], column)) return rows[0][i];
  return Variant();
}

// The match is exact and the first source of that name wins. The pointer leads into the sources
// vector, so it must not be kept once sources are added or cleared.
const PrintedSource* PrintedDocument::Source(std::wstring_view name) const {
  for (const PrintedSource& s : sources)
    if (s.name == name) return &s;
  return nullptr;
}

// The folder in the options wins, then a non-empty registry value, then the default folder. A
// settings error is treated like a missing value, so it does not stop the print.
fs::path CHostPrintStandIn::Folder() const {
  if (!options_.folder.empty()) return options_.folder;
  // The installation's print folder (pavento settings set print.folder).
  try {
    if (auto f = settings::store().get_string(settings::Root::LocalMachine, L"SOFTWARE\\Pavento\\Print", L"Folder");
        f && !f->empty())
      return fs::path(*f);
  } catch (const settings::error&) {
  }
  return settings::default_folder() / "wydruki";
}

// Call this only after the output has succeeded: the collected sources are gone afterwards, while
// parameters, ids and dates stay in current_. Callers use the returned reference to fill in the
// file or mail details of the new entry.
PrintedDocument& CHostPrintStandIn::Record(bool series) {
  PrintedDocument d = current_;
  d.inSeries = series;
  journal_.push_back(std::move(d));
  current_.sources.clear();
  sources_.clear();
  return journal_.back();
}

HRESULT CHostPrintStandIn::StartSeries() {
  // S_FALSE is a success code, so a caller testing only with FAILED does not notice the refusal.
  if (options_.refuseSeries) return S_FALSE;
  // Closes the PDF of a previous series first, so its pages and the new ones do not share a file.
  // If that fails, the error is returned and series_ is not touched.
  if (HRESULT hr = com::guard([&]() -> HRESULT {
        FinishSeries();
        return S_OK;
      });
      FAILED(hr))
    return hr;
  series_ = true;
  return S_OK;
}

HRESULT CHostPrintStandIn::PrintInSeries() {
  HR_TRY
    if (!series_) com::throw_error(E_UNEXPECTED, L"Seria wydruków nie została rozpoczęta.");
    return Run();
  HR_CATCH
}

HRESULT CHostPrintStandIn::SendByEmail(VARIANT_BOOL automatically, VARIANT, VARIANT subject, VARIANT message) {
  HR_TRY
    ++sends_;
    // Sends are counted from 1, failed ones included: with failSend at 2, the second call fails
    // while the first and third go ahead. Zero turns this off.
    if (options_.failSend && sends_ == options_.failSend)
      com::throw_error(E_FAIL, L"Serwer poczty odrzucił wiadomość.");
    auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
    if (!c) com::throw_error(E_UNEXPECTED, L"Nie dołączono źródła danych.");
    com::ComPtr<db::Recordset> rs;
    // The pay document decides the recipient when it is set, and the person is used only without
    // it. Having neither is an error.
    if (current_.document)
      rs = c->Execute(L"SELECT pr_EMail FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_WYPLATY = ?",
                      {Variant(int32_t{*current_.document})});
    else if (current_.person)
      rs = c->Execute(L"SELECT pr_EMail FROM pr_Pracownik WHERE pr_Id = ?", {Variant(int32_t{*current_.person})});
    else
      com::throw_error(E_INVALIDARG, L"Dokument nie wskazuje odbiorcy.");
    // No matching row, a null and an empty address all end up as an empty string and are refused
    // below.
    const Variant address = rs->EndOfFile() ? Variant() : rs->Fields()->Item(LONG{0})->Value();
    host::MailMessage m;
    m.to = address.is_empty_or_null() ? L"" : address.to_wstring();
    if (m.to.empty()) com::throw_error(E_INVALIDARG, L"Pracownik nie ma adresu e-mail.");
    m.subject = Variant(subject).is_empty_or_null() ? L"" : Variant(subject).to_wstring();
    m.body = Variant(message).is_empty_or_null() ? L"" : Variant(message).to_wstring();
    const std::string base = "wydruk-" + std::to_string(kind_) +
                             (current_.document ? "-" + std::to_string(*current_.document) : std::string());
    const auto models = Model();
    for (const auto& model : models) {
      // The process id keeps processes that share the temp folder from overwriting each other's
      // file. Within one mail the name can repeat, as each PDF is read into memory and deleted
      // before the next is written.
      const fs::path pdf = fs::temp_directory_path() / ("pavento-" + std::to_string(::getpid()) + "-" + base + ".pdf");
      host::doc::write_pdf(pdf, model);
      std::ifstream in(pdf, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::error_code ec;
      fs::remove(pdf, ec);
      if (bytes.empty()) com::throw_error(E_FAIL, L"Nie udało się utworzyć pliku PDF wiadomości.");
      m.attachments.push_back({base + ".pdf", "application/pdf", std::move(bytes)});
    }
    // Only VARIANT_TRUE, which is -1, counts as automatic; any other value, even 1, puts the mail
    // into drafts.
    const bool sent = automatically == VARIANT_TRUE;
    // Without a folder in the options the outbox lies under the default folder, so the print
    // folder from the registry does not affect mail.
    const fs::path outbox = options_.folder.empty() ? settings::default_folder() / "outbox" : Folder() / "outbox";
    const fs::path file = host::write_mail(sent ? outbox : outbox / "drafts", base, m);
    // Errors above leave before this point, so a failed send adds no journal entry and the sources
    // remain for another try.
    PrintedDocument& d = Record(false);
    d.mailed = true;
    d.sentAutomatically = sent;
    d.to = m.to;
    d.subject = m.subject;
    d.body = m.body;
    d.mail = file;
    return S_OK;
  HR_CATCH
}

namespace {
// Assigning makes the optional non-empty, which is how later code tells "set to 0" from "not set".
// Record does not reset these slots, so a value holds for following documents until it is
// replaced.
template <class T, class V>
HRESULT Keep(std::optional<T>& slot, V value) {
  slot = value;
  return S_OK;
}
}  // namespace

HRESULT CHostPrintStandIn::SetFirstMonth(LONG month) { return Keep(current_.firstMonth, month); }
HRESULT CHostPrintStandIn::SetLastMonth(LONG month) { return Keep(current_.lastMonth, month); }
HRESULT CHostPrintStandIn::SetFirstYear(LONG year) { return Keep(current_.firstYear, year); }
HRESULT CHostPrintStandIn::SetLastYear(LONG year) { return Keep(current_.lastYear, year); }
HRESULT CHostPrintStandIn::SetDocumentId(LONG id) { return Keep(current_.document, id); }
HRESULT CHostPrintStandIn::SetFirstPayDate(DATE date) { return Keep(current_.firstPayDate, date); }
HRESULT CHostPrintStandIn::SetLastPayDate(DATE date) { return Keep(current_.lastPayDate, date); }

std::wstring CHostPrintStandIn::Document() const { return host::doc::html(Model()); }

// A document of several parts (the payslips of a list) is one file.
void CHostPrintStandIn::Write(const fs::path& file) {
  const auto models = Model();
  if (models.size() == 1) {
    host::doc::write_document(file, models.front(), L"wydruku");
  } else {
    host::doc::Document empty;
    empty.title = models.empty() ? L"Wydruk" : models.front().title;
    // The HTML waits under a temporary name, such as "a.html.tmp", and takes its final name only
    // after the PDF is closed. If the PDF fails, the temporary file is removed and the error
    // passed on.
    const fs::path temp = fs::path(file) += ".tmp";
    host::write_html_file(temp, host::doc::html(models), L"wydruku");
    try {
      host::doc::PdfWriter pdf(host::doc::pdf_of(file));
      // With no parts, a document holding only a title is added, so the PDF is not left without
      // content.
      for (const auto& m : models.empty() ? std::vector<host::doc::Document>{empty} : models) pdf.Add(m);
      pdf.Close();
    } catch (...) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można zapisać wydruku do pliku " + file.wstring() + L".");
  }
  written_ = file;
  // The series PDF is opened by the first write, so a series without documents creates no file.
  // Its folder and kind number come from that first document; later ones are appended wherever
  // their own files go.
  if (series_) {
    if (!seriesPdf_) {
      // "wydruk-515-seria.pdf" beside the series' first document.
      const std::string stem = "wydruk-" + std::to_string(kind_) + "-seria";
      seriesFile_ = file.parent_path() / (stem + ".pdf");
      for (int n = 2; fs::exists(seriesFile_); ++n) seriesFile_ = file.parent_path() / (stem + "-" + std::to_string(n) + ".pdf");
      seriesPdf_ = std::make_unique<host::doc::PdfWriter>(seriesFile_);
    }
    for (const auto& m : models) seriesPdf_->Add(m);
  }
}

// Returns the path of the closed PDF, or an empty path when none is open, so calling it twice does
// no harm.
fs::path CHostPrintStandIn::FinishSeries() {
  if (!seriesPdf_) return {};
  // Moving the writer out empties the member before Close runs. If Close throws, neither the
  // destructor nor a later StartSeries tries to close the same writer again.
  auto pdf = std::move(seriesPdf_);
  pdf->Close();
  return seriesFile_;
}

CHostPrintStandIn::~CHostPrintStandIn() {
  // Destructors are noexcept by default, so an exception leaving this one would end the process.
  try {
    FinishSeries();
  } catch (...) {
    // A series that cannot be finished leaves no file.
  }
}

// Writes to the given path without calling Record: the journal gets no entry and the sources stay
// collected. During a series the document still joins the series PDF.
HRESULT CHostPrintStandIn::PrintToFile(BSTR file) {
  HR_TRY
    if (!file || !*file) com::throw_error(E_INVALIDARG, L"Nie podano pliku wydruku.");
    Write(fs::path(com::to_utf8(com::Bstr(file).str())));
    return S_OK;
  HR_CATCH
}

HRESULT CHostPrintStandIn::Run() {
  HR_TRY
    if (!output_.empty()) {
      Write(output_);
      Record(series_).file = output_;
      return S_OK;
    }
    const fs::path folder = Folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu wydruków " + folder.wstring() + L".");
    // The document id takes precedence over the object id. Kind 515 with document 42 gives
    // "wydruk-515-42.html", then "wydruk-515-42-2.html" if that exists; with neither id it is
    // "wydruk-515.html".
    const std::string base =
        "wydruk-" + std::to_string(kind_) +
        (current_.document ? "-" + std::to_string(*current_.document)
                           : hasObject_ ? "-" + std::to_string(objectId_) : std::string());
    fs::path file = folder / (base + ".html");
    for (int n = 2; fs::exists(file); ++n) file = folder / (base + "-" + std::to_string(n) + ".html");
    Write(file);
    // Recording follows the write, so a print that failed is not in the journal.
    Record(series_).file = file;
    return S_OK;
  HR_CATCH
}

DWORD InstallHostPrint() {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print", [](REFIID r, void** p) {
    return com::create_instance<CHostPrintStandIn>(nullptr, r, p);
  });
}

// The lambda runs at each creation, so *made must outlive the registration and holds the latest
// object only. That reference keeps the object alive after its COM client releases it, and with it
// an unfinished series PDF.
DWORD InstallHostPrintTo(fs::path file, ComPtr<CHostPrintStandIn>* made) {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print",
                             [file = std::move(file), made](REFIID r, void** p) {
                               ComPtr<CHostPrintStandIn> o(new CHostPrintStandIn);
                               o->SetOutput(file);
                               if (made) *made = o;
                               return o->QueryInterface(r, p);
                             });
}

// Works like InstallHostPrintTo but gives each object a copy of the options and appends it to
// *made, so earlier objects stay reachable too. The vector must outlive the registration.
DWORD InstallHostPrintWith(HostPrintOptions options, std::vector<ComPtr<CHostPrintStandIn>>* made) {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print",
                             [options = std::move(options), made](REFIID r, void** p) {
                               ComPtr<CHostPrintStandIn> o(new CHostPrintStandIn);
                               o->SetOptions(options);
                               if (made) made->push_back(o);
                               return o->QueryInterface(r, p);
                             });
}

}  // namespace payroll::print
