#pragma once
// kesp's own filing run over the work folder with every write kept in
// memory: kesp reads the data files and the plan from the folder, and what
// it writes (ROUTES.BIN, and anything its start-up tidies) lands in the
// overlay instead, so that kesp-db file can show what a filing changes
// before anything on disk does, and then write it through its own backups.

#include <string>
#include <vector>

struct Platform;

// The platform of such a run, over `base` (kesp-db's own): relative paths
// taken in the work folder, reads of written files from memory, streams
// and the rest through `base`, the end of the run thrown as RunEnded.
Platform filing_overlay(const Platform& base);

// Forgets what earlier runs wrote into the overlay.
void clear_filing_overlay();

// What the runs wrote to the file whose base name is `lower_case_name`
// without regard to case (the name kesp found it by), into *bytes; false
// when they wrote none.
bool overlay_written(const char* lower_case_name, std::string* bytes);
