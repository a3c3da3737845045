// Page decoding: a saved page's bytes go through the line list, as the program loads them, and are
// decoded from UTF-8 into Windows-1252. No byte sequence may crash the decoder, and the lax and
// strict decoders and the encoder must agree where their contracts meet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/StringList.h"
#include "foundation/Text1252.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The entry's road: lines split and joined with CR LF, then the lax decoding.
  TStringList lines;
  lines.SetText(bytes);
  const std::string pageText = lines.Text();
  const auto lax = text1252::FromUtf8Lax(pageText);
  // Every character becomes exactly one byte, so decoding never grows the text.
  if (lax) Check(lax->size() <= pageText.size());

  // Whatever the strict decoder accepts is well-formed UTF-8, which the lax one reads alike.
  const auto strict = text1252::FromUtf8(bytes);
  if (strict) {
    const auto laxOfSame = text1252::FromUtf8Lax(bytes);
    Check(laxOfSame.has_value() && *laxOfSame == *strict);
  }

  // Any Windows-1252 text survives the trip through UTF-8 unchanged, by either decoder.
  const std::string utf8 = text1252::ToUtf8(bytes);
  const auto back = text1252::FromUtf8(utf8);
  Check(back.has_value() && *back == bytes);
  const auto backLax = text1252::FromUtf8Lax(utf8);
  Check(backLax.has_value() && *backLax == bytes);

  // Lines never hold a line break, and joining them again is stable.
  for (int i = 0; i < lines.Count(); ++i)
    Check(lines[i].find_first_of("\r\n") == std::string::npos);
  TStringList again;
  again.SetText(pageText);
  Check(again.Text() == pageText);
  return 0;
}
