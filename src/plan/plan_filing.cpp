/*
 * Takes one ROUTE block at a time through parsing, range check, record and store, until the plan
 * ends.
 */
#include "plan/plan_filing.h"

#include "database/route_record.h"
#include "database/route_store.h"
#include "plan/plan_parser.h"
#include "plan/plan_reader.h"
#include "plan/vor_range.h"

bool file_blocks(const FilingHooks& hooks)
{
    bool route_read = false;
    for (;;) {
        if (hooks.block_start != nullptr)
            hooks.block_start();
        const char* pair = nullptr;
        PlanBlock block;
        // REPORT lines are handled at once: pair is valid only until the next line is read.
        while ((block = read_block_header(&pair)) == PlanBlock::report)
            if (hooks.report != nullptr)
                hooks.report(pair);
        if (block == PlanBlock::end)
            return route_read;
        // Set before the legs are parsed, so a block that legs_read turns down still counts.
        route_read = true;
        parse_legs();
        if (hooks.legs_read != nullptr && !hooks.legs_read())
            continue;
        if (hooks.check_range) {
            check_vor_range();
            if (hooks.range_checked != nullptr)
                hooks.range_checked();
        }
        build_record();
        if (hooks.record_built != nullptr)
            hooks.record_built();
        if (hooks.store) {
            // If a line ended the block, this is its number: push_back() does not lower
            // line_number.
            store_record(plan_reader.line_number);
            if (hooks.stored != nullptr)
                hooks.stored();
        }
    }
}
