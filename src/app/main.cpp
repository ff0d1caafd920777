/*
 * Hands the command line to runApp and returns its exit code.
 */
#include "app/app.h"

int main(int argc, char** argv) {
    return ink::runApp(argc, argv);
}
