// kesp-db: see, check, repair and start a route database, and lint a plan.
#include <string>
#include <vector>

#include "companion/cli/kesp_db.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    prepare_process_streams();
    return run_companion(std::vector<std::string>(argv + 1, argv + argc), real_platform());
}
