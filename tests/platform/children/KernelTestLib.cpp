// A small library for the LoadLibrary / GetProcAddress tests.
extern "C" int KernelTestAdd(int a, int b) { return a + b; }
