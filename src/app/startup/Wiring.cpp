#include "Wiring.h"

void installSubsystemHooks()
{
}
