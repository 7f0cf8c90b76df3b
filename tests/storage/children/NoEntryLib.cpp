// A library without registration entries, for the registration tests.
extern "C" __attribute__((visibility("default"))) int NoEntryLibraryValue() { return 7; }
