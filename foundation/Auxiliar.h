// Document helpers: state codes and access keys, document-number checks, state-registration
// check, XML text preparation, dates and time zones (namespace kivAuxiliar).
#pragma once

#include "foundation/AccessKey.h"
#include "foundation/DocumentChecks.h"
#include "foundation/StateRegistration.h"
#include "foundation/XmlText.h"
