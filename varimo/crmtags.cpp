/*
 * Builds the numbered tree of tag entries once, on first use, and answers lookups from that one
 * constant object. The constructor hands out numbers by a running counter, so the order of its
 * calls is the numbering; once the tree is complete, it indexes the full text of each tag. The
 * CCrmTags functions read parent links and child lists, with kRoot standing for no answer. The
 * tree control picks top-level groups by object kind, inserts them recursively through those same
 * functions and keeps a node object behind each item.
 */
#include "varimo/crmtags.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// An entry does not hold its own number: that is its index in entries_.
struct Entry {
  CrmTag parent = CCrmTags::kRoot;
  std::string name;
  std::wstring display;
};

struct Field {
  const char* name;
  const wchar_t* display;
};

// The party's common fields 1-6, 9-24 as the forwarded blocks repeat them.
constexpr Field kPartyRun[] = {
    {"Nazwa", L"Nazwa"}, {"NazwaPelna", L"Nazwa pełna"}, {"Imie", L"Imię"}, {"Nazwisko", L"Nazwisko"},
    {"Symbol", L"Symbol"}, {"NazwaObiektu", L"Nazwa obiektu"}, {"Ulica", L"Ulica"},
    {"KodPocztowy", L"Kod pocztowy"}, {"Miejscowosc", L"Miejscowość"}, {"Wojewodztwo", L"Województwo"},
    {"Region", L"Region"}, {"Kraj", L"Kraj"}, {"NIP", L"NIP"}, {"REGON", L"REGON"}, {"WWW", L"WWW"},
    {"GaduGadu", L"Gadu-Gadu"}, {"Skype", L"Skype"}, {"Email", L"E-mail"}, {"Telefon", L"Telefon"},
    {"Rabat", L"Rabat"}, {"Powitanie", L"Powitanie"}, {"Opiekun", L"Opiekun"}};
constexpr const char* kOrdinal[] = {"Jeden", "Dwa", "Trzy", "Cztery", "Piec", "Szesc", "Siedem", "Osiem"};

