// NF-e page conversion: a saved NF-e consultation page in, NF-e XML out.
//
// The page is first reduced to its visible texts, one entry per table cell or block element,
// each followed by the separator "|&|" (the separated page text). The section and item readers
// then find values by label search in that text and fill an NF-e model, which the NF-e writer
// turns into XML. All texts are Windows-1252; positions count from 1.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/StringList.h"
#include "nfe/NFe.h"

namespace ZemoPagrel {

// The separator that ends every entry of the separated page text.
inline constexpr std::string_view kEntrySeparator = "|&|";
// Items past this many are dropped.
inline constexpr int kMaxItems = 990;

// ---- Entry ------------------------------------------------------------------------------------

// The NF-e XML of the decoded (Windows-1252) page; raises an Exception when the page shows no
// NF-e access key, shows no item that can be read or a date that cannot be read, or with the
// run-time conversion message for a vehicle year that is no integer. `alerts`, when given,
// receives the writer's alerts about the document (none for a page the readers know whole).
std::string NFePageToXml(const std::string& page, std::vector<std::string>* alerts = nullptr);

// ---- Reduction (PagrelReducao.cpp) --------------------------------------------------------------

// The separated page text: the kept entries of the body, their character references decoded
// once (htmltext::DecodeReferences), each followed by "|&|", then CR LF (the empty text when
// nothing is kept).
std::string ReduceNFePage(std::string_view page);
// The same, counting into `work` the bytes its passes read and write, so that its cost can be
// checked without a clock.
std::string ReduceNFePage(std::string_view page, std::size_t& work);
// The body (from after the "<BODY " tag to the last "</BODY"), script and style elements
// removed, line breaks removed, blanks collapsed, CR LF before the opening block tags.
std::string ExtractBodyText(std::string_view page);
// The text without its script and style elements (an unclosed one runs to the end).
std::string RemoveScriptAndStyle(std::string_view text);
// The text without any CR and LF.
std::string RemoveLineBreaks(std::string_view text);
// Every run of blanks reduced to one blank (a leading blank is kept).
std::string CollapseSpaces(std::string_view text);
// CR LF put before every opening tag whose name is in `names` (exact, case-sensitive); a tag
// still open at the end is dropped.
std::string BreakBeforeTags(std::string_view text, std::initializer_list<std::string_view> names);
// BreakBeforeTags with td, tr, li, h1, ul, div, p, table, tbody and fieldset.
std::string BreakBeforeBlockTags(std::string_view text);
// One left-to-right pass replacing each search text by the replacement at the same index; at a
// position the first search text (in list order) that stands there in full wins.
std::string MultiReplace(std::string_view text, const std::vector<std::string>& searches,
                         const std::vector<std::string>& replacements);

// ---- Text operations of the readers (PagrelReducao.cpp) ---------------------------------------

// With the title (trimmed, matched ignoring case) found in `text`: rest := the text from the
// title on, before := the text before it. Not found: before := empty, rest unchanged.
void SplitAtSection(std::string_view title, std::string_view text, std::string& rest,
                    std::string& before);
// The value after the first occurrence of the trimmed label (ASCII letters matched ignoring
// case): `width` > 0 takes that many characters, otherwise up to the next "|&|" (empty when
// none follows); trimmed. Empty when the label is absent.
std::string LabelValue(std::string_view text, std::string_view label, int width);
// LabelValue of the first label, in order, whose value is not empty; empty when none.
std::string FirstLabelValue(std::string_view text, std::initializer_list<std::string_view> labels,
                            int width);
// The text as a number: with `dotIsDecimal` every "." becomes ",", otherwise every "." is
// removed (thousands dots); then ParseCommaDecimal.
double ParsePageNumber(std::string_view text, bool dotIsDecimal = false);
// The text as a number with "," as decimal separator (blanks around and a sign allowed); 0 when
// it is not one.
double ParseCommaDecimal(std::string_view text);
// ParsePageNumber without the dot flag, exactly, as an amount rounded to four places with ties
// to the even one; 0 when the text is not a number or out of range.
Currency ParsePageAmount(std::string_view text);
// ParseCommaDecimal exactly as an amount (same rounding; dots are not removed first).
Currency ParseCommaAmount(std::string_view text);
// "dd/mm/yyyy", optionally followed by one or more blanks and "hh:nn[:ss]" with an optional UTC
// offset ("-03:00", left aside); 0 when the text is blank or cannot be read.
TDateTime ParsePageDateTime(std::string_view text);
// As ParsePageDateTime; false (and 0) only for a non-blank text that is no date.
bool TryParsePageDateTime(std::string_view text, TDateTime& value);
// ParsePageDateTime for a date the document needs: a non-blank text that is no date raises an
// Exception naming the page's field.
TDateTime ReadPageDate(std::string_view text, std::string_view field);
// The text after the first occurrence of the marker; the whole text when it is absent.
std::string TextAfterFirst(std::string_view text, std::string_view marker);
// TextAfterFirst applied n times.
std::string TextAfterNth(std::string_view text, std::string_view marker, int n);
// Appends the parts between delimiters in order (a trailing delimiter gives an empty last part,
// a text without it gives itself); nothing for an empty text or delimiter.
void SplitIntoList(std::string_view text, std::string_view delimiter, TStringList& list);
// The last part (`last`) or the part at the 0-based index; empty when there is none.
std::string SplitPart(std::string_view text, std::string_view delimiter, bool last, int index);
// The text without its last n + 1 characters when n >= 1; unchanged otherwise.
std::string DropTail(std::string_view text, int n);
// An address text split at its last comma: the number is the part after it (untrimmed) and the
// street the part before; `hasNumber` is false (street = the whole text, number empty) when
// there is no comma or nothing but blanks follows the last one.
struct StreetAndNumber {
  std::string street;
  std::string number;
  bool hasNumber = false;
};
StreetAndNumber SplitStreetAndNumber(std::string_view address);

// ---- Searches shared by the readers (PagrelReducao.cpp) ----------------------------------------

// 0-based index of `needle` in `text` from `from`, ASCII letters matched ignoring case; npos
// when absent or `needle` is empty.
std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from = 0);
// As above with Windows-1252 letters (accented ones included) matched ignoring case.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);
// The text from the first occurrence of `title` (matched ignoring case) on; empty when absent.
std::string_view FromTitle(std::string_view text, std::string_view title);
// The decimal integer of the text, or `fallback` when it is not one.
int IntegerOr(std::string_view text, int fallback);

