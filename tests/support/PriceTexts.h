#pragma once
// Price texts written the German way and what each gives: the amount, or a
// refusal with a part of its reason. The engine's reading, the import and the
// books form are tested against the same table.

#include <optional>

namespace kolvu::test {

struct PriceText {
    const char* text;
    std::optional<double> amount; // none: refused
    const char* reason = nullptr; // a part of the refusal's message
};

namespace price {
inline constexpr const char* kNoAmount = "ist kein Betrag in der Form 1.234,50 €";
inline constexpr const char* kDecimals = "hat mehr als zwei Nachkommastellen";
inline constexpr const char* kTooLarge = "ist größer als 9.999.999,99 €";
inline constexpr const char* kSign = "ein Betrag hat kein Vorzeichen";
inline constexpr const char* kNotEuro = "ist kein Betrag in Euro";
} // namespace price

inline constexpr PriceText kPriceTexts[] = {
    // As a currency cell shows an amount.
    {"12,95 €", 12.95},
    {"€ 12,95", 12.95},
    {"€12,95", 12.95},
    {"12,95\u00a0€", 12.95},
    {"EUR 3,50", 3.5},
    {"3,50 EUR", 3.5},
    {"12,95 Euro", 12.95},
    {"euro 2", 2},
    {"7,-", 7},
    {"7,- €", 7},
    {"7,--", 7},
    {"12,50", 12.5},
    {"12,5", 12.5},
    {"12", 12},
    {"0,05", 0.05},
    {"0012,00", 12},
    // The point sets off thousands only.
    {"1.234", 1234},
    {"1.234 €", 1234},
    {"1.250 €", 1250},
    {"1.234,50", 1234.5},
    {"1.234,50 €", 1234.5},
    {"1.234.567,89 €", 1234567.89},
    {"9.999.999,99 €", 9999999.99},
    {"9999999,99", 9999999.99},
    {"12.95", {}, price::kNoAmount},
    {"1.2345", {}, price::kNoAmount},
    {"12.345.6", {}, price::kNoAmount},
    {"1,234.50 €", {}, price::kNoAmount},
    {"1.234,5.6", {}, price::kNoAmount},
    {"1 234,50", {}, price::kNoAmount},
    // At most two decimals, and nothing else that is no plain amount.
    {"0,005", {}, price::kDecimals},
    {"12,345", {}, price::kDecimals},
    {"99999999999999999999", {}, price::kTooLarge},
    {"10.000.000", {}, price::kTooLarge},
    {"10000000,00 €", {}, price::kTooLarge},
    {"-5 €", {}, price::kSign},
    {"+5", {}, price::kSign},
    {"€ -5", {}, price::kSign},
    {"\u22125,00", {}, price::kSign},
    {"12,95 $", {}, price::kNotEuro},
    {"£ 3", {}, price::kNotEuro},
    {"¥500", {}, price::kNotEuro},
    {"1e308", {}, price::kNoAmount},
    {"1,5e3", {}, price::kNoAmount},
    {"NaN", {}, price::kNoAmount},
    {"∞", {}, price::kNoAmount},
    {"inf", {}, price::kNoAmount},
    {"\uff11\uff12", {}, price::kNoAmount},    // full-width digits
    {"\u0661\u0662,50", {}, price::kNoAmount}, // Arabic-Indic digits
    {"zwölf", {}, price::kNoAmount},
    {"€", {}, price::kNoAmount},
    {"Euro", {}, price::kNoAmount},
    {"12,95 Mark", {}, price::kNoAmount},
    {"EUROPA 3", {}, price::kNoAmount},
    {"€ 12,95 €", {}, price::kNoAmount},
    {"7,-,-", {}, price::kNoAmount},
    {"12,", {}, price::kNoAmount},
    {",50", {}, price::kNoAmount},
};

} // namespace kolvu::test