// The catalogue, built once: each top-level group with its own fields, in
// number order; the forwarded blocks of dues and documents are subgroups
// made from the party's run.
class Catalogue {
 public:
  Catalogue() {
    // The 334 slots exist before the first add, which writes by index instead of appending. The
    // root gets no slot, so at() answers null for it.
    entries_.resize(CCrmTags::kRoot);
    group(0, "Adresat", L"Adresat");
    fields({"Nazwa", "NazwaPelna", "Imie", "Nazwisko", "Symbol", "NazwaObiektu", "KontrahentNazwa",
            "KontrahentNazwaPelna", "Ulica", "KodPocztowy", "Miejscowosc", "Wojewodztwo", "Region", "Kraj", "NIP",
            "REGON", "WWW", "GaduGadu", "Skype", "Email", "Telefon", "Rabat", "Powitanie", "Opiekun",
            "AdresKorespondencyjny", "KorespNazwa", "KorespUlica", "KorespKodPocztowy", "KorespMiejscowosc",
            "KorespWojewodztwo", "KorespKraj", "AdresDostawy", "DostawaNazwa", "DostawaUlica", "DostawaKodPocztowy",
            "DostawaMiejscowosc", "DostawaWojewodztwo", "DostawaKraj", "Uwagi"});
    // Eight pairs take the numbers 40 to 55, which brings the counter to the 56 that the next
    // group call demands.
    custom_fields("");
    group(56, "Uzytkownik", L"Bieżący użytkownik");
    fields({"Imie", "Nazwisko", "Ulica", "KodPocztowy", "Miejscowosc", "Wojewodztwo", "Kraj", "GaduGadu", "Skype",
            "Email", "Telefon"});
    group(68, "Firma", L"Firma");
    fields({"Nazwa", "NazwaPelna", "Ulica", "KodPocztowy", "Miejscowosc", "Gmina", "Poczta", "Skrytka",
            "Wojewodztwo", "Kraj", "NIP", "REGON", "WWW", "Email", "Telefon", "FormaPrawna"});
    group(85, "Transakcja", L"Transakcja");
    fields({"Nazwa", "Status", "Kategoria", "Etap", "ProcentSukcesu", "DataOtwarcia", "PlanowanaDataZamkniecia",
            "DataZamkniecia", "Oferta", "WartoscNetto", "WartoscVat", "WartoscBrutto", "Waluta", "NumerOferty",
            "Zamowienie", "DokumentKoncowy", "Opis", "WarunkiPlatnosci", "WarunkiDostawy", "Uwagi", "Obsluguje",
            "DataRealizacji", "Notatka", "OsobaImie", "OsobaNazwisko", "OsobaPowitanie"});
    group(112, "Zadanie", L"Zadanie CRM");
    fields({"DataRozpoczecia", "GodzinaRozpoczecia", "DataZakonczenia", "GodzinaZakonczenia", "CzasTrwania",
            "Temat", "Opis", "Miejsce", "Notatka", "Podtyp", "Rodzaj", "Priorytet", "Klienci", "Osoba", "Status"});
    group(128, "Teraz", L"Data i czas");
    fields({"Data", "Godzina"});
    group(131, "Naleznosc", L"Należność");
    fields({"Data", "Numer", "TerminPlatnosci", "DniSpoznienia", "DataOstatniejSplaty", "KwotaOstatniejSplaty",
            "WalutaOstatniejSplaty", "Waluta", "Wartosc", "WartoscWaluta", "WartoscPierwotna",
            "WartoscPierwotnaWaluta"});
    // The twelve own fields end at 143, so the block runs from 144 to 183: a header, 22 run
    // fields, a second header and 16 custom fields, 40 numbers in all.
    party_block(131, "Kontrahent", L"Kontrahent");
    group(184, "Instytucja", L"Instytucja");
    fields({"Symbol", "Nazwa", "NazwaPelna", "Ulica", "KodPocztowy", "Miejscowosc", "Wojewodztwo", "Kraj", "WWW",
            "Email", "Telefon"});
    group(196, "Wspolnik", L"Wspólnik");
    fields({"Imie", "Nazwisko", "NazwaPelna", "DataUrodzenia", "MiejsceUrodzenia", "PESEL", "NIP", "Ulica",
            "KodPocztowy", "Poczta", "Miejscowosc", "Wojewodztwo", "Kraj", "Udzial", "Telefon"});
    group(212, "Pracownik", L"Pracownik");
    fields({"Imie", "Nazwisko", "NazwaPelna", "DataUrodzenia", "MiejsceUrodzenia", "PESEL", "NIP", "Ulica",
            "KodPocztowy", "Poczta", "Miejscowosc", "Wojewodztwo", "Kraj", "WWW", "Email", "Telefon"});
    group(229, "Dokument", L"Dokument");
    fields({"DataWystawienia", "Numer", "WartoscBrutto", "WartoscNetto", "DataMagazynowa", "Kategoria", "Wystawil",
            "NumerKorekty", "Uwagi", "Tytul", "Podtytul", "DataZakonczenia", "SymbolZewnetrzny", "DataZewnetrzna",
            "Przedplata", "Gotowka", "Karta", "Kredyt", "Przelew", "DoZaplaty", "Waluta", "TerminPlatnosci",
            "TerminRealizacji", "FormaPlatnosci"});
    party_block(229, "Kontrahent", L"Kontrahent");
    // Both blocks share one top-level group, so only the prefix tells their fields apart:
    // KontrahentNazwa is 255, OdbiorcaNazwa 295.
    party_block(229, "Odbiorca", L"Odbiorca");
    if (next_ != CCrmTags::kRoot) std::abort();  // the numbering is fixed
    for (CrmTag t = 0; t < CCrmTags::kRoot; ++t) {
      // Top-level groups are known by their root parent, subgroups by their child list; neither
      // gets into the text index.
      if (entries_[static_cast<size_t>(t)].parent == CCrmTags::kRoot || children_.count(t)) continue;  // a group
      CrmTag top = t;
      while (entries_[static_cast<size_t>(top)].parent != CCrmTags::kRoot) top = entries_[static_cast<size_t>(top)].parent;
      // The name of the top-level group goes in, not that of the subgroup: tag 145 becomes
      // [Naleznosc::KontrahentNazwa]. Names must therefore be unique across a whole top-level
      // group, subgroups included.
      const std::string full = "[" + entries_[static_cast<size_t>(top)].name + "::" + entries_[static_cast<size_t>(t)].name + "]";
      if (!by_text_.emplace(full, t).second) std::abort();  // names unique in a group
    }
  }

