/* Loaded into a program under test (LD_PRELOAD): every write to a data file
 * (a file whose name holds ".vbd", its journal included) takes
 * VORBEL_SLOW_CARD_MS milliseconds longer, as on a slow storage card, while
 * the file VORBEL_SLOW_CARD_FLAG exists. With VORBEL_SLOW_CARD_HOLD_AT=N, the
 * Nth write to a data file is held before it is made: the shim creates the
 * file VORBEL_SLOW_CARD_HELD and waits (a minute at most) while it exists, so
 * that a test knows where the program stands, and lets it go on by deleting
 * it; with VORBEL_SLOW_CARD_FLAG set, only the writes made while that file
 * exists count. With VORBEL_SLOW_CARD_GATE, every write to a data file waits
 * (a minute at most) while that file exists, and the shim creates the file
 * VORBEL_SLOW_CARD_AT_GATE when one does, so that a test holds the program
 * in its next write, whichever it is, and knows once it is held there. The
 * program itself carries no switch for it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "ShimDescriptors.h"

static int IsDataFile(int fd) {
  char target[4096];
  return DescriptorTarget(fd, target, sizeof target) && strstr(target, ".vbd") != NULL;
}

static void HoldAt(int fd) {
  static long at = -1;
  static long count = 0;
  if (at < 0) {
    const char* value = getenv("VORBEL_SLOW_CARD_HOLD_AT");
    at = value != NULL ? atol(value) : 0;
  }
  const char* held = getenv("VORBEL_SLOW_CARD_HELD");
  const char* flag = getenv("VORBEL_SLOW_CARD_FLAG");
  if (at <= 0 || held == NULL || (flag != NULL && access(flag, F_OK) != 0) || !IsDataFile(fd) ||
      __atomic_add_fetch(&count, 1, __ATOMIC_SEQ_CST) != at)
    return;
  close(open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int waited = 0; waited < 6000 && access(held, F_OK) == 0; ++waited) nanosleep(&pause, NULL);
}

static void HoldAtGate(int fd) {
  const char* gate = getenv("VORBEL_SLOW_CARD_GATE");
  const char* atGate = getenv("VORBEL_SLOW_CARD_AT_GATE");
  if (gate == NULL || atGate == NULL || access(gate, F_OK) != 0 || !IsDataFile(fd)) return;
  close(open(atGate, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int waited = 0; waited < 6000 && access(gate, F_OK) == 0; ++waited) nanosleep(&pause, NULL);
}

static void Hold(int fd) {
  HoldAt(fd);
  HoldAtGate(fd);
  static long ms = -1;
  if (ms < 0) {
    const char* value = getenv("VORBEL_SLOW_CARD_MS");
    ms = value != NULL ? atol(value) : 0;
  }
  const char* flag = getenv("VORBEL_SLOW_CARD_FLAG");
  if (ms <= 0 || flag == NULL || access(flag, F_OK) != 0 || !IsDataFile(fd)) return;
  const struct timespec pause = {ms / 1000, (ms % 1000) * 1000 * 1000};
  nanosleep(&pause, NULL);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  Hold(fd);
  return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  Hold(fd);
  return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  static ssize_t (*real)(int, const void*, size_t, off64_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
  Hold(fd);
  return real(fd, buffer, count, offset);
}
