// Writes the corpus that the browser tests run kesp.html and the native
// programs on: the sample database (NODES.BIN, ROUTES.BIN), an empty
// ROUTES.BIN (EMPTY-ROUTES.BIN), and COUNT plans plan-N.txt, random plans
// with their errors, and now and then CR LF line ends, bytes above 127 and
// Ctrl-Z, which a page must hand on exactly. The same seed gives the same bytes.
//
// usage: make_web_corpus FOLDER COUNT SEED
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "companion/store/sample_database.h"
#include "database/node_record.h"
#include "database/route_store.h"
#include "support/random_plan.h"

namespace {

bool write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::vector<std::string> node_names(const std::string& nodes)
{
    std::vector<std::string> names;
    const auto size = static_cast<std::size_t>(node_record_size);
    for (std::size_t at = 0; at + size <= nodes.size(); at += size) {
        std::string name = nodes.substr(at, 5);
        name.resize(name.find('\0') == std::string::npos ? 5 : name.find('\0'));
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// The bytes a page could get wrong, put in at random places: high bytes
// (Latin-1 and UTF-8 alike), Ctrl-Z, CR LF for every line end.
std::string with_odd_bytes(std::mt19937& random, std::string plan)
{
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    static const std::vector<std::string> odd = {"\xE9", "\xC3\xA9", "\xFF", "\x80", "\x1A", "\xA0", ";\xF6\n"};
    std::size_t count = below(4);
    for (std::size_t k = 0; k < count && !plan.empty(); ++k)
        plan.insert(below(plan.size()), odd[below(odd.size())]);
    if (below(3) == 0) {
        std::string crlf;
        for (char c : plan)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        plan = crlf;
    }
    return plan;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_web_corpus FOLDER COUNT SEED\n");
        return 2;
    }
    std::string folder = argv[1];
    int count = std::atoi(argv[2]);
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::strtoul(argv[3], nullptr, 10)));
    SampleDatabase sample = make_sample_database();
    bool ok = write_file(folder + "/NODES.BIN", sample.nodes) && write_file(folder + "/ROUTES.BIN", sample.routes) &&
              write_file(folder + "/EMPTY-ROUTES.BIN", std::string(static_cast<std::size_t>(route_index_size), '\0'));
    std::vector<std::string> names = node_names(sample.nodes);
    for (int k = 0; k < count && ok; ++k) {
        std::string plan = random_plan(random, names);
        if (k % 2 == 1)
            plan = with_odd_bytes(random, plan);
        ok = write_file(folder + "/plan-" + std::to_string(k) + ".txt", plan);
    }
    if (!ok) {
        std::fprintf(stderr, "make_web_corpus: can't write in %s\n", folder.c_str());
        return 2;
    }
    return 0;
}
