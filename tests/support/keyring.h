#pragma once

namespace corvalo::testing {

// For a test's main(): unless this process already runs beside its own Secret
// Service, runs the same program again under tests/support/with-keyring and returns
// its exit code; otherwise returns -1 and the test goes on here.
int rerunWithKeyring(int argc, char *argv[]);

// Makes this process see no Secret Service: the session bus address points nowhere.
// Call before anything touches the bus.
void hideSecretService();

} // namespace corvalo::testing