  const Entry* at(CrmTag t) const {
    return t >= 0 && t < CCrmTags::kRoot ? &entries_[static_cast<size_t>(t)] : nullptr;
  }
  const std::vector<CrmTag>& children(CrmTag t) const {
    // The result is returned by reference, so the empty answer has to outlive the call.
    static const std::vector<CrmTag> none;
    auto it = children_.find(t);
    return it == children_.end() ? none : it->second;
  }
  CrmTag find(std::string_view text) const {
    auto it = by_text_.find(std::string(text));
    return it == by_text_.end() ? CCrmTags::kRoot : it->second;
  }

 private:
  // Takes the next free number and appends it to the parent's list, so each list is in rising
  // order and GetNext can follow it. A number past 333 aborts before anything is written.
  void add(CrmTag parent, std::string name, std::wstring display) {
    const CrmTag t = next_++;
    if (t >= CCrmTags::kRoot) std::abort();
    entries_[static_cast<size_t>(t)] = {parent, std::move(name), std::move(display)};
    children_[parent].push_back(t);
  }
  // The number is a check, not an assignment: a field added to or dropped from an earlier group
  // makes the counter miss it, and the process aborts when the catalogue is first used.
  void group(CrmTag number, const char* name, const wchar_t* display) {
    if (next_ != number) std::abort();
    add(CCrmTags::kRoot, name, display);
    parent_ = number;
  }
  void fields(std::initializer_list<const char*> names) {
    for (const char* n : names) add(parent_, n, widen(n));
  }
  // The two entries of an ordinal sit side by side: in group 0, NazwaPolaJeden is 40 and PoleJeden
  // 41. The caller sets parent_ beforehand.
  void custom_fields(const std::string& prefix) {
    for (const char* o : kOrdinal) {
      add(parent_, prefix + "NazwaPola" + o, L"Nazwa pola " + widen(o));
      add(parent_, prefix + "Pole" + o, L"Pole " + widen(o));
    }
  }
  // A forwarded block: a subgroup of the party's run, then a subgroup of its
  // custom fields.
  void party_block(CrmTag top, const std::string& prefix, const std::wstring& display) {
    parent_ = top;
    // The header's number has to be read before add moves the counter on; it then becomes the
    // parent of the run.
    const CrmTag run = next_;
    add(top, prefix, display);
    parent_ = run;
    for (const Field& f : kPartyRun) add(run, prefix + f.name, display + L": " + f.display);
    parent_ = top;
    const CrmTag custom = next_;
    add(top, prefix + "PolaWlasne", display + L": pola własne");
    parent_ = custom;
    custom_fields(prefix);
    parent_ = top;
  }
  // Copies char by char, which is right for the ASCII names passed in; display texts with Polish
  // letters come as wide literals instead.
  static std::wstring widen(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

  std::vector<Entry> entries_;
  // The key kRoot holds the top-level groups, so GetNext can treat them like any other siblings.
  std::map<CrmTag, std::vector<CrmTag>> children_;
  std::map<std::string, CrmTag> by_text_;
  CrmTag next_ = 0, parent_ = CCrmTags::kRoot;
};

// A function-local static is built on the first call, and the language keeps two threads from
// building it at once. The constructor must not come back here, through CCrmTags for example, as
// it would re-enter its own initialisation.
const Catalogue& catalogue() {
  static const Catalogue c;
  return c;
}

}  // namespace

CrmTag CCrmTags::GetFirstTag() { return 0; }

// The root does have a child list, the top-level groups, hence the separate test for it.
bool CCrmTags::HasChildren(CrmTag tag) { return !catalogue().children(tag).empty() && tag != kRoot; }

CrmTag CCrmTags::GetFirstChild(CrmTag tag) {
  if (tag == kRoot || !catalogue().at(tag)) return kRoot;
  const auto& c = catalogue().children(tag);
  return c.empty() ? kRoot : c.front();
}

