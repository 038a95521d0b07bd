#pragma once
// kesp-db, the companion of kesp: what its commands share. Each command is a
// function of its own file, given the words after its name, with its entry in
// kesp-db's table beside it (companion/cli/command_table.h); it returns the
// status of its end (0 done, 1 problems found or refused, 2 a usage error or
// a file that cannot be read or written), or ends the run through end_run() as kesp does.

#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_messages.h"
#include "companion/data_files.h"
#include "companion/file_reading.h"
#include "companion/work_folder.h"
#include "diagnostics/run_scope.h"

