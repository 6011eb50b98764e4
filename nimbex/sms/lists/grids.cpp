// The lists' fixed tables: what each list is, its grid, named commands,
// search modes, menus and title links.
#include <algorithm>
#include <array>

#include "base/service/cmdhash.h"
#include "nimbex/sms/ui/listparts.h"
#include "host/itf/constants.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/templates/template.h"
#include "varimo/grid_format.h"

namespace nimbex {

using namespace sms_list;

namespace {

// Supplies the fixed descriptions of the four SMS lists: grid tables and columns, named commands,
// search modes, title links and menu. The three message lists come from one builder that adds or
// leaves out parts by list, while templates have a builder of their own. Several getters use the
// SmsList value itself as an array index, so those arrays must stay in the order drafts, outbox,
// sent, templates. Grids, commands and search tables are built on first use and kept in static
// storage, because callers receive references or raw pointers into them; links and menus are made
// anew on each call.
constexpr COLORREF kColour = 0xFF000000;
constexpr wchar_t kDateTime[] = L"%Y-%m-%d (%a) %H:%M";
constexpr wchar_t kPicture[] = L"cx=15\ncy=15\nval=0\n1";
constexpr LONG kPictureControl = 46;

// A row's position must equal its SmsList value, since GetSmsListInfo indexes this array directly.
// The row conditions divide messages by status without overlap: 1 is a draft, 2 and 7 are in the
// outbox, 3 to 6 are sent. A failed send (7) therefore stays in the outbox beside the waiting
// messages, and a message with status 0 appears in none of the three.
const SmsListInfo kLists[] = {
    {SmsList::kDrafts, L"drafts", CLSID_CoSMSDraftsSvc, L"Nimbex.CoSMSDraftsSvc.1", 9802, 6157, 6156,
     ID_PTX_OBJECT_EDIT, 30128, 30028, L"SMS - wiadomości robocze", L"DraftsSMS", L"smsm_CurrentStatus IN(1)"},
    {SmsList::kOutbox, L"outbox", CLSID_CoSMSOutboxSvc, L"Nimbex.CoSMSOutboxSvc.1", 9801, 16707, 16706,
     ID_PTX_OBJECT_EDIT, 30129, 30029, L"SMS - skrzynka nadawcza", L"DraftsSMS", L"smsm_CurrentStatus IN(2,7)"},
    {SmsList::kSent, L"sent", CLSID_CoSMSSentSvc, L"Nimbex.CoSMSSentSvc.1", 9800, 16709, 16708, ID_PTX_OBJECT_SHOW,
     30130, 30030, L"SMS - wiadomości wysłane", L"SentSMS", L"smsm_CurrentStatus IN(3,4,5,6)"},
    {SmsList::kTemplates, L"templates", CLSID_CoSMSTemplatesSvc, L"Nimbex.CoSMSTemplatesSvc.1", 9803, 16711, 16710,
     ID_PTX_OBJECT_EDIT, 30132, 30131, L"SMS - szablony wiadomości", L"TemplatesSMS", L""},
};

// record turns this into two flags: kHidden makes a column unavailable, kLater makes it available
// but not shown, kFirst makes it both available and shown.
enum Shown { kHidden, kLater, kFirst };

// Short form of a grid column, with defaults for the rarely used last fields. The id belongs to
// the column's meaning, not its position: a list that lacks a column skips its number, so drafts
// go from 5 to 8 and an id means the same in the three message lists.
struct Column {
  LONG id;
  const wchar_t* expression;
  const wchar_t* caption;
  const wchar_t* header;  // the short caption; null: the caption
  LONG width;
  LONG kind;
  const wchar_t* format;
  LONG table;
  Shown shown;
  const wchar_t* alias = nullptr;
  const wchar_t* order = nullptr;
  bool picture = false;
};

// Expands a Column into the grid's structure, starting from zeros so that fields not set here stay
// empty. Text is passed on as pointers and not copied, so each string a Column names must outlive
// the grid; literals and the constants above do.
CBroColInfo record(const Column& c) {
  CBroColInfo r{};
  r.bAvailable = c.shown == kHidden ? 0 : 1;
  r.bReadOnly = 1;
  r.nKind = c.kind;
  r.lpszExpression = c.expression;
  r.lpszCaption = c.caption;
  r.lpszHeader = c.header ? c.header : c.caption;
  r.nWidth = c.width;
  r.lpszFormat = c.format;
  r.nTableId = c.table;
  r.bShown = c.shown == kFirst ? 1 : 0;
  r.nColumnId = c.id;
  if (c.alias) {
    r.bHasAlias = 1;
    r.lpszAlias = c.alias;
  }
  // One expression serves both directions, so a name column sorts by first name and then surname
  // instead of by its computed text.
  if (c.order) r.lpszOrderAsc = r.lpszOrderDesc = c.order;
  if (c.picture) {
    r.lpszControl = kPicture;
    r.nControlId = kPictureControl;
  }
  for (auto& clr : r.clrColors) clr = kColour;
  return r;
}

constexpr wchar_t kRecipientTypes[] =
    L"E0\tNieznany\n1\tKontrahent\n2\tPracownik\n3\tInstytucja\n4\tWspólnik\n5\tPracownik kontrahenta\n6\tPersonel\n";
// Each entry is a stored number, a tab and its label, ended by a newline. These numbers are the
// ones the row conditions in kLists select by, so the two must change together.
constexpr wchar_t kStatuses[] =
    L"E0\tNieznany\n1\tRobocza\n2\tOczekuje na wysyłkę\n3\tWysłana\n4\tDoręczona\n5\tNiedoręczona\n6\tWysłana z "
    L"nieokreślonym rezultatem\n7\tBłąd wysyłki\n";
// Numbered differently from kRecipientTypes: 5 is "Należność" here but "Pracownik kontrahenta"
// there, so one table cannot stand in for the other.
constexpr wchar_t kTemplateTypes[] =
    L"E0\tDowolny\n1\tKlient\n2\tPracownik\n3\tInstytucja\n4\tWspólnik\n5\tNależność\n6\tDokument\n";
constexpr wchar_t kUserOrder[] = L"uz_Imie,uz_Nazwisko";

// Builds the grid of drafts, outbox or sent messages. Columns are gathered in display order, with
// those some lists lack added conditionally, and converted at the end.
SmsGridConfig messages_grid(SmsList list) {
  const SmsListInfo& info = GetSmsListInfo(list);
  const bool drafts = list == SmsList::kDrafts, outbox = list == SmsList::kOutbox, sent = list == SmsList::kSent;
  SmsGridConfig g{PlainListInfo(info.title), {}, {}};
  // The first number of a row is what a Column's table field refers to, and the name is the alias
  // that SQL expressions use, as in Creator.uz_Imie. The users' table is joined several times, so
  // these aliases keep its people apart. The recipient's address needs both the object's id and
  // the address type to match.
  g.tables = {
      {0, 0, 0, L"OutboxSMS", L"sms_Messages", L"smsm_Id", nullptr, info.rowCondition, 0, 0, nullptr},
      {1, 0, 0, L"Phone", L"tel__Ewid", L"tel_Id", L"smsm_ClientPhoneId", nullptr, 1, 0, nullptr},
      {2, 0, 0, L"Client", L"adr__Ewid", L"adr_IdObiektu", L"smsm_ClientId", L"adr_TypAdresu=smsm_ClientAddressId", 1,
       0, nullptr},
      {3, 0, 0, L"Creator", L"pd_Uzytkownik", L"uz_Id", L"smsm_CreatorId", nullptr, 1, 0, nullptr},
      {4, 0, 0, L"Modifier", L"pd_Uzytkownik", L"uz_Id", L"smsm_ModifierId", nullptr, 1, 0, nullptr},
  };
  // Drafts have no submitter, and number 5 is then left unused while Categories and Tariff keep 6
  // and 7. Table numbers are therefore not positions in this vector. Column 17, which reads table
  // 5, is left out under the same condition.
  if (!drafts)
    g.tables.push_back({5, 0, 0, L"Submitter", L"pd_Uzytkownik", L"uz_Id", L"smsm_SubmitterId", nullptr, 1, 0, nullptr});
  g.tables.push_back({6, 0, 0, L"Categories", L"sl_KategorieSMS", L"slks_Id", L"smsm_CategoryId", nullptr, 1, 0, nullptr});
  g.tables.push_back({7, 0, 0, L"Tariff", L"sms_TariffHist", L"smst_Id", L"smsm_TariffId", nullptr, 1, 0, nullptr});

  // Chooses the starting visibility by list, the arguments standing for drafts, outbox and sent:
  // first(false, true, false) gives kFirst in the outbox and kLater in the other two.
  auto first = [&](bool d, bool o, bool s) { return (drafts && d) || (outbox && o) || (sent && s) ? kFirst : kLater; };
  // The tariff name is translated by a CASE without an ELSE, so a message with another tariff, or
  // none, gets NULL in "Rodzaj".
  std::vector<Column> cols = {
      {1, L"smsm_Id", L"smsm_Id", nullptr, 0, bftText, nullptr, 0, kHidden},
      {2, L"smsm_ClientPhoneNo", L"Numer", nullptr, 20, bftText, nullptr, 0, kFirst},
      {3, L"smsm_ClientType", L"Typ odbiorcy", L"Typ odbiorcy", 20, bftEnum, kRecipientTypes, 0, kLater},
      {4, L"adr_Nazwa", L"Odbiorca", nullptr, 30, bftText, nullptr, 2, kFirst},
      {5,
       L"(CASE WHEN smst_TariffName = 'PRO' THEN 'Pełna' WHEN smst_TariffName = 'STANDARD' THEN 'Ekonomiczna' WHEN "
       L"smst_TariffName = 'STANDARD_DEMO' THEN 'Próbna' END)",
       L"Rodzaj", nullptr, 40, bftText, nullptr, 7, kLater, L"MsgType"},
  };
  // Drafts all have status 1 by their row condition, so the column would tell nothing there.
  if (!drafts) cols.push_back({6, L"smsm_CurrentStatus", L"Status", L"Status", 20, bftEnum, kStatuses, 0, kFirst});
  if (sent) cols.push_back({7, L"smsm_Sent", L"Data wysłania", nullptr, 40, bftDate, kDateTime, 0, kFirst});
  // In the name expressions ISNULL guards each part, because in SQL adding NULL to a text makes
  // the whole result NULL. A user with only a first name still shows it.
  const std::vector<Column> middle = {
      {8, L"smsm_Flash", L"Wiadomość typu flash", L"Flash", 15, bftBool, szFormatBoolYesNo, 0, first(true, true, false),
       nullptr, nullptr, true},
      {9, L"smsm_Content", L"Treść", nullptr, 40, bftText, nullptr, 0, kFirst},
      {10, L"smsm_Characters", L"Liczba znaków", L"Z", 10, bftText, nullptr, 0, kLater},
      {11, L"smsm_Parts", L"Ilość części", L"IW", 10, bftText, nullptr, 0, kLater},
      {12, L"smsm_Diacritics", L"Polskie znaki", nullptr, 15, bftBool, szFormatBoolYesNo, 0, kLater, nullptr, nullptr,
       true},
      {13, L"slks_CategoryName", L"Kategoria", nullptr, 30, bftText, nullptr, 6, kFirst},
      {14, L"smsm_Created", L"Data utworzenia", nullptr, 40, bftDate, kDateTime, 0, first(true, false, false)},
      {15, L"(ISNULL(Creator.uz_Imie,'')+' '+ISNULL(Creator.uz_Nazwisko,''))", L"Autor", nullptr, 40, bftText, nullptr,
       3, kFirst, L"Creator", kUserOrder},
  };
  cols.insert(cols.end(), middle.begin(), middle.end());
  // Both columns concern handing over; the second needs the Submitter table, which is joined under
  // this same condition.
  if (!drafts) {
    cols.push_back({16, L"smsm_Submitted", L"Data przekazania do wysłania", L"Data przekazania", 40, bftDate, kDateTime,
                    0, first(false, true, false)});
    cols.push_back({17, L"(ISNULL(Submitter.uz_Imie,'')+' '+ISNULL(Submitter.uz_Nazwisko,''))",
                    L"Wiadomość przekazana do wysłania przez", L"Przekazana przez", 40, bftText, nullptr, 5,
                    first(false, true, false), L"Submitter", kUserOrder});
  }
  if (sent) cols.push_back({18, L"smsm_Delivered", L"Data dostarczenia", nullptr, 40, bftDate, kDateTime, 0, kLater});
  cols.push_back({19, L"smsm_ScheduledSend", L"Termin wysyłki", nullptr, 40, bftDate, kDateTime, 0,
                  first(false, true, false)});
  if (!drafts) cols.push_back({20, L"smsm_Guid", L"Identyfikator", nullptr, 30, bftText, nullptr, 0, kLater});
  if (sent) cols.push_back({21, L"smsm_LastError", L"Komunikat", nullptr, 30, bftText, nullptr, 0, kLater});
  const std::vector<Column> tail = {
      {22, L"smsm_Remarks", L"Uwagi", nullptr, 30, bftText, nullptr, 0, kLater},
      {23, L"smsm_Modified", L"Data ostatniej modyfikacji wiadomości", L"Data modyfikacji wiadomości", 40, bftDate,
       kDateTime, 0, kLater},
      {24, L"(ISNULL(Modifier.uz_Imie,'')+' '+ISNULL(Modifier.uz_Nazwisko,''))",
       L"Wiadomość ostatnio zmodyfikowana przez", L"Zmodyfikował wiadomość", 40, bftText, nullptr, 4, kLater,
       L"Modifier", kUserOrder},
      {25, L"smst_SenderName", L"Nazwa nadawcy", nullptr, 30, bftText, nullptr, 7, kLater},
  };
  cols.insert(cols.end(), tail.begin(), tail.end());
  // The local Column vectors end with this function, but the records keep only pointers to static
  // text. An expression assembled in a local std::wstring would be left dangling here.
  for (const Column& c : cols) g.columns.push_back(record(c));
  return g;
}

// Templates share no tables with messages except the categories, and have no row condition, so
// every template is listed.
SmsGridConfig templates_grid() {
  SmsGridConfig g{PlainListInfo(GetSmsListInfo(SmsList::kTemplates).title), {}, {}};
  g.tables = {
      {0, 0, 0, L"TemplatesSMS", L"sms_Templates", L"smstt_Id", nullptr, nullptr, 0, 0, nullptr},
      {1, 0, 0, L"Categories", L"sl_KategorieSMS", L"slks_Id", L"smstt_CategoryId", nullptr, 1, 0, nullptr},
  };
  const Column cols[] = {
      {1, L"smstt_Id", L"smstt_Id", nullptr, 0, bftText, nullptr, 0, kHidden},
      {2, L"smstt_Type", L"Typ obiektu", nullptr, 20, bftEnum, kTemplateTypes, 0, kFirst},
      {3, L"smstt_Name", L"Nazwa", nullptr, 20, bftText, nullptr, 0, kFirst},
      {4, L"smstt_Flash", L"Flash", nullptr, 15, bftBool, szFormatBoolYesNo, 0, kFirst, nullptr, nullptr, true},
      {5, L"smstt_Diacritics", L"Polskie znaki", nullptr, 15, bftBool, szFormatBoolYesNo, 0, kFirst, nullptr, nullptr,
       true},
      {6, L"slks_CategoryName", L"Kategoria", nullptr, 30, bftText, nullptr, 1, kFirst},
      {7, L"smstt_Content", L"Treść", nullptr, 20, bftText, nullptr, 0, kFirst},
      {8, L"smstt_Remarks", L"Uwagi", nullptr, 20, bftText, nullptr, 0, kFirst},
  };
  for (const Column& c : cols) g.columns.push_back(record(c));
  return g;
}

// A command name with its id and one flag per list; in picks the flag that applies.
struct Named {
  const wchar_t* name;
  UINT id;
  bool drafts, outbox, sent, templates;
};
// The hash is computed from the name, so altering even one letter changes the command's hash as
// well. Sent messages have no "Dodaj", and the handing-over commands follow the message's stage:
// submit from drafts, send or withdraw from the outbox, resend or refresh once sent.
const Named kNamed[] = {
    {L"Dodaj", ID_PTX_OBJECT_NEW, true, true, false, true},
    {L"Powiel obiekt", ID_PTX_OBJECT_DUPLICATE, true, true, true, true},
    {L"Pokaż obiekt", ID_PTX_OBJECT_SHOW, true, true, true, true},
    {L"Popraw obiekt", ID_PTX_OBJECT_EDIT, true, true, true, true},
    {L"Usuń obiekt", ID_PTX_OBJECT_DELETE, true, true, true, true},
    {L"Usun_SMS_zbiorczo", kDeleteSelected, true, true, true, true},
    {L"Przekaz_do_wyslania", kSubmit, true, false, false, false},
    {L"Wyslij_teraz", kSendNow, false, true, false, false},
    {L"Cofnij_do_roboczych", kWithdraw, false, true, false, false},
    {L"Wyslij_ponownie", kResend, false, false, true, false},
    {L"Odswiez_status", kRefreshStatus, false, false, true, false},
};

// Arguments must come in the order drafts, outbox, sent, templates. A value outside the enum gets
// false, that is, no command.
bool in(SmsList list, bool d, bool o, bool s, bool t) {
  switch (list) {
    case SmsList::kDrafts: return d;
    case SmsList::kOutbox: return o;
    case SmsList::kSent: return s;
    case SmsList::kTemplates: return t;
  }
  return false;
}

// Owns the strings to which the search table's rows point.
struct Mode {
  std::wstring query, condition, caption, find, select;
};
// Built once and never changed afterwards, which keeps the c_str() pointers taken by find_table
// valid.
const std::vector<Mode>& modes() {
  static const std::vector<Mode> m = [] {
    // DISTINCT returns a message once even if a join matches several rows. The final space keeps
    // text added after the query from running into the table name.
    const std::wstring messages = L"SELECT DISTINCT smsm_Id FROM sms_Messages ";
    // Makes three captions from one word: "numeru" gives "według numeru", "Wyszukaj według numeru"
    // and "Wybierz według numeru". In the conditions, %% is printf notation for a single percent
    // sign, so '%%%s%%' with 600 becomes '%600%', a match anywhere in the field.
    auto mode = [](std::wstring query, const wchar_t* condition, const wchar_t* what) {
      return Mode{std::move(query), condition, std::wstring(L"według ") + what,
                  std::wstring(L"Wyszukaj według ") + what, std::wstring(L"Wybierz według ") + what};
    };
    return std::vector<Mode>{
        mode(messages, L"smsm_Content LIKE '%%%s%%'", L"treści wiadomości"),
        mode(messages, L"smsm_ClientPhoneNo LIKE '%%%s%%'", L"numeru"),
        mode(L"SELECT DISTINCT smsm_Id FROM sms_Messages JOIN adr__Ewid ON adr_IdObiektu = smsm_ClientId AND "
             L"adr_TypAdresu = smsm_ClientAddressId ",
             L"adr_Nazwa LIKE '%%%s%%'", L"navutou odbiorcy"),
        // The users are joined under the alias the condition names.
        mode(L"SELECT DISTINCT smsm_Id FROM sms_Messages JOIN pd_Uzytkownik Creator ON Creator.uz_Id = smsm_CreatorId ",
             L"ISNULL(Creator.uz_Imie,'')+' '+ISNULL(Creator.uz_Nazwisko,'') LIKE '%%%s%%'", L"autora"),
        mode(messages, L"smsm_Remarks LIKE '%%%s%%'", L"uwag"),
    };
  }();
  return m;
}

// Lays the modes out as rows of pointers; select changes only the fourth field. The loop must go
// by reference, as a copied Mode would take its strings with it at the end of each pass.
std::vector<varimo::GridFindParam> find_table(bool select) {
  std::vector<varimo::GridFindParam> out;
  for (const Mode& m : modes())
    out.push_back({m.query.c_str(), m.condition.c_str(), m.caption.c_str(), (select ? m.select : m.find).c_str(),
                   nullptr, nullptr});
  // The all-null row marks the end, since GetSmsSearchParameters hands out a bare pointer without
  // a length.
  out.push_back({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  return out;
}

}  // namespace

// The index is not checked, so list must be one of the four values.
const SmsListInfo& GetSmsListInfo(SmsList list) { return kLists[static_cast<int>(list)]; }

// Finds a list by its exact, case-sensitive name, comparing wide with narrow characters one by
// one; "sent" gives the third row. The sizes are compared first, so std::equal cannot read past
// the shorter name. Unknown and empty names give null.
const SmsListInfo* FindSmsList(std::string_view name) {
  for (const SmsListInfo& l : kLists) {
    const std::wstring_view n = l.name;
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin())) return &l;
  }
  return nullptr;
}

// The first call builds all four grids, whichever list is asked for; later calls only index them.
const SmsGridConfig& GetSmsGridConfig(SmsList list) {
  static const SmsGridConfig grids[] = {messages_grid(SmsList::kDrafts), messages_grid(SmsList::kOutbox),
                                        messages_grid(SmsList::kSent), templates_grid()};
  return grids[static_cast<int>(list)];
}

// Filters kNamed once into a table per list, keeping its order. The outbox, for example, gets the
// six general commands plus send and withdraw. The returned span points into static vectors and
// stays valid.
std::span<const PTX_NAMED_COMMAND> GetSmsNamedCommands(SmsList list) {
  static const std::array<std::vector<PTX_NAMED_COMMAND>, 4> tables = [] {
    std::array<std::vector<PTX_NAMED_COMMAND>, 4> t;
    // The bound must agree with the array's size and the number of lists, as l is cast straight to
    // SmsList.
    for (int l = 0; l < 4; ++l)
      for (const Named& n : kNamed)
        if (in(static_cast<SmsList>(l), n.drafts, n.outbox, n.sent, n.templates))
          t[l].push_back({CommandNameHash(n.name), n.name, n.id});
    return t;
  }();
  return tables[static_cast<int>(list)];
}

// Returns the first row of a table that ends with an all-null row; callers must stop there. Both
// variants are built on the first call.
const varimo::GridFindParam* GetSmsSearchParameters(bool select) {
  static const auto finding = find_table(false);
  static const auto choosing = find_table(true);
  return (select ? choosing : finding).data();
}

// The links appear in the order they are added: the general ones, then those of the list's own
// stage. "Usuń" uses kDeleteSelected, as the menu does, and not the single-object delete command.
std::vector<std::pair<UINT, const wchar_t*>> SmsTitleLinks(SmsList list) {
  if (list == SmsList::kTemplates)
    return {{ID_PTX_OBJECT_NEW, L"Dodaj"},
            {ID_PTX_OBJECT_EDIT, L"Popraw"},
            {kDeleteSelected, L"Usuń"},
            {ID_PTX_OBJECT_SHOW, L"Pokaż"},
            {ID_PTX_OBJECT_DUPLICATE, L"Powiel"}};
  std::vector<std::pair<UINT, const wchar_t*>> out;
  if (list != SmsList::kSent) out.push_back({ID_PTX_OBJECT_NEW, L"Dodaj"});
  out.insert(out.end(), {{ID_PTX_OBJECT_EDIT, L"Popraw"},
                         {kDeleteSelected, L"Usuń"},
                         {ID_PTX_OBJECT_SHOW, L"Pokaż"},
                         {ID_PTX_OBJECT_DUPLICATE, L"Powiel"}});
  if (list == SmsList::kDrafts) out.push_back({kSubmit, L"Przekaż do wysłania"});
  if (list == SmsList::kOutbox) out.insert(out.end(), {{kSendNow, L"Wyślij teraz"}, {kWithdraw, L"Cofnij do roboczych"}});
  if (list == SmsList::kSent)
    out.insert(out.end(), {{kRefreshStatus, L"Odśwież status"}, {kResend, L"Wyślij ponownie"}});
  return out;
}

::ui::CMenu SmsListMenu(SmsList list, bool module) {
  ::ui::CMenu popup;
  // The popup has to exist before items can be appended to it.
  popup.CreatePopupMenu();
  // The part after the tab only displays a key and does not bind it. The letter after & is the
  // item's access key, so a new item needs one not yet used in the same list's menu.
  auto item = [&](UINT id, const wchar_t* text) { popup.AppendMenu(MF_STRING, id, text); };
  if (list == SmsList::kTemplates) {
    item(ID_PTX_OBJECT_NEW, L"Sz&ablon SMS\tInsert");
  } else if (list != SmsList::kSent) {
    item(ID_PTX_OBJECT_NEW, L"Wia&domość SMS\tInsert");
  }
  item(ID_PTX_OBJECT_DUPLICATE, L"Powie&l\tCtrl+D");
  item(ID_PTX_OBJECT_SHOW, L"Po&każ\tF3");
  item(ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter");
  item(kDeleteSelected, L"&Usuń \tDelete");
  popup.AppendMenu(MF_SEPARATOR);
  item(kAccountState, L"&Stan konta SMS");
  // Each case adds its own separator, so templates, which have no further commands, do not get an
  // empty section.
  switch (list) {
    case SmsList::kDrafts:
      popup.AppendMenu(MF_SEPARATOR);
      item(kSubmit, L"P&rzekaż do wysłania");
      break;
    case SmsList::kOutbox:
      popup.AppendMenu(MF_SEPARATOR);
      item(kSendNow, L"&Wyślij teraz");
      item(kWithdraw, L"&Cofnij do roboczych");
      break;
    case SmsList::kSent:
      popup.AppendMenu(MF_SEPARATOR);
      item(kResend, L"&Wyślij ponownie");
      item(kRefreshStatus, L"&Odśwież status");
      break;
    case SmsList::kTemplates:
      break;
  }
  if (module) popup.AppendMenu(MF_SEPARATOR);
  ::ui::CMenu menu;
  menu.CreateMenu();
  // The popup is moved into the menu and must not be used afterwards, so every item and separator
  // has to be appended before this. Only the module's title has an access key.
  menu.AppendMenu(MF_POPUP, std::move(popup), module ? L"&SMS" : L"SMS");
  return menu;
}

}  // namespace nimbex
