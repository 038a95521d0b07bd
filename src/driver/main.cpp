/*
 * Starts kesp without argv[0], because run_kesp() puts its own first word in.
 */
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    prepare_process_streams();
    return run_kesp(std::vector<std::string>(argv + 1, argv + argc), real_platform());
}