// The label reads of one text, named as the readers' tables name them.
class PageLabels {
 public:
  explicit PageLabels(std::string_view text) : text_(text) {}
  // LabelValue.
  std::string L(std::string_view label, int width = 0) const { return LabelValue(text_, label, width); }
  // FirstLabelValue.
  std::string F(std::initializer_list<std::string_view> labels, int width = 0) const {
    return FirstLabelValue(text_, labels, width);
  }
  // LabelValue up to the separator, as an amount.
  Currency N(std::string_view label) const { return ParsePageAmount(L(label)); }
  // FirstLabelValue up to the separator, as an amount.
  Currency NF(std::initializer_list<std::string_view> labels) const { return ParsePageAmount(F(labels)); }

 private:
  std::string_view text_;
};

// ---- Builder and section readers (Pagrel.cpp, PagrelSecoes.cpp) --------------------------------

// The NF-e XML of a separated page text; raises an Exception when it shows no 44-digit access
// key of model 55 or no item with a product code or description. `alerts` as for NFePageToXml.
std::string BuildNFeXmlFromPageText(std::string_view text, std::vector<std::string>* alerts = nullptr);
// The model filled from a separated page text (what BuildNFeXmlFromPageText writes).
void FillNFeFromPageText(std::string_view text, kivNFe::TNFe& nfe);
// The item texts of the products part: from its 88th character, cut before "|&|2|&|",
// "|&|3|&|", ... in turn; at most kMaxItems, at least one (possibly empty).
std::vector<std::string_view> SplitItemTexts(std::string_view products);

// Key, identification, signature values and protocol (identification part; `fromIssuer` is the
// text from the issuer title on).
void ReadNFeIdentification(std::string_view part, std::string_view fromIssuer, kivNFe::TNFe& nfe);
// InfAdic.infAdFisco.
void ReadNFeFiscoInfo(std::string_view fromIssuer, kivNFe::TNFe& nfe);
// Emit with its address, Ide.cUF and Ide.cMunFG.
void ReadNFeIssuer(std::string_view part, kivNFe::TNFe& nfe);
// Entrega, Retirada, Dest with its address.
void ReadNFeRecipient(std::string_view part, kivNFe::TNFe& nfe);
// Total.ICMSTot (read in the recipient part).
void ReadNFeTotals(std::string_view part, kivNFe::TNFe& nfe);
// Transp: freight mode, carrier, vehicle (only with a plate) and the first volume.
void ReadNFeTransport(std::string_view part, kivNFe::TNFe& nfe);
// Cobr.Dup.
void ReadNFeDuplicates(std::string_view part, kivNFe::TNFe& nfe);
// Avulsa.
void ReadNFeAvulsa(std::string_view part, kivNFe::TNFe& nfe);
// InfAdic.infCpl.
void ReadNFeContributorInfo(std::string_view part, kivNFe::TNFe& nfe);

// ---- Item readers (PagrelItens.cpp) -------------------------------------------------------------

// Fills the item numbered `itemNumber` (from 1, its position in Det) from its text.
void ReadNFeItem(std::string_view text, int itemNumber, kivNFe::TDetCollectionItem& item);
// Prod.veicProd, only when the chassis is shown; raises the run-time integer message for a
// model or manufacture year that is not an integer.
void ReadNFeItemVehicle(std::string_view text, kivNFe::TDetCollectionItem& item);
// Imposto.ICMS.
void ReadNFeItemICMS(std::string_view text, kivNFe::TDetCollectionItem& item);
// Imposto.IPI.
void ReadNFeItemIPI(std::string_view text, kivNFe::TDetCollectionItem& item);
// Imposto.PIS.
void ReadNFeItemPIS(std::string_view text, kivNFe::TDetCollectionItem& item);
// Imposto.COFINS.
void ReadNFeItemCOFINS(std::string_view text, kivNFe::TDetCollectionItem& item);
// New items of Prod.med.
void ReadNFeItemMedicines(std::string_view text, kivNFe::TDetCollectionItem& item);

}  // namespace ZemoPagrel
