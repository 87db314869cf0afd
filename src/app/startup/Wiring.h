#pragma once

// Lower subsystems (the link above all) reach the upper ones only through hooks
// and signals; this installs the hooks. The executable calls it once at
// start-up, and so does every test that runs the station's full receive path.
void installSubsystemHooks();
