#include "foundation/Signature.h"
