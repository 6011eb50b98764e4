// The payroll parameters of the extended payroll: the company switches
// (plb_Parametr, type 535), the working-time parameters (plb_EcpParametr,
// 533), the payout-calculation parameters (plb_ParametrWyplaty, 552), the
// salary constants (the apprentice switch of plb_Parametr, 536; the amounts
// are rates of the statutory rates service) and the implementation data: the
// bulk operations over every employee's opening balances (pr_BO).
#pragma once

#include "base/automation/objectsupport.h"
#include "base/object/custom.h"
#include "base/object/object.h"
#include <atomic>

#include "platform/com/com.h"

namespace payroll::params {

inline constexpr CLSID CLSID_CoParametryPavento = make_guid("{EED807BD-EBEA-4E4F-A4F1-8339CA21AEA0}");
inline constexpr CLSID CLSID_CoParametryCzasuPracy = make_guid("{3B6CE038-9794-4470-B8FD-2E5360AEB167}");
inline constexpr CLSID CLSID_CoParametryNaliczaniaWyplat = make_guid("{90AA52A1-8205-4EC3-9848-9FC631339778}");
inline constexpr CLSID CLSID_CoParametryStalePlacowe = make_guid("{99ADB261-ACB2-43E6-A739-A711E140CFCE}");
inline constexpr CLSID CLSID_CoDaneWdrozeniowePQV = make_guid("{C58B84F1-AEC4-4240-9D93-4BB4FC729076}");

// The lock type of employees, under which the bulk operations lock them.
inline constexpr LONG kEmployeeLockType = 101;

}  // namespace payroll::params

