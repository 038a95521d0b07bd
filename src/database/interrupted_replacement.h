#pragma once
// A replacement of the data files that a run began and did not end (killed
// between two renames, a crash, power loss) is finished before anything
// reads them, so that no run ever reads or files into a mixed pair.

#include <string>
#include <vector>

// Finishes the replacement that a journal in `folder` records, if there is
// one, and says so on the error stream as `program` ("kesp" or "kesp-db");
// `folder_text` names the folder in the messages ("" names none). Ends the run
// with status 2 when it cannot be finished. With `locked`, the caller holds
// the lock that keeps writers of the folder apart; otherwise it is taken
// while there is a journal to finish, and given up after. true when there
// was one: a writer then stops, lest it repeat what the interrupted run did.
bool finish_interrupted_replacement(const char* program, const std::string& folder, const std::string& folder_text,
                                    bool locked);

// The temporary files that interrupted writes of the data file `target` left,
// in a folder whose names are `names` (REQUIRES: the writers' lock is held, so
// no live writer has one): each is removed where `target` or one of `alike`
// (the file's backup, or the file a backup is of) holds its bytes, and is
// otherwise kept as TARGET.interrupted-XXXXXX, said as `program`, since it may be
// the only copy of a user's data.
void settle_stale_temporaries(const char* program, const std::string& target, const std::vector<std::string>& names,
                              const std::vector<std::string>& alike, const std::string& folder_text);
