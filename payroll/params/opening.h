// One employee's opening balances: the employee's row of pr_BO with the
// unpaid-leave periods as child rows (type 101, locked under the employee's
// id, the lock the bulk operations of the implementation data take).
#pragma once

#include "base/automation/objectsupport.h"
#include "base/object/object.h"
#include "platform/com/com.h"

namespace payroll::params {

inline constexpr CLSID CLSID_CoDaneWdrozeniowePracownikaPQV = make_guid("{8BE21885-E3BA-4C5A-89B0-1FCF32506D19}");
// Inconsistent illness of the last three months.
inline constexpr HRESULT PQV_E_ILLNESS = static_cast<HRESULT>(0x8004137EL);

}  // namespace payroll::params

struct IDaneWdrozeniowePracownikaPQV : IUnknown {
  virtual HRESULT UstawChorobowe(LONG lMiesiac, CY cyPodstawa, VARIANT_BOOL bWchodziDoPodstawy) = 0;
  virtual HRESULT UstawUrlopowe(LONG lMiesiac, CY cySkladnikiStale, CY cySkladnikiZmienne, LONG lLiczbaGodzin) = 0;
  virtual HRESULT UstawRoczneWyplata(CY cyWypPrzychod, CY cyWypZaliczki, CY cyWypKUP, CY cyWypSkladkiSpol) = 0;
  virtual HRESULT UstawRoczneRachunek(CY cyRachPrzychod, CY cyRachZaliczki, CY cyRachKUP, CY cyRachSkladkiSpol) = 0;
  virtual HRESULT UstawWyplataRachunekLacznie() = 0;
  virtual HRESULT UstawRoczneLacznie(CY cyPodstawaEmRe, CY cySkladkiZdrOdl, CY cySkladkiZdrNieodl) = 0;
  virtual HRESULT PobierzRoczneLacznie(CY* cyPodstawaEmRe, CY* cySkladkiZdrOdl, CY* cySkladkiZdrNieodl) = 0;
  virtual HRESULT get_DniChorobowego(LONG* out) = 0;
  virtual HRESULT put_DniChorobowego(LONG value) = 0;
  virtual HRESULT get_MinutyUrlopuWypocz(LONG* out) = 0;
  virtual HRESULT put_MinutyUrlopuWypocz(LONG value) = 0;
  virtual HRESULT UstawChorobeWOstatnich3Miesiacach(VARIANT_BOOL bBylaChoroba, LONG lMiesiac, CY cyPodstawa) = 0;
  virtual HRESULT UstawZasilekChorobowyKontynuacjaZPoprzedniegoRoku(VARIANT_BOOL bKontynuacja) = 0;
  virtual HRESULT get_DobowyWymiarCzasuPracy(LONG* out) = 0;
  virtual HRESULT put_DobowyWymiarCzasuPracy(LONG value) = 0;

 protected:
  ~IDaneWdrozeniowePracownikaPQV() = default;
};
PAVENTO_IID(IDaneWdrozeniowePracownikaPQV, "{A6AD7E72-15B7-40BA-9534-6170E12DE9FF}");

namespace payroll::params {

// The methods change the loaded row in memory; a save writes it. The totals
// (pbo_Przychod, pbo_Zaliczki, pbo_KUP, pbo_SklSpol) follow their payout and
// bill figures on every change of those and on every save, whichever way the
// figures were changed.
class CCoDaneWdrozeniowePracownikaPQV
    : public CComPtxObjectWith<qva::CQVASupported<CComPtxObject>, IDaneWdrozeniowePracownikaPQV> {
 public:
  CCoDaneWdrozeniowePracownikaPQV();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG GetObjectIdForLock() const override;
  HRESULT Validate() override;
  LONG ShowDialog(HWND parent) override;

  HRESULT UstawChorobowe(LONG lMiesiac, CY cyPodstawa, VARIANT_BOOL bWchodziDoPodstawy) override;
  HRESULT UstawUrlopowe(LONG lMiesiac, CY cySkladnikiStale, CY cySkladnikiZmienne, LONG lLiczbaGodzin) override;
  HRESULT UstawRoczneWyplata(CY cyWypPrzychod, CY cyWypZaliczki, CY cyWypKUP, CY cyWypSkladkiSpol) override;
  HRESULT UstawRoczneRachunek(CY cyRachPrzychod, CY cyRachZaliczki, CY cyRachKUP, CY cyRachSkladkiSpol) override;
  HRESULT UstawWyplataRachunekLacznie() override;
  HRESULT UstawRoczneLacznie(CY cyPodstawaEmRe, CY cySkladkiZdrOdl, CY cySkladkiZdrNieodl) override;
  HRESULT PobierzRoczneLacznie(CY* cyPodstawaEmRe, CY* cySkladkiZdrOdl, CY* cySkladkiZdrNieodl) override;
  HRESULT get_DniChorobowego(LONG* out) override;
  HRESULT put_DniChorobowego(LONG value) override;
  HRESULT get_MinutyUrlopuWypocz(LONG* out) override;
  HRESULT put_MinutyUrlopuWypocz(LONG value) override;
  HRESULT UstawChorobeWOstatnich3Miesiacach(VARIANT_BOOL bBylaChoroba, LONG lMiesiac, CY cyPodstawa) override;
  HRESULT UstawZasilekChorobowyKontynuacjaZPoprzedniegoRoku(VARIANT_BOOL bKontynuacja) override;
  HRESULT get_DobowyWymiarCzasuPracy(LONG* out) override;
  HRESULT put_DobowyWymiarCzasuPracy(LONG value) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT PutFour(const wchar_t* suffix, CY income, CY advances, CY costs, CY contributions);
  HRESULT GetNonZero(const wchar_t* column, LONG* out);
  HRESULT PutNonZero(const wchar_t* column, LONG value);
};

}  // namespace payroll::params
