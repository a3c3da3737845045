// TGerador: the one writer of XML text. Groups and fields are appended to ArquivoFormatoXML as
// they are written, every value is checked against its kind, size and occurrence, and each
// problem becomes one formatted line of ListaDeAlertas. With a TXT layout loaded, a parallel
// pipe-separated text is filled in ArquivoFormatoTXT (namespace kivGerador).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/GeradorValor.h"
#include "foundation/StringList.h"

namespace kivGerador {

// The value kinds a field is written and read as; the numbering is the stored code.
enum FieldKind : int {
  fkString = 0,     // text, trimmed
  fkInteger = 1,    // 32-bit integer; zero-filled when minimum = maximum size
  fkDate = 2,       // YYYY-MM-DD
  fkDateTime = 3,   // YYYY-MM-DDTHH:MM:SS
  fkDigits = 4,     // text of digits only
  fkDecimal2 = 5,   // decimal with 2 places
  fkDecimal3 = 6,   // decimal with 3 places
  fkDecimal4 = 7,   // decimal with 4 places
  fkDecimal10 = 8,  // decimal with 10 places
  fkTime = 9,       // HH:MM:SS
  fkDecimal6 = 10,  // decimal with 6 places
  fkDateCompact = 11,  // YYYYMMDD
  fkTimeCompact = 12,  // HHMMSS
  fkDateDMY = 13,      // DD/MM/YYYY
};

class TGeradorOpcoes {
 public:
  bool SomenteValidar = false;             // check and alert only; write nothing to either text
  bool IdentarXML = false;                 // one element per line, indented, ended by CR LF
  bool RetirarEspacos = true;              // collapse runs of blanks in field values
  bool RetirarAcentos = true;              // fold accented letters in field values
  int IndentLevel = 0;                     // the running indentation level
  int TamanhoIdentacao = 3;                // blanks per indentation level
  bool SuprimirDecimais = false;           // a whole decimal value written without decimals
  bool TagVaziaNoFormatoResumido = true;   // empty mandatory element as <tag/>
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";  // alert template
};

class TGerador {
 public:
  std::string ArquivoFormatoXML;   // the XML text built so far
  std::string ArquivoFormatoTXT;   // the TXT text built so far (only with a layout)
  TStringList LayoutArquivoTXT;    // TXT layout lines; empty means no TXT output
  TStringList ListaDeAlertas;      // one formatted alert per problem
  std::string CurrentTagPath;      // the open groups as <group text> each, shown in alerts
  std::string IDNivel;             // upper-cased id of the latest group; selects TXT records
  TGeradorOpcoes Opcoes;
  std::string Prefixo;             // free for callers; the generator never reads it
  std::string PathExcludedTags;    // bar list of group texts kept out of CurrentTagPath
  std::string OutdentTags;         // bar list of group texts written one level further out

  // Opens a group (text not starting with "/") or closes one ("/" + name); `level` moves the
  // indentation. The text may carry attributes exactly as they are to appear.
  void WriteGroup(std::string_view group, std::string_view id = "", bool level = true);
  // Writes one element of the kind, checking size, decimals and occurrence (1 mandatory,
  // 0 optional); an optional empty value leaves no trace. The value is prepared for XML here,
  // and its size is that of the prepared text as a reader counts it (an escape is one character).
  void WriteField(FieldKind kind, std::string_view id, std::string_view tag, int minimum, int maximum,
                  int occurrence, const TFieldValue& value, std::string_view description = "");
  // The CPF (11 digits) or CNPJ (14 digits) element of a Brazilian party (country 1058), with a
  // check-digit alert; any other digit count writes nothing and alerts "<cnpjId>-<cpfId>". A
  // foreign party gets an empty CNPJ element.
  void WriteCnpjCpfField(std::string_view cnpjId, std::string_view cpfId, std::string_view number, int countryCode);
  // The CNPJ element of a Brazilian party, its digits checked (an empty number fails the check
  // too); a foreign party gets an empty CNPJ element.
  void WriteCnpjField(std::string_view id, std::string_view number, int countryCode, bool mandatory);
  // Appends one alert formatted with Opcoes.FormatoAlerta; nothing when the message is blank.
  void AddAlert(std::string_view id, std::string_view tag, std::string_view description, std::string_view message);
  // Appends ready XML unchanged (a signature element, a whole document).
  void AppendText(std::string_view text);
  // Sets IDNivel and copies the layout lines of that record id into ArquivoFormatoTXT.
  void StartTxtRecord(std::string_view id);
  // Fills the field's placeholder in the latest copy of the current record.
  void FillTxtField(std::string_view name, std::string_view value);
  // Drops unfilled records, puts the document id, empties unfilled fields, restores the
  // small final letter of record names.
  void FinishTxt(std::string_view documentId);
  // Saves the TXT (`txt`) or the XML text followed by CR LF; false on any failure.
  bool SaveToFile(const std::string& fileName, bool txt = false) const;

 private:
  // The element, given in parts (written one after the other, no copy joins them), on a line of
  // its own when indenting: the level's blanks, the element, CR LF.
  void AppendIndented(std::initializer_list<std::string_view> parts);
};

// True when `text` begins with one of the entries of the bar list ("|a|b|").
bool MatchesBarList(std::string_view list, std::string_view text);

}  // namespace kivGerador
