// A lower layer reaching up, for the test of the layer check.
#pragma once
#include "plan/tokens.h"
