#include "foundation/DocumentChecks.h"

#include <string>

#include "foundation/AccessKey.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace kivAuxiliar {

namespace {

// The check digits are read one character at a time as integers; a non-digit is a conversion
// failure of the run-time layer, which callers rely on to tell a malformed number from a
// merely wrong one.
int DigitAt(std::string_view s, std::size_t index) {
  const char c = s[index];
  if (c < '0' || c > '9') rtl::RaiseInvalidInteger(std::string(1, c));
  return c - '0';
}

// The two written check digits read as one number. Both must be digits: the integer reader
// would otherwise take a sign or a leading blank as part of the number.
int CheckPairAt(std::string_view s, std::size_t index) {
  const std::string_view pair = s.substr(index, 2);
  if (pair.size() != 2 || !ZemoUtil::IsAllDigits(pair)) rtl::RaiseInvalidInteger(pair);
  return (pair[0] - '0') * 10 + (pair[1] - '0');
}

int WeightAt(std::string_view weights, std::size_t index) { return weights[index] - '0'; }

int Mod11Digit(int sum) {
  const int d = 11 - sum % 11;
  return d > 9 ? 0 : d;
}

constexpr std::string_view kCnpjWeights1 = "5432987654320";
constexpr std::string_view kCnpjWeights2 = "6543298765432";

constexpr std::size_t kMunicipalityCodeLength = 7;
constexpr int kMunicipalityAbroad = 9999999;
constexpr std::string_view kMunicipalityWeights = "1212120";
// Municipalities created after the check-digit rule was fixed carry codes that do not obey it.
constexpr std::string_view kMunicipalityExceptions =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";

constexpr std::string_view kCountryWeights = "432";
constexpr std::string_view kCountryCodes =
    "|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|"
    "0736|0779|0809|0817|0833|0850|0876|0884|2291|0906|0973|0981|1015|1058|1082|1112|"
    "0310|1155|1198|1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|"
    "7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|1996|2321|7838|"
    "2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|2534|2550|2593|8702|2674|"
    "2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|"
    "3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|"
    "3867|3913|3999|1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|4405|4421|"
    "4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|4774|4855|"
    "4880|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|"
    "5282|5312|5355|5380|5428|5487|5568|5665|5738|5754|5800|5452|5762|5860|5894|5932|"
    "5991|6033|6114|6076|6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|"
    "6904|6912|6971|7102|7153|6955|7005|7056|7285|7358|7370|7315|7447|7480|7501|7544|"
    "7595|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|8150|8206|8230|"
    "8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|";

constexpr std::string_view kServiceListItems =
    "|101|102|103|104|105|106|107|108|201|302|303|304|305|401|402|403|"
    "404|405|406|407|408|409|410|411|412|413|414|415|416|417|418|419|"
    "420|421|422|423|501|502|503|504|505|506|507|508|509|601|602|603|"
    "604|605|701|702|703|704|705|706|707|708|709|710|711|712|713|716|"
    "717|718|719|720|721|722|801|802|901|902|903|1001|1002|1003|1004|1005|"
    "1006|1007|1008|1009|1010|1101|1102|1103|1104|1201|1202|1203|1204|1205|1206|1207|"
    "1208|1209|1210|1211|1212|1213|1214|1215|1216|1217|1302|1303|1304|1305|1401|1402|"
    "1403|1404|1405|1406|1407|1408|1409|1410|1411|1412|1413|1501|1502|1503|1504|1505|"
    "1506|1507|1508|1509|1510|1511|1512|1513|1514|1515|1516|1517|1518|1601|1701|1702|"
    "1703|1704|1705|1706|1708|1709|1710|1711|1712|1713|1714|1715|1716|1717|1718|1719|"
    "1720|1721|1722|1723|1724|1801|1901|2001|2002|2003|2101|2201|2301|2401|2501|2502|"
    "2503|2504|2601|2701|2801|2901|3001|3101|3201|3301|3401|3501|3601|3701|3801|3901|"
    "4001|";

constexpr std::string_view kReferencedNFModels = "|1|";

bool InBarList(std::string_view list, std::string_view entry) {
  return rtl::Pos("|" + std::string(entry) + "|", list) > 0;
}

}  // namespace

bool ValidateCnpj(std::string_view cnpj) {
  if (cnpj.size() != 14) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += DigitAt(cnpj, i) * WeightAt(kCnpjWeights1, i);
  const int d1 = Mod11Digit(sum);
  sum = 0;
  for (std::size_t i = 0; i < 13; ++i) sum += DigitAt(cnpj, i) * WeightAt(kCnpjWeights2, i);
  const int d2 = Mod11Digit(sum);
  return CheckPairAt(cnpj, 12) == d1 * 10 + d2;
}

bool ValidateCpf(std::string_view cpf) {
  if (cpf.size() != 11) return false;
  int sum1 = 0;
  int sum2 = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    const int digit = DigitAt(cpf, i);
    sum1 += digit * static_cast<int>(10 - i);
    sum2 += digit * static_cast<int>(11 - i);
  }
  const int d1 = Mod11Digit(sum1);
  const int d2 = Mod11Digit(d1 * 2 + sum2);
  return CheckPairAt(cpf, 9) == d1 * 10 + d2;
}

bool ValidateMunicipalityCode(int code) {
  if (code == kMunicipalityAbroad) return true;
  const std::string s = rtl::IntToStr(code);
  // A listed prefix means the code belongs to the exception list, where only an exact entry
  // counts.
  if (rtl::Pos("|" + rtl::Copy(s, 1, 6), kMunicipalityExceptions) > 0)
    return InBarList(kMunicipalityExceptions, s);
  if (s.size() != kMunicipalityCodeLength) return false;
  int state = 0;
  if (!rtl::TryStrToInt(s.substr(0, 2), state) || !IsValidUFCode(state)) return false;
  if (s.substr(2, 4) == "0000") return false;
  int sum = 0;
  for (std::size_t i = 0; i < kMunicipalityCodeLength; ++i) {
    int product = DigitAt(s, i) * WeightAt(kMunicipalityWeights, i);
    if (product > 9) product = product / 10 + product % 10;
    sum += product;
  }
  const int d = sum % 10;
  const char expected = d == 0 ? '0' : static_cast<char>('0' + (10 - d));
  return s[6] == expected;
}

int ValidateCountryCode(int code) {
  // Only four digits are compared, so a longer or negative number would otherwise pass as the
  // code of its last digits (11058 as Brazil).
  if (code < 0 || code > 9999) return -1;
  const std::string t = ZemoUtil::IntToZeroPadded(code, 4);
  if (InBarList(kCountryCodes, t)) return 1;
  int sum = 0;
  for (std::size_t i = 0; i < 3; ++i) sum += (t[i] - '0') * WeightAt(kCountryWeights, i);
  const int r = sum % 11;
  if ((r == 0 || r == 1) && t[3] == '0') return 0;
  return rtl::IntToStr(11 - r) == std::string(1, t[3]) ? 0 : -1;
}

bool IsServiceListItem(int item) { return InBarList(kServiceListItems, rtl::IntToStr(item)); }

bool IsReferencedNFModel(int model) { return InBarList(kReferencedNFModels, rtl::IntToStr(model)); }

bool ValidateSuframaCode(std::string_view code) {
  if (ZemoUtil::OnlyDigits(code).size() < 9) return false;
  // The weights run over the characters as written, so a separator among the first nine is a
  // conversion failure rather than something to skip.
  int sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum += DigitAt(code, i) * static_cast<int>(9 - i);
  return DigitAt(code, 8) == Mod11Digit(sum);
}

}  // namespace kivAuxiliar
