// The arithmetic of the tax rules that the law of 2022 and 2023 added, shared
// by both payrolls and the bills. Every amount and percentage is given by the
// caller from the rates service; amounts are ten-thousandths of a złoty.
#pragma once

#include <cstdint>
#include <string_view>

namespace rates::law {

using Money = int64_t;

// Names of the rates these rules read.
inline constexpr wchar_t kMiddleClass[] = L"Ulga dla klasy średniej";
inline constexpr wchar_t kMiddleClassFrom[] = L"Ulga dla klasy średniej - przychód od";
inline constexpr wchar_t kMiddleClassMiddle[] = L"Ulga dla klasy średniej - przychód 2";
inline constexpr wchar_t kMiddleClassTo[] = L"Ulga dla klasy średniej - przychód do";
inline constexpr wchar_t kMiddleClassRate1[] = L"Ulga dla klasy średniej - stopa 1";
inline constexpr wchar_t kMiddleClassAmount1[] = L"Ulga dla klasy średniej - kwota 1";
inline constexpr wchar_t kMiddleClassRate2[] = L"Ulga dla klasy średniej - stopa 2";
inline constexpr wchar_t kMiddleClassAmount2[] = L"Ulga dla klasy średniej - kwota 2";
inline constexpr wchar_t kMiddleClassDivisor[] = L"Ulga dla klasy średniej - dzielnik";
inline constexpr wchar_t kAdvanceLimit[] = L"Zaliczka nie wyższa niż wg zasad 2021";
inline constexpr wchar_t kAdvanceLimitIncome[] = L"Zaliczka nie wyższa niż wg zasad 2021 - limit przychodu";
inline constexpr wchar_t kReliefInParts[] = L"Kwota zmniejszająca podatek w częściach";
inline constexpr wchar_t kThreshold2017[] = L"Próg podatku dochodowego - 1(2017)";
inline constexpr wchar_t kRate1_2017[] = L"Stopa podatku dochodowego - 1(2017)";
inline constexpr wchar_t kRate2_2017[] = L"Stopa podatku dochodowego - 2(2017)";
inline constexpr wchar_t kMonthlyRelief2017[] = L"Kwota zmniejszająca podatek - miesieczna(2017)";
inline constexpr wchar_t kDeductibleHealth[] = L"Składka na ubezpieczenie zdrowotne";

// The day whose rates are the rules of 2021.
inline constexpr int kRules2021Year = 2021, kRules2021Month = 12, kRules2021Day = 31;

// The statement of the reducing amount: 12, 24 or 36 (the part's
// denominator), 0 for none.
// "1/12", "1/24", "1/36" or "none"; false for anything else.
bool ParseReliefPart(std::wstring_view text, int* part);
// The text ParseReliefPart takes for the part.
std::wstring_view ReliefPartText(int part);
// The rate holding the monthly amount of the part (12, 24 or 36); null for
// another part.
const wchar_t* ReliefPartRate(int part);
inline constexpr wchar_t kReliefPartForms[] = L"1/12, 1/24, 1/36, none";

// v rounded half away from zero to the decimals (0 to 4).
Money RoundTo(Money v, int decimals);

// The middle-class relief's brackets and formulas as the rates give them.
struct MiddleClass {
  Money from = 0, middle = 0, to = 0;
  Money rate1 = 0, amount1 = 0, rate2 = 0, amount2 = 0, divisor = 0;
};
// What lowers the advance's base for a month's income A, to the grosz:
// ((A x rate1) - amount1) / divisor from `from` to `middle`,
// ((A x -rate2) + amount2) / divisor above it up to `to`, else 0; never
// below 0. A divisor of 0 gives 0.
Money MiddleClassRelief(const MiddleClass& r, Money income);

// The rules of 2021 as the rates gave them on 2021-12-31.
struct Rules2021 {
  Money threshold = 0, rate1 = 0, rate2 = 0, relief = 0, healthRate = 0;
};
// The tax of the income on the two-step scale after the year's earlier
// income, each step's part to the grosz.
Money ScaleTax(Money yearBefore, Money income, Money threshold, Money rate1, Money rate2);
// The advance by the rules of 2021 on a (rounded) tax base: its tax, less the
// relief when it is deducted, less the deductible health contribution on
// the health base as far as the tax left allows; rounded to taxDecimals,
// never below 0.
Money Advance2021(const Rules2021& r, Money yearBefore, Money base, bool relief, Money healthBase, int taxDecimals);

}  // namespace rates::law
