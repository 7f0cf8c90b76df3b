// The alternative stores plug into the storage core at start: one call
// registers their constructors with the provider factory, the mount test of
// CE database volumes, and the constructors of their sync providers with the
// sync-provider factory. Until it runs, those engines answer "not available".
//
// Thread rules: call once at start, before any store is made.
#pragma once

void RegisterStoreEngines();
