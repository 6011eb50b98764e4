// The SQL texts of the basic payroll's shared queries and implementation
// data, each once. They are SQL Server's dialect; the data layer's adapter
// translates them. %ls takes a date literal (SqlOkDateW), %ld an integer id.
#pragma once

namespace vedor::payroll::sql {

// An aggregate without GROUP BY gives one row even over an empty table, so having no lists shows
// as NULL in both columns and not as a missing row.
inline constexpr wchar_t kPayoutDateRange[] =
    L"SELECT MIN(lp_DataWyplaty) AS MinDate, MAX(lp_DataWyplaty) AS MaxDate FROM pl_ListaPlac";
inline constexpr wchar_t kBillIssueDateRange[] =
    L"SELECT MIN(ru_DataWystawienia) AS MinDate, MAX(ru_DataWystawienia) AS MaxDate FROM pl_RachunekDoUmowyCP";
inline constexpr wchar_t kCountLists[] = L"SELECT COUNT(*) FROM pl_ListaPlac";
inline constexpr wchar_t kCountBills[] = L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP";

// Takes the employee's id and then the same day three times. Both ends count: a contract from 1 to
// 31 March is found for 31 March and not for 1 April. A NULL end or termination date leaves that
// side open.
inline constexpr wchar_t kActiveEmploymentContract[] =
    L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_IdPracownika=%ld AND up_DataOd<=%ls AND (up_DataDo is null OR "
    L"up_DataDo>=%ls) AND (up_DataRozwiazania is null OR up_DataRozwiazania>=%ls)";

// The two conditions of the list month's contracts and the four statements
// they make.
inline constexpr wchar_t kInForceInMonth[] =
    L"DateDiff(month,up_DataOd,%ls)>=0 and (up_DataDo is null OR DateDiff(month,up_DataDo,%ls)<=0) and "
    L"(up_DataRozwiazania is null OR DateDiff(month,up_DataRozwiazania,%ls)<=0)";
// Only payouts on a list with lp_Glowna=1 rule a contract out; one on another list of the month
// does not. A NULL among the subquery's ids would make NOT IN true for no contract at all.
inline constexpr wchar_t kNoMainPayoutInMonth[] =
    L"up_Id NOT IN (SELECT wyp_IdUmowy FROM pl_Wyplata INNER JOIN pl_ListaPlac ON "
    L"pl_Wyplata.wyp_IdListyPlac=pl_ListaPlac.lp_Id WHERE DateDiff(month,lp_Data,%ls)=0 AND lp_Glowna=1)";
// Here %ls takes a whole condition, with its dates already filled in, and not a date literal.
inline constexpr wchar_t kMonthContractsOne[] =
    L"SELECT up_Id AS Id, up_Numer AS Umowa, (pr_Nazwisko+' '+pr_Imie) AS Pracownik FROM pl_UmowaOPrace INNER JOIN "
    L"pr_Pracownik ON up_IdPracownika=pr_Id WHERE %ls";
// The conditions are joined without brackets, which holds as long as each keeps its ORs inside its
// own parentheses.
inline constexpr wchar_t kMonthContractsBoth[] =
    L"SELECT up_Id AS Id, up_Numer AS Umowa, (pr_Nazwisko+' '+pr_Imie) AS Pracownik FROM pl_UmowaOPrace INNER JOIN "
    L"pr_Pracownik ON up_IdPracownika=pr_Id WHERE %ls AND %ls";
// The same choice of contracts by id alone; the conditions go in as above.
inline constexpr wchar_t kMonthContractIdsOne[] = L"SELECT up_Id FROM pl_UmowaOPrace WHERE %ls";
inline constexpr wchar_t kMonthContractIdsBoth[] = L"SELECT up_Id FROM pl_UmowaOPrace WHERE %ls AND %ls";

inline constexpr wchar_t kUnapprovedListInMonth[] =
    L"SELECT lp_Id FROM pl_ListaPlac WHERE DateDiff(month,lp_Data,%ls)=0 AND lp_Zatwierdzona=0";
// DateDiff is negative when the row's month lies after that of the given list: from March to
// January it is -2. For an id that does not exist the subquery is NULL, the comparison is not true
// and no row comes back.
inline constexpr wchar_t kListOfLaterMonth[] =
    L"SELECT lp_Id FROM pl_ListaPlac WHERE DateDiff(month,lp_Data,(SELECT lp_data FROM pl_ListaPlac WHERE "
    L"lp_Id=%ld))<0";
inline constexpr wchar_t kListApproved[] = L"SELECT lp_Zatwierdzona FROM pl_ListaPlac WHERE lp_Id=%ld";
inline constexpr wchar_t kListImportStates[] =
    L"SELECT lp_StatusImportu, lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id=%ld";

// The LEFT JOIN with wdz_Id IS NULL keeps the employee and month pairs that have a payout but no
// row in pl_WyplataDataZaliczki. DISTINCT folds several payouts of one month into one row. The
// month is that of lp_DataWyplaty, not of lp_Data.
inline constexpr wchar_t kMissingAdvanceRows[] =
    L"SELECT DISTINCT up_IdPracownika AS Pracownik, Year(lp_DataWyplaty) AS Rok, Month(lp_DataWyplaty) AS Miesiac "
    L"FROM pl_Wyplata INNER JOIN pl_ListaPlac on wyp_IdListyPlac=lp_Id INNER JOIN pl_UmowaOPrace on wyp_IdUmowy=up_Id "
    L"LEFT JOIN pl_WyplataDataZaliczki on up_IdPracownika=wdz_IdPracownika AND   Year(lp_DataWyplaty)=wdz_Rok AND "
    L"Month(lp_DataWyplaty)=wdz_Miesiac WHERE wdz_Id Is NULL";
inline constexpr wchar_t kAdvanceRowsTable[] = L"pl_WyplataDataZaliczki";
inline constexpr wchar_t kAdvanceRows[] = L"SELECT * FROM pl_WyplataDataZaliczki";

inline constexpr wchar_t kLastListMonth[] = L"SELECT MAX(lp_Data) FROM pl_ListaPlac";
// The date stands first in DateDiff here, so the signs are the reverse of kInForceInMonth. For a
// day in March, a contract starting on 30 April passes, one starting in May does not, and neither
// does one ending on 31 March. There is no ORDER BY, so which contract comes back is not fixed.
inline constexpr wchar_t kContractInNextMonth[] =
    L"SELECT TOP 1 up_Id FROM pl_UmowaOPrace WHERE DateDiff(month,%ls,up_DataOd)<=1 AND "
    L"(DateDiff(month,%ls,up_DataDo)>=1 OR up_DataDo IS NULL) AND (DateDiff(month,%ls,up_DataRozwiazania)>=1 OR "
    L"up_DataRozwiazania IS NULL) ";
// The next month already counts as later; without such a contract the single row holds NULL.
inline constexpr wchar_t kFirstLaterContractStart[] =
    L"SELECT MIN(up_DataOd) AS up_DataOd FROM pl_UmowaOPrace WHERE DateDiff(month,%ls,up_DataOd)>=1";

// The implementation data: the company's row of pd__Podmiot (pd_Typ 0).
inline constexpr wchar_t kFirstPayoutMonth[] = L"SELECT pd_MiesiacPierwszejWyplaty FROM pd__Podmiot WHERE pd_Typ=0";
inline constexpr wchar_t kZulYear[] = L"SELECT pd_RokBoZulPav FROM pd__Podmiot WHERE pd_Typ=0";
inline constexpr wchar_t kSetFirstPayoutMonth[] =
    L"UPDATE pd__Podmiot SET pd_MiesiacPierwszejWyplaty = %ls WHERE pd_Typ=0";
inline constexpr wchar_t kAllEmployees[] = L"SELECT pr_Id FROM pr_Pracownik";
inline constexpr wchar_t kEmployeeName[] = L"SELECT pr_Nazwisko+' '+pr_Imie FROM pr_Pracownik WHERE pr_Id=%ld";
// The id is bound as a parameter here, not formatted into the text.
inline constexpr wchar_t kEmployeeOpeningBalances[] = L"SELECT * FROM pr_BO WHERE pbo_IdPracownika=?";

// A list's booking data for the accounting module.
inline constexpr wchar_t kListBookingGross[] =
    L"SELECT lp_Data, lp_IdKategorii, lp_Tytul, lp_DataWyplaty, SUM(wyp_BruttoDuze-wyp_BrZasilkiZUS+wyp_NeDoplaty) AS "
    L"Kwota FROM pl_ListaPlac INNER JOIN pl_Wyplata ON lp_Id=wyp_IdListyPlac WHERE lp_Id=%ld GROUP BY lp_Data, "
    L"lp_DataWyplaty, lp_IdKategorii, lp_Tytul";
// The inner join means that a list without payouts gives no row, rather than a sum of zero. A
// column added to the SELECT outside SUM has to go into GROUP BY too.
inline constexpr wchar_t kListBookingEmployerZus[] =
    L"SELECT lp_Data, lp_IdKategorii, lp_Tytul, lp_DataWyplaty, lp_DataZUS, SUM(wyp_ZUSFirma) AS Kwota FROM "
    L"pl_ListaPlac INNER JOIN pl_Wyplata ON lp_Id=wyp_IdListyPlac WHERE lp_Id=%ld GROUP BY lp_Data, lp_DataWyplaty, "
    L"lp_DataZUS, lp_IdKategorii, lp_Tytul";

}  // namespace vedor::payroll::sql
