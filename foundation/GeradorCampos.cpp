// Writing one field: the value formatted by its kind, checked, prepared and appended.
#include <string>

#include "foundation/DocumentChecks.h"
#include "foundation/Gerador.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace kivGerador {
namespace {

constexpr std::string_view kNoValue = "Nenhum valor informado";
constexpr std::string_view kTooShort = "Tamanho menor que o mínimo permitido";
constexpr std::string_view kTooLong = "Tamanho maior que o máximo permitido";
constexpr std::string_view kInvalid = "Conteúdo inválido";
constexpr int kBrazil = 1058;
constexpr std::string_view kTooManyDecimals = "Numero máximo de casas decimais permitidas ";

// Decimal places of a decimal kind, 0 for the other kinds.
int DecimalPlacesOf(FieldKind kind) {
  switch (kind) {
    case fkDecimal2: return 2;
    case fkDecimal3: return 3;
    case fkDecimal4: return 4;
    case fkDecimal6: return 6;
    case fkDecimal10: return 10;
    default: return 0;
  }
}

bool IsDateTimeKind(FieldKind kind) {
  switch (kind) {
    case fkDate: case fkDateTime: case fkTime: case fkDateCompact: case fkTimeCompact: case fkDateDMY:
      return true;
    default:
      return false;
  }
}

// Zeros between the sign and the digits up to `width`; a longer number stays whole, so that
// the size check can see it.
std::string ZeroFilled(int value, int width) {
  std::string digits = std::to_string(value);
  const bool negative = value < 0;
  if (negative) digits.erase(0, 1);
  const int room = width - static_cast<int>(digits.size()) - (negative ? 1 : 0);
  if (room > 0) digits.insert(0, static_cast<std::size_t>(room), '0');
  return negative ? "-" + digits : digits;
}

// The value as written: a view of the caller's own text where it needs no change (most values
// are plain text, and a document may hold hundreds of thousands of them), else of `storage`.
struct Formatted {
  std::string storage;
  std::string_view text;
  bool empty = false;

  void Set(std::string made) {
    storage = std::move(made);
    text = storage;
  }
};

// A text value's own text, trimmed, without copying it.
std::string_view TrimmedText(const TFieldValue& value, std::string& storage) {
  if (value.GetType() == TFieldValue::Type::Text) return rtl::TrimmedView(value.Text());
  storage = value.ToText();
  return rtl::TrimmedView(storage);
}

// The characters a reader of the XML finds in a prepared text: each escape stands for one.
int ParsedLength(std::string_view prepared) {
  int length = 0;
  for (std::size_t i = 0; i < prepared.size(); ++length) {
    const std::size_t end = prepared[i] == '&' ? prepared.find(';', i) : i;
    i = end == std::string_view::npos ? prepared.size() : end + 1;
  }
  return length;
}

}  // namespace

