// A plan file as it may be: it includes database/.
#pragma once
#include "database/reaches_up.h"
