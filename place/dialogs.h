// The edit dialogs of the parameter objects, on the object dialog base, with
// their controls bound to the statutory rates service; and the host-switch
// rule the dialogs share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/service/objectdlg.h"
#include "base/service/ratebinder.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_addbutton.h"

namespace vedor {

// Control ids the dialogs share.
constexpr UINT IDC_DATE = 16553;       // "Stan na dzień"
constexpr UINT IDC_SHOW = 16727;       // "Pokaż"
constexpr UINT IDC_DOWNLOAD = 16728;   // "Pobierz aktualne parametry"

// Whether host switch N is on: the host instance's slot 14 with N; 0 or more
// is on. The host's answer is returned unchanged.
HRESULT QueryOperationAllowed(IUnknown* instance, LONG number, BSTR* text = nullptr);

// The host switch N at a control: off, the control is disabled (when asked)
// and the warning icon "Uwaga!" with the host's text stands beside it; on,
// the icon is hidden and the control left as it is. Returns the switch's
// answer; a null host object raises E_POINTER.
HRESULT ShowWarningInfoIcon(ui::CWnd* ctrl, IUnknown* instance, LONG number, bool disable);

// A dialog of a parameter object: its binder of rate controls, its date and
// the object's host data provider.
class CParamDlgBase : public CPtxObjectDlg {
 public:
  CParamDlgBase(IUnknown* object, ui::DialogTemplate tmpl, ui::CWnd* parent, const PTX_RATE_CONTROL* rows,
                int count);
  ~CParamDlgBase() override;

  CRateControlsBinder& Binder() { return *binder_; }
  DATE GetDate() const { return date_; }
  IUnknown* Provider() const { return provider_.get(); }
  const std::vector<PTX_RATE_CONTROL>& Rows() const { return rows_; }

  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  // Stores the rates edited through the service; "Błąd zapisu parametrów."
  // when that fails.
  void OnSaveData(CPtxDataExchange& dx) override;

 protected:
  // "Pokaż": the date edit's day becomes the dialog's date and the rate
  // controls show the values of that day.
  virtual void OnShow();
  // A press of a rate control: the service's editor of its rate; on
  // success the dialog is marked modified.
  virtual void OnRateControl(UINT id);
  void Rebind();
  void ReplaceBinder() { binder_ = std::make_unique<CRateControlsBinder>(); }

  DATE date_;

 private:
  std::vector<PTX_RATE_CONTROL> rows_;
  std::unique_ptr<CRateControlsBinder> binder_;
  com::ComPtr<IUnknown> provider_;
};

class CParametryPPKDlg : public CParamDlgBase {
 public:
  CParametryPPKDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"G_Parametry_Pracowniczych_Planow_Kapitalowych"; }
  // Binds the add button 30381 to the institution list 16856: it adds a
  // plan institution through the host's institution object.
  BOOL OnInitDialog() override;
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void EnableParticipation(bool on);
  CBroAddButton add_;
};

class CParamPodatekDochodowyDlg : public CParamDlgBase {
 public:
  CParamPodatekDochodowyDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Podatek_dochodowy"; }
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;

  // Shows the second threshold and the third rate when the scale has 3 brackets.
  void UpdateBrackets();
  // "Pobierz aktualne parametry".
  void Download();

 protected:
  void OnShow() override;
  void OnRateControl(UINT id) override;
};

class CParamSkladkiZusDlg : public CParamDlgBase {
 public:
  CParamSkladkiZusDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Ubezpieczenia_i_fundusze_ZUS"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void EnableAgeLimits();
};

class CParamWyplatyDlg : public CParamDlgBase {
 public:
  CParamWyplatyDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_wyplat_i_rachunkow"; }
};

// Enables the transfer amount 16648 exactly while "przelewaj podaną kwotę"
// (16734) is chosen.
void UpdateTransferSumEditEnabled(ui::CWnd& dialog);

class CParamUmowyCPDlg : public CPtxObjectDlg {
 public:
  CParamUmowyCPDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_umow_cywilnoprawnych"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

class CParamUmowyOPraceDlg : public CPtxObjectDlg {
 public:
  CParamUmowyOPraceDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Parametry_umow_o_prace"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
};

// The dialogs run modally; their result (IDOK, IDCANCEL).
INT_PTR RunParametryPPKDlg(IUnknown* object, ui::CWnd* parent);
INT_PTR RunParamPodatekDochodowyDlg(IUnknown* object, ui::CWnd* parent);
INT_PTR RunParamSkladkiZusDlg(IUnknown* object, ui::CWnd* parent);
INT_PTR RunParamWyplatyDlg(IUnknown* object, ui::CWnd* parent);
INT_PTR RunParamUmowyCPDlg(IUnknown* object, ui::CWnd* parent);
INT_PTR RunParamUmowyOPraceDlg(IUnknown* object, ui::CWnd* parent);

// The texts the dialogs tell.
inline constexpr wchar_t kSaveRatesError[] = L"Błąd zapisu parametrów.";
inline constexpr wchar_t kKeduTipTitle[] = L"Uwaga";
inline constexpr wchar_t kKeduTip[] =
    L"Ustawienie formatu KEDU4 po 25 stycznia 2019 może powodować błędy przy imporcie deklaracji w programie "
    L"Płatnik.";

}  // namespace vedor