struct IParametryPavento : IUnknown {
  virtual HRESULT get_SynchronizujBO(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_SynchronizujBO(VARIANT_BOOL value) = 0;
  virtual HRESULT UstawMiesiacPierwszejWyplaty(LONG lRok, LONG lMiesiac) = 0;

 protected:
  ~IParametryPavento() = default;
};
PAVENTO_IID(IParametryPavento, "{88654F3C-27E0-42F1-AC90-D8BA029FCD24}");

struct IParametryCzasuPracy : IUnknown {
 protected:
  ~IParametryCzasuPracy() = default;
};
PAVENTO_IID(IParametryCzasuPracy, "{9C6A8841-8B74-439E-A4F6-759C49905B48}");

struct IParametryNaliczaniaWyplat : IUnknown {
  virtual HRESULT get_DodawanieOpisow(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DodawanieOpisow(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Opis(BSTR* out) = 0;
  virtual HRESULT put_Opis(BSTR value) = 0;
  virtual HRESULT get_SposNalPodstWynUrl(LONG* out) = 0;
  virtual HRESULT put_SposNalPodstWynUrl(LONG value) = 0;

 protected:
  ~IParametryNaliczaniaWyplat() = default;
};
PAVENTO_IID(IParametryNaliczaniaWyplat, "{75B1623F-A2AB-4FF1-87CC-04763411B4A1}");

struct IParametryStalePlacowe : IUnknown {
 protected:
  ~IParametryStalePlacowe() = default;
};
PAVENTO_IID(IParametryStalePlacowe, "{7DB8BD71-E941-4E3D-B29A-B34EA3BEE0FE}");

struct IDaneWdrozeniowePQV : IUnknown {
  virtual HRESULT Show(IUnknown* pInstance) = 0;
  virtual HRESULT get_DPW(IUnknown* pInstance, VARIANT* pVal) = 0;
  virtual HRESULT get_RokStartu(IUnknown* pInstance, VARIANT* pVal) = 0;
  virtual HRESULT get_LiczbaUbezpieczonych(IUnknown* pInstance, VARIANT* pVal) = 0;
  virtual HRESULT WyzerujDaneRoczne(IUnknown* pInstance) = 0;
  virtual HRESULT PrzesunDaneMiesieczne(IUnknown* pInstance, LONG lOffset) = 0;

 protected:
  ~IDaneWdrozeniowePQV() = default;
};
PAVENTO_IID(IDaneWdrozeniowePQV, "{C54DEFC5-6FC1-47DB-9F21-FCE790665FF0}");

namespace payroll::params {

// The edit window of a parameter class O, attached by the windows' code;
// without one the object's ShowDialog answers as the base object does.
template <class O>
struct DialogHook {
  using Fn = LONG (*)(O&, HWND);
  static inline std::atomic<Fn> fn{nullptr};
};
template <class O>
void SetDialogHook(typename DialogHook<O>::Fn fn) {
  DialogHook<O>::fn = fn;
}
// The hook's answer; 2 (cancelled) without one, as the base object answers.
template <class O>
LONG ShowHookedDialog(O& object, HWND parent) {
  auto hook = DialogHook<O>::fn.load();
  return hook ? hook(object, parent) : 2;
}

inline constexpr wchar_t kFirstPayoutMonthLockedText[] = L"Istnieją wypłaty, nie można zmienić miesiąca pierwszej wypłaty.";

// The company switches. The opening data are re-based on save against the
// first-payout month and start year as the database holds them when the save
// writes, so a second save moves nothing and a first setting (nothing stored
// yet) clears and shifts nothing.
class CCoParametryPavento : public CComPtxObjectWith<qva::CQVASupported<CPtxParameterItemImpl>, IParametryPavento> {
 public:
  CCoParametryPavento();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;
  HRESULT ReadData() override;
  HRESULT OnBeforeWrite() override;
  HRESULT OnAfterWrite() override;
  HRESULT OnAfterCommit() override;

  // IParametryPavento
  HRESULT get_SynchronizujBO(VARIANT_BOOL* out) override;
  HRESULT put_SynchronizujBO(VARIANT_BOOL value) override;
  HRESULT UstawMiesiacPierwszejWyplaty(LONG lRok, LONG lMiesiac) override;

  bool CanChangeFirstPayoutMonth() const { return can_change_month_; }
  bool CanChangeStartYear() const { return can_change_year_; }

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  VARIANT_BOOL sync_ = VARIANT_TRUE;
  bool can_change_month_ = true;
  bool can_change_year_ = true;
  com::Variant stored_month_;  // as the database held them when the save began writing
  com::Variant stored_year_;
};

class CCoParametryCzasuPracy : public CComPtxObjectWith<qva::CQVASupported<CPtxParameterItemImpl>, IParametryCzasuPracy> {
 public:
  CCoParametryCzasuPracy();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CCoParametryNaliczaniaWyplat : public CComPtxObjectWith<CPtxParameterItemImpl, IParametryNaliczaniaWyplat> {
 public:
  CCoParametryNaliczaniaWyplat();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;
  HRESULT Validate() override;

  HRESULT get_DodawanieOpisow(VARIANT_BOOL* out) override;
  HRESULT put_DodawanieOpisow(VARIANT_BOOL value) override;
  HRESULT get_Opis(BSTR* out) override;
  HRESULT put_Opis(BSTR value) override;
  HRESULT get_SposNalPodstWynUrl(LONG* out) override;
  HRESULT put_SposNalPodstWynUrl(LONG value) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// A salary constant: a rate of the statutory rates service (value type 0).
struct SalaryConstant {
  const wchar_t* name;  // the service's key, exactly
  const wchar_t* unit;  // "zł", "%" or empty
  LONG decimals;
};
extern const SalaryConstant kSalaryConstants[17];

class CCoParametryStalePlacowe : public CComPtxObjectWith<qva::CQVASupported<CPtxParameterItemImpl>, IParametryStalePlacowe> {
 public:
  CCoParametryStalePlacowe();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;

  // The constant valid on the day, from the rates service on the object's
  // connection: S_OK with the amount; S_FALSE when the service holds no value
  // then; the service's failure (E_INVALIDARG: a name it does not know);
  // E_FAIL for a value of another type.
  HRESULT GetConstant(const wchar_t* name, DATE day, CY* out);

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// The implementation data: no state; every call works on the database of the
// host instance it is given.
class CCoDaneWdrozeniowePQV final : public com::Object<IDaneWdrozeniowePQV> {
 public:
  // The window Show opens for a host instance, attached by the windows' code;
  // without one Show answers E_NOTIMPL.
  using Window = HRESULT (*)(IUnknown* instance);
  static void SetWindow(Window fn) { window_ = fn; }

  HRESULT Show(IUnknown* pInstance) override;
  HRESULT get_DPW(IUnknown* pInstance, VARIANT* pVal) override;
  HRESULT get_RokStartu(IUnknown* pInstance, VARIANT* pVal) override;
  HRESULT get_LiczbaUbezpieczonych(IUnknown* pInstance, VARIANT* pVal) override;
  HRESULT WyzerujDaneRoczne(IUnknown* pInstance) override;
  HRESULT PrzesunDaneMiesieczne(IUnknown* pInstance, LONG lOffset) override;

 private:
  static inline std::atomic<Window> window_{nullptr};
};
HRESULT CreateDaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv);

// The statement that shifts the five monthly families of every row by k months.
std::wstring ShiftStatement(LONG k);
inline constexpr wchar_t kClearStatement[] =
    L"UPDATE pr_BO SET pbo_PrzychodW=0,pbo_ZaliczkiW=0,pbo_KUPW=0,pbo_SklSpolW=0,pbo_PrzychodR=0,pbo_ZaliczkiR=0,"
    L"pbo_KUPR=0,pbo_SklSpolR=0,pbo_PodstEmRe=0,pbo_SklZdr=0,pbo_SklZdr2=0,pbo_DniChorobowe=0,pbo_Przychod=0,"
    L"pbo_Zaliczki=0,pbo_KUP=0,pbo_SklSpol=0,pbo_PodstFEP=0,pbo_KosztyPrawAutor=0, pbo_ZwolZPIT=0";

}  // namespace payroll::params
