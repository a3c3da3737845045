// The state-registration (IE) check: one engine driven by a table of rules per state (length,
// check-digit positions, weights, method, modulus, first-digit requirements).
#pragma once

#include <string_view>

namespace kivAuxiliar {

// True for "ISENTO" / "EM ANDAMENTO" (any case, blanks around), for state "EX" with an empty or
// all-zero IE, and for an IE whose digits pass one of the state's rules; the abbreviation is
// case-sensitive. An IE with no digits, or zeros only, is invalid. SP checks both check digits,
// except in its rural producers' form ("P" first), which has one. With `skipDigitRequirements`
// only the check digits are tested. For "AP" an IE
// that is not a plain number raises the run-time floating-point conversion error (EConvertError).
bool ValidateStateRegistration(std::string_view ie, std::string_view state, bool skipDigitRequirements);

}  // namespace kivAuxiliar
