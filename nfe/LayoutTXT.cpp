// The two TXT layouts. Layout 1.10 is layout 2.00 less the fields that 2.00 added, so it is
// given as runs of the 2.00 lines and the lines of its own.
#include "nfe/LayoutTXT.h"

#include <array>

#include "foundation/Rtl.h"

namespace kivLayoutTXT {
namespace {

// Record marker, record name, then "|" + field + "¨" per field still to be filled.
constexpr std::array<std::string_view, 105> kLayout200 = {
    "<B01>       NOTA FISCAL|1",
    "<B01>     A|2.00|^id^",
    "<B01>     B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|hSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|TpAmb¨|FinNFe¨|ProcEmi¨|VerProc¨|dhCont¨|xJust¨",
    "<B12a>  B13|refNFe¨",
    "<B14>   B14|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<B20a> B20a|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨",
    "<B20d> B20d|CNPJ¨",
    "<B20e> B20e|CPF¨",
    "<B20i> B20i|refCTe¨",
    "<B20j> B20j|mod¨|nECF¨|nCOO¨",
    "<C01>     C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨",
    "<C01>   C02|CNPJ¨",
    "<C01>  C02a|CPF¨",
    "<C05>   C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01>     D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01>     E|XNome¨|IE¨|ISUF¨|EMAIL¨",
    "<E01>   E02|CNPJ¨",
    "<E01>   E03|CPF¨",
    "<E05>   E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01>     F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<F01>   F02|CNPJ¨",
    "<F01>  F02a|CPF¨",
    "<G01>     G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01>   G02|CNPJ¨",
    "<G01>  G02a|CPF¨",
    "<H01>     H|NItem¨|InfAdProd¨",
    "<I01>     I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨",
    "<I18>   I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|CExportador¨",
    "<I25>   I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨",
    "<J01>     J|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<K01>     K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨",
    "<L00>     L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<L01>   L01|CProdANP¨|CODIF¨|QTemp¨|UFCons¨",
    "<L105> L105|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<L109> L109|VBCICMS¨|VICMS¨|VBCICMSST¨|VICMSST¨",
    "<L114> L114|VBCICMSSTDest¨|VICMSSTDest¨",
    "<L117> L117|VBCICMSSTCons¨|VICMSSTCons¨|UFCons¨",
    "<M01>     M|VTotTrib¨",
    "<N01>     N",
    "<N02>   N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N03>   N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N04>   N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N05>   N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N06>   N06|Orig¨|CST¨",
    "<N07>   N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N08>   N08|Orig¨|CST¨|VBCSTRet¨|VICMSSTRet¨",
    "<N09>   N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10>   N10|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10a> N10a|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|pBCOp¨|UFST¨",
    "<N10b> N10b|Orig¨|CST¨|vBCSTRet¨|vICMSSTRet¨|vBCSTDest¨|vICMSSTDest¨",
    "<N10c> N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨",
    "<N10d> N10d|Orig¨|CSOSN¨",
    "<N10e> N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|modBCST¨|vBCSTRet¨|vICMSSTRet¨",
    "<N10h> N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<O01>     O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07>   O07|CST¨|VIPI¨",
    "<O07>   O10|VBC¨|PIPI¨",
    "<O07>   O11|QUnid¨|VUnid¨",
    "<O08>   O08|CST¨",
    "<P01>     P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01>     Q",
    "<Q02>   Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03>   Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04>   Q04|CST¨",
    "<Q05>   Q05|CST¨|VPIS¨",
    "<Q05>   Q07|VBC¨|PPIS¨",
    "<Q05>   Q10|QBCProd¨|VAliqProd¨",
    "<R01>     R|VPIS¨",
    "<R01>   R02|VBC¨|PPIS¨",
    "<R01>   R04|QBCProd¨|VAliqProd¨",
    "<S01>     S",
    "<S02>   S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03>   S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04>   S04|CST¨",
    "<S05>   S05|CST¨|VCOFINS¨",
    "<S05>   S07|VBC¨|PCOFINS¨",
    "<S05>   S09|QBCProd¨|VAliqProd¨",
    "<T01>     T|VCOFINS¨",
    "<T01>   T02|VBC¨|PCOFINS¨",
    "<T01>   T04|QBCProd¨|VAliqProd¨",
    "<U01>     U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|CSitTrib¨",
    "<W01>     W",
    "<W02>   W02|VBC¨|VICMS¨|VBCST¨|VST¨|VProd¨|VFrete¨|VSeg¨|VDesc¨|VII¨|VIPI¨|VPIS¨|VCOFINS¨|VOutro¨|VNF¨|VTotTrib¨",
    "<W17>   W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨",
    "<W23>   W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01>     X|ModFrete¨",
    "<X03>   X03|XNome¨|IE¨|XEnder¨|UF¨|XMun¨",
    "<X03>   X04|CNPJ¨",
    "<X03>   X05|CPF¨",
    "<X11>   X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18>   X18|Placa¨|UF¨|RNTC¨",
    "<X22>   X22|Placa¨|UF¨|RNTC¨",
    "<X26>   X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X33>   X33|NLacre¨",
    "<Y01>     Y",
    "<Y02>   Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07>   Y07|NDup¨|DVenc¨|VDup¨",
    "<Z01>     Z|InfAdFisco¨|InfCpl¨",
    "<Z04>   Z04|XCampo¨|XTexto¨",
    "<Z07>   Z07|XCampo¨|XTexto¨",
    "<Z10>   Z10|NProc¨|IndProc¨",
    "<ZA01>   ZA|UFEmbarq¨|XLocEmbarq¨",
    "<ZB01>   ZB|XNEmp¨|XPed¨|XCont¨",
};

// One step of layout 1.10: the 2.00 lines `first` to `last` (numbered from 1), or, when
// `first` is 0, a line of its own.
struct Layout110Step {
  // The 1-based number of the first kLayout200 line of a run. A value of 0 marks a step that
  // writes `own` instead, so no run can start at 0.
  int first;
  // The last line of the run, inclusive: {4, 5} writes the B13 and B14 lines. Both numbers must
  // lie within 1..105, because BuildLayoutTXT reads kLayout200[n - 1] directly.
  int last;
  // Read only when first is 0; in a run step it stays empty and is not looked at.
  std::string_view own;
};

constexpr Layout110Step kLayout110[] = {
    {1, 1, {}},
    {0, 0, "<B01>     A|1.10|^id^"},
    {0, 0, "<B01>     B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|TpAmb¨|FinNFe¨|ProcEmi¨|VerProc¨"},
    {4, 5, {}},
    {0, 0, "<C01>     C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨"},
    {12, 15, {}},
    {0, 0, "<E01>     E|XNome¨|IE¨|ISUF¨"},
    {17, 19, {}},
    {0, 0, "<F01>     F|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨"},
    {0, 0, "<G01>     G|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨"},
    {26, 26, {}},
    {0, 0, "<I01>     I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|Genero¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨"},
    {28, 29, {}},
    {0, 0, "<J01>     J|TpOp¨|Chassi¨|CCor¨|XCor¨|Pot¨|CM3¨|PesoL¨|PesoB¨|NSerie¨|TpComb¨|NMotor¨|CMKG¨|Dist¨|RENAVAM¨|AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨"},
    {31, 32, {}},
    {0, 0, "<L01>   L01|CProdANP¨|CODIF¨|QTemp¨"},
    {34, 45, {}},
    {0, 0, "<N08>   N08|Orig¨|CST¨|VBCST¨|VICMSST¨"},
    {47, 47, {}},
    {0, 0, "<N10>   N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨"},
    {57, 82, {}},
    {0, 0, "<U01>     U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨"},
    {84, 101, {}},
    {103, 105, {}},
};

}  // namespace

// Builds the layout in place, so one string collects every line across calls; only the line end
// written below separates the records.
void AppendLayoutLine(std::string& text, std::string_view line) {
  // The whole line is upper-cased, marker and field names alike: "<B12a>  B13|refNFe¨" is written
  // with "REFNFE".
  text += rtl::UpperCase(line);
  // LF before CR: each line reads back followed by an empty entry, which matches no record.
  text += "\n\r";
}

// The table is chosen by the exact version text. "2.00" writes kLayout200 as it stands and "1.10"
// walks kLayout110; any other text, such as "2.0" or " 2.00", leaves the result empty.
std::string BuildLayoutTXT(std::string_view version) {
  std::string text;
  if (version == "2.00") {
    // All 105 lines are written in table order.
    for (std::string_view line : kLayout200) AppendLayoutLine(text, line);
  } else if (version == "1.10") {
    // The steps run in table order, so the 1.10 text has exactly the record order the steps give.
    // A record is added or moved by placing its step at the point where its line should appear.
    for (const Layout110Step& step : kLayout110) {
      // An own line is written as given and adds nothing from kLayout200.
      if (step.first == 0) {
        AppendLayoutLine(text, step.own);
        continue;
      }
      // n is 1-based, hence n - 1: the run {12, 15} writes indices 11 to 14, which are the C02,
      // C02a, C05 and D lines.
      for (int n = step.first; n <= step.last; ++n) AppendLayoutLine(text, kLayout200[static_cast<std::size_t>(n - 1)]);
    }
  }
  // No error is raised for an unknown version; the empty text is the only sign of one.
  return text;
}

}  // namespace kivLayoutTXT
