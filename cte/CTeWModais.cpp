// The five modal groups written inside infModal: road, air, waterway, railway and pipeline.
// Their layout ids restart at "#01" in each modal group.
#include "cte/CTeWHelpers.h"
#include "foundation/Util.h"

namespace morvCTeW {

using namespace kivConversao;
using kivGerador::fkDate;
using kivGerador::fkDecimal2;
using kivGerador::fkDecimal6;
using kivGerador::fkInteger;
using kivGerador::fkString;
using grupos::WriteRepeated;

namespace {

// Writes the modal group chosen for the transport: road, air, waterway, railway or pipeline. Each
// method opens its tag, writes fields through Gerador.WriteField with a layout id, size range and
// occurrence, and closes the tag itself. Repeated subgroups go through grupos::WriteRepeated,
// which gets the item list, the tag with its id and a lambda that writes one item; nested lists
// nest these calls. Checks such as CheckUF or CheckAccessKey follow the field they check and reuse
// its id, and they get the raw value while the written field often keeps only its digits. The
// order of calls is the order of elements in the output.
constexpr std::string_view kNFeKey = "Chave de acesso das NF-e referenciadas";
constexpr std::string_view kUF = "Código do UF (Unidade da Federação)";

}  // namespace

// ---- Road ----

void TCTeW::WriteRodo() {
  const morvCTe::TRodo& rodo = CTe.Rodo;
  Gerador.WriteGroup("rodo", "#01");
  // RNTRC is cut down to its digits before the 8-to-8 size applies, so "1234-5678" is written as
  // "12345678".
  Gerador.WriteField(fkString, "#02", "RNTRC", 8, 8, 1, ZemoUtil::OnlyDigits(rodo.RNTRC),
                     "Registro Nacional de Transportadores Rodoviários de Carga");
  Gerador.WriteField(fkDate, "#03", "dPrev", 10, 10, 1, rodo.dPrev, "Data prevista de entrega");
  // FullLoadToCode turns the Lota enum into the one-character code. The same enum drives the two
  // ltSim tests below.
  Gerador.WriteField(fkString, "#04", "lota", 1, 1, 1, FullLoadToCode(rodo.Lota), "Indicador de lotação");
  WriteCIOT();
  WriteOcc();
  WriteValePed();
  // Vehicles and drivers belong to a full-load transport only.
  if (rodo.Lota == ltSim) WriteVeic();
  // Seals are written for every load kind and sit between vehicles and drivers, so the two ltSim
  // tests cannot be merged into one block.
  WriteLacRodo();
  if (rodo.Lota == ltSim) WriteMoto();
  Gerador.WriteGroup("/rodo");
}

// CIOT is optional (occurrence 0) but has a fixed length of 12.
void TCTeW::WriteCIOT() { Gerador.WriteField(fkString, "#05", "CIOT", 12, 12, 0, CTe.Rodo.CIOT); }

void TCTeW::WriteOcc() {
  // Each occ item carries its issuer inline. The emiOcc group opens and closes inside the lambda,
  // so every occ item gets exactly one.
  WriteRepeated(*this, CTe.Rodo.Occ, {"occ", "#06", "10"}, [&](const morvCTe::TOccCollectionItem& occ) {
    const morvCTe::TEmiOCC& emi = occ.EmiOCC;
    Gerador.WriteField(fkString, "#07", "serie", 1, 3, 0, occ.serie);
    Gerador.WriteField(fkInteger, "#08", "nOcc", 1, 6, 1, occ.nOcc);
    Gerador.WriteField(fkDate, "#09", "dEmi", 10, 10, 1, occ.dEmi);
    Gerador.WriteGroup("emiOcc", "#10");
    Gerador.WriteCnpjField("#11", emi.CNPJ, 1058, true);
    Gerador.WriteField(fkString, "#12", "cInt", 1, 10, 0, emi.cInt, "Código interno do emitente");
    Gerador.WriteField(fkString, "#13", "IE", 2, 14, 1, ZemoUtil::OnlyDigits(emi.IE), "Inscrição Estadual");
    // The check gets the stored IE, punctuation included, with the issuer's UF. The field above
    // holds only the digits.
    CheckStateRegistration(emi.IE, emi.UF, "#13");
    Gerador.WriteField(fkString, "#14", "UF", 2, 2, 1, emi.UF, kUF);
    CheckUF(emi.UF, "#14", "UF", "Sigla da UF");
    Gerador.WriteField(fkString, "#15", "fone", 7, 12, 0, ZemoUtil::OnlyDigits(emi.fone), "Telefone");
    Gerador.WriteGroup("/emiOcc");
  });
}

void TCTeW::WriteValePed() {
  // Both CNPJs are written as stored, with no digit stripping, so they must already be 14
  // characters to meet the 14-to-14 size. CNPJPg is optional.
  WriteRepeated(*this, CTe.Rodo.valePed, {"valePed", "#16", "990"}, [&](const morvCTe::TValePedCollectionItem& v) {
    Gerador.WriteField(fkString, "#17", "CNPJForn", 14, 14, 1, v.CNPJForn);
    Gerador.WriteField(fkString, "#18", "nCompra", 1, 20, 1, v.nCompra);
    Gerador.WriteField(fkString, "#19", "CNPJPg", 14, 14, 0, v.CNPJPg);
  });
}

void TCTeW::WriteVeic() {
  WriteRepeated(*this, CTe.Rodo.veic, {"veic", "#20", "4"}, [&](const morvCTe::TVeicCollectionItem& v) {
    const morvCTe::Tprop& prop = v.Prop;
    Gerador.WriteField(fkString, "#21", "cInt", 1, 10, 0, v.cInt);
    Gerador.WriteField(fkString, "#22", "RENAVAM", 9, 11, 1, v.RENAVAM);
    Gerador.WriteField(fkString, "#23", "placa", 1, 7, 1, v.placa);
    Gerador.WriteField(fkInteger, "#24", "tara", 1, 6, 1, v.tara);
    Gerador.WriteField(fkInteger, "#25", "capKG", 1, 6, 1, v.capKG);
    Gerador.WriteField(fkInteger, "#26", "capM3", 1, 3, 1, v.capM3);
    // Each of the four type fields goes through its own converter into a fixed-length code of one
    // or two characters.
    Gerador.WriteField(fkString, "#27", "tpProp", 1, 1, 1, VehicleOwnershipToCode(v.tpProp));
    Gerador.WriteField(fkString, "#28", "tpVeic", 1, 1, 1, VehicleKindToCode(v.tpVeic));
    Gerador.WriteField(fkString, "#29", "tpRod", 2, 2, 1, WheelsetTypeToCode(v.tpRod));
    Gerador.WriteField(fkString, "#30", "tpCar", 2, 2, 1, BodyTypeToCode(v.tpCar));
    Gerador.WriteField(fkString, "#31", "UF", 2, 2, 1, v.UF, kUF);
    CheckUF(v.UF, "#31", "UF", "Sigla da UF");
    // A return here ends only this vehicle's lambda, after the vehicle's own fields. The owner
    // group is skipped when CNPJCPF, RNTRC and xNome are all empty. Any one of them set is enough
    // to write the whole group, with the others possibly blank.
    if (prop.CNPJCPF.empty() && prop.RNTRC.empty() && prop.xNome.empty()) return;
    Gerador.WriteGroup("prop", "#32");
    Gerador.WriteCnpjCpfField("#33", "#34", prop.CNPJCPF, 1058);
    Gerador.WriteField(fkString, "#35", "RNTRC", 8, 8, 1, ZemoUtil::OnlyDigits(prop.RNTRC),
                       "Registro Nacional de Transportadores Rodoviários de Carga");
    Gerador.WriteField(fkString, "#36", "xNome", 1, 60, 1, prop.xNome, "Razão Social ou Nome");
    if (!prop.IE.empty()) {
      // Only the exact word counts as exempt here: an owner's registration is not trimmed first.
      const bool exempt = prop.IE == "ISENTO";
      // An exempt IE goes out as "ISENTO" with minimum size 0. Any other IE is cut down to digits
      // with minimum size 2, so "123.456.789" is written as "123456789". The check below still
      // sees the raw text.
      Gerador.WriteField(fkString, "#37", "IE", exempt ? 0 : 2, 14, 1, exempt ? prop.IE : ZemoUtil::OnlyDigits(prop.IE),
                         "Inscrição Estadual");
      CheckStateRegistration(prop.IE, prop.UF, "#37");
    }
    // The owner's UF is written and checked even when the owner's IE was left out.
    Gerador.WriteField(fkString, "#38", "UF", 2, 2, 1, prop.UF, kUF);
    CheckUF(prop.UF, "#38", "UF", "Sigla da UF");
    Gerador.WriteField(fkString, "#39", "tpProp", 1, 1, 1, CarrierOwnerTypeToCode(prop.tpProp), "Tipo de Proprietário");
    Gerador.WriteGroup("/prop");
  });
}

void TCTeW::WriteLacRodo() {
  WriteRepeated(*this, CTe.Rodo.Lacres, {"lacRodo", "#40", "990", "Grupo de lacres"},
                [&](const morvCTe::TLacresCollectionItem& l) {
                  Gerador.WriteField(fkString, "#41", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
                });
}

void TCTeW::WriteMoto() {
  WriteRepeated(*this, CTe.Rodo.moto, {"moto", "#42", "990", "Informações do(s) Motorista(s)"},
                [&](const morvCTe::TMotoCollectionItem& m) {
                  // Drivers are written only for full-load transports. Each one needs a name and
                  // an 11-character CPF, written as stored.
                  Gerador.WriteField(fkString, "#43", "xNome", 1, 60, 1, m.xNome);
                  Gerador.WriteField(fkString, "#44", "CPF", 11, 11, 1, m.CPF);
                });
}

// ---- Air ----

void TCTeW::WriteAereo() {
  const morvCTe::Taereo& aereo = CTe.Aereo;
  const morvCTe::TnatCarga& nat = aereo.natCarga;
  Gerador.WriteGroup("aereo", "#01");
  // nMinu is optional, but when written it takes exactly nine places.
  Gerador.WriteField(fkInteger, "#02", "nMinu", 9, 9, 0, aereo.nMinu);
  Gerador.WriteField(fkString, "#03", "nOCA", 14, 14, 0, aereo.nOCA);
  Gerador.WriteField(fkDate, "#04", "dPrev", 10, 10, 1, aereo.dPrev);
  Gerador.WriteField(fkString, "#05", "xLAgEmi", 1, 20, 0, aereo.xLAgEmi);
  Gerador.WriteField(fkString, "#06", "IdT", 1, 14, 0, aereo.IdT);
  // tarifa is always written. CL and vTar are required in it, and cTar is optional.
  Gerador.WriteGroup("tarifa", "#07");
  Gerador.WriteField(fkString, "#08", "CL", 1, 2, 1, aereo.tarifa.CL);
  Gerador.WriteField(fkString, "#09", "cTar", 1, 4, 0, aereo.tarifa.cTar);
  Gerador.WriteField(fkDecimal2, "#10", "vTar", 1, 15, 1, aereo.tarifa.vTar);
  Gerador.WriteGroup("/tarifa");
  // natCarga is written when any of its three fields is set. A cInfManu of 0 counts as unset, so a
  // cargo with blank texts and cInfManu = 0 gets no natCarga group.
  if (!nat.xDime.empty() || !nat.cIMP.empty() || nat.cInfManu != 0) {
    Gerador.WriteGroup("natCarga", "#11");
    Gerador.WriteField(fkString, "#12", "xDime", 5, 14, 0, nat.xDime);
    Gerador.WriteField(fkInteger, "#13", "cInfManu", 1, 2, 0, nat.cInfManu);
    Gerador.WriteField(fkString, "#14", "cIMP", 3, 3, 0, nat.cIMP);
    Gerador.WriteGroup("/natCarga");
  }
  Gerador.WriteGroup("/aereo");
}

// ---- Waterway ----

void TCTeW::WriteAquav() {
  const morvCTe::Taquav& aquav = CTe.Aquav;
  Gerador.WriteGroup("aquav", "#01");
  Gerador.WriteField(fkDecimal2, "#02", "vPrest", 1, 15, 1, aquav.vPrest);
  Gerador.WriteField(fkDecimal2, "#03", "vAFRMM", 1, 15, 1, aquav.vAFRMM);
  Gerador.WriteField(fkString, "#04", "nBooking", 1, 10, 0, aquav.nBooking);
  Gerador.WriteField(fkString, "#05", "nCtrl", 1, 10, 0, aquav.nCtrl);
  Gerador.WriteField(fkString, "#06", "xNavio", 1, 60, 1, aquav.xNavio);
  // Barges are listed between the ship name and the voyage number, which is their place in the
  // element order.
  WriteRepeated(*this, aquav.balsa, {"balsa", "#07", "3"}, [&](const morvCTe::TbalsaCollectionItem& b) {
    Gerador.WriteField(fkString, "#08", "xBalsa", 1, 60, 1, b.xBalsa);
  });
  Gerador.WriteField(fkString, "#09", "nViag", 1, 10, 0, aquav.nViag);
  Gerador.WriteField(fkString, "#10", "direc", 1, 1, 1, DirectionToCode(aquav.direc));
  Gerador.WriteField(fkString, "#11", "prtEmb", 1, 60, 0, aquav.prtEmb);
  Gerador.WriteField(fkString, "#12", "prtTrans", 1, 60, 0, aquav.prtTrans);
  Gerador.WriteField(fkString, "#13", "prtDest", 1, 60, 0, aquav.prtDest);
  Gerador.WriteField(fkString, "#14", "tpNav", 1, 1, 1, NavigationTypeToCode(aquav.tpNav));
  Gerador.WriteField(fkString, "#15", "irin", 1, 10, 1, aquav.irin);
  WriteRepeated(*this, aquav.detCont, {"detCont", "#16", "990"}, [&](const morvCTe::TdetContCollectionItem& c) {
    Gerador.WriteField(fkString, "#17", "nCont", 1, 20, 1, c.nCont);
    // Seals belong to each container and are nested inside its detCont item, after nCont.
    WriteRepeated(*this, c.Lacre, {"lacre", "#18", "3"}, [&](const morvCTe::TLacreCollectionItem& l) {
      Gerador.WriteField(fkString, "#19", "nLacre", 1, 20, 1, l.nLacre);
    });
    // The return leaves this container after its number and seals. infDoc opens only when there is
    // at least one NF or NF-e item, so an empty wrapper is never written.
    if (c.infNFCont.Empty() && c.infNFeCont.Empty()) return;
    Gerador.WriteGroup("infDoc", "#20");
    WriteRepeated(*this, c.infNFCont, {"infNF", "#21", "990"}, [&](const morvCTe::TinfNFContCollectionItem& nf) {
      Gerador.WriteField(fkString, "#22", "serie", 1, 3, 1, nf.serie);
      Gerador.WriteField(fkString, "#23", "nDoc", 1, 20, 1, nf.nDoc);
      Gerador.WriteField(fkDecimal2, "#24", "unidRat", 1, 5, 1, nf.unidRat);
    });
    WriteRepeated(*this, c.infNFeCont, {"infNFe", "#25", "990"}, [&](const morvCTe::TinfNFeContCollectionItem& nfe) {
      // The key is written with only its digits and must then be 44 long. CheckAccessKey validates
      // the key as stored.
      Gerador.WriteField(fkString, "#26", "chave", 44, 44, 1, ZemoUtil::OnlyDigits(nfe.chave), kNFeKey);
      CheckAccessKey(nfe.chave, "#26", "chave", kNFeKey);
      Gerador.WriteField(fkDecimal2, "#27", "unidRat", 1, 5, 1, nfe.unidRat);
    });
    Gerador.WriteGroup("/infDoc");
  });
  Gerador.WriteGroup("/aquav");
}

// ---- Railway ----

void TCTeW::WriteFerrov() {
  const morvCTe::Tferrov& ferrov = CTe.Ferrov;
  Gerador.WriteGroup("ferrov", "#01");
  Gerador.WriteField(fkString, "#02", "tpTraf", 1, 1, 1, RailTrafficTypeToCode(ferrov.tpTraf));
  // trafMut is written for every railway CT-e, whatever tpTraf holds. Both of its fields go
  // through the same converter.
  Gerador.WriteGroup("trafMut", "#03");
  Gerador.WriteField(fkString, "#04", "respFat", 1, 1, 1, MutualTrafficResponsibleToCode(ferrov.trafMut.respFat));
  Gerador.WriteField(fkString, "#05", "ferrEmi", 1, 1, 1, MutualTrafficResponsibleToCode(ferrov.trafMut.ferrEmi));
  Gerador.WriteGroup("/trafMut");
  Gerador.WriteField(fkString, "#06", "fluxo", 1, 10, 1, ferrov.fluxo);
  Gerador.WriteField(fkString, "#07", "idTrem", 1, 7, 0, ferrov.idTrem);
  Gerador.WriteField(fkDecimal2, "#08", "vFrete", 1, 15, 1, ferrov.vFrete);
  WriteFerroEnv();
  WriteDetVag();
  Gerador.WriteGroup("/ferrov");
}

void TCTeW::WriteFerroEnv() {
  const morvCTe::TferroSub& env = CTe.Ferrov.ferroEnv;
  // The sending railway group is skipped only when both CNPJ and xNome are empty. Either one set
  // writes it.
  if (env.CNPJ.empty() && env.xNome.empty()) return;
  Gerador.WriteGroup("ferroEnv", "#09");
  Gerador.WriteCnpjField("#10", env.CNPJ, 1058, true);
  Gerador.WriteField(fkString, "#11", "cInt", 1, 10, 0, env.cInt);
  // IE is optional here. When given, it is checked against the UF of the railway's address, which
  // WriteEnderFerro writes after xNome.
  if (!env.IE.empty()) {
    Gerador.WriteField(fkString, "#12", "IE", 2, 14, 1, ZemoUtil::OnlyDigits(env.IE), "Inscrição Estadual");
    CheckStateRegistration(env.IE, env.EnderFerro.UF, "#12");
  }
  Gerador.WriteField(fkString, "#13", "xNome", 1, 60, 1, env.xNome, "Razão Social ou Nome");
  WriteEnderFerro();
  Gerador.WriteGroup("/ferroEnv");
}

void TCTeW::WriteDetVag() {
  // Each wagon writes its number with exactly eight places, then capacity, type and weights, then
  // its seals, containers and apportionment group.
  WriteRepeated(*this, CTe.Ferrov.detVag, {"detVag", "#23", "990"}, [&](const morvCTe::TdetVagCollectionItem& v) {
    Gerador.WriteField(fkInteger, "#24", "nVag", 8, 8, 1, v.nVag);
    Gerador.WriteField(fkDecimal2, "#25", "cap", 1, 5, 0, v.cap);
    Gerador.WriteField(fkString, "#26", "tpVag", 3, 3, 0, v.tpVag);
    Gerador.WriteField(fkDecimal2, "#27", "pesoR", 1, 5, 1, v.pesoR);
    Gerador.WriteField(fkDecimal2, "#28", "pesoBC", 1, 5, 1, v.pesoBC);
    WriteRepeated(*this, v.lacDetVag, {"lacDetVag", "#29", "990"}, [&](const morvCTe::TlacDetVagCollectionItem& l) {
      Gerador.WriteField(fkString, "#30", "nLacre", 1, 20, 1, l.nLacre);
    });
    WriteRepeated(*this, v.contVag, {"contVag", "#31", "990"}, [&](const morvCTe::TcontVagCollectionItem& c) {
      Gerador.WriteField(fkString, "#32", "nCont", 1, 20, 1, c.nCont);
      Gerador.WriteField(fkDate, "#33", "dPrev", 10, 10, 0, c.dPrev);
    });
    // This follows the infDoc pattern: ratVag is skipped, ending this wagon's lambda, when the
    // wagon has neither NF nor NF-e apportionments.
    if (v.ratNF.Empty() && v.ratNFe.Empty()) return;
    Gerador.WriteGroup("ratVag", "#34");
    WriteRepeated(*this, v.ratNF, {"ratNF", "#35", "990"}, [&](const morvCTe::TratNFCollectionItem& nf) {
      Gerador.WriteField(fkString, "#36", "serie", 1, 3, 1, nf.serie);
      Gerador.WriteField(fkString, "#37", "nDoc", 1, 20, 1, nf.nDoc);
      Gerador.WriteField(fkDecimal2, "#38", "pesoRat", 1, 5, 1, nf.pesoRat);
    });
    WriteRepeated(*this, v.ratNFe, {"ratNFe", "#39", "990"}, [&](const morvCTe::TratNFeCollectionItem& nfe) {
      // As in the waterway group, only the digits of the key are written, and the check gets the
      // raw key.
      Gerador.WriteField(fkString, "#40", "chave", 44, 44, 1, ZemoUtil::OnlyDigits(nfe.chave), kNFeKey);
      CheckAccessKey(nfe.chave, "#40", "chave", kNFeKey);
      Gerador.WriteField(fkDecimal2, "#41", "pesoRat", 1, 5, 1, nfe.pesoRat);
    });
    Gerador.WriteGroup("/ratVag");
  });
}

// ---- Pipeline ----

void TCTeW::WriteDuto() {
  Gerador.WriteGroup("duto", "#01");
  // The pipeline tariff uses six decimal places and is optional. Both dates are required.
  Gerador.WriteField(fkDecimal6, "#02", "vTar", 1, 15, 0, CTe.duto.vTar);
  Gerador.WriteField(fkDate, "#03", "dIni", 10, 10, 1, CTe.duto.dIni);
  Gerador.WriteField(fkDate, "#04", "dFim", 10, 10, 1, CTe.duto.dFim);
  Gerador.WriteGroup("/duto");
}

}  // namespace morvCTeW
