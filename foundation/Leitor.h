// TLeitor: reads the authorities' replies and authorised documents by narrowing the text to one
// element level by level (searching start and end tags, no parser) and reading typed field
// values and attributes out of the element most recently extracted (namespace kivLeitor).
#pragma once

#include <string>
#include <string_view>

#include "foundation/Currency.h"
#include "foundation/Gerador.h"
#include "foundation/GeradorValor.h"
#include "foundation/StringList.h"

namespace kivLeitor {

using kivGerador::FieldKind;
using kivGerador::TFieldValue;

class TLeitor {
 public:
  static constexpr int kLevels = 10;  // level 0 is the whole text, 1 to 9 the extracted elements

  std::string Arquivo;  // the whole text being read
  std::string Grupo;    // the element most recently extracted; fields and attributes come from it

  TLeitor();

  // Entry 0 is a copy of Arquivo, entry n the element last extracted at level n.
  const TStringList& GroupStack() const { return groupStack_; }

  // Arquivo := the file's lines, each followed by CR LF; false (Arquivo unchanged) on any failure.
  bool LoadFromFile(const std::string& fileName);
  // The `occurrence`-th (1 = first) element from start tag to end tag in the level above
  // (`level` 1 to 9; `endTag` empty means `startTag`); also stored in Grupo and GroupStack[level].
  // Empty when there is no such element or its end tag is missing. A tag may be a namespace
  // prefix ("soap" finds "<soap:...>" up to "</soap:"). Other levels raise the list-index error.
  std::string ExtractGroup(int level, std::string_view startTag, std::string_view endTag = "",
                           int occurrence = 1);
  // The text of the first element `tag` (any letter case) in Grupo, typed by `kind`; absent when
  // missing or lying beyond the first `stopTag`: empty text, 0 or the zero date (integer 0).
  // Texts have their XML references decoded; integers keep only the digits; decimals of two to
  // four places are exact Currency, of six and ten places a floating-point value with all their
  // places ("." separator, 0 when the text is no number); dates and times read by position,
  // raising the conversion error on a malformed part.
  TFieldValue ReadField(FieldKind kind, std::string_view tag, std::string_view stopTag = "") const;
  // The CNPJ field, or the CPF field when the CNPJ is empty (both read as text).
  std::string ReadCnpjCpf(std::string_view stopTag = "") const;
  // The value of the first attribute `name` in Grupo (pass "Id=" to avoid matching inside other
  // names), between the first quote character after the name and the next one of the same kind,
  // references decoded; empty when absent.
  std::string ReadAttribute(std::string_view name) const;

 private:
  TStringList groupStack_;
};

// A value read by ReadField as an exact amount: Currency kept as is, integers as whole units,
// texts and floating-point values rounded half away from zero to four places; empty or blank
// gives 0, a text that is no number raises EVariantTypeCastError.
Currency ToCurrency(const TFieldValue& value);

}  // namespace kivLeitor
