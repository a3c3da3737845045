// The body groups (items, taxes, totals, transport, billing, payment, additional information,
// export, purchase, sugar cane) are not written yet: these writers write nothing, so a document
// holds its head groups only. Their real bodies replace this file.
#include "nfe/NFeW.h"

namespace kivNFeW {

void TNFeW::WriteDet() {}
void TNFeW::WriteProd(int) {}
void TNFeW::WriteNVE(int) {}
void TNFeW::WriteDetExport(int) {}
void TNFeW::WriteVeicProd(int) {}
void TNFeW::WriteMed(int) {}
void TNFeW::WriteArma(int) {}
void TNFeW::WriteComb(int) {}
void TNFeW::WriteCIDE(int) {}
void TNFeW::WriteICMSComb(int) {}
void TNFeW::WriteICMSInter(int) {}
void TNFeW::WriteICMSCons(int) {}
void TNFeW::WriteDI(int) {}
void TNFeW::WriteAdi(int, int) {}
void TNFeW::WriteImposto(int) {}
void TNFeW::WriteICMS(int) {}
void TNFeW::WriteIPI(int) {}
void TNFeW::WriteII(int) {}
void TNFeW::WritePIS(int) {}
void TNFeW::WritePISST(int) {}
void TNFeW::WriteCOFINS(int) {}
void TNFeW::WriteCOFINSST(int) {}
void TNFeW::WriteISSQN(int) {}
void TNFeW::WriteImpostoDevol(int) {}
void TNFeW::WriteTotal() {}
void TNFeW::WriteICMSTot() {}
void TNFeW::WriteISSQNtot() {}
void TNFeW::WriteRetTrib() {}
void TNFeW::WriteTransp() {}
void TNFeW::WriteTransporta() {}
void TNFeW::WriteRetTransp() {}
void TNFeW::WriteVeicTransp() {}
void TNFeW::WriteReboque() {}
void TNFeW::WriteVol() {}
void TNFeW::WriteLacres(int) {}
void TNFeW::WriteCobr() {}
void TNFeW::WriteFat() {}
void TNFeW::WriteDup() {}
void TNFeW::WritePag() {}
void TNFeW::WriteInfAdic() {}
void TNFeW::WriteObsCont() {}
void TNFeW::WriteObsFisco() {}
void TNFeW::WriteProcRef() {}
void TNFeW::WriteExporta() {}
void TNFeW::WriteCompra() {}
void TNFeW::WriteCana() {}
void TNFeW::WriteForDia() {}
void TNFeW::WriteDeduc() {}

void CSTICMSGroupSuffix(kivConversao::TkivCSTIcms, std::string&) {}

}  // namespace kivNFeW
