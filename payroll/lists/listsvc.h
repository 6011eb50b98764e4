// The two template list services, each one two-object component with its
// automation module: the payroll-list templates ("Szablony list płac",
// CCoSzablonyLPSvc over plb_SzablonLP, opened with host operation 6391) and
// the pay-set templates ("Szablony zestawów płacowych", CCoZestawyPlacoweSvc
// over plb_SzablonZP, opened with 6401; it also answers the marker interface
// IZestawyPlacoweSvc).
//
// Both windows list their templates under a flag filter panel (all rows,
// rows without a flag, or one flag of the list's group; the choice kept in
// the saved filter state from state version 2 on) and run the common row
// commands on the template object. The payroll-list templates list has no
// print command, asks host operation 39 before it duplicates, and answers a
// row preview of kind 22; the pay-set templates list prints and has no
// preview.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "base/automation/module.h"
#include "base/service/component.h"
#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/ox2impl.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "varimo/grid_preview.h"

// The pay-set templates list service's marker: no method of its own.
struct IZestawyPlacoweSvc : IUnknown {
 protected:
  ~IZestawyPlacoweSvc() = default;
};
PAVENTO_IID(IZestawyPlacoweSvc, "{CC6EACDB-3861-4990-B4F3-2B5817AC1F96}");

namespace payroll::lists {

inline constexpr CLSID CLSID_CoSzablonyLPSvc = make_guid("{55BCDB59-6E8B-4D2F-926A-C0AEAED80923}");
inline constexpr CLSID CLSID_QVAModulSzablonyLP = make_guid("{351120ED-FAFF-4410-8E34-CF400BB9DB9F}");
inline constexpr CLSID CLSID_CoZestawyPlacoweSvc = make_guid("{3851506D-0435-4775-88C5-7EF545AD4063}");
inline constexpr CLSID CLSID_QVAModulZestawyPlacowe = make_guid("{9F1F22B8-91CB-4CE5-A223-80A475353717}");

namespace tlist {
inline constexpr UINT kFilterLabel = 2033, kFilterFlag = 2248, kTitle = 2014;
inline constexpr UINT kFlagSet = 20160, kFlagRemove = 20161;
// The host operations that open the two windows, and that duplicating a
// payroll-list template requires.
inline constexpr LONG kOpenTemplates = 6391, kOpenPaySets = 6401, kDuplicateRight = 39;
// The flag groups and flag object types of the two lists.
inline constexpr LONG kTemplateFlagGroup = 42, kTemplateObjectType = 507;
inline constexpr LONG kPaySetFlagGroup = 41, kPaySetObjectType = 502;
// What the payroll-list templates window's row preview answers.
inline constexpr LONG kPreviewKind = 22;
// The saved filter state keeps the flag choice from this version on.
inline constexpr LONG kFilterStateVersion = 2;
}  // namespace tlist

// The flag filter panel of both lists (dialog 30117).
class CSzablonyFilterWnd : public CPtxFilterDlg {
 public:
  explicit CSzablonyFilterWnd(::ui::CWnd* parent);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;
  CFilterFlagaImpl& Flag() { return flag_; }

