// Checks of the identifying numbers and codes a document carries: CNPJ, CPF, municipality and
// country codes, SUFRAMA registration, service-list item and referenced paper-invoice model.
// They answer and raise nothing of their own; a non-digit inside a CNPJ/CPF of the right length
// or inside a SUFRAMA code raises the run-time integer-conversion error (EConvertError).
#pragma once

#include <string_view>

namespace kivAuxiliar {

// True for 14 characters whose last two are the two modulo-11 check digits of the first twelve.
bool ValidateCnpj(std::string_view cnpj);
// True for 11 characters whose last two are the two modulo-11 check digits of the first nine.
bool ValidateCpf(std::string_view cpf);
// True for 9999999 (abroad), a listed exception code, or a 7-digit IBGE code with a valid state
// prefix, a non-zero municipality part and a matching check digit.
bool ValidateMunicipalityCode(int code);
// 1 for a listed country code; 0 for an unlisted code whose check digit fits; -1 otherwise
// (any code outside 0..9999 included).
int ValidateCountryCode(int code);
// True when the number (item without its point, 1.01 -> 101) is on the federal service list.
bool IsServiceListItem(int item);
// True for the only referenced paper-invoice model, 1.
bool IsReferencedNFModel(int model);
// True when the text holds at least nine digits and its ninth character is the modulo-11 check
// digit of its first eight.
bool ValidateSuframaCode(std::string_view code);

}  // namespace kivAuxiliar
