// Validation of generated documents against the official schemas, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zemotest {

// The problems libxml2 reports when `document` is validated against `schema`, a path relative to
// the official schema folder (ZEMO_SCHEMAS), such as "cte-1.04/cte_v1.04.xsd"; empty when the
// document is valid. The document is taken as the library writes it, Windows-1252 bytes, and
// handed to the parser as the UTF-8 its declaration names. Each line is "line N: message".
std::vector<std::string> SchemaErrors(std::string_view document, std::string_view schema);
// The local names of the elements the problems are about, in order, repeats in a row dropped (a
// problem naming no element stands as itself).
std::vector<std::string> ElementsInErrors(const std::vector<std::string>& problems);

}  // namespace zemotest
