// The script settings window: the user's code parts edited one after
// another in one edit box, the references and imports, and the language,
// which can be chosen only while no script definition exists.
#pragma once

#include "base/service/propsheet.h"

namespace payroll::scripts {

namespace dlg_ids {
inline constexpr UINT kDialog = 16652, kCodePage = 16655, kReferencesPage = 30100, kOtherPage = 16654;
inline constexpr UINT kCodePart = 2003, kCode = 2013, kReferences = 2335, kUsings = 2336;
inline constexpr UINT kCSharp = 2005, kVisualBasic = 2021;
}  // namespace dlg_ids

class CSkryptyParamsPP : public CPtxObjectPropertyPage {
 public:
  explicit CSkryptyParamsPP(IUnknown* object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG Part() const { return part_; }

 private:
  void PartChanged();
  LONG part_ = 0;  // 0 in the class, 1 in the namespace, 2 outside it
};

class CSkryptyParamsPP_Ref : public CPtxObjectPropertyPage {
 public:
  explicit CSkryptyParamsPP_Ref(IUnknown* object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

class CSkryptyParamsPP_Inne : public CPtxObjectPropertyPage {
 public:
  explicit CSkryptyParamsPP_Inne(IUnknown* object);
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

class CSkryptyParamsDlg : public CPtxObjectPropertyDlg {
 public:
  static constexpr const wchar_t* kHelpTopic = L"G_Parametry_Skrypty";
  const wchar_t* GetHelpTopic() const override { return kHelpTopic; }
  CSkryptyParamsDlg(IUnknown* object, ui::CWnd* parent);
  // Asks before the language of existing scripts changes.
  HRESULT Validate() override;

  CSkryptyParamsPP code;
  CSkryptyParamsPP_Ref references;
  CSkryptyParamsPP_Inne other;
};

INT_PTR RunSkryptyParamsDlg(IUnknown* object, ui::CWnd* parent);

}  // namespace payroll::scripts