 private:
  CFilterFlagaImpl flag_;
};
using CSzablonyLPFilterWnd = CSzablonyFilterWnd;
using CZestawyPlacoweFilterWnd = CSzablonyFilterWnd;

// What distinguishes the two windows.
struct TemplateListSpec {
  const wchar_t* caption;
  const wchar_t* titleText;
  CLSID objectClass;
  LONG flagGroup;
  LONG objectType;
  bool printable;  // a print command and its menu entries
  UINT contextMenu;
  const wchar_t* viewConfigName;  // where the filter state is kept
  const wchar_t* helpTopic;
};

class CSzablonyListView : public CPtxGridView {
 public:
  CSzablonyListView(const TemplateListSpec& spec, CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CSzablonyListView() override;

  std::wstring GetCaptionText() const override { return spec_.caption; }
  const wchar_t* GetHelpTopic() const override { return spec_.helpTopic; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;
  CSzablonyFilterWnd* Filter() const { return dynamic_cast<CSzablonyFilterWnd*>(GetFilterPane()); }

 private:
  const TemplateListSpec& spec_;
};

class CSzablonyLPSvcView : public CSzablonyListView, public _Ox2ServiceViewImpl<CSzablonyLPSvcView> {
 public:
  CSzablonyLPSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  CGridHtmlPreviewCallback* GetHtmlPreviewCallback() override { return &preview_; }
  // Asks host operation 39 first; its refusal is returned and nothing copied.
  HRESULT OnDuplicateObject(UINT classIndex) override;

  class XCB final : public CGridHtmlPreviewCallback {
   public:
    BOOL GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind) override;
  };

 private:
  XCB preview_;
};

class CZestawyPlacoweView : public CSzablonyListView, public _Ox2ServiceViewImpl<CZestawyPlacoweView> {
 public:
  CZestawyPlacoweView(CComPtxService* service, IUnknown* site, IUnknown* instance);
};

class CQVAModulSzablonyLP;
class CQVAModulZestawyPlacowe;

// Runs a host operation of the service's module by its ui_Operacja id: an
// unknown id (0x80041530) and an operation of kind 1 or 11 not assigned to
// the module's template (0x80041531) are reported with the message table's
// text; otherwise the host's operation runner answers, its failure returned
// unchanged.
HRESULT RunTemplateListOperation(CComPtxService& service, LONG operationId);

class CCoSzablonyLPSvc : public _Ox2ServiceImpl<CComPtxService>, public ox2::Half<CQVAModulSzablonyLP> {
 public:
  CCoSzablonyLPSvc();
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoSzablonyLPSvc; }
  bool GetModuleMenu(::ui::CMenu* menu) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
  LONG GetOpenOperation() const override { return tlist::kOpenTemplates; }
  HRESULT RunModuleOperation(LONG operationId) override;
};

class CCoZestawyPlacoweSvc : public _Ox2ServiceImpl<CComPtxService>, public ox2::Half<CQVAModulZestawyPlacowe> {
 public:
  CCoZestawyPlacoweSvc();
  // Also answers IZestawyPlacoweSvc.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoZestawyPlacoweSvc; }
  bool GetModuleMenu(::ui::CMenu* menu) override;
  std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
  LONG GetOpenOperation() const override { return tlist::kOpenPaySets; }
  HRESULT RunModuleOperation(LONG operationId) override;
};

class CQVAModulSzablonyLP : public _Ox2QVAModul<CQVAModulSzablonyLP, CCoSzablonyLPSvc> {
 public:
  static const qva::Table<CQVAModulSzablonyLP>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAModulSzablonyLP> table{qva::ModulMembers<CQVAModulSzablonyLP>()};
    return table;
  }
};

class CQVAModulZestawyPlacowe : public _Ox2QVAModul<CQVAModulZestawyPlacowe, CCoZestawyPlacoweSvc> {
 public:
  static const qva::Table<CQVAModulZestawyPlacowe>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAModulZestawyPlacowe> table{qva::ModulMembers<CQVAModulZestawyPlacowe>()};
    return table;
  }
};

using SzablonyLPSvcFactory = _Ox2PtxClassFactory<CCoSzablonyLPSvc, CQVAModulSzablonyLP>;
using SzablonyLPModulFactory = _Ox2QVAClassFactory<CCoSzablonyLPSvc, CQVAModulSzablonyLP>;
using ZestawyPlacoweSvcFactory = _Ox2PtxClassFactory<CCoZestawyPlacoweSvc, CQVAModulZestawyPlacowe>;
using ZestawyPlacoweModulFactory = _Ox2QVAClassFactory<CCoZestawyPlacoweSvc, CQVAModulZestawyPlacowe>;

}  // namespace payroll::lists
