#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    prepare_process_streams();
    end_run(run_kesp(argc, argv));
}
