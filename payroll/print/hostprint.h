// The print component of the host stand-in. The host has no printer: a
// print goes to an HTML document a person can open (the file named for a
// print to a file, else one in the "wydruki" folder of the configuration
// folder), with the print's kind, definition, date, parameters and, for a
// payroll list, its payouts, for a bill its filled text. When PAVENTO_PDF_CONVERTER names a command it is
// run as `command document.html document.pdf` and its PDF lies beside.
// Printout 301 is an employment contract of the basic payroll (parameter
// "IdUmowy"): its data, its pay components and its text as plain text.
// Printout 302 is a civil-law contract of the basic payroll (the same
// parameter), printout 306 a bill of one (the printed object): their data.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "payroll/components/faces.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace payroll::print {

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

  // Where Run writes (empty: a new file in the "wydruki" folder).
  void SetOutput(std::filesystem::path file) { output_ = std::move(file); }
  // The document of what was handed in so far.
  std::wstring Document() const;
  // The last document written (empty before any).
  const std::filesystem::path& Written() const { return written_; }

 private:
  void Write(const std::filesystem::path& file);
  std::wstring ContractSection() const;
  std::wstring CivilContractSection() const;
  std::wstring CivilBillSection() const;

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
};

// Registers the stand-in in this process under the host's print class id;
// the cookie for com::revoke_class.
DWORD InstallHostPrint();
// The same with prints that Run writes to file (empty: the folder's); *made
// receives each stand-in made, so the last one is what was printed.
DWORD InstallHostPrintTo(std::filesystem::path file, com::ComPtr<CHostPrintStandIn>* made);

}  // namespace payroll::print
