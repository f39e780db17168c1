// The entry point: arguments are ignored, the run's result is the status.
#include "platform/platform.h"
#include "run/run.h"

int main() {
  platform::start();
  platform::exit(run_all());
}
