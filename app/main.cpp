/*
 * Hands the arguments to Startup and returns the status Run gives.
 */
#include "Startup.h"

int main(int argc, char** argv) {
    kelvara::Startup startup(argc, argv);
    return startup.Run();
}
