#pragma once
// How much kesp-db reads as one plan (fmt, lint, lint --fix): more than any
// real plan holds (a dump of a full database is under 1 MiB), so that an
// endless input, a device or a pipe that never ends, stops with an error
// instead of filling the memory or running for ever.

#include <cstddef>
#include <cstdint>
#include <string>

#include "companion/companion.h"

constexpr std::uint64_t max_plan_size = std::uint64_t{256} << 20;

struct PlatformFile;

// What plan reading keeps: the limit in force, and the plan whose reads are
// counted against it while open_plan_within_limit() has the platform's read.
struct PlanInput {
    std::uint64_t size_limit = max_plan_size;  // a test makes it small
    PlatformFile* counted_file = nullptr;
    long (*uncounted_read)(PlatformFile* file, void* buffer, std::size_t size) = nullptr;
    std::uint64_t counted = 0;
    bool stopped_at_limit = false;
};

extern PlanInput plan_input;

// The reset of a run: no plan is counted. The limit stays: it is the
// process's setting, not a run's. The platform's read is the run scope's
// to put back.
void reset_plan_input();

// The limit as messages say it: "256 MiB", or a count of bytes.
std::string plan_limit_text();

// Reads the plan `path` whole into *bytes ("-": standard input), as
// read_whole_file() reads it: too_large at the first byte past the limit;
// with `stop_at_nul`, holds_nul after the block that holds a NUL byte.
ReadResult read_plan(const std::string& path, std::string* bytes, bool stop_at_nul = false);

// Whether the plan `path` is a regular file larger than the limit, refused
// before it is read.
bool plan_file_past_limit(const std::string& path);

// Opens `path` for kesp's plan reader with its reads counted: the read that
// takes it past the limit fails as a read error would. false when it cannot
// be opened.
bool open_plan_within_limit(const std::string& path);

// Stops counting the plan of open_plan_within_limit(); whether it was stopped at the limit.
bool stop_counting_plan();
