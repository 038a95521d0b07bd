/*
 * Defines the single plan object that the header declares for sharing.
 */
#include "database/flight_plan.h"

FlightPlan flight_plan;
