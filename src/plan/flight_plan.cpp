/*
 * Holds the one block being read; read_block_header() empties it per ROUTE.
 */
#include "plan/flight_plan.h"

FlightPlan flight_plan;
