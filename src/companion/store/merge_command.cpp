// kesp-db merge: two changed copies of a route database merged pair by pair
// against their base, for people who keep one together (and git's merge driver).
#include <cerrno>
#include <cstring>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/store/database_diff.h"
#include "companion/safe_text.h"
#include "companion/store/route_merge.h"
#include "database/data_file_names.h"
#include "database/interrupted_replacement.h"
#include "database/node_record.h"
#include "database/route_store.h"
#include "platform/atomic_replace.h"
#include "platform/platform.h"
#include "platform/process_output.h"
#include "platform/text_case.h"

// The entries carry no numbers of their own, so their order must match the enum in merge_command:
// -o, then --nodes, then --name.
const CommandRules merge_rules = {"merge",
                                  ValueKind::file,
                                  true,
                                  {{nullptr, 'o', true, ValueKind::file},
                                   {"nodes", 0, true, ValueKind::file},
                                   {"name", 0, true, ValueKind::file}}};

namespace {

struct Copy {
    std::string shown;
    std::string routes_path;  // where its ROUTES.BIN is
    std::string routes;
    std::string nodes;
    std::string nodes_shown;
};


// A folder holding a database, or a ROUTES.BIN file with the NODES.BIN of
// `nodes_file`, else of the folder of `name` (given) or of its own.
Copy read_copy(const std::string& operand, const std::string& nodes_file, const std::string& name)
{
    Copy copy;
    copy.shown = operand;
    std::string path = work_path(operand);
    copy.routes_path = path;
    std::string routes_shown = operand;
    std::string nodes_path;
    // A folder brings its own NODES.BIN, so --nodes and --name have no effect on it; they count
    // only for an operand that is a file.
    if (platform.folder_problem(path.c_str()) == 0) {
        // Has to come before the files are looked up and read, so that a replacement cut short
        // earlier is dealt with first.
        finish_interrupted_replacement("kesp-db", path, whole_folder(path), false);
        copy.routes_path = find_data_file(path, "routes.bin");
        routes_shown = "ROUTES.BIN in " + whole_folder(path);
        nodes_path = find_data_file(path, "nodes.bin");
        copy.nodes_shown = "NODES.BIN in " + whole_folder(path);
    } else if (!nodes_file.empty()) {
        // One --nodes file serves every operand that is a file. If all three are, they hold the
        // same nodes and refuse_differing_nodes finds no difference.
        nodes_path = work_path(nodes_file);
        copy.nodes_shown = nodes_file;
    } else {
        // Git passes temporary files, whose own folder need not hold the right NODES.BIN, so the
        // folder of --name comes first. With --name data/ROUTES.BIN the nodes are looked for in
        // data.
        std::string folder = name.empty() ? folder_of(path) : folder_of(work_path(name));
        nodes_path = find_data_file(folder, "nodes.bin");
        copy.nodes_shown = "NODES.BIN in " + whole_folder(folder) + " (--nodes names another)";
    }
    copy.routes = read_database_file(copy.routes_path, routes_shown, "; nothing was merged");
    copy.nodes = read_database_file(nodes_path, copy.nodes_shown, "; nothing was merged");
    // merge_routes gets whole databases only: a file of 1351 bytes is refused here, while one of
    // exactly 1352, an index with no routes after it, passes.
    if (copy.routes.size() < route_index_size)
        companion_fail(2, "%s is shorter than the 1352-byte index of ROUTES.BIN; nothing was merged",
                       printable(routes_shown).c_str());
    return copy;
}

// Every record of `nodes` named `name`, back to back: what kesp may read for it.
std::string node_records(const std::string& nodes, const std::string& name)
{
    std::string records;
    // An incomplete record at the end is passed over. All records of the name are joined in file
    // order, so the same records in another order count as a difference.
    for (std::size_t at = 0; at + node_record_size <= nodes.size(); at += node_record_size)
        if (decode_node_fields(reinterpret_cast<const unsigned char*>(nodes.data() + at)).name == name)
            records += nodes.substr(at, node_record_size);
    return records;
}

// The merged routes name nodes that the three NODES.BIN hold otherwise: the
// merge would mix routes made for other stations.
void refuse_differing_nodes(const RouteMerge& merge, const Copy& base, const Copy& ours, const Copy& theirs)
{
    std::string differing;
    int count = 0;
    for (const std::string& name : merge.node_names) {
        std::string old_records = node_records(base.nodes, name);
        // A name found in none of the three gives three empty strings and counts as equal; one
        // missing from a single copy counts as differing.
        if (old_records == node_records(ours.nodes, name) && old_records == node_records(theirs.nodes, name))
            continue;
        // Counts every differing name but lists only the first five: with seven, the message shows
        // five and adds "and more".
        if (++count <= 5)
            differing += (differing.empty() ? "" : ", ") + printable(name);
    }
    if (count > 0)
        companion_fail(2, "the NODES.BIN of %s, %s and %s differ in %s%s, which the merged routes use; nothing was "
                          "merged: merge NODES.BIN first",
                       printable(base.shown).c_str(), printable(ours.shown).c_str(), printable(theirs.shown).c_str(),
                       differing.c_str(), count > 5 ? " and more" : "");
}

void write_or_fail(const std::string& path, const std::string& bytes, const std::string& shown)
{
    if (write_output_file(path, {{bytes.data(), bytes.size()}}) != WriteResult::written)
        companion_fail(2, "error writing %s: %s", printable(shown).c_str(), std::strerror(errno));
}

} // namespace

