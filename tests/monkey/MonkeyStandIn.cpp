// A stand-in for the program, for the random person's own tests: it fails at
// once in the way $MONKEY_STAND_IN names, as the sanitized program would.
//   report: an AddressSanitizer report of a freed-memory read, then exit 1;
//   crash:  killed by SIGSEGV;
//   hang:   shows nothing and never ends; SIGABRT (which the session sends a
//           hung program) prints where it stood, as AddressSanitizer does.
// Built without the sanitizers, so that its reports are the ones written here.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char kFreedRead[] =
    "vorbel: a line of its own before the report\n"
    "=================================================================\n"
    "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d1c2 bp 0x7ffc sp "
    "0x7ffc\n"
    "READ of size 8 at 0x602000000010 thread T0\n"
    "    #0 0x55d1c2 in CStandInPage::OnTimer(unsigned int) /src/ui/pages/StandInPage.cpp:41:9\n"
    "    #1 0x55d2c3 in CWnd::WindowProc(unsigned int, unsigned long, long) /src/platform/gui/Wnd.cpp:88:3\n"
    "    #2 0x7f0000 in __libc_start_main (/lib/x86_64-linux-gnu/libc.so.6+0x23d09)\n"
    "\n"
    "0x602000000010 is located 0 bytes inside of 16-byte region [0x602000000010,0x602000000020)\n"
    "freed by thread T0 here:\n"
    "    #0 0x4a0000 in operator delete(void*) (/build/bin/vorbel+0x4a0000)\n"
    "    #1 0x55e000 in CStandInTree::Remove(CStandInItem*) /src/model/StandInTree.cpp:20:1\n"
    "\n"
    "SUMMARY: AddressSanitizer: heap-use-after-free /src/ui/pages/StandInPage.cpp:41:9 in CStandInPage::OnTimer\n"
    "==4242==ABORTING\n";

constexpr char kWhereItStood[] =
    "AddressSanitizer:DEADLYSIGNAL\n"
    "=================================================================\n"
    "==4243==ERROR: AddressSanitizer: ABRT on unknown address 0x000000001093 (pc 0x7f00 bp 0x7ffc sp 0x7ffc T0)\n"
    "    #0 0x7f0001 in __GI___poll (/lib/x86_64-linux-gnu/libc.so.6+0xf7a3f)\n"
    "    #1 0x55f000 in CStandInHost::AwaitWork() /src/platform/gui/host/StandInHost.cpp:77:5\n"
    "    #2 0x55f100 in CStandInApp::Run() /src/vorbel/StandInApp.cpp:12:3\n"
    "\n"
    "SUMMARY: AddressSanitizer: ABRT (/lib/x86_64-linux-gnu/libc.so.6+0xf7a3f) in __GI___poll\n"
    "==4243==ABORTING\n";

void Write(const char* text) {
  for (size_t done = 0, size = std::strlen(text); done < size;) {
    const ssize_t n = write(2, text + done, size - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void StoodHere(int) {
  Write(kWhereItStood);
  _exit(1);
}

}  // namespace

int main() {
  const char* mode = std::getenv("MONKEY_STAND_IN");
  const std::string_view how = mode != nullptr ? mode : "";
  if (how == "report") {
    Write(kFreedRead);
    return 1;
  }
  if (how == "crash") {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    return 3;
  }
  if (how == "hang") {
    signal(SIGABRT, StoodHere);
    for (;;) pause();
  }
  std::fprintf(stderr, "monkey stand-in: MONKEY_STAND_IN is report, crash or hang, not \"%s\"\n", mode ? mode : "");
  return 2;
}
