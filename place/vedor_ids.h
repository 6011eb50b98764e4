// The Vedor module's identity: AppID, type library, the class ids of its
// object map and the interfaces of its parameter objects. The class ids and
// interfaces are fixed: other modules create the employee capital plan
// parameters by their class id.
#pragma once

#include "platform/com/unknown.h"

inline constexpr GUID APPID_Vedor = make_guid("{B9AB2344-A3E5-44A6-B455-715D771CC642}");
inline constexpr GUID LIBID_DurarOvo = make_guid("{C7AA07E4-8E28-40EC-AACC-DAC0CEB5E601}");

inline constexpr CLSID CLSID_CoParametryPPK = make_guid("{305C1BF1-C6E7-412B-AC78-C2198C9B78A2}");
inline constexpr CLSID CLSID_CoDaneWdrozeniowe = make_guid("{34A63822-ADE4-426D-A0EE-4DA54A1576FF}");
inline constexpr CLSID CLSID_CoDaneWdrozeniowePracownika = make_guid("{EBAD333D-A503-439C-A2CC-3B96BD9D3047}");
inline constexpr CLSID CLSID_CoListaPlac = make_guid("{0C26419C-8AFB-45F5-9DB8-FA50E20398A5}");
inline constexpr CLSID CLSID_CoListaPlacLookup = make_guid("{6AA0C61F-CCEC-4E46-A4A7-F32F15DF6124}");
inline constexpr CLSID CLSID_CoListaPlacNowaParam = make_guid("{5AA2F41F-01DF-48F6-BAB5-CE3AEB2DB01F}");
inline constexpr CLSID CLSID_CoRachunekDoUmowyCP = make_guid("{69351F25-3669-43FD-B376-ED20D06BC04B}");
inline constexpr CLSID CLSID_CoUmowaCP = make_guid("{CB409A83-061F-494B-B5C3-E4ED7EB3D620}");
inline constexpr CLSID CLSID_CoRachunkiSvc = make_guid("{D16E6705-1AC1-479A-8083-8C87183A934E}");
inline constexpr CLSID CLSID_CoUmowaCPLookup = make_guid("{C9239C25-AF95-4C68-98F3-F35F0B822DEC}");
inline constexpr CLSID CLSID_CoUmowaOPrace = make_guid("{6B5A3F17-DF2F-488A-B140-00CCFA57F3BA}");
inline constexpr CLSID CLSID_CoUmowaOPraceLookup = make_guid("{DD25389E-476A-46B6-B6DC-006898263411}");
inline constexpr CLSID CLSID_CoUmowyCPSvc = make_guid("{A7A064C3-D473-47AC-A83F-8C6C1AB319B3}");
inline constexpr CLSID CLSID_CoUmowyPracSvc = make_guid("{96117D07-C176-4D0F-B089-5CC19A14D5F3}");
inline constexpr CLSID CLSID_CoWyplata = make_guid("{F09DF3E4-0E03-44EB-8FD4-E9711C9E1C71}");
inline constexpr CLSID CLSID_CoWyplataNowaParam = make_guid("{65CFA05F-5499-42EB-9ADE-2AFEB6635380}");
inline constexpr CLSID CLSID_CoWyplatySvc = make_guid("{309A2178-0259-4A0E-9EBA-778459CCAE74}");
inline constexpr CLSID CLSID_CoWzSklPlacLookup = make_guid("{0E85FBAB-CEE2-4121-AECC-96D061EF5A1C}");
inline constexpr CLSID CLSID_CoParametryPodatekDochodowy = make_guid("{31BF9ADE-5CB9-450F-9B27-C9DAEBB6ACEA}");
inline constexpr CLSID CLSID_QVAParametryPodatekDochodowy = make_guid("{2D17D314-436F-4727-A353-017BA6CA76F8}");
inline constexpr CLSID CLSID_CoParametrySkladkiZus = make_guid("{C61BC0DA-EF88-4DB8-A884-99316E1FEA1B}");
inline constexpr CLSID CLSID_QVAParametrySkladkiZUS = make_guid("{AE547385-451D-4DC0-BE15-018C89AF1184}");
inline constexpr CLSID CLSID_CoParametryUmowyCP = make_guid("{3C376EFC-D65F-4D80-9334-51C58BD94E97}");
inline constexpr CLSID CLSID_CoParametryUmowyOPrace = make_guid("{E1A601F7-BFF1-4FB6-B479-4328AB9AC450}");
inline constexpr CLSID CLSID_CoParametryWyplat = make_guid("{7F8404EA-738C-499E-A86F-2B87F70918F9}");

// The employee capital plan parameters at a date. Each method takes a null
// output as E_INVALIDARG.
struct IParametryPPK : IUnknown {
  // 3: 1 when the company takes part, 0 when not or not given.
  virtual HRESULT get_Uczestnictwo(LONG* out) = 0;
  // 4: the institution's id, VT_NULL when none is given.
  virtual HRESULT get_Instytucja(VARIANT* out) = 0;
  // 5: whether contributions are paid at the date: -1 yes, 0 no.
  virtual HRESULT get_OdprowadzajSkladki(DATE dt, LONG* out) = 0;
  // 6 to 8: the contribution percentages at the date.
  virtual HRESULT get_WplataPodstawowaPracodawcy(DATE dt, CY* out) = 0;
  virtual HRESULT get_WplataDodatkowaPracodawcy(DATE dt, CY* out) = 0;
  virtual HRESULT get_WplataPodstawowaPracownika(DATE dt, CY* out) = 0;
 protected:
  ~IParametryPPK() = default;
};
PAVENTO_IID(IParametryPPK, "{FC948419-E6FB-4AD4-A485-3E777F97FABC}");

// The other parameter objects' own interfaces have no methods.
struct IParametryPodatekDochodowy : IUnknown {
 protected:
  ~IParametryPodatekDochodowy() = default;
};
PAVENTO_IID(IParametryPodatekDochodowy, "{AB0B2A46-FCFF-4E93-8D08-FC75912D2646}");

struct IParametrySkladkiZus : IUnknown {
 protected:
  ~IParametrySkladkiZus() = default;
};
PAVENTO_IID(IParametrySkladkiZus, "{35C9814B-6141-4A60-AAC9-13E7CF5ECF27}");

struct IParametryWyplat : IUnknown {
 protected:
  ~IParametryWyplat() = default;
};
PAVENTO_IID(IParametryWyplat, "{6DFD3537-EA67-4BCF-A401-501491DD1549}");

struct IParametryUmowyCP : IUnknown {
 protected:
  ~IParametryUmowyCP() = default;
};
PAVENTO_IID(IParametryUmowyCP, "{C17C83C6-291A-4F9D-ADEB-85750BC5D43C}");

struct IParametryUmowyOPrace : IUnknown {
 protected:
  ~IParametryUmowyOPrace() = default;
};
PAVENTO_IID(IParametryUmowyOPrace, "{B81E15F7-1A8C-44D3-A442-EFB9B9DCCE5A}");

