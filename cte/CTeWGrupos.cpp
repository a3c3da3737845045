// These groups are not written yet: the body of infCte holds only what the other writers put
// there until the group writers replace these empty definitions.
#include "cte/CTeW.h"

namespace morvCTeW {

void TCTeW::WriteIde() {}
void TCTeW::WriteCompl() {}
void TCTeW::WriteEmit() {}
void TCTeW::WriteRem() {}
void TCTeW::WriteExped() {}
void TCTeW::WriteReceb() {}
void TCTeW::WriteDest() {}
void TCTeW::WriteVPrest() {}
void TCTeW::WriteImp() {}
void TCTeW::WriteInfCTeNorm() {}
void TCTeW::WriteInfCteComp() {}
void TCTeW::WriteInfCteAnu() {}

}  // namespace morvCTeW
