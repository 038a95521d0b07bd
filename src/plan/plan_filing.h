#pragma once
// The filing loop every reader of a plan shares: kesp, lint and map go
// through the blocks of the plan that plan_reader was started on in the same
// steps, and differ only in what they do between them.

// What a reader does between the steps; a null hook is not called.
struct FilingHooks {
    // Before the REPORT and ROUTE lines of each block are read.
    void (*block_start)();
    // A REPORT line: `pair` is the rest of the line (kesp prints its route).
    void (*report)(const char* pair);
    // The legs of a ROUTE block are read: false leaves the block unfiled.
    bool (*legs_read)();
    // Whether the block goes on to the range check, and its record to the store.
    bool check_range;
    bool store;
    // The range is checked (when check_range), the record built, the record stored (when store).
    void (*range_checked)();
    void (*record_built)();
    void (*stored)();
};

// Reads and files the blocks to the end of the plan, as kesp does: for each
// ROUTE block the legs, the range check, the record and the store. Errors end
// the run (or throw, under a sink that does). Whether a ROUTE line was read.
bool file_blocks(const FilingHooks& hooks);