// Finds the tag in its parent's list and answers the entry after it. It neither descends nor
// climbs: 143 gives 144, the subgroup beside it, while 183, the last of its subgroup, gives kRoot.
CrmTag CCrmTags::GetNext(CrmTag tag) {
  const Entry* e = catalogue().at(tag);
  if (!e) return kRoot;
  const auto& siblings = catalogue().children(e->parent);
  for (size_t i = 0; i + 1 < siblings.size(); ++i)
    if (siblings[i] == tag) return siblings[i + 1];
  return kRoot;
}

CrmTag CCrmTags::GetParent(CrmTag tag) {
  const Entry* e = catalogue().at(tag);
  return e ? e->parent : kRoot;
}

// Climbs the parent links until the next step would be the root: 145 goes by way of 144 to 131.
CrmTag CCrmTags::GetGroup(CrmTag tag) {
  if (!catalogue().at(tag)) return kRoot;
  while (GetParent(tag) != kRoot) tag = GetParent(tag);
  return tag;
}

bool CCrmTags::IsTag(CrmTag tag) { return catalogue().at(tag) && GetParent(tag) != kRoot && !HasChildren(tag); }

std::string CCrmTags::Tag2FullString(CrmTag tag) {
  if (!IsTag(tag)) return {};
  return "[" + catalogue().at(GetGroup(tag))->name + "::" + catalogue().at(tag)->name + "]";
}

std::string CCrmTags::GetName(CrmTag tag) {
  const Entry* e = catalogue().at(tag);
  return e ? e->name : std::string();
}

std::wstring CCrmTags::GetDisplayName(CrmTag tag) {
  const Entry* e = catalogue().at(tag);
  return e ? e->display : std::wstring();
}

CrmTag CCrmTags::FindTag(std::string_view fullText) { return catalogue().find(fullText); }

std::vector<CrmTag> CCrmTagsTreeCtrl::AllowedGroups(LONG objectKind) {
  // The own group of each kind, then what every kind offers.
  std::vector<CrmTag> own;
  switch (objectKind) {
    case 0: case 1: own = {0}; break;
    case 2: own = {212}; break;
    case 3: own = {184}; break;
    case 4: own = {196}; break;
    case 5: own = {0, 131}; break;
    case 6: own = {0, 229}; break;
    default: break;
  }
  std::vector<CrmTag> groups;
  // Filtering the walk, rather than joining the two lists, keeps catalogue order: kind 3 yields
  // 56, 68, 128, 184. No kind lists 85 or 112.
  for (CrmTag g = CCrmTags::GetFirstTag(); g != CCrmTags::kRoot; g = CCrmTags::GetNext(g))
    if (g == 56 || g == 68 || g == 128 || std::find(own.begin(), own.end(), g) != own.end()) groups.push_back(g);
  return groups;
}

void CCrmTagsTreeCtrl::FillTree(LONG /*kind*/, LONG objectKind) {
  // The items go before the nodes, because each item holds a raw pointer to a node that clear()
  // frees.
  DeleteAllItems();
  nodes_.clear();
  groups_ = AllowedGroups(objectKind);
  for (CrmTag g : groups_) Add(g, TVI_ROOT);
}

void CCrmTagsTreeCtrl::Add(CrmTag entry, HTREEITEM parent) {
  HTREEITEM item = InsertItem(CCrmTags::GetDisplayName(entry), parent);
  // Each node is allocated on its own, so its address stays good for the item data when the vector
  // grows.
  nodes_.push_back(std::make_unique<CCrmTagNode>(entry));
  SetItemData(item, reinterpret_cast<DWORD_PTR>(nodes_.back().get()));
  for (CrmTag c = CCrmTags::GetFirstChild(entry); c != CCrmTags::kRoot; c = CCrmTags::GetNext(c)) Add(c, item);
}

std::vector<std::string> CCrmTagsTreeCtrl::GetAllowedParentNames() const {
  std::vector<std::string> names;
  for (CrmTag g : groups_) names.push_back(CCrmTags::GetName(g));
  return names;
}

const CCrmTagNode* CCrmTagsTreeCtrl::GetNode(HTREEITEM item) const {
  if (!item) return nullptr;
  const auto* p = reinterpret_cast<const CCrmTagNode*>(GetItemData(item));
  // The item data is only compared, not followed, until it matches a node that this tree owns.
  for (const auto& n : nodes_)
    if (n.get() == p) return p;
  return nullptr;
}
