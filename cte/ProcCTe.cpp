#include "cte/ProcCTe.h"
