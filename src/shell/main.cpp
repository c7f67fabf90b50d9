// The reader of Quintral issue 2.
#include "platform/hosts/launcher/run.h"
#include "shell/main_flow.h"

int main(int argc, char** argv) { return platform_run(argc, argv, main_flow); }
