/*
 * Writes both command forms to standard error, which end_run() flushes before the process exits.
 */
#include "driver/fatal.h"

#include "diagnostics/run_scope.h"
#include "platform/platform.h"
#include "output/process_output.h"

void usage()
{
    put_text(Stream::err, "usage: kesp filename\n");
    put_text(Stream::err, "       kesp REPORT ID-ID {ID-ID}\n");
    end_run(255);
}