// Reads and checks everything in memory before it writes, so a refused merge leaves all the files
// as they were. Returns 0 for a clean merge and 1 when conflicts remain, which git takes as a file
// still to be resolved.
int merge_command(const Words& words)
{
    enum { out_option, nodes_option, name_option };
    CommandLine line = command_line("merge", words, merge_rules.options);
    if (line.operands.size() < 3)
        usage_error("merge", "give the three databases: BASE OURS THEIRS");
    if (line.operands.size() > 3)
        usage_error("merge", "unexpected argument " + line.operands[3]);
    // `given` returns the option's place in line.options, or a negative number when it is absent,
    // in which case the value is "".
    auto value = [&](int rule) {
        int at = given(line, rule);
        return at >= 0 ? line.options[static_cast<std::size_t>(at)].value : std::string();
    };
    std::string nodes_file = value(nodes_option);
    std::string name = value(name_option);
    Copy base = read_copy(line.operands[0], nodes_file, name);
    Copy ours = read_copy(line.operands[1], nodes_file, name);
    Copy theirs = read_copy(line.operands[2], nodes_file, name);
    // Without -o the result replaces ours, which has been read whole by now. For a folder operand
    // that is the ROUTES.BIN found in it, not the folder itself.
    std::string out_shown = given(line, out_option) >= 0 ? value(out_option) : ours.routes_path;
    std::string out = given(line, out_option) >= 0 ? work_path(out_shown) : ours.routes_path;
    // Only -o with an empty name gets here with nothing to write to.
    if (out_shown.empty())
        usage_error("merge", "the -o file name is empty");
    RouteMerge merge = merge_routes(base.routes, ours.routes, theirs.routes);
    // Empty bytes are how merge_routes reports a result that is too large, so this must be checked
    // before anything uses `merge`.
    if (merge.bytes.empty())
        companion_fail(2, "the merged routes would not fit ROUTES.BIN (65535 bytes); nothing was merged");
    refuse_differing_nodes(merge, base, ours, theirs);
    // A live database is written under the lock that keeps kesp's filings apart.
    if (upper_cased(base_name_of(out)) == "ROUTES.BIN")
        lock_routes("kesp-db", folder_of(out));
    // With --name the conflict text goes beside the real file, not beside git's temporary one:
    // data/ROUTES.BIN gives data/ROUTES.BIN.merge.txt.
    std::string markers_shown = (name.empty() ? out_shown : name) + ".merge.txt";
    std::string markers = name.empty() ? out + ".merge.txt" : work_path(markers_shown);
    // Written before the database: if this fails, the command stops and the output file is not
    // touched, so a merge that holds only ours of a conflict never lands without the text that
    // shows the other side.
    if (!merge.conflicts.empty())
        write_or_fail(markers, merge.markers, markers_shown);
    write_or_fail(out, merge.bytes, out_shown);
    print_text(Stream::err, "kesp-db: merged %s and %s into %s: %d %s from ours, %d from theirs, %d changed alike\n",
               printable(ours.shown).c_str(), printable(theirs.shown).c_str(), printable(out_shown).c_str(),
               merge.from_ours, merge.from_ours == 1 ? "pair" : "pairs", merge.from_theirs, merge.alike);
    if (merge.conflicts.empty())
        return 0;
    std::string pairs;
    // Names at most five pairs: seven conflicts give five names followed by ", ...".
    for (std::size_t k = 0; k < merge.conflicts.size() && k < 5; ++k)
        pairs += (k == 0 ? "" : ", ") + merge.conflicts[k];
    print_text(Stream::err,
               "kesp-db: %zu %s (%s%s): %s holds ours of each; keep one side of each in %s, then kesp-db file %s\n",
               merge.conflicts.size(), merge.conflicts.size() == 1 ? "conflict" : "conflicts", pairs.c_str(),
               merge.conflicts.size() > 5 ? ", ..." : "", printable(out_shown).c_str(),
               printable(markers_shown).c_str(), printable(markers_shown).c_str());
    return 1;
}
