// Placeholder: filled by the unit that builds it.
#pragma once