void TGerador::WriteField(FieldKind kind, std::string_view id, std::string_view tag, int minimum, int maximum,
                          int occurrence, const TFieldValue& value, std::string_view description) {
  const std::string_view fieldId = rtl::TrimmedView(id);
  const std::string_view fieldTag = rtl::TrimmedView(tag);
  const int places = DecimalPlacesOf(kind);
  // A decimal's point does not count against its size.
  const int effectiveMaximum = places > 0 ? maximum + 1 : maximum;

  Formatted f;
  switch (kind) {
    case fkString:
      f.text = TrimmedText(value, f.storage);
      f.empty = f.text.empty();
      break;
    case fkInteger: {
      const int number = value.ToInteger();
      f.Set(minimum == maximum ? ZeroFilled(number, maximum) : std::to_string(number));
      f.empty = number == 0 && occurrence == 0;
      break;
    }
    case fkDate:
    case fkDateTime:
    case fkDateCompact:
    case fkDateDMY:
    case fkTime:
    case fkTimeCompact: {
      const TDateTime moment = value.ToDateTime();
      rtl::DateParts date;
      rtl::TimeParts time;
      rtl::DecodeDateTime(moment, date, time);
      const bool zeroDate = date.year == 1899 && date.month == 12 && date.day == 30;
      const bool midnight = time.hour == 0 && time.minute == 0 && time.second == 0;
      switch (kind) {
        case fkDate: f.Set(rtl::FormatDateTime("yyyy-mm-dd", moment)); f.empty = zeroDate; break;
        case fkDateTime: f.Set(kivAuxiliar::FormatXmlDateTime(moment)); f.empty = zeroDate; break;
        case fkDateCompact: f.Set(rtl::FormatDateTime("yyyymmdd", moment)); f.empty = zeroDate; break;
        case fkDateDMY: f.Set(rtl::FormatDateTime("dd/mm/yyyy", moment)); f.empty = zeroDate; break;
        case fkTime: f.Set(rtl::FormatDateTime("hh:nn:ss", moment)); f.empty = midnight; break;
        default: f.Set(rtl::FormatDateTime("hhnnss", moment)); f.empty = midnight; break;
      }
      break;
    }
    case fkDigits:
      f.text = TrimmedText(value, f.storage);
      // Blanks are no digits: a blank value is an empty one.
      f.empty = f.text.empty();
      if (!ZemoUtil::IsAllDigits(f.text)) AddAlert(fieldId, fieldTag, description, kInvalid);
      break;
    case fkDecimal2:
    case fkDecimal3:
    case fkDecimal4:
    case fkDecimal6:
    case fkDecimal10:
      if (value.HasDecimalsBeyond(places))
        AddAlert(fieldId, fieldTag, description, std::string(kTooManyDecimals) + std::to_string(places));
      f.Set(Opcoes.SuprimirDecimais && value.IsWhole() ? value.ToWholeText() : value.ToDecimalText(places));
      f.empty = occurrence == 0 && value.IsZero();
      break;
  }

  // The text as it is written: prepared for XML where it is not ready as it stands. Its size is
  // what the reader of the XML counts, so a value whose blank runs collapse below the minimum is
  // told, one that collapses within the maximum is not, and an escape counts as one character.
  std::string prepared;
  std::string_view ready = f.text;
  bool preparedHere = false;
  if (!f.text.empty() && !kivAuxiliar::IsXmlReady(Opcoes.RetirarEspacos, ready, Opcoes.RetirarAcentos)) {
    ready = prepared = kivAuxiliar::PrepareXmlText(Opcoes.RetirarEspacos, f.text, Opcoes.RetirarAcentos);
    preparedHere = true;
  }
  const int length = preparedHere ? ParsedLength(ready) : static_cast<int>(f.text.size());

  std::string message;
  if (occurrence == 1 && (f.empty || length == 0) && minimum > 0) message = kNoValue;
  if (length < minimum && message.empty() && length > 1) message = kTooShort;
  if (length > effectiveMaximum) message = kTooLong;
  if (!message.empty() && message.find(kNoValue) == std::string::npos && !f.empty) {
    // A double given for a date kind is a date-time, and is shown as one.
    const bool asDate = IsDateTimeKind(kind) && value.GetType() == TFieldValue::Type::Float;
    message += " [" + (asDate ? TFieldValue::FromDateTime(value.ToDateTime()) : value).ToText() + "]";
  }
  AddAlert(fieldId, fieldTag, description, message);

  if (Opcoes.SomenteValidar) return;

  FillTxtField(fieldTag, f.empty ? std::string_view() : std::string_view(f.text));

  if (occurrence == 1 && f.empty) {
    if (Opcoes.TagVaziaNoFormatoResumido) AppendIndented({"<", fieldTag, "/>"});
    else AppendIndented({"<", fieldTag, "></", fieldTag, ">"});
  } else if (occurrence == 1 || !f.empty) {
    AppendIndented({"<", fieldTag, ">", ready, "</", fieldTag, ">"});
  }
}

void TGerador::WriteCnpjCpfField(std::string_view cnpjId, std::string_view cpfId, std::string_view number,
                                 int countryCode) {
  if (countryCode != kBrazil) {
    WriteField(fkString, cnpjId, "CNPJ", 0, 0, 1, "");
    return;
  }
  const std::string digits = ZemoUtil::OnlyDigits(rtl::Trim(number));
  if (digits.size() == 11) {
    WriteField(fkString, cpfId, "CPF", 11, 11, 1, digits);
    if (!kivAuxiliar::ValidateCpf(digits)) AddAlert(cpfId, "CPF", "CPF", kInvalid);
  } else if (digits.size() == 14) {
    WriteField(fkString, cnpjId, "CNPJ", 14, 14, 1, digits);
    if (!kivAuxiliar::ValidateCnpj(digits)) AddAlert(cnpjId, "CNPJ", "CNPJ", kInvalid);
  } else {
    AddAlert(std::string(cnpjId) + "-" + std::string(cpfId), "CNPJ-CPF", "CNPJ/CPF", kNoValue);
  }
}

void TGerador::WriteCnpjField(std::string_view id, std::string_view number, int countryCode, bool mandatory) {
  if (countryCode != kBrazil) {
    WriteField(fkString, id, "CNPJ", 0, 0, 1, "");
    return;
  }
  const std::string digits = ZemoUtil::OnlyDigits(rtl::Trim(number));
  WriteField(fkDigits, id, "CNPJ", 14, 14, mandatory ? 1 : 0, digits, "CNPJ(MF)");
  if (!kivAuxiliar::ValidateCnpj(digits)) AddAlert(id, "CNPJ", "CNPJ(MF)", kInvalid);
}

}  // namespace kivGerador
