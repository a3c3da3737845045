// TLeitor: reads the authorities' replies and authorised documents by narrowing the text to one
// element level by level (searching start and end tags, no parser) and reading typed field
// values and attributes out of the element most recently extracted (namespace kivLeitor).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundation/Currency.h"
#include "foundation/Gerador.h"
#include "foundation/GeradorValor.h"
#include "foundation/StringList.h"

namespace kivLeitor {

using kivGerador::FieldKind;
using kivGerador::TFieldValue;

// The text a reader reads: assigned whole and never changed in place, so that the reader tells
// in an instant whether it still reads the text it knows positions in. It reads as a std::string;
// a reference to that string lasts until the next assignment.
class TLeitorText {
 public:
  // Made and assigned like the string it stands for.
  TLeitorText();
  TLeitorText(std::string text);
  TLeitorText(const char* text);
  TLeitorText& operator=(std::string text);
  TLeitorText& operator=(const char* text);
  void assign(const char* data, std::size_t size) { *this = std::string(data, size); }

  // Read as the string itself, without a copy.
  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }

  friend bool operator==(const TLeitorText& a, std::string_view b) { return std::string_view(*a.text_) == b; }
  friend std::ostream& operator<<(std::ostream& out, const TLeitorText& text);

 private:
  friend class TLeitor;
  std::shared_ptr<const std::string> text_;  // never null
};

// How ExtractGroup matches tag names: as written, or without regard to the letter case of ASCII
// letters (the replies of some authorities spell their groups differently).
enum class TTagCase { Exact, Any };

class TLeitor {
 public:
  static constexpr int kLevels = 10;  // level 0 is the whole text, 1 to 9 the extracted elements

  TLeitorText Arquivo;  // the whole text being read
  std::string Grupo;    // the element most recently extracted; fields and attributes come from it

  TLeitor();
  explicit TLeitor(TTagCase tagCase);

  // How ExtractGroup matches tag names (Exact unless the reader was made otherwise).
  TTagCase TagCase() const { return tagCase_; }
  // Entry 0 is a copy of Arquivo as the last ExtractGroup found it, entry n the element last
  // extracted at level n. Entry 0 is brought up to date by this call: look again after
  // extracting instead of keeping the list.
  const TStringList& GroupStack() const;

  // Arquivo := the file's lines, each followed by CR LF; false (Arquivo unchanged) on any failure.
  bool LoadFromFile(const std::string& fileName);
  // The `occurrence`-th (1 = first) element from start tag to end tag in the level above
  // (`level` 1 to 9; `endTag` empty means `startTag`); also stored in Grupo and GroupStack[level].
  // Empty when there is no such element or its end tag is missing. A tag may be a namespace
  // prefix ("soap" finds "<soap:...>" up to "</soap:"). Other levels raise the list-index error.
  // Reading a list as occurrence 1, 2, 3 ... of one level goes on where the previous occurrence
  // ended, so that the whole list costs one reading of the level above.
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
  // Where the search for an occurrence of a list begins in the level above: after the closing
  // tags of the occurrences before it.
  struct Cursor {
    std::uint64_t parent = 0;  // the generation of the level above it was found in (0: still empty)
    std::string endTag;
    int occurrence = 1;
    std::size_t offset = 0;
  };

  TTagCase tagCase_ = TTagCase::Exact;
  mutable TStringList groupStack_;
  // The text of Arquivo the last ExtractGroup read, held so that a new text is told by its
  // address; and the one entry 0 of the stack copies.
  std::shared_ptr<const std::string> synced_;
  mutable std::shared_ptr<const std::string> stackText_;
  // A number for every text a level took, so that a cursor knows when the text it points into
  // was replaced.
  std::array<std::uint64_t, kLevels> generation_{};
  std::uint64_t lastGeneration_ = 0;
  std::array<Cursor, kLevels> cursors_;
};

// A value read by ReadField as an exact amount: Currency kept as is, integers as whole units,
// texts and floating-point values rounded half away from zero to four places; empty or blank
// gives 0, a text that is no number raises EVariantTypeCastError.
Currency ToCurrency(const TFieldValue& value);

}  // namespace kivLeitor
