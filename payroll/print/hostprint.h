// The print component of the host stand-in. The host has no printer: a
// print is laid out once as a document (host/document.h) for its reader and
// written as HTML a person can open with its PDF beside (the file named for
// a print to a file, else one in the "wydruki" folder of the configuration
// folder), written whole or not at all. Each printout kind is laid out from
// what the caller hands in: its data sources, parameters and printed object,
// and for the kinds whose definitions read the report views (the lists 513,
// 514, 516, the summaries 519 and 566, the bills' report 528) those views.
// 515 is the detailed payslip, 301 and 302 Vedor's contracts ("IdUmowy"),
// 303 and 304 Vedor's cash and full lists (their four sources), 306 Vedor's
// bill and 530 the extended bill (the printed object, with its filled text),
// 132 the cash document attached (45). A series (15, then 12 per document)
// is one job: each document its own file, and all of them one PDF beside
// ("wydruk-KIND-seria.pdf") when the series is finished. E-mail (14) writes an .eml
// with the document's PDF attached to the outbox (its "drafts" folder when
// not sent automatically), to the employee's pr_EMail of the document's
// payout. Every document printed or e-mailed is kept in a journal.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/document.h"
#include "payroll/components/faces.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace payroll::print {

// What was handed in for one document.
struct PrintedSource {
  std::wstring name, subReport;
  std::vector<std::wstring> columns;
  std::vector<std::vector<com::Variant>> rows;
  // The value of the column in the first row; VT_EMPTY when there is none.
  com::Variant First(std::wstring_view column) const;
};
struct PrintedDocument {
  LONG definition = 0;
  bool dataFactory = false;
  bool inSeries = false;
  std::vector<PrintedSource> sources;
  std::vector<std::pair<std::wstring, com::Variant>> parameters;
  std::optional<LONG> person, document, firstMonth, lastMonth, firstYear, lastYear;
  std::optional<DATE> firstPayDate, lastPayDate;
  bool attachedObject = false;
  std::filesystem::path file;  // the document written (empty for a mail)
  // E-mail: the message and where it went.
  bool mailed = false, sentAutomatically = false;
  std::wstring to, subject, body;
  std::filesystem::path mail;

  const PrintedSource* Source(std::wstring_view name) const;
};

// How the stand-ins of a process behave: the folder the documents go to
// (empty: the "wydruki" folder of the configuration folder, and its
// "outbox"), a series start answering S_FALSE, the n-th e-mail of a stand-in
// failing (0: none).
struct HostPrintOptions {
  std::filesystem::path folder;
  bool refuseSeries = false;
  int failSend = 0;
};

class CHostPrintStandIn final
    : public com::Object<IHostPrintComponent, com::SupportErrorInfo<IHostPrintComponent>> {
 public:
  HRESULT SelectDefinition(LONG kind) override;
  HRESULT SelectDefinitionForKind(LONG kind, LONG definition) override;
  HRESULT PrintToFile(BSTR file) override;
  HRESULT ChooseDefinition(LONG definition) override;
  HRESULT AddDataSource(IUnknown* recordset, BSTR name, BSTR subReport) override;
  HRESULT SetTextParameter(BSTR name, VARIANT value) override;
  HRESULT SetParameter(BSTR name, VARIANT value) override;
  HRESULT SetDataFactory(IUnknown* dataFactory) override;
  HRESULT Run() override;
  HRESULT SetDateParameter(BSTR name, DATE value) override;
  HRESULT SetObjectId(LONG id) override;
  HRESULT SetPrintDate(DATE date) override;
  HRESULT IsPayComponentUsed(LONG componentId, VARIANT_BOOL* used) override;
  HRESULT SetPrintOption(LONG option) override;
  HRESULT SetTextDictionary(LONG dictionary) override;
  HRESULT SetPrintedItem(IUnknown* item) override;
  HRESULT SetTextComponent(IUnknown* texts) override;
  HRESULT SetEmployeeId(LONG employee) override;
  HRESULT PrintInSeries() override;
  HRESULT SendByEmail(VARIANT_BOOL automatically, VARIANT text, VARIANT subject, VARIANT message) override;
  HRESULT StartSeries() override;
  HRESULT SetFirstMonth(LONG month) override;
  HRESULT SetLastMonth(LONG month) override;
  HRESULT SetFirstYear(LONG year) override;
  HRESULT SetLastYear(LONG year) override;
  HRESULT SetDocumentId(LONG id) override;
  HRESULT SetFirstPayDate(DATE date) override;
  HRESULT SetLastPayDate(DATE date) override;

  void SetOptions(HostPrintOptions options) { options_ = std::move(options); }
  // The documents printed or mailed, in order.
  const std::vector<PrintedDocument>& Journal() const { return journal_; }
  bool SeriesStarted() const { return series_; }

  // Where Run writes (empty: a new file in the "wydruki" folder).
  void SetOutput(std::filesystem::path file) { output_ = std::move(file); }
  // The document of what was handed in so far, laid out, and its HTML.
  std::vector<host::doc::Document> Model() const;
  std::wstring Document() const;
  // Ends a series: its one PDF moved into place (also when the component
  // goes); the file, empty when there was no series.
  std::filesystem::path FinishSeries();
  ~CHostPrintStandIn() override;
  // The last document written (empty before any).
  const std::filesystem::path& Written() const { return written_; }

 private:
  void Write(const std::filesystem::path& file);
  std::filesystem::path Folder() const;
  // The current document into the journal, its sources cleared.
  PrintedDocument& Record(bool series);
  // The layouts of the kinds (hostprint_layouts.cpp).
  host::doc::Document Payslip(const PrintedDocument& d) const;
  host::doc::Document ContractModel() const;
  host::doc::Document CivilContractModel() const;
  host::doc::Document BasicListModel(bool cash) const;
  host::doc::Document BasicBillModel() const;
  host::doc::Document BillModel() const;
  host::doc::Document ListModel() const;
  std::vector<host::doc::Document> ListPayslips() const;
  host::doc::Document SummaryModel() const;
  host::doc::Document CashModel() const;
  host::doc::Document BillsReportModel() const;
  host::doc::Document GenericModel() const;
  std::wstring FilledText() const;
  std::wstring Company() const;
  const com::Variant* Param(std::wstring_view name) const;

  LONG kind_ = 0;
  LONG definition_ = 0;
  LONG objectId_ = 0;
  bool hasObject_ = false;
  DATE printDate_ = 0;
  com::ComPtr<IUnknown> host_;
  com::ComPtr<IUnknown> item_;
  com::ComPtr<IUnknown> texts_;
  LONG employee_ = 0;
  std::vector<std::pair<std::wstring, com::Variant>> params_;
  std::vector<std::wstring> sources_;
  std::filesystem::path written_;
  std::filesystem::path output_;
  PrintedDocument current_;
  std::vector<PrintedDocument> journal_;
  HostPrintOptions options_;
  bool series_ = false;
  int sends_ = 0;
  std::unique_ptr<host::doc::PdfWriter> seriesPdf_;
  std::filesystem::path seriesFile_;
};

// Registers the stand-in in this process under the host's print class id;
// the cookie for com::revoke_class.
DWORD InstallHostPrint();
// The same with prints that Run writes to file (empty: the folder's); *made
// receives each stand-in made, so the last one is what was printed.
DWORD InstallHostPrintTo(std::filesystem::path file, com::ComPtr<CHostPrintStandIn>* made);
// The same with the options; each stand-in made is added to *made.
DWORD InstallHostPrintWith(HostPrintOptions options, std::vector<com::ComPtr<CHostPrintStandIn>>* made);

}  // namespace payroll::print
